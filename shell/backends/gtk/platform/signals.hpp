#pragma once

// Connecting typed C++ trampolines to GLib signals, whose callbacks are untyped.

#include <glib-object.h>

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

}  // namespace shell::gtk
