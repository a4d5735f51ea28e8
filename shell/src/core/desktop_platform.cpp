#include <string>

#include "modules/module_beside_executable.hpp"
#include "shell/app.hpp"

namespace shell {

namespace {

// The file name of the backend module, which the build decides; empty in a build without
// a backend.
constexpr std::string_view kBackendModule = SHELL_BACKEND_MODULE;

}  // namespace

PlatformLoader desktop_platform() {
  return []() -> Result<std::unique_ptr<platform::Platform>> {
    if (kBackendModule.empty()) return make_error("this build has no desktop backend");
    constexpr std::string_view kWhat = "the desktop backend";
    modules::LoadedModule module = SHELL_TRY(modules::load_beside_executable(kWhat, kBackendModule));
    void* symbol = SHELL_TRY(modules::find_symbol(kWhat, module, platform::kCreatePlatformSymbol));
    auto create = reinterpret_cast<platform::CreatePlatformFunction>(symbol);  // NOLINT: dlsym's contract
    std::string error;
    platform::Platform* created = create(&error);
    if (created == nullptr) {
      return make_error("the desktop backend " + module.path +
                        " failed to start: " + (error.empty() ? std::string("no reason given") : error));
    }
    return std::unique_ptr<platform::Platform>(created);
  };
}

}  // namespace shell
