#pragma once

// How a download is named on disk: the name a server or a page suggests becomes one plain
// file name, and a name already taken in the folder gives way to "name (1).ext",
// "name (2).ext", and so on. No file is ever replaced.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell::web_data {

// Long enough for any real name, short enough that a number and the temporary suffixes of
// a download in progress still fit in one folder entry (255 bytes on common file systems).
inline constexpr std::size_t kMaxFileNameBytes = 200;

// One file name of valid UTF-8: no folder part, no leading dot or space, no control or
// direction-changing characters, at most kMaxFileNameBytes bytes with the extension kept;
// `unnamed` when nothing of the suggestion is left.
std::string plain_file_name(std::string_view suggested, std::string_view unnamed);

// `name` for 0, else the number in brackets before the extension: "rapport (2).pdf".
std::string numbered_file_name(std::string_view name, unsigned number);

// Offers `claim` the name, then its numbered forms in order, and returns the first one it
// claimed (true); a name it answers false for is taken. The first error of `claim` ends
// the search with it; every number up to `attempts` taken ends it with an error that has
// no system code.
Result<std::string> first_claimed_name(std::string_view name,
                                       const std::function<Result<bool>(const std::string&)>& claim,
                                       unsigned attempts = 1000);

// Gives the finished download at `partial` its final name in `folder`: `name` or the first
// of its numbered forms that no entry there has. No file is ever replaced. The name taken,
// or why none was: the failed rename's errno, or no system code when every name was taken.
Result<std::string> give_final_name(const std::filesystem::path& partial, const std::filesystem::path& folder,
                                    std::string_view name);

}  // namespace shell::web_data
