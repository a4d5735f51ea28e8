/*
 * Registers the toggle shortcut and answers it: a press hides the main window when it is visible
 * and focused, and otherwise brings it forward. A failed registration only costs a line on
 * standard error.
 */
#include "lib/shortcut.hpp"

#include <cstdio>
#include <string>

#include "lib/main_window.hpp"
#include "lib/presentation.hpp"
#include "shell/global_shortcuts.hpp"

namespace uxa {

void register_shortcut(const shell::AppHandle& app) {
  const auto registered = app.facility<shell::GlobalShortcuts>().register_shortcut(app, kToggleShortcut);
  if (registered) return;
  std::string line = "[uxa] raccourci ⌥ Espace indisponible : ";
  line += registered.error().description;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void handle_shortcut(const shell::AppHandle& app, const shell::Shortcut& shortcut,
                     shell::ShortcutState state) {
  // Acting on the release too would undo what the press did.
  if (state != shell::ShortcutState::pressed || shortcut != kToggleShortcut) return;
  const auto window = app.get_window(kMainWindowLabel);
  if (!window) return;

  const auto visible = window->is_visible();
  const auto focused = window->is_focused();
  // A query that fails counts as no, so the press shows the window.
  if (focused && visible && *visible && *focused) {
    static_cast<void>(window->hide());
    return;
  }
  show_main_window(app, true);
}

}  // namespace uxa
