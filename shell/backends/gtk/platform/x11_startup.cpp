#include "platform/x11_startup.hpp"

#include <gdk/gdkx.h>

namespace shell::gtk {

void set_x11_startup_id(GtkWindow* window, const char* startup_id) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (GDK_IS_X11_DISPLAY(display)) {
    gdk_x11_display_set_startup_notification_id(display, startup_id);
  }
}

}  // namespace shell::gtk
