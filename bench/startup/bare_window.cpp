// The yardstick for the application's start-up: one GTK window holding one web view on the
// address given as the last argument, with every WebKit setting left at its default. It is
// the same size as the application's main window so both lay out the same page. With
// --sandbox the web processes are confined, as the application confines them; with
// --hide-on-close its close button hides the window, as the application's does, so that the
// bench can compare what a hidden page costs.
#include <cstdio>
#include <cstring>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

gboolean hide_instead(GtkWidget* window, GdkEvent* /*event*/, gpointer /*data*/) {
  gtk_widget_hide(window);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  bool confined = false;
  bool hide_on_close = false;
  int index = 1;
  for (; index < argc - 1; ++index) {
    if (std::strcmp(argv[index], "--sandbox") == 0) {
      confined = true;
    } else if (std::strcmp(argv[index], "--hide-on-close") == 0) {
      hide_on_close = true;
    } else {
      break;
    }
  }
  if (index != argc - 1) {
    static_cast<void>(std::fputs("usage: startup_bare_window [--sandbox] [--hide-on-close] URL\n", stderr));
    return 2;
  }
  const char* url = argv[argc - 1];
  gtk_init(&argc, &argv);
  if (confined) webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 820);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  if (hide_on_close) g_signal_connect(window, "delete-event", G_CALLBACK(hide_instead), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
