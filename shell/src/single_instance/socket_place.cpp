/*
 * Picks the socket's path from the identifier and the runtime folder, preferring that folder when
 * it is private and the path fits, and otherwise falling back to the one under /tmp.
 */
#include "socket_place.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "local_socket.hpp"
#include "protocol.hpp"

namespace shell::single_instance {

bool is_private_folder(std::string_view folder) {
  if (folder.empty() || folder.front() != '/') return false;
  struct stat status {};
  if (::stat(std::string(folder).c_str(), &status) != 0) return false;
  // Execute bits are left out: mode 0711 passes, 0750 does not.
  constexpr mode_t kOpenToOthers = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & kOpenToOthers) == 0;
}

std::string instance_socket_path(std::string_view identifier, const char* runtime_folder) {
  if (runtime_folder != nullptr) {
    std::string_view folder(runtime_folder);
    // Turns "/run/user/1000//" into "/run/user/1000" but keeps a lone "/".
    while (folder.size() > 1 && folder.ends_with('/'))
      folder.remove_suffix(1);
    if (is_private_folder(folder)) {
      std::string path = std::string(folder) + "/" + socket_file_name(identifier);
      if (can_publish_at(path)) return path;
    }
  }
  return socket_path_for(identifier);
}

}  // namespace shell::single_instance
