#include "lib/toggle_shortcut.hpp"

#include <cstdio>
#include <string>

#include "lib/main_window.hpp"
#include "lib/presentation.hpp"
#include "shell/global_shortcuts.hpp"

namespace uxa {

namespace {

// What the desktop shows beside the shortcut in its keyboard settings, where it has them.
constexpr const char* kToggleDescription = "Afficher ou masquer Uxa";
// Where the app is an X11 client of a Wayland session whose compositor keeps Alt+Space.
constexpr const char* kGrabOutOfReach =
    "en session Wayland, le bureau ne transmet pas Alt+Espace aux applications X11 comme "
    "celle-ci (GNOME s'en sert pour le menu de la fenêtre) ; pour ouvrir la fenêtre au "
    "clavier, créez dans les réglages du clavier du bureau (Paramètres › Clavier › "
    "Raccourcis personnalisés) un raccourci sur une autre combinaison qui lance "
    "l'application : la lancer à nouveau ramène sa fenêtre";

void report_unavailable(const shell::Error& error) {
  std::string line = "[uxa] raccourci ⌥ Espace indisponible : ";
  line += error.description;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void register_shortcut(const shell::AppHandle& app) {
  auto& shortcuts = app.facility<shell::GlobalShortcuts>();
  // The desktop may answer after the set-up step has ended; the line is written then.
  shortcuts.register_shortcut(app, kToggleShortcut, kToggleDescription, kGrabOutOfReach,
                              [](const shell::Status& outcome) {
                                if (!outcome) report_unavailable(outcome.error());
                              });
}

void handle_shortcut(const shell::AppHandle& app, const shell::Shortcut& shortcut,
                     shell::ShortcutState state) {
  if (state != shell::ShortcutState::pressed || shortcut != kToggleShortcut) return;
  const auto window = app.get_window(kMainWindowLabel);
  if (!window) return;

  const auto visible = window->is_visible();
  const auto focused = window->is_focused();
  if (focused && visible && *visible && *focused) {
    static_cast<void>(window->hide());
    return;
  }
  show_main_window(app, true);
}

}  // namespace uxa
