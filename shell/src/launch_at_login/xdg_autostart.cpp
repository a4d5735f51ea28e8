#include "xdg_autostart.hpp"

#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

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

// A value read back: the desktop entry's own escapes undone.
std::string unescaped_value(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (std::size_t at = 0; at < stored.size(); ++at) {
    if (stored[at] != '\\' || at + 1 == stored.size()) {
      out += stored[at];
      continue;
    }
    switch (stored[++at]) {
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
      default:
        out += stored[at];
    }
  }
  return out;
}

// The first argument of an Exec value whose string escapes are undone: quoting removed,
// then "%%" made "%" again.
std::string first_exec_argument(std::string_view command) {
  std::string argument;
  std::size_t at = 0;
  if (!command.empty() && command.front() == '"') {
    for (at = 1; at < command.size() && command[at] != '"'; ++at) {
      if (command[at] == '\\' && at + 1 < command.size()) ++at;
      argument += command[at];
    }
  } else {
    argument = command.substr(0, command.find(' '));
  }
  std::string plain;
  for (std::size_t index = 0; index < argument.size(); ++index) {
    plain += argument[index];
    if (argument[index] == '%' && index + 1 < argument.size() && argument[index + 1] == '%') ++index;
  }
  return plain;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

Result<LoginItemFile> xdg_autostart_file(std::string_view name) {
  // A relative value is to be ignored, by the freedesktop rules for these variables.
  std::optional<std::string> config = absolute_path_variable("XDG_CONFIG_HOME");
  if (!config) {
    config = SHELL_TRY(home_folder()) + "/.config";
  }
  return LoginItemFile{*config + "/autostart", std::string(name) + ".desktop", posix::MissingParents::create};
}

std::string xdg_autostart_text(std::string_view name, std::string_view icon,
                               std::span<const std::string> program_arguments, SessionChoice choice) {
  std::vector<std::string> words;
  // GLib drops an entry whose first Exec word names no program, and looks for it before
  // it turns "%%" back into "%": a path with "%" goes behind a shell, as its argument.
  if (!program_arguments.empty() && program_arguments.front().find('%') != std::string::npos) {
    words = {"/bin/sh", "-c", R"(exec "$0" "$@")"};
  }
  words.insert(words.end(), program_arguments.begin(), program_arguments.end());
  std::string command;
  for (const std::string& word : words) {
    if (!command.empty()) command += ' ';
    command += quoted_argument(word);
  }
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" +
      entry_value(name) + "\n";
  if (!icon.empty()) text += "Icon=" + entry_value(icon) + "\n";
  if (!program_arguments.empty()) text += "TryExec=" + entry_value(program_arguments.front()) + "\n";
  return text + "Exec=" + entry_value(command) +
         "\n"
         "Terminal=false\n"
         "Hidden=" +
         (choice.hidden ? "true" : "false") +
         "\n"
         "X-GNOME-Autostart-enabled=" +
         (choice.enabled ? "true" : "false") + "\n";
}

std::optional<AutostartEntry> read_xdg_autostart(std::string_view text) {
  AutostartEntry entry;
  std::optional<std::string> try_exec;
  std::optional<std::string> exec;
  bool in_main_group = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.starts_with('[')) {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!in_main_group || equals == std::string_view::npos) continue;
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string value = unescaped_value(trimmed(line.substr(equals + 1)));
    if (key == "TryExec" && !try_exec) {
      try_exec = value;
    } else if (key == "Exec" && !exec) {
      exec = value;
    } else if (key == "Hidden") {
      entry.choice.hidden = value == "true";
    } else if (key == "X-GNOME-Autostart-enabled") {
      entry.choice.enabled = value != "false";
    }
  }
  if (try_exec && !try_exec->empty()) {
    entry.program = std::move(*try_exec);
  } else if (exec) {
    entry.program = first_exec_argument(*exec);
  }
  if (entry.program.empty()) return std::nullopt;
  return entry;
}

std::optional<std::string> resolved_program(std::string_view program, std::string_view search_path) {
  std::vector<std::string> candidates;
  if (program.find('/') != std::string_view::npos) {
    if (program.front() == '/') candidates.emplace_back(program);
  } else {
    while (true) {
      const std::size_t end = search_path.find(':');
      const std::string_view folder = search_path.substr(0, end);
      if (folder.starts_with('/')) candidates.push_back(std::string(folder) + "/" + std::string(program));
      if (end == std::string_view::npos) break;
      search_path.remove_prefix(end + 1);
    }
  }
  for (const std::string& candidate : candidates) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(candidate.c_str(), nullptr), &std::free);
    if (resolved != nullptr && access(resolved.get(), X_OK) == 0) return std::string(resolved.get());
  }
  return std::nullopt;
}

}  // namespace shell::login_item
