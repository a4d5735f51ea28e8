#pragma once

#include <string>

#include "shell/result.hpp"

namespace shell::gtk {

// Opens an absolute URI with the user's default application for it.
Status open_with_default_handler(const std::string& uri);

}  // namespace shell::gtk
