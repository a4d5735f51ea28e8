/*
 * Fills a pattern in one pass from left to right, so braces inside an inserted value are not
 * expanded again.
 */
#include "platform/text_pattern.hpp"

namespace shell::gtk {

std::string filled(std::string_view pattern,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  out.reserve(pattern.size());
  std::size_t at = 0;
  while (at < pattern.size()) {
    bool replaced = false;
    if (pattern[at] == '{') {
      for (const auto& [key, value] : values) {
        const std::string_view rest = pattern.substr(at + 1);
        // The brace must close right after the key: "key" matches "{key}", which moves on by 3 +
        // 2, but not "{keys}".
        if (rest.starts_with(key) && rest.substr(key.size()).starts_with('}')) {
          out += value;
          at += key.size() + 2;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += pattern[at++];
  }
  return out;
}

}  // namespace shell::gtk
