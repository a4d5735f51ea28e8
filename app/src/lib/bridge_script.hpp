#pragma once

// The script that tells the hosted page it runs inside the desktop application: on the
// app's origin it defines window.__UXA_DESKTOP__, a frozen {version, platform} that cannot
// be reassigned, deleted, redefined or enumerated.

#include <string>
#include <string_view>

#include "shell/config.hpp"
#include "url/url.hpp"

namespace uxa {

#if defined(__APPLE__)
inline constexpr std::string_view kPlatformName = "macos";
#else
inline constexpr std::string_view kPlatformName = "linux";
#endif

// A JavaScript string literal: double quotes, with quotes and backslashes escaped and every
// control or otherwise non-printable character written as an escape.
std::string quote_script_string(std::string_view text);

std::string bridge_script(const url::Origin& origin, const shell::SemanticVersion& version,
                          std::string_view platform);

}  // namespace uxa
