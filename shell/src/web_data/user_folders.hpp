#pragma once

// The per-user folders of the web views and of downloads, worked out from the XDG base and
// user directory rules. Pure: the environment and the files' text come in as arguments.

#include <optional>
#include <string>
#include <string_view>

namespace shell::web_data {

struct WebFolders {
  std::string data;   // $XDG_DATA_HOME/<identifier>, by default ~/.local/share/<identifier>
  std::string cache;  // $XDG_CACHE_HOME/<identifier>, by default ~/.cache/<identifier>
};

// Nothing when the identifier is not one plain folder name or no absolute base is known.
// A relative XDG variable is ignored, as the base directory rules ask.
std::optional<WebFolders> web_folders(std::string_view xdg_data_home, std::string_view xdg_cache_home,
                                      std::string_view home, std::string_view identifier);

// The download folder as `xdg-user-dir DOWNLOAD` gives it: XDG_DOWNLOAD_DIR from the text
// of user-dirs.dirs, either "$HOME/..." or an absolute path, else the home folder.
std::string download_folder(std::string_view user_dirs, std::string_view home);

// Where user-dirs.dirs is: in $XDG_CONFIG_HOME, by default ~/.config.
std::string user_dirs_file(std::string_view xdg_config_home, std::string_view home);

}  // namespace shell::web_data
