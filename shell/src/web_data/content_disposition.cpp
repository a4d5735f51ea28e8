/*
 * Picks a download's file name out of a Content-Disposition header and gives it as UTF-8. The walk
 * starts after the first ";" and takes one parameter at a time through a shared position, keeping
 * the first of each form; the choice between the two forms falls only once the whole header is
 * read. The extended form names its own charset, while the plain one is judged by its bytes. A
 * separate function turns header text with one character per byte back into the raw bytes this
 * parsing works on.
 */
#include "content_disposition.hpp"

#include <cstdint>

#include "utf8_sequence.hpp"

namespace shell::web_data {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `text` is folded, and only its ASCII letters, so the second argument must already be
// lowercase.
bool same_word(std::string_view text, std::string_view lowercase_word) {
  if (text.size() != lowercase_word.size()) return false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (lower(text[at]) != lowercase_word[at]) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back()))
    text.remove_suffix(1);
  return text;
}

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8_sequence_at(text, at).length;
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// An ISO-8859-1 byte equals its code point, so it needs at most two bytes of UTF-8: 0xE9 becomes
// 0xC3 0xA9.
std::string latin1_to_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto value = static_cast<std::uint8_t>(byte);
    if (value < 0x80) {
      text += byte;
    } else {
      text += static_cast<char>(0xC0U | (value >> 6U));
      text += static_cast<char>(0x80U | (value & 0x3FU));
    }
  }
  return text;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decoded(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      bytes += text[at];
      continue;
    }
    // Both digits must be there: in "a%4" the "%" is at 1, and 1 + 2 reaches the size 3, so the
    // whole value is refused.
    if (at + 2 >= text.size()) return std::nullopt;
    const int high = hex_digit(text[at + 1]);
    const int low = hex_digit(text[at + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>((high << 4) | low);
    at += 2;
  }
  return bytes;
}

// charset "'" [ language ] "'" value-chars, the extended form of a parameter.
std::optional<std::string> extended_value(std::string_view value) {
  // In "UTF-8'en'a%20b" the quotes are at 5 and 8: the language between them is skipped and
  // decoding starts at 9.
  const std::size_t charset_end = value.find('\'');
  if (charset_end == std::string_view::npos) return std::nullopt;
  const std::size_t language_end = value.find('\'', charset_end + 1);
  if (language_end == std::string_view::npos) return std::nullopt;
  const std::string_view charset = value.substr(0, charset_end);
  std::optional<std::string> bytes = percent_decoded(value.substr(language_end + 1));
  if (!bytes) return std::nullopt;
  if (same_word(charset, "utf-8")) {
    // The bytes may not match the charset they claim; refusing them lets the plain `filename`
    // serve instead.
    if (!is_utf8(*bytes)) return std::nullopt;
    return bytes;
  }
  if (same_word(charset, "iso-8859-1")) return latin1_to_utf8(*bytes);
  return std::nullopt;
}

struct Parameter {
  // A view into the header, which must outlive it; the value is a copy because removing
  // backslashes changes it.
  std::string_view name;
  std::string value;
};

// Reads one `name=value` parameter from `at`, the value a token or a quoted string, and
// leaves `at` past the ";" that ends it.
Parameter next_parameter(std::string_view header, std::size_t& at) {
  Parameter parameter;
  // With neither character left this is npos, and substr cuts the oversized length down to the
  // rest of the header.
  const std::size_t name_end = header.find_first_of("=;", at);
  parameter.name = trimmed(header.substr(at, name_end - at));
  at = name_end;
  if (at == std::string_view::npos || header[at] == ';') {
    at = at == std::string_view::npos ? header.size() : at + 1;
    return parameter;
  }
  ++at;
  while (at < header.size() && is_blank(header[at]))
    ++at;
  if (at < header.size() && header[at] == '"') {
    for (++at; at < header.size() && header[at] != '"'; ++at) {
      // The character after a backslash is taken literally, so an escaped quote does not end the
      // value. A quoted ";" is kept as well, and an unclosed quote runs to the end of the header.
      if (header[at] == '\\' && at + 1 < header.size()) ++at;
      parameter.value += header[at];
    }
    // Anything between the closing quote and the next ";" is skipped.
    const std::size_t end = header.find(';', at);
    at = end == std::string_view::npos ? header.size() : end + 1;
    return parameter;
  }
  const std::size_t end = header.find(';', at);
  parameter.value = std::string(trimmed(header.substr(at, end == std::string_view::npos ? end : end - at)));
  at = end == std::string_view::npos ? header.size() : end + 1;
  return parameter;
}

}  // namespace

std::optional<std::string> content_disposition_file_name(std::string_view header) {
  std::size_t at = header.find(';');
  if (at == std::string_view::npos) return std::nullopt;
  ++at;
  std::optional<std::string> plain;
  std::optional<std::string> extended;
  bool extended_seen = false;
  while (at < header.size()) {
    Parameter parameter = next_parameter(header, at);
    // A repeated parameter makes the header invalid; the first one is what browsers keep.
    if (same_word(parameter.name, "filename*") && !extended_seen) {
      // Set even when decoding fails, so a later `filename*` never replaces a first one that was
      // unusable.
      extended_seen = true;
      extended = extended_value(parameter.value);
    } else if (same_word(parameter.name, "filename") && !plain) {
      plain = std::move(parameter.value);
    }
  }
  if (extended && !extended->empty()) return extended;
  if (!plain || plain->empty()) return std::nullopt;
  if (is_utf8(*plain)) return plain;
  return latin1_to_utf8(*plain);
}

std::string received_header_bytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto [code_point, length] = utf8_sequence_at(text, at);
    // One character above U+00FF shows the text is not one character per byte, so the bytes
    // gathered so far are dropped. Otherwise U+00C3 U+00A9 shrinks to 0xC3 0xA9, which reads as
    // "é".
    if (length == 0 || code_point > 0xFF) return std::string(text);
    bytes += static_cast<char>(code_point);
    at += length;
  }
  return bytes;
}

}  // namespace shell::web_data
