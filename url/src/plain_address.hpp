#pragma once

// Most addresses met in practice, "https://host[:port]/path?query#fragment" in plain ASCII,
// serialise to themselves but for the case of the scheme and the host. For those, one scan
// proves that nothing else would change and the input is copied in one piece, which skips
// the state machine's byte-by-byte work.

#include <optional>
#include <string_view>

#include "url/url.hpp"

namespace url::detail {

// The parsed URL when `input` is such a plain address, or nothing when it needs the state
// machine (which then gives the answer the long way). The base never matters here: an input
// that starts with a special scheme and "//" resolves against no base.
std::optional<Url> parse_plain_address(std::string_view input);

}  // namespace url::detail
