#pragma once

// The byte classes that the parser and the form serialiser percent-encode, and the
// encoding and decoding loops over UTF-8 bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace url::detail {

// One bit per byte value: set when that byte must be written as %XX.
class EncodeSet {
 public:
  constexpr explicit EncodeSet(std::string_view extra) {
    // Every set starts from the C0 controls and everything above "~".
    for (unsigned b = 0; b < 0x20; ++b)
      set(b);
    for (unsigned b = 0x7F; b < 0x100; ++b)
      set(b);
    for (const char c : extra)
      set(static_cast<unsigned char>(c));
  }
  constexpr EncodeSet with(std::string_view extra) const {
    EncodeSet result = *this;
    for (const char c : extra)
      result.set(static_cast<unsigned char>(c));
    return result;
  }
  [[nodiscard]] constexpr bool contains(unsigned char byte) const {
    return ((bits_[byte >> 6U] >> (byte & 63U)) & 1U) != 0;
  }

 private:
  constexpr void set(unsigned byte) { bits_[byte >> 6U] |= std::uint64_t{1} << (byte & 63U); }
  std::array<std::uint64_t, 4> bits_{};
};

// The percent-encode sets: https://url.spec.whatwg.org/#c0-control-percent-encode-set and the sets after it
inline constexpr EncodeSet kC0ControlSet{""};
inline constexpr EncodeSet kFragmentSet = kC0ControlSet.with(" \"<>`");
inline constexpr EncodeSet kQuerySet = kC0ControlSet.with(" \"#<>");
inline constexpr EncodeSet kSpecialQuerySet = kQuerySet.with("'");
inline constexpr EncodeSet kPathSet = kQuerySet.with("?^`{}");
inline constexpr EncodeSet kUserinfoSet = kPathSet.with("/:;=@[\\]|");
inline constexpr EncodeSet kComponentSet = kUserinfoSet.with("$%&+,");
inline constexpr EncodeSet kFormSet = kComponentSet.with("!'()~");

inline constexpr std::string_view kUpperHex = "0123456789ABCDEF";

inline void append_percent_encoded_byte(std::string& out, unsigned char byte) {
  const char encoded[3] = {'%', kUpperHex[byte >> 4U], kUpperHex[byte & 15U]};
  out.append(encoded, 3);
}

// Appends `input`, writing the bytes of `set` as %XX. Runs of bytes that stay are copied
// in one piece, which is what keeps long components cheap.
// Percent-encode after encoding, for UTF-8: https://url.spec.whatwg.org/#string-percent-encode-after-encoding
inline void append_percent_encoded(std::string& out, std::string_view input, const EncodeSet& set) {
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (set.contains(byte)) {
      out.append(input.data() + run_start, i - run_start);
      append_percent_encoded_byte(out, byte);
      run_start = i + 1;
    }
  }
  out.append(input.data() + run_start, input.size() - run_start);
}

[[nodiscard]] constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%" followed by two hexadecimal digits becomes that byte; any other "%" stays as it is.
// Percent-decode: https://url.spec.whatwg.org/#percent-decode
void append_percent_decoded(std::string& out, std::string_view input);

}  // namespace url::detail
