#pragma once

// Owners for the ids that GLib hands out for something it keeps doing until told to stop:
// main-loop sources, names owned or watched on a bus, signal subscriptions and objects
// exported on a connection. Each owner tells GLib to stop when it goes, so that no callback
// reaches an object of ours after it is gone. Signal handlers have theirs in signals.hpp.

#include <memory>
#include <type_traits>
#include <utility>

#include <gio/gio.h>

#include "platform/owned.hpp"

namespace shell::gtk {

// Ends a source, whether or not it already ended by itself, and lets go of it.
inline void end_source(GSource* source) {
  g_source_destroy(source);
  g_source_unref(source);
}

// A source of the default main context, removed when its owner goes. A source whose
// callback ended it (G_SOURCE_REMOVE) is kept as ended, so its id is never removed twice.
using OwnedSource = std::unique_ptr<GSource, ReleaseWith<&end_source>>;

// Has `source`, newly made (g_idle_source_new, g_timeout_source_new...), call `callback`
// with `data` from the default main context at `priority`, as g_idle_add_full and the like
// do, and owns it. Safe from any thread.
inline OwnedSource attach_source(GSource* source, gint priority, GSourceFunc callback, gpointer data) {
  g_source_set_priority(source, priority);
  g_source_set_callback(source, callback, data, nullptr);
  g_source_attach(source, nullptr);
  return OwnedSource(source);  // the reference that came with it
}

// Whether `source` is there and has not ended: it is still to run, or to run again.
inline bool is_pending(const OwnedSource& source) {
  return source && g_source_is_destroyed(source.get()) == FALSE;
}

// An id that `release` gives back, and 0 for none. An id that only means something on one
// connection, which `release` then takes first, keeps that connection open while it is held.
template <auto release>
class HeldId {
  static constexpr bool kOnConnection = std::is_invocable_v<decltype(release), GDBusConnection*, guint>;

 public:
  HeldId() = default;
  explicit HeldId(guint id) requires(!kOnConnection) : id_(id) {}
  HeldId(GDBusConnection* connection, guint id) requires kOnConnection
      : connection_(id != 0 ? share_object(connection) : nullptr),
        id_(id) {}
  HeldId(HeldId&& other) noexcept
      : connection_(std::move(other.connection_)), id_(std::exchange(other.id_, 0)) {}
  // The id held until then goes back as `other` goes.
  HeldId& operator=(HeldId other) noexcept {
    std::swap(connection_, other.connection_);
    std::swap(id_, other.id_);
    return *this;
  }
  HeldId(const HeldId&) = delete;
  ~HeldId() { reset(); }

  [[nodiscard]] bool held() const { return id_ != 0; }
  void reset() {
    if (id_ != 0) {
      if constexpr (kOnConnection) {
        static_cast<void>(release(connection_.get(), std::exchange(id_, 0)));
      } else {
        release(std::exchange(id_, 0));
      }
    }
    connection_.reset();
  }

 private:
  OwnedObject<GDBusConnection> connection_;  // none for an id that `release` takes alone
  guint id_ = 0;
};

// A bus name asked for with g_bus_own_name_on_connection.
using OwnedBusName = HeldId<&g_bus_unown_name>;
// A watch on a bus name from g_bus_watch_name_on_connection.
using NameWatch = HeldId<&g_bus_unwatch_name>;
// A subscription from g_dbus_connection_signal_subscribe.
using Subscription = HeldId<&g_dbus_connection_signal_unsubscribe>;
// An object exported with g_dbus_connection_register_object.
using ExportedObject = HeldId<&g_dbus_connection_unregister_object>;

}  // namespace shell::gtk
