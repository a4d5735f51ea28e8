/*
 * Turns the text of a URL's host into its serialised form and appends that to the caller's string.
 * Bracketed text is read as IPv6, other hosts of non-special schemes are kept as opaque text, and
 * the rest go through domain-to-ASCII and, when the result ends in a number, through the IPv4
 * parser. Errors travel as string views: an empty one means success, any other names the
 * validation error.
 */
#include "host.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "code_points.hpp"
#include "idna.hpp"
#include "percent_encoding.hpp"
#include "utf8.hpp"

namespace url::detail {
namespace {

// Any value at or above this is already too large for every position of an IPv4 address,
// so parsing numbers saturates here instead of growing without bound.
constexpr std::uint64_t kIpv4Saturation = std::uint64_t{1} << 40U;

[[nodiscard]] bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// One dotted part: decimal, octal after a leading "0", hexadecimal after "0x".
// IPv4 number parser: https://url.spec.whatwg.org/#ipv4-number-parser
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  unsigned radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    // A bare "0x" leaves nothing to read and so counts as 0.
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    // A single "0" stays decimal because of the size check. "010" gives 8, and "08" is refused
    // since 8 is not an octal digit.
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (const char c : part) {
    const int digit = hex_value(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(digit);
    // Without the cap a long run of digits could wrap around 64 bits and land in the valid range.
    // From 2^40 the next step reaches at most about 2^44, which still fits.
    if (value > kIpv4Saturation) value = kIpv4Saturation;
  }
  return value;
}

// Ends in a number checker: https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_number(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  // Only one final dot is dropped, so "a.." still ends in an empty label and is not a number.
  if (last.empty()) return false;
  bool all_digits = true;
  for (const char c : last)
    all_digits = all_digits && is_digit(c);
  if (all_digits) return true;
  return parse_ipv4_number(last).has_value();
}

struct Ipv4Parse {
  std::uint32_t address = 0;
  std::string_view error;
};

// IPv4 parser: https://url.spec.whatwg.org/#concept-ipv4-parser
Ipv4Parse parse_ipv4(std::string_view input) {
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    const std::string_view part =
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Checked before the part is stored, so a fifth part is refused and the index stays inside the
    // array.
    if (count == numbers.size()) return {0, "IPv4-too-many-parts"};
    const auto number = parse_ipv4_number(part);
    if (!number) return {0, "IPv4-non-numeric-part"};
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return {0, "IPv4-out-of-range-part"};
  }
  const std::uint64_t last = numbers[count - 1];
  // The last part fills all bytes the earlier ones leave: the limit is 2^32 for one part, 2^24 for
  // two and 256 for four. So "1.256" is accepted and means 1.0.1.0.
  if (last >= (std::uint64_t{1} << (8U * (5U - count)))) return {0, "IPv4-out-of-range-part"};
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i)
    address += numbers[i] << (8U * (3U - i));
  return {static_cast<std::uint32_t>(address), {}};
}

// IPv4 serializer: https://url.spec.whatwg.org/#concept-ipv4-serializer
void append_ipv4(std::string& out, std::uint32_t address) {
  // The loop has to break at shift 0, because subtracting 8 from the unsigned 0 would wrap around.
  for (unsigned shift = 24;; shift -= 8) {
    std::array<char, 4> digits{};
    const auto [end, ec] =
        std::to_chars(digits.data(), digits.data() + digits.size(), (address >> shift) & 255U);
    (void)ec;
    out.append(digits.data(), end);
    if (shift == 0) break;
    out.push_back('.');
  }
}

using Ipv6Address = std::array<std::uint16_t, 8>;

struct Ipv6Parse {
  Ipv6Address address{};
  std::string_view error;
};

// IPv6 parser: https://url.spec.whatwg.org/#concept-ipv6-parser
// It reads the text between the brackets.
Ipv6Parse parse_ipv6(std::string_view input) {
  Ipv6Parse result;
  Ipv6Address& address = result.address;
  // The index of the next piece to fill; compress remembers the index just after a "::", so the
  // pieces from there on can be moved to the end.
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const auto at = [&](std::size_t i) -> int {
    // The cast keeps a byte 0xFF at 255, apart from the -1 that marks the end. Looking past the
    // end is allowed, which the lookahead at p + 1 relies on.
    return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
  };
  const auto fail = [&](std::string_view error) {
    result.error = error;
    return result;
  };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return fail("IPv6-invalid-compression");
    p += 2;
    ++piece;
    compress = piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return fail("IPv6-too-many-pieces");
    // The colon after a piece is consumed further down, so a colon seen here is the second of a
    // "::". It takes up one piece, which stands for at least one zero.
    if (at(p) == ':') {
      if (compress) return fail("IPv6-multiple-compression");
      ++p;
      ++piece;
      compress = piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // Stops after four digits; a fifth one is then neither ":" nor the end and is refused below.
    while (length < 4 && at(p) != -1 && hex_value(input[p]) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(input[p]));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return fail("IPv4-in-IPv6-invalid-code-point");
      // The digits were read as hexadecimal but belong to the first decimal part, so reading goes
      // back to their start.
      p -= length;
      // The dotted address fills two pieces, so it can begin at piece 6 at the latest.
      if (piece > 6) return fail("IPv4-in-IPv6-too-many-pieces");
      unsigned numbers_seen = 0;
      while (at(p) != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return fail("IPv4-in-IPv6-invalid-code-point");
          }
        }
        if (at(p) == -1 || !is_digit(input[p])) return fail("IPv4-in-IPv6-invalid-code-point");
        while (at(p) != -1 && is_digit(input[p])) {
          const auto number = static_cast<unsigned>(input[p] - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            // Another digit after a leading zero is refused here, so "0" passes and "01" does not,
            // unlike in parse_ipv4, where it means octal.
            return fail("IPv4-in-IPv6-invalid-code-point");
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return fail("IPv4-in-IPv6-out-of-range-part");
          ++p;
        }
        // Two decimal parts share one piece: 192 and then 168 give 192 * 256 + 168, which is
        // 0xC0A8. The piece index moves on after the second and fourth part.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100U + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return fail("IPv4-in-IPv6-too-few-parts");
      break;
    }
    if (at(p) == ':') {
      ++p;
      // Refuses a single colon at the end, as in "1:"; in "1::" another colon follows, so it
      // passes.
      if (at(p) == -1) return fail("IPv6-invalid-code-point");
    } else if (at(p) != -1) {
      return fail("IPv6-invalid-code-point");
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // Moves the pieces after "::" to the end, last one first, leaving zeros in the gap. For
    // "1::2:3", piece is 4 and compress 2, so two swaps bring 3 from index 3 to 7 and 2 from index
    // 2 to 6.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail("IPv6-too-few-pieces");
  }
  return result;
}

// IPv6 serializer: https://url.spec.whatwg.org/#concept-ipv6-serializer
void append_ipv6(std::string& out, const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::optional<std::size_t> compress;
  // Starting at 1 keeps a lone zero piece written as "0", and the strict comparison below keeps
  // the first of two equally long runs.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < address.size();) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < address.size() && address[end] == 0)
      ++end;
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }
  out.push_back('[');
  bool ignore_zero = false;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // After an earlier piece its own ":" is already written, so one more completes the "::"; at
      // the start both are needed.
      out.append(i == 0 ? "::" : ":");
      ignore_zero = true;
      continue;
    }
    // A 16-bit piece has at most four hexadecimal digits, so the conversion cannot run out of
    // room.
    std::array<char, 4> digits{};
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), address[i], 16);
    (void)ec;
    out.append(digits.data(), end);
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
}

// Opaque-host parser: https://url.spec.whatwg.org/#concept-opaque-host-parser
std::string_view append_opaque_host(std::string& out, std::string_view input) {
  // The whole input is checked before anything is appended, so a refused host leaves the output as
  // it was.
  for (const char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return "host-invalid-code-point";
  }
  append_percent_encoded(out, input, kC0ControlSet);
  return {};
}

// Host parser, the domain steps: https://url.spec.whatwg.org/#concept-host-parser
std::string_view append_domain(std::string& out, std::string_view input) {
  // Most hosts carry neither escapes nor broken UTF-8 and go to domain-to-ASCII as they are.
  std::string decoded;
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    append_percent_decoded(decoded, input);
    domain = decoded;
    if (valid_utf8_prefix(domain) != domain.size()) {
      std::string repaired;
      append_utf8_with_replacement(repaired, domain);
      // The repaired text is built in its own string because domain still views decoded while it
      // is read; after the move the view has to be taken again.
      decoded = std::move(repaired);
      domain = decoded;
    }
  }
  const std::size_t start = out.size();
  const std::string_view error = append_domain_to_ascii(out, domain);
  if (!error.empty()) return error;
  const std::string_view ascii(out.data() + start, out.size() - start);
  if (!ends_in_number(ascii)) return {};
  const Ipv4Parse ipv4 = parse_ipv4(ascii);
  out.resize(start);
  if (!ipv4.error.empty()) return ipv4.error;
  append_ipv4(out, ipv4.address);
  return {};
}

}  // namespace

// Host parser: https://url.spec.whatwg.org/#concept-host-parser
std::string_view append_host(std::string& out, std::string_view input, bool is_special) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return "IPv6-unclosed";
    const Ipv6Parse ipv6 = parse_ipv6(input.substr(1, input.size() - 2));
    if (!ipv6.error.empty()) return ipv6.error;
    append_ipv6(out, ipv6.address);
    return {};
  }
  // Hosts of other schemes do not reach the IPv4 parser, so "0x7f.1" stays as written there, while
  // a special scheme turns it into 127.0.0.1.
  if (!is_special) return append_opaque_host(out, input);
  return append_domain(out, input);
}

}  // namespace url::detail
