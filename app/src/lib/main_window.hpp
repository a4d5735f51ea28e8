#pragma once

#include <string_view>

#include "shell/app.hpp"
#include "url/url.hpp"

namespace uxa {

inline constexpr std::string_view kMainWindowLabel = "main";

// Creates the one window of the application on the app address, with the bridge script and
// the navigation policy; hidden when the login item started the process. Keeps no handle.
shell::Status create_main_window(const shell::AppHandle& app, const url::Url& app_address,
                                 bool launched_at_login);

}  // namespace uxa
