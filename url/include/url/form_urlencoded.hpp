#pragma once

// application/x-www-form-urlencoded, as the WHATWG URL Standard defines it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace url {

using NameValue = std::pair<std::string, std::string>;

// Splits at "&", skips empty pieces, splits each at its first "=", turns "+" into a space,
// percent-decodes and replaces bytes that are not UTF-8 with U+FFFD.
std::vector<NameValue> form_urlencoded_parse(std::string_view input);

// Letters, digits and "*-._" stay; a space becomes "+"; every other byte becomes %XX.
std::string form_urlencoded_serialize(const std::vector<NameValue>& pairs);

}  // namespace url
