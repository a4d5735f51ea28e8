#pragma once

// Where the running executable is, asked of the operating system in its own way: each
// platform has a source file of its own, and the build compiles the one of its platform.

#include <string>

namespace shell::detail {

// Absolute, every symbolic link resolved; empty when the system cannot say.
std::string executable_path();

}  // namespace shell::detail
