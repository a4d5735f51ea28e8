/*
 * Reads and changes the login item through the shell's launch-at-login facility, which is asked
 * afresh each time, so no state is held here.
 */
#include "lib/login_item.hpp"

#include "shell/launch_at_login.hpp"

namespace uxa {

shell::Result<bool> login_item_registered(const shell::AppHandle& app) {
  return app.facility<shell::LaunchAtLogin>().is_enabled();
}

shell::Status register_login_item(const shell::AppHandle& app) {
  return app.facility<shell::LaunchAtLogin>().enable();
}

shell::Status unregister_login_item(const shell::AppHandle& app) {
  return app.facility<shell::LaunchAtLogin>().disable();
}

void toggle_login_item(const shell::AppHandle& app, const shell::CheckMenuItem& item) {
  const auto registered = login_item_registered(app);
  // A failed query counts as not registered, so the toggle then tries to register.
  if (registered && *registered) {
    static_cast<void>(unregister_login_item(app));
  } else {
    static_cast<void>(register_login_item(app));
  }
  // If this second reading fails, the mark is cleared.
  const auto now = login_item_registered(app);
  static_cast<void>(item.set_checked(now && *now));
}

}  // namespace uxa
