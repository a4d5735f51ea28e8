#pragma once

// A dialog over a window takes the keyboard from it; the window's quit key still quits from
// the dialog, so that no page can keep the user from quitting by keeping a dialog up.

#include <gtk/gtk.h>

#include "shell/platform.hpp"

namespace shell::gtk {

// `events` outlives `dialog`.
void pass_quit_key(GtkWidget* dialog, platform::WindowEvents& events);

}  // namespace shell::gtk
