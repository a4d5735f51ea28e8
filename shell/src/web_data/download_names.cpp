#include "download_names.hpp"

#include <cstdint>
#include <utility>

#include "posix/files.hpp"
#include "utf8_sequence.hpp"

namespace shell::web_data {
namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr std::size_t kMaxExtensionBytes = 32;

// The code point starting at `text[at]` and its length in bytes; kInvalid with length 1
// for a byte that does not start a well-formed sequence.
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t at) {
  const Utf8Sequence sequence = utf8_sequence_at(text, at);
  if (sequence.length == 0) return {kInvalid, 1};
  return {sequence.code_point, sequence.length};
}

// C0 and C1 controls, delete, and the characters that reorder the text around them, with
// which "photo", U+202E, "gpj.exe" would show as "photoexe.jpg".
bool is_unwanted(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F) ||
         (code_point >= 0x200E && code_point <= 0x200F) || (code_point >= 0x2028 && code_point <= 0x202E) ||
         (code_point >= 0x2066 && code_point <= 0x2069);
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view last_component(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string clean_characters(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto [code_point, length] = decode(text, at);
    // U+FFFD marks a byte that was not UTF-8 and was replaced before the name reached us
    // (the HTTP stack does that to header values): it stands for a lost byte, as '_' does.
    if (code_point == kInvalid || code_point == kReplacementCharacter) {
      clean += '_';
    } else if (!is_unwanted(code_point)) {
      clean.append(text.substr(at, length));
    }
    at += length;
  }
  return clean;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == '.' || is_blank(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// Where the extension starts: the last dot, unless it opens or ends the name.
std::size_t extension_start(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return name.size();
  return dot;
}

// The longest prefix of `text` of at most `bytes` bytes that ends between two code points.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0U) == 0x80)
    --end;
  return text.substr(0, end);
}

std::string bounded(std::string_view name) {
  if (name.size() <= kMaxFileNameBytes) return std::string(name);
  std::size_t dot = extension_start(name);
  if (name.size() - dot > kMaxExtensionBytes) dot = name.size();
  const std::string_view extension = name.substr(dot);
  std::string_view stem = utf8_prefix(name.substr(0, dot), kMaxFileNameBytes - extension.size());
  while (!stem.empty() && is_blank(stem.back()))
    stem.remove_suffix(1);
  return std::string(stem) + std::string(extension);
}

}  // namespace

std::string plain_file_name(std::string_view suggested, std::string_view unnamed) {
  // Characters go first, so a control character cannot hide a separator or a leading dot.
  const std::string clean = clean_characters(suggested);
  const std::string_view name = trimmed(last_component(clean));
  if (name.empty()) return std::string(unnamed);
  return bounded(name);
}

std::string numbered_file_name(std::string_view name, unsigned number) {
  if (number == 0) return std::string(name);
  const std::size_t dot = extension_start(name);
  return std::string(name.substr(0, dot)) + " (" + std::to_string(number) + ")" +
         std::string(name.substr(dot));
}

Result<std::string> first_claimed_name(std::string_view name,
                                       const std::function<Result<bool>(const std::string&)>& claim,
                                       unsigned attempts) {
  for (unsigned number = 0; number < attempts; ++number) {
    std::string candidate = numbered_file_name(name, number);
    if (SHELL_TRY(claim(candidate))) return candidate;
  }
  return make_error("every numbered form of " + std::string(name) + " is taken");
}

Result<std::string> give_final_name(const std::filesystem::path& partial, const std::filesystem::path& folder,
                                    std::string_view name) {
  return first_claimed_name(name, [&](const std::string& candidate) {
    return posix::rename_without_replacing(partial, folder / candidate);
  });
}

}  // namespace shell::web_data
