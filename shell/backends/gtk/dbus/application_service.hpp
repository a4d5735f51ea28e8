#pragma once

// The application as the desktop's launchers reach it on the session bus: the
// org.freedesktop.Application interface under the application's identifier, at the path
// made from it. Launchers that read "DBusActivatable" in the desktop entry call it instead
// of starting a second process, and hand over the links to open and the launch's
// activation token, which a second launch's socket message has no room for.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gio/gio.h>

#include "platform/held_ids.hpp"
#include "platform/owned.hpp"
#include "shell/platform.hpp"
#include "shell/result.hpp"

namespace shell::gtk {

class ApplicationService {
 public:
  using Activated = std::function<void(platform::ActivationRequest request)>;

  // Publishes the object, then asks for the name and has the bus's answer when it returns;
  // a name another process holds is simply never granted (the request waits in its queue).
  static Result<std::unique_ptr<ApplicationService>> offer(std::string_view identifier, Activated activated);

  // "fr.example-app.x" is served at "/fr/example_app/x".
  static std::string object_path_for(std::string_view identifier);

  ApplicationService(OwnedObject<GDBusConnection> connection, Activated activated);
  ~ApplicationService();
  ApplicationService(const ApplicationService&) = delete;
  ApplicationService& operator=(const ApplicationService&) = delete;

 private:
  static void on_method_call(GDBusConnection* connection, const char* sender, const char* object_path,
                             const char* interface_name, const char* method_name, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);

  OwnedObject<GDBusConnection> connection_;
  Activated activated_;
  ExportedObject object_;
  std::string name_;  // asked for on the bus, so given up at the end
};

}  // namespace shell::gtk
