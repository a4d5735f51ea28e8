#pragma once

#include <optional>
#include <string>

#include "shell/result.hpp"

namespace shell::login_item {

// The value of the environment variable `name` when it is an absolute path.
std::optional<std::string> absolute_path_variable(const char* name);

// $HOME when it holds an absolute path, else the password database's entry of this user.
Result<std::string> home_folder();

}  // namespace shell::login_item
