#pragma once

// The frame a window manager puts around a window is only known once the window is mapped,
// so a window sized to the work area before may still hang over its edge by the title bar
// and the borders. Once mapped, a normal window whose frame leaves the work area of its
// monitor is made to fit and moved inside; the window's minimum size still holds. The same
// goes after the shell's own moves and resizes, never after the user's.

#include <gtk/gtk.h>

#include "platform/signals.hpp"
#include "platform/sources.hpp"
#include "shell/geometry.hpp"

namespace shell::gtk {

class KeepOnWorkArea {
 public:
  KeepOnWorkArea(GtkWindow* window, PhysicalSize minimum);
  ~KeepOnWorkArea() = default;
  KeepOnWorkArea(const KeepOnWorkArea&) = delete;
  KeepOnWorkArea& operator=(const KeepOnWorkArea&) = delete;

  // After the shell asked for a new place or size: where the window lands is checked.
  void requested();

 private:
  static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  void check_for_a_while();
  void check_once_settled();
  static gboolean on_settled(gpointer self);
  void bring_within();

  GtkWindow* window_;
  PhysicalSize minimum_;  // logical pixels, as GTK sizes a window
  // Monotonic time until which the window's configures are followed: the frame and the
  // answers to requests made before the map arrive in several configures, in any order,
  // and the window is only measured once they have stopped for a moment.
  gint64 check_until_ = 0;
  OwnedSource settle_source_;
  SignalHandlers window_signals_{window_};
};

}  // namespace shell::gtk
