#pragma once

// Links of the application's own scheme. A sign-in link (host "auth" with a "code" in its
// query) loads the hosted application's desktop sign-in page in the main window; any other
// link of the scheme only brings the window forward.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"
#include "url/url.hpp"

namespace uxa {

inline constexpr std::string_view kLinkScheme = "uxa";
inline constexpr std::string_view kSignInHost = "auth";
inline constexpr std::string_view kSignInPath = "/connexion-bureau";

// The link event's payload as links: a JSON array of absolute URL strings, or nothing when
// the payload is anything else (one bad member spoils the whole event).
std::optional<std::vector<url::Url>> parse_link_payload(std::string_view payload);

// The decoded value of the first "code" query piece, when it is a valid sign-in code:
// 8 to 200 characters, each an ASCII letter or digit or one of "-._~".
std::optional<std::string> sign_in_code(const url::Url& link);

// The app address's scheme, host and port with the sign-in path and the single pair
// "code=<code>", form-urlencoded.
url::Url sign_in_page_address(const url::Url& app_address, std::string_view code);

void handle_deep_link(const shell::AppHandle& app, const url::Url& link);

// The listener for the shell's link event.
void handle_link_event(const shell::AppHandle& app, std::string_view payload);

// Listens for link events, then handles the links that arrived before the listener existed.
shell::Status watch_deep_links(const shell::AppHandle& app);

}  // namespace uxa
