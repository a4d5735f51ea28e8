#pragma once

// Option/Alt+Space, anywhere in the system, toggles the main window.

#include "shell/app.hpp"
#include "shell/shortcut.hpp"

namespace uxa {

inline constexpr shell::Shortcut kToggleShortcut{shell::Modifiers(shell::Modifier::alt), shell::Key::space};

// Registers the shortcut; a failure, reported at once or when the desktop answers, goes to
// standard error, and the set-up goes on.
void register_shortcut(const shell::AppHandle& app);

// Acts on presses only: hides a window that is visible and focused, shows any other.
void handle_shortcut(const shell::AppHandle& app, const shell::Shortcut& shortcut,
                     shell::ShortcutState state);

}  // namespace uxa
