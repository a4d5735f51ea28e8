/*
 * Turns the address text built into the executable into a URL, ending the process if it does not
 * parse, and recognises the login marker.
 */
#include "lib/app_address.hpp"

#include <algorithm>

#include "lib/fatal.hpp"

namespace uxa {

url::Url app_address() {
  url::ParseResult parsed = url::parse(app_url_text());
  if (!parsed) fail_fatally("UXA_APP_URL invalide", parsed.error().description);
  return std::move(parsed).value();
}

bool launched_at_login(std::span<const std::string> arguments) {
  return std::ranges::any_of(arguments, [](const std::string& argument) { return argument == kLoginMarker; });
}

}  // namespace uxa
