#pragma once

// Domain to ASCII: UTS #46 processing through ICU, with the options web addresses use,
// plus the checks the URL parser adds on top.

#include <string>
#include <string_view>

namespace url::detail {

// Appends the ASCII form of `domain` (well-formed UTF-8) to `out`. Returns the name of the
// validation error when the domain is refused, or an empty view on success.
std::string_view append_domain_to_ascii(std::string& out, std::string_view domain);

}  // namespace url::detail
