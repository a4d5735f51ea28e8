#pragma once

// The names of downloads in progress: ".NAME.XXXXXX.part" in the download folder, hidden
// while they grow, with six random letters or digits that keep two downloads of one name
// apart. WebKit writes the data beside it, under the same name with kWebKitSuffix, and puts
// it in its place once complete.

#include <string>
#include <string_view>

namespace shell::gtk {

inline constexpr std::string_view kWebKitSuffix = ".wkdownload";

// The partial file's name for a download saved as `name`, with `random` (six characters).
std::string partial_file_name(std::string_view name, std::string_view random);

// Whether `entry`, a name in the download folder, has the form of a partial file.
bool is_partial_file_name(std::string_view entry);

}  // namespace shell::gtk
