#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "shell/app.hpp"

namespace shell {

namespace {

// The arguments as the kernel keeps them: NUL-terminated strings, one after the other.
std::vector<std::string> read_command_line() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  const std::string text = contents.str();
  std::vector<std::string> arguments;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    arguments.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return arguments;
}

std::string current_working_directory() {
  const std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
  return path ? std::string(path.get()) : std::string();
}

std::string resolved_executable_path() {
  const std::unique_ptr<char, decltype(&std::free)> path(realpath("/proc/self/exe", nullptr), &std::free);
  return path ? std::string(path.get()) : std::string();
}

}  // namespace

LaunchContext LaunchContext::current() {
  return LaunchContext{read_command_line(), current_working_directory(), resolved_executable_path()};
}

}  // namespace shell
