#include "home_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace shell::login_item {

std::optional<std::string> absolute_path_variable(const char* name) {
  // The shell never changes its own environment, so reading it races with nothing.
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

Result<std::string> home_folder() {
  // A relative HOME would place the login item under whatever folder the program was started
  // in, so only an absolute one is taken.
  if (std::optional<std::string> home = absolute_path_variable("HOME")) return *std::move(home);
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384U);
  passwd entry{};
  passwd* found = nullptr;
  int status = 0;
  while ((status = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return make_error("the home folder cannot be determined");
  }
  return std::string(found->pw_dir);
}

}  // namespace shell::login_item
