/*
 * Converts between form-encoded text and name/value pairs. Parsing cuts at the delimiters first
 * and decodes each half afterwards, so an escaped "&" or "=" stays data; serialising escapes each
 * half and then sets the delimiters between them. Pairs keep their order and repeated names are
 * kept.
 */
#include "url/form_urlencoded.hpp"

#include "percent_encoding.hpp"
#include "utf8.hpp"

namespace url {
namespace {

std::string decode_form_text(std::string_view text) {
  std::string with_spaces(text);
  // Must run before percent-decoding, or a "+" that came from "%2B" would turn into a space too:
  // "a+b%2Bc" gives "a b+c".
  for (char& c : with_spaces) {
    if (c == '+') c = ' ';
  }
  std::string decoded;
  decoded.reserve(with_spaces.size());
  detail::append_percent_decoded(decoded, with_spaces);
  if (detail::valid_utf8_prefix(decoded) == decoded.size()) return decoded;
  std::string repaired;
  detail::append_utf8_with_replacement(repaired, decoded);
  return repaired;
}

void append_form_text(std::string& out, std::string_view text) {
  // Marks the first byte not yet copied, so stretches that need no escape are appended in one go;
  // the append after the loop writes the last stretch.
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte != ' ' && !detail::kFormSet.contains(byte)) continue;
    out.append(text.data() + run_start, i - run_start);
    if (byte == ' ') {
      out.push_back('+');
    } else {
      detail::append_percent_encoded_byte(out, byte);
    }
    run_start = i + 1;
  }
  out.append(text.data() + run_start, text.size() - run_start);
}

}  // namespace

// application/x-www-form-urlencoded parser: https://url.spec.whatwg.org/#concept-urlencoded-parser
std::vector<NameValue> form_urlencoded_parse(std::string_view input) {
  std::vector<NameValue> pairs;
  std::size_t start = 0;
  // With "<=", an input ending in "&" gets one more round with an empty piece, which is skipped;
  // start then passes the size and the loop ends.
  while (start <= input.size()) {
    std::size_t end = input.find('&', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view piece = input.substr(start, end - start);
    if (!piece.empty()) {
      const std::size_t equals = piece.find('=');
      // Without "=", the whole piece is the name: "a" gives an empty value, while "=b" gives an
      // empty name and is still kept.
      const std::string_view name = piece.substr(0, equals);
      const std::string_view value = equals == std::string_view::npos ? "" : piece.substr(equals + 1);
      pairs.emplace_back(decode_form_text(name), decode_form_text(value));
    }
    start = end + 1;
  }
  return pairs;
}

// application/x-www-form-urlencoded serializer: https://url.spec.whatwg.org/#concept-urlencoded-serializer
std::string form_urlencoded_serialize(const std::vector<NameValue>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Works as a test for the first pair because each pair writes at least its "=".
    if (!out.empty()) out.push_back('&');
    append_form_text(out, name);
    out.push_back('=');
    append_form_text(out, value);
  }
  return out;
}

}  // namespace url
