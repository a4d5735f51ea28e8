#pragma once

// The freedesktop autostart entry that session managers run at login.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "login_item_file.hpp"
#include "shell/result.hpp"

namespace shell::login_item {

// $XDG_CONFIG_HOME/autostart/NAME.desktop ($XDG_CONFIG_HOME defaults to ~/.config); missing
// folders above it are made, as a fresh account may have no configuration folder yet.
Result<LoginItemFile> xdg_autostart_file(std::string_view name);

// What the user chose for the entry in the session's start-up settings, which write it
// into the entry itself.
struct SessionChoice {
  bool hidden = false;  // Hidden: the entry counts as deleted
  bool enabled = true;  // X-GNOME-Autostart-enabled
};

// The desktop entry that runs `program_arguments` (the program first, an absolute path or a
// name to look up in PATH) at login, shown in the session's start-up settings under `name`
// with the themed icon `icon` (none if empty). Its TryExec names the program, so that a
// session skips the entry quietly once the program is gone.
std::string xdg_autostart_text(std::string_view name, std::string_view icon,
                               std::span<const std::string> program_arguments, SessionChoice choice = {});

// What an autostart entry says of the program it runs and of the user's choice.
struct AutostartEntry {
  std::string program;  // as written: an absolute path or a name to look up in PATH
  SessionChoice choice;
};

// Reads an entry that this writer or an earlier one wrote: the program comes from TryExec,
// else from the first argument of Exec. Nothing when the text names no program.
std::optional<AutostartEntry> read_xdg_autostart(std::string_view text);

// Where `program` (an absolute path, or a name looked up in the absolute folders of
// `search_path`, a PATH value) leads once every link is resolved; nothing when it is not
// there.
std::optional<std::string> resolved_program(std::string_view program, std::string_view search_path);

}  // namespace shell::login_item
