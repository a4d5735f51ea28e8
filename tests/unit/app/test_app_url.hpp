#pragma once

#include <string>

#include "lib/app_address.hpp"

namespace uxa::testing {
// What app_url_text() returns in this test binary.
extern std::string app_url;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
}  // namespace uxa::testing
