#include "idna.hpp"

#include <array>
#include <climits>
#include <cstdint>

#include <unicode/uidna.h>

#include "code_points.hpp"
#include "utf8.hpp"

namespace url::detail {
namespace {

// Lengths and hyphen positions are checks for DNS, which web addresses do not apply.
constexpr std::uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

const UIDNA* uts46() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    // Nontransitional, with the bidi and joiner rules and without the STD3 restrictions.
    const UIDNA* created =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    return status <= U_ZERO_ERROR ? created : nullptr;
  }();
  return instance;
}

[[nodiscard]] char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Runs ICU and appends its answer; false when ICU refuses the domain.
bool append_uts46_to_ascii(std::string& out, std::string_view domain) {
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  const auto length = static_cast<std::int32_t>(domain.size());
  std::array<char, 256> stack_buffer{};
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t written =
      uidna_nameToASCII_UTF8(idna, domain.data(), length, stack_buffer.data(),
                             static_cast<std::int32_t>(stack_buffer.size()), &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    std::string heap_buffer(static_cast<std::size_t>(written), '\0');
    info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    written =
        uidna_nameToASCII_UTF8(idna, domain.data(), length, heap_buffer.data(), written, &info, &status);
    if (status > U_ZERO_ERROR || (info.errors & ~kIgnoredErrors) != 0) return false;
    out.append(heap_buffer.data(), static_cast<std::size_t>(written));
    return true;
  }
  if (status > U_ZERO_ERROR || (info.errors & ~kIgnoredErrors) != 0) return false;
  out.append(stack_buffer.data(), static_cast<std::size_t>(written));
  return true;
}

}  // namespace

// Domain to ASCII: https://url.spec.whatwg.org/#concept-domain-to-ascii
std::string_view append_domain_to_ascii(std::string& out, std::string_view domain) {
  const std::size_t start = out.size();
  // ASCII domains, "xn--" labels included, are only lower-cased: web addresses accept
  // ASCII labels as they are written and leave their Punycode unchecked.
  if (is_ascii(domain)) {
    out.append(domain);
    for (std::size_t i = start; i < out.size(); ++i)
      out[i] = ascii_lower(out[i]);
  } else if (!append_uts46_to_ascii(out, domain)) {
    out.resize(start);
    return "domain-to-ASCII";
  }
  if (out.size() == start) return "domain-to-ASCII";
  for (std::size_t i = start; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    // ICU leaves a label it cannot encode as it was; such an answer is not an ASCII host.
    if (c >= 0x80) {
      out.resize(start);
      return "domain-to-ASCII";
    }
    if (is_forbidden_domain_code_point(c)) {
      out.resize(start);
      return "domain-invalid-code-point";
    }
  }
  return {};
}

}  // namespace url::detail
