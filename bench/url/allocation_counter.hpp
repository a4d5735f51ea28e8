#pragma once

// Counts the calls to the global operator new that this benchmark binary replaces.

#include <cstddef>

namespace url_bench {

std::size_t allocations_so_far();

}  // namespace url_bench
