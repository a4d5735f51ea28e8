#include <dlfcn.h>
#include <string>

#include "executable_path.hpp"
#include "shell/app.hpp"

namespace shell {

namespace {

// The file name of the backend module, which the build decides; empty in a build without
// a backend.
constexpr std::string_view kBackendModule = SHELL_BACKEND_MODULE;

// The module sits beside the executable once every link is resolved, so a symlinked
// launcher still finds it; a name searched on the library path could be anyone's.
Result<std::string> backend_path() {
  if (kBackendModule.empty()) return make_error("this build has no desktop backend");
  const std::string executable = detail::executable_path();
  if (executable.empty()) return make_error("cannot locate the executable to find the desktop backend");
  return executable.substr(0, executable.rfind('/') + 1) + std::string(kBackendModule);
}

std::string last_dl_error() {
  const char* text =
      dlerror();  // NOLINT(concurrency-mt-unsafe): the backend is loaded once, on the main thread
  return text != nullptr ? std::string(text) : std::string("unknown error");
}

}  // namespace

PlatformLoader desktop_platform() {
  return []() -> Result<std::unique_ptr<platform::Platform>> {
    Result<std::string> path = backend_path();
    if (!path) return path.error();
    // The module stays loaded until the process ends: the platform's code lives in it.
    void* module = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
      return make_error("cannot load the desktop backend " + *path + ": " + last_dl_error());
    void* symbol = dlsym(module, platform::kCreatePlatformSymbol);
    if (symbol == nullptr) {
      return make_error("the desktop backend " + *path + " has no " + platform::kCreatePlatformSymbol + ": " +
                        last_dl_error());
    }
    auto create = reinterpret_cast<platform::CreatePlatformFunction>(symbol);  // NOLINT: dlsym's contract
    std::string error;
    platform::Platform* created = create(&error);
    if (created == nullptr) {
      return make_error("the desktop backend " + *path +
                        " failed to start: " + (error.empty() ? std::string("no reason given") : error));
    }
    return std::unique_ptr<platform::Platform>(created);
  };
}

}  // namespace shell
