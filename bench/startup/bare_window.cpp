// The yardstick for the application's start-up: one GTK window holding one web view on the
// address given as the last argument, with every WebKit setting left at its default. It is
// the same size as the application's main window so both lay out the same page. With
// --sandbox the web processes are confined, as the application confines them.
#include <cstdio>
#include <cstring>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  const bool confined = argc == 3 && std::strcmp(argv[1], "--sandbox") == 0;
  if (argc != 2 && !confined) {
    static_cast<void>(std::fputs("usage: startup_bare_window [--sandbox] URL\n", stderr));
    return 2;
  }
  const char* url = argv[argc - 1];
  gtk_init(&argc, &argv);
  if (confined) webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 820);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
