#pragma once

// The Platform the shell drives: every call is logged in the desktop's request log and
// acts on the desktop's state.

#include <memory>

#include "desktop_state.hpp"
#include "shell/platform.hpp"

namespace shell::sim::detail {

std::unique_ptr<platform::Platform> make_sim_platform(DesktopState& desktop, int script_ended);

}  // namespace shell::sim::detail
