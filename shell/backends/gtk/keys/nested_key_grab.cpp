#include "keys/nested_key_grab.hpp"

#include <glib.h>

namespace shell::gtk {

namespace {

std::string_view variable(const char* name) {
  const char* value = g_getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

bool lists(std::string_view desktops, std::string_view wanted) {
  while (!desktops.empty()) {
    const auto colon = desktops.find(':');
    if (desktops.substr(0, colon) == wanted) return true;
    if (colon == std::string_view::npos) break;
    desktops.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace

SessionEnvironment session_environment() {
  return {variable("WAYLAND_DISPLAY"), variable("XDG_SESSION_TYPE"), variable("XDG_CURRENT_DESKTOP")};
}

bool key_grab_out_of_reach(const SessionEnvironment& session) {
  const bool wayland = !session.wayland_display.empty() || session.session_type == "wayland";
  // Mutter forwards no key to Xwayland for a passive grab, and its window menu holds
  // Alt+Space; other compositors (KWin among them) let such grabs through.
  return wayland && lists(session.current_desktop, "GNOME");
}

}  // namespace shell::gtk
