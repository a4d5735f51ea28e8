// The module's only exported symbol: the executable resolves it with dlsym after loading
// the module, and everything else stays hidden.

#include <exception>
#include <filesystem>
#include <string>
#include <type_traits>

#include <glib.h>
#include <gtk/gtk.h>

#include "page/web_process_sandbox.hpp"
#include "process/executable_path.hpp"
#include "seam/gtk_platform.hpp"
#include "seam/rendering_mode.hpp"
#include "shell/platform.hpp"

namespace {

// The window manager groups and names windows by the program name (WM_CLASS), so it must
// be the executable's own name, also when the program was started through a symbolic link.
void name_program_after_executable() {
  const std::filesystem::path executable = shell::detail::executable_path();
  if (!executable.filename().empty()) {
    g_set_prgname(executable.filename().c_str());
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) shell::platform::Platform* shell_create_platform(
    std::string* error) {
  static_assert(std::is_same_v<decltype(&shell_create_platform), shell::platform::CreatePlatformFunction>);
  try {
    shell::gtk::begin_sandbox_trial();  // first, to have the most time
    name_program_after_executable();
    shell::gtk::choose_rendering_mode();
    if (gtk_init_check(nullptr, nullptr) == FALSE) {
      if (error != nullptr) {
        *error = "cannot open a display";
      }
      return nullptr;
    }
    return new shell::gtk::GtkPlatform();  // NOLINT(cppcoreguidelines-owning-memory): ownership crosses the C
                                           // boundary
  } catch (const std::exception& failure) {
    if (error != nullptr) {
      *error = failure.what();
    }
    return nullptr;
  }
}
