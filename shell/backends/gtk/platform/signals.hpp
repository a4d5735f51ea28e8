#pragma once

// Connecting typed C++ trampolines to GLib signals, whose callbacks are untyped, and the
// owner of the handlers that one of our objects connected to one instance.

#include <utility>
#include <vector>

#include <glib-object.h>

#include "platform/owned.hpp"

namespace shell::gtk {

template <class Handler>
gulong connect_signal(gpointer instance, const char* signal, Handler handler, gpointer data) {
  return g_signal_connect(instance, signal, reinterpret_cast<GCallback>(handler),
                          data);  // NOLINT: GLib's untyped callbacks
}

template <class Handler>
gulong connect_signal_after(gpointer instance, const char* signal, Handler handler, gpointer data) {
  return g_signal_connect_after(instance, signal, reinterpret_cast<GCallback>(handler),
                                data);  // NOLINT: GLib's untyped callbacks
}

// The handlers connected through it to one instance, disconnected when it goes, so that the
// instance never calls into an object of ours that is gone. It does not keep the instance
// alive: an instance disposed first (a widget destroyed with its window, a notification
// closed) dropped its handlers then, and clears this owner's weak reference with them.
class SignalHandlers {
 public:
  explicit SignalHandlers(gpointer instance) { g_weak_ref_init(&instance_, instance); }
  // A weak reference is tied to where it is, so a move makes a new one.
  SignalHandlers(SignalHandlers&& other) noexcept : ids_(std::exchange(other.ids_, {})) {
    g_weak_ref_init(&instance_, other.alive().get());
  }
  SignalHandlers& operator=(SignalHandlers&& other) noexcept {
    if (this != &other) {
      disconnect();
      g_weak_ref_set(&instance_, other.alive().get());
      ids_ = std::exchange(other.ids_, {});
    }
    return *this;
  }
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;
  ~SignalHandlers() {
    disconnect();
    g_weak_ref_clear(&instance_);
  }

  template <class Handler>
  void connect(const char* signal, Handler handler, gpointer data) {
    const OwnedObject<GObject> instance = alive();
    if (instance) ids_.push_back(connect_signal(instance.get(), signal, handler, data));
  }
  template <class Handler>
  void connect_after(const char* signal, Handler handler, gpointer data) {
    const OwnedObject<GObject> instance = alive();
    if (instance) ids_.push_back(connect_signal_after(instance.get(), signal, handler, data));
  }

  // Disconnects them now, for an owner that must hear no more from the instance before the
  // rest of it goes.
  void disconnect() {
    if (const OwnedObject<GObject> instance = alive()) {
      for (const gulong id : ids_)
        g_signal_handler_disconnect(instance.get(), id);
    }
    ids_.clear();
  }

 private:
  OwnedObject<GObject> alive() {
    return OwnedObject<GObject>(static_cast<GObject*>(g_weak_ref_get(&instance_)));
  }

  GWeakRef instance_{};
  std::vector<gulong> ids_;
};

}  // namespace shell::gtk
