/*
 * Reads the root window's _NET_ACTIVE_WINDOW property and compares the X id in it with the
 * window's own, keeping a definite no apart from an unknown.
 */
#include "platform/active_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace shell::gtk {

std::optional<bool> is_active_for_window_manager(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
  // An unrealized window has no X id yet, so nothing can name it: a no, not an unknown.
  if (own == nullptr) return false;

  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const Atom property = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const int read = XGetWindowProperty(xdisplay, DefaultRootWindow(xdisplay), property, 0, 1, False, XA_WINDOW,
                                      &type, &format, &count, &remaining, &data);
  std::optional<bool> active;
  // Success alone proves little: a missing property also reads as Success, with type None and
  // count 0, and must leave the answer empty.
  if (read == Success && type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
    // Xlib hands 32-bit properties back as longs.
    active = *reinterpret_cast<const ::Window*>(data) == GDK_WINDOW_XID(own);  // NOLINT
  }
  if (data != nullptr) XFree(data);
  return active;
}

}  // namespace shell::gtk
