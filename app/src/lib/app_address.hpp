#pragma once

#include <span>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace uxa {

// The address of the hosted application, as fixed when this executable was built.
std::string_view app_url_text();

// Parses the build-time address anew on each call. A text that does not parse ends the
// process with "UXA_APP_URL invalide: " and the parser's description.
url::Url app_address();

// The argument the login item passes; the whole argument, byte for byte.
inline constexpr std::string_view kLoginMarker = "--au-demarrage";

// True when some argument, the program path included, is exactly the login marker.
bool launched_at_login(std::span<const std::string> arguments);

}  // namespace uxa
