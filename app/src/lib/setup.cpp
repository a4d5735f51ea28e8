/*
 * Brings the application up; the window comes before the links because a waiting sign-in link
 * loads its page into it. A refused shortcut stops nothing.
 */
#include "lib/setup.hpp"

#include "lib/app_address.hpp"
#include "lib/link_listener.hpp"
#include "lib/main_window.hpp"
#include "lib/toggle_shortcut.hpp"
#include "lib/tray_menu.hpp"

namespace uxa {

shell::Status set_up(const shell::AppHandle& app) {
  const url::Url address = app_address();
  const bool at_login = launched_at_login(app.launch_context().arguments);

  SHELL_TRY(create_main_window(app, address, at_login));
  SHELL_TRY(build_tray(app));
  register_shortcut(app);
  return watch_deep_links(app);
}

}  // namespace uxa
