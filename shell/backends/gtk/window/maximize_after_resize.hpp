#pragma once

// A window manager keeps, as the size a maximized window goes back to, the size the window
// has when the maximize reaches it. A resize asked just before is sent to it later, once
// GTK lays the window out, and arrives when the window is already maximized: un-maximizing
// then gives back the size the window was mapped with. So a maximize asked while such a
// resize is on its way waits until the window has that size.

#include <optional>
#include <utility>

#include <gtk/gtk.h>

#include "platform/signals.hpp"
#include "platform/sources.hpp"

namespace shell::gtk {

class MaximizeAfterResize {
 public:
  explicit MaximizeAfterResize(GtkWindow* window);
  ~MaximizeAfterResize() = default;
  MaximizeAfterResize(const MaximizeAfterResize&) = delete;
  MaximizeAfterResize& operator=(const MaximizeAfterResize&) = delete;

  // After gtk_window_resize to this logical size.
  void resized(int width, int height);
  // Maximizes now, or once the window has the size it was last resized to.
  void maximize();
  // An un-maximize drops a maximize that still waits.
  void cancel();

 private:
  static void on_size_allocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
  static gboolean on_waited_enough(gpointer self);
  void finish();

  GtkWindow* window_;
  std::optional<std::pair<int, int>> awaited_size_;
  bool maximize_waits_ = false;
  OwnedSource timeout_;
  SignalHandlers window_signals_{window_};
};

}  // namespace shell::gtk
