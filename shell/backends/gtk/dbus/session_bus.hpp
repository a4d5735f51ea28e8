#pragma once

// The backend's one way onto the session bus, shared by the tray item, the portal shortcuts,
// the desktop notifications and the application service. It holds the connection, and what
// an endpoint takes from the bus (a signal subscription, an exported object, a name owned or
// watched) comes back as a registration that gives it back when it goes, so no endpoint
// keeps bus ids of its own. Handlers run behind the backend's exception wall.

#include <functional>
#include <memory>
#include <string>

#include <gio/gio.h>

#include "platform/owned.hpp"
#include "shell/result.hpp"

namespace shell::gtk {

// Something taken from the bus under an id, given back when this owner goes.
class BusRegistration {
 public:
  using Release = void (*)(GDBusConnection* connection, guint id);

  BusRegistration() = default;
  BusRegistration(GDBusConnection* connection, guint id, Release release);
  ~BusRegistration();
  BusRegistration(BusRegistration&& other) noexcept;
  BusRegistration& operator=(BusRegistration&& other) noexcept;
  BusRegistration(const BusRegistration&) = delete;
  BusRegistration& operator=(const BusRegistration&) = delete;

  [[nodiscard]] bool active() const { return id_ != 0; }
  void reset();

 private:
  OwnedObject<GDBusConnection> connection_;
  guint id_ = 0;
  Release release_ = nullptr;
};

// The signals one subscription hears. A null sender, member or path matches any; a sender
// should be named wherever the signal comes from one service, since any program on the bus
// may send a signal in another's name otherwise.
struct SignalMatch {
  const char* sender = nullptr;
  const char* interface = nullptr;
  const char* member = nullptr;
  const char* path = nullptr;
};

// One method call: `destination` serves `path`, and `method` is qualified by its interface
// ("org.freedesktop.DBus.Properties.Get").
struct MethodCall {
  const char* destination = nullptr;
  const char* path = nullptr;
  std::string method;
  GVariant* parameters = nullptr;  // floating, taken over by the call; null for none
  const GVariantType* reply_type = nullptr;
  GDBusCallFlags flags = G_DBUS_CALL_FLAGS_NONE;
  int timeout_ms = -1;  // the bus's default
};

class SessionBus {
 public:
  using Signal = std::function<void(const char* member, const char* path, GVariant* parameters)>;
  // Exactly one of reply and error is set.
  using Reply = std::function<void(GVariant* reply, const GError* error)>;
  using NameChange = std::function<void(bool present)>;

  // Connects the first time an endpoint needs the bus and keeps the connection; while there
  // is none, each need tries again, so a bus that starts after the backend is still found.
  // The error says why there is none.
  Result<GDBusConnection*> connection();

  // Each of these needs a connection, which the caller has had from connection().
  [[nodiscard]] BusRegistration subscribe(const SignalMatch& match, const char* what, Signal signal);
  // `user_data` is what the vtable's functions receive; the object serves until the
  // registration goes.
  Result<BusRegistration> export_object(const std::string& path, GDBusInterfaceInfo* interface,
                                        const GDBusInterfaceVTable& vtable, gpointer user_data);
  // Asks for `name` and hears whether it is held; the request waits in the bus's queue while
  // another connection has the name.
  [[nodiscard]] BusRegistration own_name(const std::string& name, const char* what, NameChange held);
  [[nodiscard]] BusRegistration watch_name(const std::string& name, const char* what, NameChange owned);

  // Sends `call`; `reply` hears its answer unless `cancellable` is cancelled first, and is
  // left out for a call whose answer nobody waits for.
  void call(const MethodCall& call, GCancellable* cancellable, Reply reply);
  // Waits for the answer on the main thread: for a caller that cannot go on without it.
  Result<OwnedVariant> call_and_wait(const MethodCall& call);

 private:
  OwnedObject<GDBusConnection> connection_;
};

}  // namespace shell::gtk
