#pragma once

// Where the instance socket lives. In /tmp any user can put something at the path first and
// so switch the guard off for everyone; a runtime folder that only this user can write to
// is out of their reach. Every copy of the application started in the same session reads
// the same environment and so finds the same place.

#include <string>
#include <string_view>

namespace shell::single_instance {

// Whether `folder` may hold the socket: an absolute path to a folder that this process's
// user owns and that neither its group nor others may read or write.
bool is_private_folder(std::string_view folder);

// The socket's file name inside `runtime_folder` (the session's XDG_RUNTIME_DIR; null when
// unset) when that folder is private and the path fits a socket address; the /tmp path
// otherwise.
std::string instance_socket_path(std::string_view identifier, const char* runtime_folder);

}  // namespace shell::single_instance
