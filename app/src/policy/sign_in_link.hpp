#pragma once

// What a link of the application's own scheme asks for. A sign-in link (host "auth" with a
// "code" in its query) names the hosted application's desktop sign-in page; any other link
// of the scheme only asks for the window. Decisions only: acting on them is the caller's.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// "code=<code>", form-urlencoded. Nothing only when the app address cannot be a base.
std::optional<url::Url> sign_in_page_address(const url::Url& app_address, std::string_view code);

}  // namespace uxa
