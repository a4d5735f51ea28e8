#pragma once

// UTF-8 as the parser sees it: bytes that are not UTF-8 become U+FFFD, one per maximal
// ill-formed subsequence, so that every later step works on well-formed text.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace url::detail {

// The length of the longest prefix of `input` that is well-formed UTF-8.
std::size_t valid_utf8_prefix(std::string_view input);

// Appends `input` with each ill-formed subsequence replaced by U+FFFD.
void append_utf8_with_replacement(std::string& out, std::string_view input);

[[nodiscard]] inline bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace url::detail
