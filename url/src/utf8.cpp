#include "utf8.hpp"

namespace url::detail {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at `at`, or 0 when the bytes there are not one.
// `*consumed` receives how many bytes an ill-formed sequence covers, so that the caller
// replaces the maximal subpart with a single U+FFFD and resumes at the byte that broke it.
std::size_t sequence_length(std::string_view input, std::size_t at, std::size_t* consumed) {
  const auto lead = static_cast<unsigned char>(input[at]);
  *consumed = 1;
  if (lead < 0x80) return 1;
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= needed; ++k) {
    if (at + k >= input.size()) return 0;
    const auto next = static_cast<unsigned char>(input[at + k]);
    if (next < lower || next > upper) return 0;
    lower = 0x80;
    upper = 0xBF;
    *consumed = k + 1;
  }
  return needed + 1;
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view input) {
  std::size_t at = 0;
  while (at < input.size()) {
    if (static_cast<unsigned char>(input[at]) < 0x80) {
      ++at;
      continue;
    }
    std::size_t consumed = 0;
    const std::size_t length = sequence_length(input, at, &consumed);
    if (length == 0) return at;
    at += length;
  }
  return at;
}

void append_utf8_with_replacement(std::string& out, std::string_view input) {
  std::size_t at = 0;
  while (at < input.size()) {
    const std::size_t valid = valid_utf8_prefix(input.substr(at));
    out.append(input.data() + at, valid);
    at += valid;
    if (at == input.size()) break;
    std::size_t consumed = 0;
    sequence_length(input, at, &consumed);
    out.append(kReplacement);
    at += consumed;
  }
}

}  // namespace url::detail
