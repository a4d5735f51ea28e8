#pragma once

#include <optional>

#include <gtk/gtk.h>

namespace shell::gtk {

// Whether the window manager names `window` its active window, or nothing where it cannot
// say (no X11 display, or a window manager that does not publish it). Unlike GTK's own focus
// tracking, the answer does not drop while a global shortcut's key grab holds the keyboard,
// which is exactly when the shortcut asks.
std::optional<bool> is_active_for_window_manager(GtkWindow* window);

}  // namespace shell::gtk
