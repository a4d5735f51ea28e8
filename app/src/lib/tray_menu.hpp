#pragma once

// The tray icon and its French menu: open the window, start at login, quit.

#include <string_view>

#include "shell/app.hpp"
#include "shell/menu.hpp"

namespace uxa {

inline constexpr std::string_view kTrayId = "uxa";
inline constexpr std::string_view kOpenItem = "ouvrir";
inline constexpr std::string_view kLoginItem = "demarrage";
inline constexpr std::string_view kQuitItem = "quitter";

// Builds the menu and the icon; a failure to create any of them ends the set-up step.
shell::Status build_tray(const shell::AppHandle& app);

// Acts on the identifier of the chosen item; `login_check_item` is the "demarrage" item.
void handle_menu_event(const shell::AppHandle& app, std::string_view item_id,
                       const shell::CheckMenuItem& login_check_item);

}  // namespace uxa
