#pragma once

// Desktop notifications over org.freedesktop.Notifications on the session bus. Each one
// carries one action, which brings its window forward. Without a notification server
// nothing is shown and nothing fails.

#include <map>
#include <string>

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "owned.hpp"

namespace shell::gtk {

class DesktopNotifier {
 public:
  explicit DesktopNotifier(std::string application_name);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  void notify(const std::string& title, const std::string& body, GtkWindow* window);

 private:
  static void on_sent(GObject* connection, GAsyncResult* result, gpointer sent);
  static void on_signal(GDBusConnection* connection, const char* sender, const char* path,
                        const char* interface, const char* signal, GVariant* parameters, gpointer self);
  void remember(guint32 id, OwnedObject<GtkWindow> window);
  void forget(guint32 id);

  std::string application_name_;
  OwnedObject<GDBusConnection> bus_;
  guint subscription_ = 0;
  OwnedObject<GCancellable> cancellable_;              // ends the replies still on their way
  std::map<guint32, OwnedObject<GtkWindow>> windows_;  // until their notification closes
};

}  // namespace shell::gtk
