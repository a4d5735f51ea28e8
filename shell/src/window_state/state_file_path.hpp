#pragma once

// Where the window-state file lives for an application identifier. Both platforms' rules
// are built everywhere so that each can be checked on any machine.

#include <filesystem>
#include <optional>
#include <string_view>

namespace shell::window_state {

// freedesktop: $XDG_STATE_HOME, or ~/.local/state when it is unset or not absolute, then the
// identifier's folder. Empty arguments count as unset. Nothing without a usable base folder
// or when the identifier or file name is not a single plain path component.
std::optional<std::filesystem::path> xdg_state_file_path(std::string_view xdg_state_home,
                                                         std::string_view home, std::string_view identifier,
                                                         std::string_view file_name);

// macOS: ~/Library/Application Support, then the identifier's folder.
std::optional<std::filesystem::path> macos_state_file_path(std::string_view home, std::string_view identifier,
                                                           std::string_view file_name);

// The rule of the platform this program is built for, fed from the process environment.
std::optional<std::filesystem::path> state_file_path(std::string_view identifier, std::string_view file_name);

}  // namespace shell::window_state
