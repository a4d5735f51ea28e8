#pragma once

// The basic URL parser, for every input that the plain-address path turns down.

#include <string_view>

#include "url/url.hpp"

namespace url::detail {

ParseResult parse_with_state_machine(std::string_view input, const Url* base);

}  // namespace url::detail
