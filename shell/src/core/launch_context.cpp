/*
 * Captures how the process was started: its arguments, program name included, its working
 * directory and the path of its executable.
 */
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "process/executable_path.hpp"
#include "shell/app.hpp"

namespace shell {

namespace {

std::string current_working_directory() {
  // A null buffer makes getcwd allocate the result, so free has to release it; failure gives an
  // empty string.
  const std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
  return path ? std::string(path.get()) : std::string();
}

}  // namespace

LaunchContext LaunchContext::of_process(int argc, const char* const* argv) {
  LaunchContext launch;
  for (int index = 0; index < argc && argv[index] != nullptr; ++index)
    launch.arguments.emplace_back(argv[index]);  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
  launch.working_directory = current_working_directory();
  launch.executable_path = detail::executable_path();
  return launch;
}

}  // namespace shell
