#pragma once

// The owner of a main-loop source, which removes it when it goes, so that no callback
// reaches an object of ours after it is gone. Signal handlers have theirs in signals.hpp,
// and what is taken from the session bus its registrations in dbus/session_bus.hpp.

#include <memory>

#include <glib.h>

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

}  // namespace shell::gtk
