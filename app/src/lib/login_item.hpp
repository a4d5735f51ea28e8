#pragma once

// The login item that starts the application quietly at each login. Registered exactly when
// its file exists; the application keeps no flag of its own.

#include "shell/app.hpp"
#include "shell/menu.hpp"

namespace uxa {

shell::Result<bool> login_item_registered(const shell::AppHandle& app);
shell::Status register_login_item(const shell::AppHandle& app);
shell::Status unregister_login_item(const shell::AppHandle& app);

// Flips the registration, then sets the check mark from the state read back, so the mark
// shows what is really on disk whatever the toggle achieved.
void toggle_login_item(const shell::AppHandle& app, const shell::CheckMenuItem& item);

}  // namespace uxa
