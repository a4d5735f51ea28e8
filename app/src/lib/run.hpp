#pragma once

#include "shell/app.hpp"

namespace uxa {

// The whole program: assembles the application on the desktop backend and runs it.
[[noreturn]] void run();

// The same on any backend with any launch context, returning the exit code when the event
// loop ends. Start-up failures still end the process with their message.
int run_on(shell::PlatformLoader platform, shell::LaunchContext launch);

}  // namespace uxa
