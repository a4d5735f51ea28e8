#include "page/web_process_sandbox.hpp"

#include <array>
#include <optional>
#include <string>

#include <glib.h>
#include <webkit2/webkit2.h>

#include "platform/background_check.hpp"
#include "posix/files.hpp"

namespace shell::gtk {
namespace {

// The program WebKit starts its sandbox with, asked for the namespaces WebKit asks for.
// Where the kernel or a container refuses them (no user namespaces for an ordinary user, a
// container without the right to make namespaces), every web process would die at launch
// and leave the window blank; then the pages run unconfined, as they would without the trial.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";

// Runs on the trial's own thread: the spawn and the wait stay off the toolkit's start.
bool bubblewrap_works() {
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
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
  // An environment of its own: the main thread sets variables meanwhile, and reading the
  // process's own while it changes is a race. Neither program reads one.
  std::array<gchar*, 1> no_environment = {nullptr};
  gint status = 0;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): GLib takes argv as char** and leaves it as it is
  if (g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), no_environment.data(), flags, nullptr, nullptr,
                   nullptr, nullptr, &status, nullptr) == FALSE) {
    return false;
  }
  return g_spawn_check_wait_status(status, nullptr) != FALSE;
}

std::optional<BackgroundCheck>& trial() {
  static std::optional<BackgroundCheck> check;  // begun and asked on the main thread
  return check;
}

}  // namespace

void begin_sandbox_trial() {
  trial().emplace(&bubblewrap_works);
}

void confine_web_processes(WebKitWebContext* context) {
  const bool worked = trial() && trial()->answer();
  if (worked && webkit_web_context_get_sandbox_enabled(context) == FALSE) {
    webkit_web_context_set_sandbox_enabled(context, TRUE);
  }
}

}  // namespace shell::gtk
