#pragma once

// Helpers the build-time tools share to write generated C++ sources.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace uxa::tools {

// A C++ string literal with the same bytes as `text`, whatever they are.
inline std::string cpp_string_literal(std::string_view text) {
  std::string literal = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      literal += c;
    } else {
      // Octal escapes stop after three digits, so a following digit cannot join them.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      literal += escape;
    }
  }
  return literal + '"';
}

// `constexpr std::array<std::uint8_t, N> name = {...};`, sixteen bytes a line.
inline void write_byte_array(std::ostream& out, std::string_view name, std::span<const std::uint8_t> bytes) {
  out << "constexpr std::array<std::uint8_t, " << bytes.size() << "> " << name << " = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[i]) << ',';
  }
  out << "\n};\n";
}

// Writes `text` to `path`, reporting failure on standard error.
inline bool write_file(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace uxa::tools
