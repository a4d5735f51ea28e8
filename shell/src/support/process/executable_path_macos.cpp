#ifdef __APPLE__

#include <cstdint>
#include <cstdlib>
#include <mach-o/dyld.h>
#include <memory>
#include <vector>

#include "process/executable_path.hpp"

namespace shell::detail {

// The loader's path may hold symbolic links or "..": resolved before use.
std::string executable_path() {
  std::uint32_t size = 0;
  static_cast<void>(_NSGetExecutablePath(nullptr, &size));
  std::vector<char> buffer(size + 1, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
  const std::unique_ptr<char, decltype(&std::free)> path(realpath(buffer.data(), nullptr), &std::free);
  return path ? std::string(path.get()) : std::string();
}

}  // namespace shell::detail

#endif
