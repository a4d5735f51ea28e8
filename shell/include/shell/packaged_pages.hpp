#pragma once

// Access to the packaged-page table of a Config: pages stay compressed in the executable
// and are decompressed only when they are served.

#include <span>
#include <string>
#include <string_view>

#include "shell/config.hpp"
#include "shell/result.hpp"

namespace shell {

// The page's bytes as they were packaged; an error when the stored bytes are not a
// complete, valid Brotli stream.
Result<std::string> decompress_page(const PackagedPage& page);

// The entry whose key equals `key` exactly, or nullptr. The pointer points into `pages`.
const PackagedPage* find_page(std::span<const PackagedPage> pages, std::string_view key);

}  // namespace shell
