#pragma once

#include <string>

#include "shell/result.hpp"

namespace shell::login_item {

enum class MissingParents : bool { fail, create };

// Makes sure `folder` (an absolute path) exists. What this creates gets the permission bits
// 0777 as reduced by the process's file-creation mask.
Status ensure_folder(const std::string& folder, MissingParents parents);

}  // namespace shell::login_item
