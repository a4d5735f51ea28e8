#pragma once

// Reading a small file without trusting it, and replacing a file so that a crash or a full
// disk at any moment leaves either the old content or the new one, never a mix.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell::window_state {

// The whole content of a regular file of at most `limit` bytes.
Result<std::string> read_bounded_file(const std::filesystem::path& file, std::size_t limit);

// Writes `content` to a new file beside `file`, flushes it to the disk, then renames it over
// `file`. Creates the folder and its missing parents first. On failure `file` is untouched.
Status replace_file(const std::filesystem::path& file, std::string_view content);

}  // namespace shell::window_state
