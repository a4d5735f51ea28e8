#include "home_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace shell::login_item {

Result<std::string> home_folder() {
  // A relative HOME would place the login item under whatever folder the program was started
  // in, so only an absolute one is taken.
  if (const char* home = std::getenv("HOME");
      home != nullptr && home[0] == '/') {  // NOLINT(concurrency-mt-unsafe)
    return std::string(home);
  }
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
