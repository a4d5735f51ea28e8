/*
 * Builds the JavaScript that announces the desktop application to the hosted page. bridge_script
 * joins fixed code with the origin, the version and the platform, each passed through
 * quote_script_string so that no value can end its literal early. The quoting goes over the UTF-8
 * text byte by byte and keeps nothing between calls.
 */
#include "lib/bridge_script.hpp"

#include <array>
#include <cstdint>

namespace uxa {

namespace {

// Writes four hex digits, highest first: 0x2028 is shifted by 12, 8, 4 and 0 and gives 2, 0, 2, 8.
// Bits above the lowest sixteen are dropped.
void append_unicode_escape(std::string& out, std::uint32_t code_unit) {
  constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                         '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4)
    out += kHex[(code_unit >> static_cast<unsigned>(shift)) & 0xFU];
}

// U+2028 and U+2029 end a line inside older script engines' string literals, so they are
// escaped with the C0 controls and DEL. Other non-ASCII text passes as UTF-8.
bool is_line_or_paragraph_separator(std::string_view text, std::size_t at) {
  // The length test comes first, so a text cut off after E2 80 is not read past its end.
  return at + 2 < text.size() && static_cast<unsigned char>(text[at]) == 0xE2 &&
         static_cast<unsigned char>(text[at + 1]) == 0x80 &&
         (static_cast<unsigned char>(text[at + 2]) == 0xA8 ||
          static_cast<unsigned char>(text[at + 2]) == 0xA9);
}

}  // namespace

std::string quote_script_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters
    // below.
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          append_unicode_escape(out, byte);
        } else if (is_line_or_paragraph_separator(text, i)) {
          append_unicode_escape(out, static_cast<unsigned char>(text[i + 2]) == 0xA8 ? 0x2028U : 0x2029U);
          // Two here and one from the loop step over the three bytes of the separator.
          i += 2;
        } else {
          out += static_cast<char>(byte);
        }
    }
  }
  out += '"';
  return out;
}

std::string bridge_script(const url::Origin& origin, const shell::SemanticVersion& version,
                          std::string_view platform) {
  std::string script = "(function(){if(location.origin!==";
  script += quote_script_string(origin.serialize());
  script += ")return;Object.defineProperty(window,";
  script += "\"__UXA_DESKTOP__\"";
  // A property defined with a value alone is neither writable, configurable nor enumerable;
  // freezing protects the fields inside it.
  script += ",{value:Object.freeze({version:";
  script += quote_script_string(version.text());
  script += ",platform:";
  script += quote_script_string(platform);
  script += "})});})();";
  return script;
}

}  // namespace uxa
