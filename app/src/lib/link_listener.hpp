#pragma once

// Acting on links of the application's own scheme: a sign-in link loads the sign-in page in
// the main window, then the window comes forward; any other link of the scheme only brings
// it forward; a sign-in link without a usable code does nothing at all.

#include <string_view>

#include "shell/app.hpp"
#include "url/url.hpp"

namespace uxa {

void handle_deep_link(const shell::AppHandle& app, const url::Url& link);

// The listener for the shell's link event.
void handle_link_event(const shell::AppHandle& app, std::string_view payload);

// Listens for link events, then handles the links that arrived before the listener existed.
shell::Status watch_deep_links(const shell::AppHandle& app);

}  // namespace uxa
