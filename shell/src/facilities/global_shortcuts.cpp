/*
 * Forwards shortcut registrations to the platform and routes shortcut events to one optional
 * handler that serves every shortcut.
 */
#include "shell/global_shortcuts.hpp"

#include <utility>

#include "shell/app.hpp"

namespace shell {

// A member so that callers reach it through the registered facility.
void GlobalShortcuts::register_shortcut(  // NOLINT(readability-convert-member-functions-to-static)
    const AppHandle& app, const Shortcut& shortcut, std::string description, std::string grab_out_of_reach,
    ShortcutRegistered registered) {
  platform::Platform& desktop = app.platform();
  // Off the main thread the platform is not asked at all: the callback gets the error before this
  // call returns, on the calling thread.
  if (!desktop.is_main_thread()) {
    registered(make_error(ErrorKind::wrong_thread, "global shortcuts are registered on the main thread"));
    return;
  }
  desktop.register_shortcut(
      platform::ShortcutSpec{shortcut, std::move(description), std::move(grab_out_of_reach)},
      std::move(registered));
}

void GlobalShortcuts::deliver(const AppHandle& app, const Shortcut& shortcut, ShortcutState state) const {
  // An event that arrives while no handler is set is dropped silently.
  if (handler_) handler_(app, shortcut, state);
}

void GlobalShortcuts::shortcut_event(const AppHandle& app, const Shortcut& shortcut, ShortcutState state) {
  deliver(app, shortcut, state);
}

}  // namespace shell
