#pragma once

// An X11 client of a Wayland session talks to an X server that the compositor runs for it.
// That server only sees the keys the compositor hands it, which some compositors keep to
// themselves: a passive grab there is granted and never fires. Telling such a session
// apart lets a registration fail instead of succeeding in name only.

#include <string_view>

namespace shell::gtk {

// The session as the process's environment describes it.
struct SessionEnvironment {
  std::string_view wayland_display;  // WAYLAND_DISPLAY
  std::string_view session_type;     // XDG_SESSION_TYPE
  std::string_view current_desktop;  // XDG_CURRENT_DESKTOP: names separated by colons
};

SessionEnvironment session_environment();

// True where an X11 key grab cannot be a system-wide shortcut: a Wayland session whose
// compositor keeps every key from its X server while a Wayland window has the focus and
// binds the combinations it wants for itself even while an X11 one has it.
bool key_grab_out_of_reach(const SessionEnvironment& session);

}  // namespace shell::gtk
