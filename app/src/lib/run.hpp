#pragma once

#include "shell/app.hpp"

namespace uxa {

// The whole program: assembles the application on the desktop backend and runs it, with
// the arguments the process entry received.
[[noreturn]] void run(int argc, const char* const* argv);

// The same on any backend with any launch context, returning the exit code when the event
// loop ends. Start-up failures still end the process with their message. Tests give each run
// an identifier of its own, so that its instance socket and state folder never meet those of
// a copy of the application that is running on the same machine.
int run_on(shell::PlatformLoader platform, shell::LaunchContext launch, std::string identifier);

}  // namespace uxa
