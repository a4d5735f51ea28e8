/*
 * Walks a text one UTF-8 sequence at a time and stops at the first barred control character or
 * malformed sequence; empty text passes.
 */
#include "plain_text.hpp"

#include <cstddef>
#include <cstdint>

namespace shell::login_item {
namespace {

bool is_allowed_control(std::uint8_t byte) {
  return byte == '\t' || byte == '\n' || byte == '\r';
}

// The length of the UTF-8 sequence starting at `at`, or 0 when it is malformed, overlong, a
// surrogate or beyond U+10FFFF.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  std::size_t length = 0;
  std::uint32_t code_point = 0;
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms, so two-byte sequences need no overlong check
  // below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0FU;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07U;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto continuation = static_cast<std::uint8_t>(text[at + i]);
    if ((continuation & 0xC0U) != 0x80U) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code_point = (code_point << 6U) | (continuation & 0x3FU);
  }
  // The lead byte alone cannot rule these out: E0 80 80 is overlong, ED A0 80 gives the surrogate
  // 0xD800, F4 90 80 80 gives 0x110000.
  const bool overlong = (length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000);
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  if (overlong || surrogate || code_point > 0x10FFFF) return 0;
  return length;
}

}  // namespace

bool is_plain_text(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if ((byte < 0x20 && !is_allowed_control(byte)) || byte == 0x7F) return false;
    const std::size_t length = sequence_length(text, at);
    // Zero must end the walk, since adding it would never advance.
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace shell::login_item
