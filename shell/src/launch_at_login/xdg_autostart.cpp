#include "xdg_autostart.hpp"

#include "home_folder.hpp"

namespace shell::login_item {
namespace {

constexpr std::string_view kReservedCharacters = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// One argument of an Exec line: "%" doubled so that it is no field code, and an argument
// with a reserved character (or none at all) in double quotes.
std::string quoted_argument(std::string_view argument) {
  const bool needs_quotes =
      argument.empty() || argument.find_first_of(kReservedCharacters) != std::string_view::npos;
  std::string out;
  if (needs_quotes) out += '"';
  for (const char c : argument) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (needs_quotes && kEscapedInQuotes.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  if (needs_quotes) out += '"';
  return out;
}

// A desktop entry's value is read with its own escapes before any other rule applies, so
// backslashes (those of the quoting too) are doubled and line breaks written as escapes.
std::string entry_value(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

Result<LoginItemFile> xdg_autostart_file(std::string_view name) {
  // A relative value is to be ignored, by the freedesktop rules for these variables.
  std::optional<std::string> config = absolute_path_variable("XDG_CONFIG_HOME");
  if (!config) {
    Result<std::string> home = home_folder();
    if (!home) return home.error();
    config = *home + "/.config";
  }
  return LoginItemFile{*config + "/autostart", std::string(name) + ".desktop", posix::MissingParents::create};
}

std::string xdg_autostart_text(std::string_view name, std::string_view icon,
                               std::span<const std::string> program_arguments) {
  std::string command;
  for (const std::string& argument : program_arguments) {
    if (!command.empty()) command += ' ';
    command += quoted_argument(argument);
  }
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" +
      entry_value(name) + "\n";
  if (!icon.empty()) text += "Icon=" + entry_value(icon) + "\n";
  return text + "Exec=" + entry_value(command) +
         "\n"
         "Terminal=false\n"
         "Hidden=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace shell::login_item
