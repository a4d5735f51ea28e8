/*
 * Turns environment values and the text of user-dirs.dirs into folder paths by string work alone,
 * without touching the disk. An XDG base that is absolute is taken as it stands; otherwise the
 * home folder plus a fixed suffix takes its place. The download folder starts as home and is
 * replaced by each line the small parser accepts. Only web_folders checks that home is absolute,
 * so callers of the other two functions must pass a usable one.
 */
#include "user_folders.hpp"

#include <vector>

namespace shell::web_data {
namespace {

bool is_absolute(std::string_view folder) {
  return !folder.empty() && folder.front() == '/';
}

std::string base_or_default(std::string_view xdg_value, std::string_view home, std::string_view fallback) {
  // An unset variable arrives here as empty text, which is not absolute, so it gets the default
  // like a relative one.
  if (is_absolute(xdg_value)) return std::string(xdg_value);
  return std::string(home) + "/" + std::string(fallback);
}

std::string without_trailing_slashes(std::string path) {
  // The size check keeps the root folder: "/" stays "/", while "/data//" becomes "/data".
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a further newline `end` is npos and substr takes all that is left, so an unfinished
    // last line still counts.
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

void skip_blanks(std::string_view& text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
}

// The folder one `XDG_DOWNLOAD_DIR="..."` line names, or nothing for any other line.
std::optional<std::string> download_line_value(std::string_view line, std::string_view home) {
  constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR";
  constexpr std::string_view kHome = "$HOME";
  skip_blanks(line);
  if (!line.starts_with(kKey)) return std::nullopt;
  line.remove_prefix(kKey.size());
  skip_blanks(line);
  if (line.empty() || line.front() != '=') return std::nullopt;
  line.remove_prefix(1);
  skip_blanks(line);
  if (line.empty() || line.front() != '"') return std::nullopt;
  line.remove_prefix(1);

  std::string folder;
  if (line.starts_with(kHome)) {
    line.remove_prefix(kHome.size());
    // The variable name must end here: "$HOME/x" and "$HOME" pass, "$HOMEDIR/x" does not.
    if (line.empty() || (line.front() != '/' && line.front() != '"')) return std::nullopt;
    folder = home;
  } else if (line.empty() || line.front() != '/') {
    return std::nullopt;  // only absolute folders and folders under $HOME are allowed
  }
  bool closed = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '"') {
      closed = true;
      break;
    }
    // The backslash is dropped and the next character kept, so an escaped quote joins the folder
    // name instead of ending it.
    if (line[at] == '\\' && at + 1 < line.size()) ++at;
    folder += line[at];
  }
  if (!closed) return std::nullopt;
  return without_trailing_slashes(std::move(folder));
}

}  // namespace

std::optional<WebFolders> web_folders(std::string_view xdg_data_home, std::string_view xdg_cache_home,
                                      std::string_view home, std::string_view identifier) {
  // The identifier becomes the last path component, so it must not climb or add a level. The
  // explicit length 2 keeps the NUL in the set; a plain literal would end before it.
  if (identifier.empty() || identifier == "." || identifier == ".." ||
      identifier.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return std::nullopt;
  }
  // Home matters only when at least one base falls back to it.
  if ((!is_absolute(xdg_data_home) || !is_absolute(xdg_cache_home)) && !is_absolute(home))
    return std::nullopt;
  const std::string name(identifier);
  return WebFolders{base_or_default(xdg_data_home, home, ".local/share") + "/" + name,
                    base_or_default(xdg_cache_home, home, ".cache") + "/" + name};
}

std::string download_folder(std::string_view user_dirs, std::string_view home) {
  std::string folder(home);
  // As in the reference readers, a later line wins over an earlier one.
  for (const std::string_view line : lines_of(user_dirs)) {
    if (std::optional<std::string> value = download_line_value(line, home)) folder = *std::move(value);
  }
  return folder;
}

std::string user_dirs_file(std::string_view xdg_config_home, std::string_view home) {
  return base_or_default(xdg_config_home, home, ".config") + "/user-dirs.dirs";
}

}  // namespace shell::web_data
