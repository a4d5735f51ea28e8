#pragma once

// How a download is named on disk: the name a server or a page suggests becomes one plain
// file name, and a name already taken in the folder gives way to "name (1).ext",
// "name (2).ext", and so on. No file is ever replaced.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/platform.hpp"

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
// claimed. Nothing when a claim fails outright or every number up to `attempts` is taken.
std::optional<std::string> first_claimed_name(
    std::string_view name, const std::function<platform::NameClaim(const std::string&)>& claim,
    unsigned attempts = 1000);

}  // namespace shell::web_data
