/*
 * Joins a module's file name to the executable's own folder, opens the result with dlopen and
 * looks symbols up in the handle it gets back. A failure in either step becomes an error that
 * carries the loader's own text.
 */
#include "modules/module_beside_executable.hpp"

#include <dlfcn.h>

#include "process/executable_path.hpp"

namespace shell::modules {

namespace {

// Which the build decides: see this library's build file.
constexpr int kBinding = SHELL_BIND_MODULES_AT_LOAD ? RTLD_NOW : RTLD_LAZY;

std::string last_dl_error() {
  // dlerror clears the message as it returns it, so one call is made and its result kept.
  const char* text = dlerror();  // NOLINT(concurrency-mt-unsafe): modules are loaded on the main thread,
                                 // before any other starts
  return text != nullptr ? std::string(text) : std::string("unknown error");
}

}  // namespace

Result<LoadedModule> load_beside_executable(std::string_view what, std::string_view file_name) {
  const std::string executable = detail::executable_path();
  if (executable.empty()) return make_error("cannot locate the executable to find " + std::string(what));
  LoadedModule module;
  // The + 1 keeps the slash: "/opt/app/shell" gives "/opt/app/". With a slash in the path, dlopen
  // opens that very file and searches no library folders.
  module.path = executable.substr(0, executable.rfind('/') + 1) + std::string(file_name);
  module.handle = dlopen(module.path.c_str(), kBinding | RTLD_LOCAL);
  if (module.handle == nullptr) {
    return make_error("cannot load " + std::string(what) + " " + module.path + ": " + last_dl_error());
  }
  return module;
}

Result<void*> find_symbol(std::string_view what, const LoadedModule& module, const char* symbol) {
  void* address = dlsym(module.handle, symbol);
  if (address == nullptr) {
    return make_error(std::string(what) + " " + module.path + " has no " + symbol + ": " + last_dl_error());
  }
  return address;
}

}  // namespace shell::modules
