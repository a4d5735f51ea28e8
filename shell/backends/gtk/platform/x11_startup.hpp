#pragma once

// The launch's startup notification id on X11, where window managers look for it on the
// application's leader window; GTK 3 writes it there only through its X11 display.

#include <gtk/gtk.h>

namespace shell::gtk {

// Nothing on a display that is not X11.
void set_x11_startup_id(GtkWindow* window, const char* startup_id);

}  // namespace shell::gtk
