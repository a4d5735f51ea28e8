/*
 * Turns a desktop entry back into the argument list its Exec line stands for. entry_value fetches
 * the stored text of one key, and exec_arguments takes such text through two layers:
 * undo_string_escapes first decodes the whole value, then a single pass over the result cuts it
 * into arguments. Any broken rule gives nullopt, not a partial list.
 */
#include "exec_line.hpp"

#include <sstream>

namespace login_item_test {
namespace {

constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view kEscapableInQuotes = "\"`$\\";

std::optional<std::string> undo_string_escapes(std::string_view stored) {
  std::string out;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] != '\\') {
      out += stored[i];
      continue;
    }
    if (++i == stored.size()) return std::nullopt;
    switch (stored[i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> entry_value(std::string_view entry, std::string_view key) {
  std::istringstream lines{std::string(entry)};
  std::string line;
  bool in_main_group = false;
  const std::string prefix = std::string(key) + "=";
  while (std::getline(lines, line)) {
    // Each header line sets the flag anew, so a group that follows the main one ends the search
    // range.
    if (line.starts_with("[")) in_main_group = line == "[Desktop Entry]";
    if (in_main_group && line.starts_with(prefix)) return line.substr(prefix.size());
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> exec_arguments(std::string_view stored_value) {
  const std::optional<std::string> value = undo_string_escapes(stored_value);
  if (!value) return std::nullopt;
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < value->size()) {
    std::string argument;
    const bool quoted = (*value)[i] == '"';
    if (quoted) ++i;
    // An unquoted argument counts as closed from the start, so only a missing end quote can fail
    // the check after the loop.
    bool closed = !quoted;
    while (i < value->size()) {
      const char c = (*value)[i++];
      if (c == '%') {
        if (i == value->size() || (*value)[i] != '%') return std::nullopt;
        ++i;
        argument += '%';
      } else if (quoted && c == '"') {
        closed = true;
        break;
      } else if (quoted && c == '\\') {
        // Four stored backslashes arrive here as two and add one to the argument.
        if (i == value->size() || kEscapableInQuotes.find((*value)[i]) == std::string_view::npos)
          return std::nullopt;
        argument += (*value)[i++];
      } else if (!quoted && c == ' ') {
        // Steps back onto the space, because the separator check after the loop expects to find it
        // at i.
        --i;
        break;
      } else if (!quoted && kReserved.find(c) != std::string_view::npos) {
        return std::nullopt;
      } else {
        argument += c;
      }
    }
    if (!closed) return std::nullopt;
    arguments.push_back(std::move(argument));
    if (i == value->size()) break;
    if ((*value)[i] != ' ' || i + 1 == value->size()) return std::nullopt;
    ++i;
  }
  return arguments;
}

}  // namespace login_item_test
