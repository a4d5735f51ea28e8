#include "web_process_sandbox.hpp"

#include <array>
#include <optional>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>

#include <glib.h>
#include <webkit2/webkit2.h>

namespace shell::gtk {
namespace {

// The program WebKit starts its sandbox with, asked for the namespaces WebKit asks for.
// Where the kernel or a container refuses them (no user namespaces for an ordinary user, a
// container without the right to make namespaces), every web process would die at launch
// and leave the window blank; then the pages run unconfined, as they would without the trial.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";

constexpr const char* kMediaRegistryVariable = "GST_REGISTRY";

bool& media_registry_redirected() {
  static bool redirected = false;  // main thread only
  return redirected;
}

struct Trial {
  std::optional<GPid> running;  // the trial's process, until it is waited for
  bool worked = false;
};

Trial& trial() {
  static Trial state;  // main thread only
  return state;
}

}  // namespace

void begin_sandbox_trial() {
  std::array<const char*, 14> argv = {kBubblewrap,
                                      "--ro-bind",
                                      "/",
                                      "/",
                                      "--dev",
                                      "/dev",
                                      "--proc",
                                      "/proc",
                                      "--unshare-ipc",
                                      "--unshare-net",
                                      "--unshare-pid",
                                      "--unshare-uts",
                                      "/bin/true",
                                      nullptr};
  GPid pid = 0;
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): GLib takes argv as char** and leaves it as it is
  if (g_spawn_async(nullptr, const_cast<gchar**>(argv.data()), nullptr, flags, nullptr, nullptr, &pid,
                    nullptr) != FALSE) {
    trial().running = pid;
  }
}

void confine_web_processes(WebKitWebContext* context) {
  Trial& state = trial();
  if (state.running) {
    int status = 0;
    const pid_t waited = waitpid(*state.running, &status, 0);
    g_spawn_close_pid(*state.running);
    state.running.reset();
    state.worked = waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  if (state.worked && webkit_web_context_get_sandbox_enabled(context) == FALSE) {
    webkit_web_context_set_sandbox_enabled(context, TRUE);
  }
}

void keep_media_registry_in(const std::string& cache_folder) {
  constexpr mode_t kPrivateFolder = 0700;
  if (cache_folder.empty() || g_getenv(kMediaRegistryVariable) != nullptr) return;
  // WebKit binds the registry's folder only when it exists.
  const std::string folder = cache_folder + "/gstreamer-1.0";
  if (g_mkdir_with_parents(folder.c_str(), kPrivateFolder) != 0) return;
  const std::string registry = folder + "/registry.bin";
  // The toolkit's helper threads read no variable of this name.
  g_setenv(kMediaRegistryVariable, registry.c_str(), TRUE);
  media_registry_redirected() = true;
}

void leave_media_registry_out_of(GAppLaunchContext* context) {
  if (media_registry_redirected()) g_app_launch_context_unsetenv(context, kMediaRegistryVariable);
}

}  // namespace shell::gtk
