/*
 * Joins a base folder, the identifier and the file name into a path by text rules alone, without
 * looking at the disk or creating a folder. The platform entry point reads the environment and
 * passes the values to one of two rule functions, which choose the base and leave the check of
 * both names to one shared helper. An empty optional from any step goes straight up to the caller.
 */
#include "state_file_path.hpp"

#include <cstdlib>

namespace shell::window_state {
namespace {

// The identifier and the file name each become exactly one folder entry: a separator or a
// dot name would put the file somewhere else.
bool is_plain_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The empty test comes first because front() on an empty view is undefined.
bool is_absolute_folder(std::string_view folder) {
  return !folder.empty() && folder.front() == '/';
}

std::optional<std::filesystem::path> inside(const std::filesystem::path& base, std::string_view identifier,
                                            std::string_view file_name) {
  // Checked before joining, because operator/ drops the base when its right side is absolute: "/a"
  // / "/b" is "/b".
  if (!is_plain_component(identifier) || !is_plain_component(file_name)) return std::nullopt;
  return base / identifier / file_name;
}

// An unset variable becomes an empty view, since building a view from a null pointer is undefined.
// The view points into the environment itself.
std::string_view environment(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read before any thread changes it
  return value == nullptr ? std::string_view{} : std::string_view{value};
}

}  // namespace

std::optional<std::filesystem::path> xdg_state_file_path(std::string_view xdg_state_home,
                                                         std::string_view home, std::string_view identifier,
                                                         std::string_view file_name) {
  // A relative "state" with home "/home/u" falls through to "/home/u/.local/state".
  if (is_absolute_folder(xdg_state_home))
    return inside(std::filesystem::path(xdg_state_home), identifier, file_name);
  if (!is_absolute_folder(home)) return std::nullopt;
  return inside(std::filesystem::path(home) / ".local" / "state", identifier, file_name);
}

std::optional<std::filesystem::path> macos_state_file_path(std::string_view home, std::string_view identifier,
                                                           std::string_view file_name) {
  if (!is_absolute_folder(home)) return std::nullopt;
  return inside(std::filesystem::path(home) / "Library" / "Application Support", identifier, file_name);
}

std::optional<std::filesystem::path> state_file_path(std::string_view identifier,
                                                     std::string_view file_name) {
#if defined(__APPLE__)
  return macos_state_file_path(environment("HOME"), identifier, file_name);
#else
  return xdg_state_file_path(environment("XDG_STATE_HOME"), environment("HOME"), identifier, file_name);
#endif
}

}  // namespace shell::window_state
