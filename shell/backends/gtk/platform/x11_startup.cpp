/*
 * Hands startup ids and input times to GDK's X11 side and reads the server's clock; each function
 * checks the display's type first, because those calls are valid only on X11.
 */
#include "platform/x11_startup.hpp"

#include <gdk/gdkx.h>

namespace shell::gtk {

void set_x11_startup_id(GtkWindow* window, const char* startup_id) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (GDK_IS_X11_DISPLAY(display)) {
    gdk_x11_display_set_startup_notification_id(display, startup_id);
  }
}

void note_x11_user_input(GdkDisplay* display, std::uint32_t time) {
  if (!GDK_IS_X11_DISPLAY(display)) {
    return;
  }
  // The list is the caller's to free, the windows in it are not.
  GList* windows = gdk_screen_get_toplevel_windows(gdk_display_get_default_screen(display));
  for (GList* entry = windows; entry != nullptr; entry = entry->next) {
    gdk_x11_window_set_user_time(GDK_WINDOW(entry->data), time);
  }
  g_list_free(windows);
}

std::uint32_t x11_time_now(GdkDisplay* display) {
  if (!GDK_IS_X11_DISPLAY(display)) {
    return 0;
  }
  std::uint32_t now = 0;
  GList* windows = gdk_screen_get_toplevel_windows(gdk_display_get_default_screen(display));
  for (GList* entry = windows; entry != nullptr && now == 0; entry = entry->next) {
    // GTK's windows listen to their property changes, by which the server tells its time.
    if (gdk_window_get_window_type(GDK_WINDOW(entry->data)) == GDK_WINDOW_TOPLEVEL) {
      // This waits for the server's property event, so on a window that does not listen for it the
      // call would not return.
      now = gdk_x11_get_server_time(GDK_WINDOW(entry->data));
    }
  }
  g_list_free(windows);
  return now;
}

}  // namespace shell::gtk
