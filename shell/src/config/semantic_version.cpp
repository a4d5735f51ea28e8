#include <algorithm>
#include <charconv>
#include <limits>

#include "shell/config.hpp"

namespace shell {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric part: digits only, no leading zero unless it is "0", and small enough to keep.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
  if (text.size() > 1 && text.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Dot-separated identifiers, none empty. Pre-release identifiers that are all digits must
// not carry leading zeros, since they compare as numbers; build identifiers never compare.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view identifier = text.substr(0, dot);
    if (identifier.empty() || !std::all_of(identifier.begin(), identifier.end(), is_identifier_char)) {
      return false;
    }
    const bool numeric = std::all_of(identifier.begin(), identifier.end(), is_digit);
    if (numeric_without_leading_zero && numeric && identifier.size() > 1 && identifier.front() == '0') {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

std::string SemanticVersion::text() const {
  std::string result = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  if (!pre_release.empty()) result += '-' + pre_release;
  if (!build.empty()) result += '+' + build;
  return result;
}

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  SemanticVersion version;

  // The build part starts at the first '+'; the pre-release part at the first '-' before it
  // (later hyphens belong to the identifiers themselves).
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    if (!valid_identifiers(build, false)) return std::nullopt;
    version.build = build;
    text = text.substr(0, plus);
  }
  if (const std::size_t hyphen = text.find('-'); hyphen != std::string_view::npos) {
    const std::string_view pre_release = text.substr(hyphen + 1);
    if (!valid_identifiers(pre_release, true)) return std::nullopt;
    version.pre_release = pre_release;
    text = text.substr(0, hyphen);
  }

  std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    const bool last = i == 2;
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    const auto number = parse_number(text.substr(0, dot));
    if (!number) return std::nullopt;
    *fields[i] = *number;
    if (!last) text.remove_prefix(dot + 1);
  }
  return version;
}

}  // namespace shell
