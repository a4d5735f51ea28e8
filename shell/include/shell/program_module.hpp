#pragma once

// A program split in two: the executable holds the process entry and what must run before
// anything heavy is loaded (handing a later launch to the running instance), and a module
// beside it holds the rest, so that a launch which only hands off never loads the libraries
// the rest links.

#include <string_view>

#include "shell/result.hpp"

namespace shell {

// The module's one exported function: the rest of the program, given the process's
// arguments; what it returns is the process's exit status.
using ProgramEntryFunction = int (*)(int argc, const char* const* argv);
inline constexpr const char* kProgramEntrySymbol = "shell_program_main";

// Loads the module `file_name` from the executable's folder and runs its entry with the
// arguments; the entry's exit status, or why the module could not be run.
Result<int> run_program_module(std::string_view file_name, int argc, const char* const* argv);

}  // namespace shell
