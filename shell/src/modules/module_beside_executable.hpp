#pragma once

// Loading a module that the build puts beside the executable. The module stays loaded until
// the process ends: code that it hands out lives in it.

#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell::modules {

struct LoadedModule {
  void* handle = nullptr;
  std::string path;
};

// Loads `file_name` from the executable's folder once every link is resolved, so a symlinked
// launcher still finds it; a name searched on the library path could be anyone's. `what`
// names the module in errors ("the desktop backend").
Result<LoadedModule> load_beside_executable(std::string_view what, std::string_view file_name);

// The address of `symbol` in the module, or an error naming both.
Result<void*> find_symbol(std::string_view what, const LoadedModule& module, const char* symbol);

}  // namespace shell::modules
