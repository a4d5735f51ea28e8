#pragma once

// The single-instance hand-off as a process entry can make it before anything else is loaded:
// the same message to the same socket as the single-instance facility, from the process's
// own working folder and arguments.

#include <string_view>

namespace shell {

// When an instance of the application `identifier` of this user is running, hands it this
// launch and ends the process with status 0. Returns otherwise, having changed nothing: the
// single-instance facility then claims the socket or explains why it cannot. A copy that the
// session bus started for a launcher's request is left to that facility whole.
void hand_off_to_running_instance(std::string_view identifier, int argc, const char* const* argv);

}  // namespace shell
