#pragma once

#include <string>

#include "shell/result.hpp"

namespace shell::login_item {

// $HOME when it holds an absolute path, else the password database's entry of this user.
Result<std::string> home_folder();

}  // namespace shell::login_item
