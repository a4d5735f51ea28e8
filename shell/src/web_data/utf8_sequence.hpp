#pragma once

// Reading UTF-8 one code point at a time, for the rules that take names apart.

#include <cstddef>
#include <string_view>

namespace shell::web_data {

struct Utf8Sequence {
  char32_t code_point = 0;
  std::size_t length = 0;  // in bytes; 0 when no well-formed sequence starts there
};

// The sequence that starts at `text[at]`: overlong forms, surrogates and values past
// U+10FFFF are not well formed.
Utf8Sequence utf8_sequence_at(std::string_view text, std::size_t at);

}  // namespace shell::web_data
