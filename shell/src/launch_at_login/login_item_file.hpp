#pragma once

#include <string>

#include "folders.hpp"

namespace shell::login_item {

// Where a mechanism keeps the login item, and whether the folders above it are made too.
struct LoginItemFile {
  std::string folder;
  std::string file_name;
  MissingParents parents = MissingParents::fail;

  [[nodiscard]] std::string path() const { return folder + "/" + file_name; }
};

}  // namespace shell::login_item
