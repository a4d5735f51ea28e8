#pragma once

// A tray icon as a StatusNotifierItem on the session bus, with its menu exported through
// dbusmenu. The icon travels as pixels in the item's properties, so no file is written, and
// as a theme name for panels that find it installed.
//
// Panels come and go (the session starting after the app, a panel restarting), so the item
// registers with each watcher that takes the name and again whenever a watcher announces a
// new host. A refused or failed registration is tried again after a growing delay: a
// watcher may own its name a moment before it serves its object.

#include <libdbusmenu-glib/server.h>
#include <memory>
#include <string>

#include <gio/gio.h>

#include "dbus/session_bus.hpp"
#include "platform/owned.hpp"
#include "platform/sources.hpp"
#include "shell/config.hpp"
#include "shell/result.hpp"

namespace shell::gtk {

struct StatusNotifierSpec {
  std::string id;
  std::string tooltip;
  const Image* icon = nullptr;
  std::string icon_name;
  bool menu_is_primary = false;  // a left click opens the menu too
  DbusmenuMenuitem* menu_root = nullptr;
};

class StatusNotifierItem {
 public:
  static Result<std::unique_ptr<StatusNotifierItem>> create(std::shared_ptr<SessionBus> bus,
                                                            const StatusNotifierSpec& spec);

  StatusNotifierItem(std::shared_ptr<SessionBus> bus, const StatusNotifierSpec& spec, unsigned serial);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // The activation token the host gave for its latest click, once, while it is fresh;
  // empty otherwise.
  std::string take_activation_token();

 private:
  static void on_method_call(GDBusConnection* connection, const char* sender, const char* object_path,
                             const char* interface_name, const char* method_name, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection* connection, const char* sender, const char* object_path,
                                   const char* interface_name, const char* property_name, GError** error,
                                   gpointer self);
  void name_held(bool held);
  void watcher_changed(bool present);
  void registered(const GError* error);
  static gboolean on_retry(gpointer self);
  Status export_object();
  // Starts over: the next failure waits the shortest delay again.
  void register_afresh();
  void register_with_watcher();
  void cancel_registration();

  std::shared_ptr<SessionBus> bus_;
  std::string id_;
  std::string tooltip_;
  std::string icon_name_;
  bool menu_is_primary_;
  std::string bus_name_;
  std::string object_path_;
  std::string menu_path_;
  OwnedVariant pixmaps_;
  OwnedObject<DbusmenuServer> menu_server_;
  // Let go of in the reverse order: the name goes before the object that hosts find by it.
  BusRegistration object_;
  BusRegistration name_owner_;
  BusRegistration watcher_watch_;
  BusRegistration host_subscription_;
  bool name_acquired_ = false;
  bool watcher_present_ = false;
  OwnedObject<GCancellable> pending_call_;  // the registration awaiting its reply
  OwnedSource retry_source_;
  guint retry_delay_ms_ = 0;
  std::string activation_token_;
  gint64 activation_token_time_ = 0;  // monotonic, when the token came
};

}  // namespace shell::gtk
