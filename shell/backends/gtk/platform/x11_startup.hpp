#pragma once

// The launch's startup notification id on X11, where window managers look for it on the
// application's leader window; GTK 3 writes it there only through its X11 display.

#include <cstdint>

#include <gtk/gtk.h>

namespace shell::gtk {

// Nothing on a display that is not X11.
void set_x11_startup_id(GtkWindow* window, const char* startup_id);

// Input that reached the application outside GTK's events (a grabbed key, a press that the
// desktop's shortcut service reports) at `time` of the X server's clock: the windows count
// it as their latest, so that a window brought up for it gets the focus from a window
// manager that prevents focus stealing (KWin) instead of only asking for attention.
// Nothing on a display that is not X11.
void note_x11_user_input(GdkDisplay* display, std::uint32_t time);

// The X server's time now, for such input that carries no time of the server's; 0 on a
// display that is not X11 and while the application has no window.
std::uint32_t x11_time_now(GdkDisplay* display);

}  // namespace shell::gtk
