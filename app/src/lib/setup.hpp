#pragma once

#include "shell/app.hpp"

namespace uxa {

// Runs once when the event loop has started: the main window, the tray, the shortcut, then
// the deep links, in that order. An error here is fatal; the shell reports it.
shell::Status set_up(const shell::AppHandle& app);

}  // namespace uxa
