/*
 * Puts the application in the tray and carries out what the user picks from its menu. build_tray
 * creates the items, places them in one menu and gives the icon a handler that passes each chosen
 * identifier to handle_menu_event, together with the login check item. An identifier that matches
 * none of the three items does nothing.
 */
#include "lib/tray_menu.hpp"

#include "lib/login_item.hpp"
#include "lib/presentation.hpp"

namespace uxa {

shell::Status build_tray(const shell::AppHandle& app) {
  const shell::MenuItem open =
      SHELL_TRY(shell::MenuItem::create(app, std::string(kOpenItem), "Ouvrir Uxa", true, "Alt+Space"));

  const auto registered = login_item_registered(app);
  // The tick starts set only when the query gave a value and that value is true; without one the
  // item starts clear and the build goes on.
  const shell::CheckMenuItem login =
      SHELL_TRY(shell::CheckMenuItem::create(app, std::string(kLoginItem), "Lancer à l'ouverture de session",
                                             true, registered && *registered, std::nullopt));

  const shell::MenuItem quit =
      SHELL_TRY(shell::MenuItem::create(app, std::string(kQuitItem), "Quitter Uxa", true, "CmdOrCtrl+Q"));

  const shell::Separator first_separator = SHELL_TRY(shell::Separator::create(app));
  const shell::Separator second_separator = SHELL_TRY(shell::Separator::create(app));

  shell::Menu menu =
      SHELL_TRY(shell::Menu::with_items(app, {open, first_separator, login, second_separator, quit}));

  shell::TrayIconBuilder tray{std::string(kTrayId)};
  // The handler runs after this function has returned, so it keeps its own copy of the item.
  tray.tooltip("Uxa")
      .menu(std::move(menu))
      .show_menu_on_left_click(true)
      .on_menu_event([login_check_item = login](const shell::AppHandle& handle, std::string_view item_id) {
        handle_menu_event(handle, item_id, login_check_item);
      });
  if (const auto& icon = app.config().default_window_icon) tray.icon(*icon);
  // The package installs the icon in the theme under the application's identifier, as the
  // desktop entry names it; panels that find it there draw it at their own size.
  tray.icon_name(app.config().identifier);
  return tray.build(app);
}

void handle_menu_event(const shell::AppHandle& app, std::string_view item_id,
                       const shell::CheckMenuItem& login_check_item) {
  if (item_id == kOpenItem) {
    show_main_window(app, true);
  } else if (item_id == kLoginItem) {
    toggle_login_item(app, login_check_item);
  } else if (item_id == kQuitItem) {
    app.exit(0);
  }
}

}  // namespace uxa
