#pragma once

#include <string>

#include "posix/files.hpp"

namespace shell::login_item {

// Where a mechanism keeps the login item, and whether the folders above it are made too.
struct LoginItemFile {
  std::string folder;
  std::string file_name;
  posix::MissingParents parents = posix::MissingParents::fail;

  [[nodiscard]] std::string path() const { return folder + "/" + file_name; }
};

}  // namespace shell::login_item
