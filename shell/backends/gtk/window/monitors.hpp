#pragma once

// The monitors of the default display, in the physical pixels the shell counts in.

#include <vector>

#include "shell/geometry.hpp"
#include "shell/result.hpp"

namespace shell::gtk {

Result<std::vector<Monitor>> display_monitors();

}  // namespace shell::gtk
