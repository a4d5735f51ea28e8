#pragma once

// Host parsing: domains, IPv4 and IPv6 addresses and the opaque hosts of non-special
// schemes, each appended to the URL's buffer in its serialised form.

#include <string>
#include <string_view>

namespace url::detail {

// Parses `input` (well-formed UTF-8, already cut out of the URL) and appends the serialised
// host to `out`. Returns the name of the validation error that refused it, or an empty
// view on success (in which case something may still have been appended, or nothing for an
// empty opaque host).
std::string_view append_host(std::string& out, std::string_view input, bool is_special);

}  // namespace url::detail
