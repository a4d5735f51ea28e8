#include <cstdlib>
#include <memory>

#include "process/executable_path.hpp"

namespace shell::detail {

// The kernel's link to the executable; resolving it also resolves the links on the way.
std::string executable_path() {
  const std::unique_ptr<char, decltype(&std::free)> path(realpath("/proc/self/exe", nullptr), &std::free);
  return path ? std::string(path.get()) : std::string();
}

}  // namespace shell::detail
