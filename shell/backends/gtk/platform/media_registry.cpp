#include "platform/media_registry.hpp"

#include <glib.h>

#include "posix/files.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kMediaRegistryVariable = "GST_REGISTRY";

bool& media_registry_redirected() {
  static bool redirected = false;  // main thread only
  return redirected;
}

}  // namespace

void keep_media_registry_in(const std::string& cache_folder) {
  if (cache_folder.empty() || g_getenv(kMediaRegistryVariable) != nullptr) return;
  // WebKit binds the registry's folder only when it exists.
  const std::string folder = cache_folder + "/gstreamer-1.0";
  if (!posix::ensure_private_folder(folder)) return;
  const std::string registry = folder + "/registry.bin";
  // The toolkit's helper threads read no variable of this name.
  g_setenv(kMediaRegistryVariable, registry.c_str(), TRUE);
  media_registry_redirected() = true;
}

void leave_media_registry_out_of(GAppLaunchContext* context) {
  if (media_registry_redirected()) g_app_launch_context_unsetenv(context, kMediaRegistryVariable);
}

}  // namespace shell::gtk
