#pragma once

// The freedesktop autostart entry that session managers run at login.

#include <span>
#include <string>
#include <string_view>

#include "login_item_file.hpp"
#include "shell/result.hpp"

namespace shell::login_item {

// $XDG_CONFIG_HOME/autostart/NAME.desktop ($XDG_CONFIG_HOME defaults to ~/.config); missing
// folders above it are made, as a fresh account may have no configuration folder yet.
Result<LoginItemFile> xdg_autostart_file(std::string_view name);

// The desktop entry that runs `program_arguments` (the program first) at login, shown in
// the session's start-up settings under `name` with the themed icon `icon` (none if empty).
std::string xdg_autostart_text(std::string_view name, std::string_view icon,
                               std::span<const std::string> program_arguments);

}  // namespace shell::login_item
