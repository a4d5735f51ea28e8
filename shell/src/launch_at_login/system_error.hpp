#pragma once

#include <cerrno>
#include <string>
#include <system_error>

#include "shell/result.hpp"

namespace shell::login_item {

// `what`, then the description of the current errno.
inline Error system_error(const std::string& what) {
  return make_error(what + ": " + std::generic_category().message(errno));
}

}  // namespace shell::login_item
