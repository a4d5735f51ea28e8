#include "window/maximize_after_resize.hpp"

#include "platform/signals.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

// A window manager that gives the window another size than the one asked for never
// answers with that size; the maximize goes ahead after this long all the same.
constexpr guint kLongestWaitMs = 1000;

}  // namespace

MaximizeAfterResize::MaximizeAfterResize(GtkWindow* window) : window_(window) {
  // After GTK's own handler, so the window's size reads back as the new one.
  window_signals_.connect_after("size-allocate", &MaximizeAfterResize::on_size_allocate, this);
}

void MaximizeAfterResize::resized(int width, int height) {
  // Before the window is mapped, GTK maps it at that size and maximized together.
  if (gtk_widget_get_mapped(GTK_WIDGET(window_)) == FALSE) {
    awaited_size_.reset();
    return;
  }
  awaited_size_ = std::pair{width, height};
}

void MaximizeAfterResize::maximize() {
  if (!awaited_size_) {
    gtk_window_maximize(window_);
    return;
  }
  maximize_waits_ = true;
  if (!is_pending(timeout_))
    timeout_ = attach_source(g_timeout_source_new(kLongestWaitMs), G_PRIORITY_DEFAULT,
                             &MaximizeAfterResize::on_waited_enough, this);
}

void MaximizeAfterResize::cancel() {
  maximize_waits_ = false;
  timeout_.reset();
}

void MaximizeAfterResize::on_size_allocate(GtkWidget* /*widget*/, GdkRectangle* /*allocation*/,
                                           gpointer self) {
  auto* waiter = static_cast<MaximizeAfterResize*>(self);
  if (!waiter->awaited_size_) return;
  int width = 0;
  int height = 0;
  gtk_window_get_size(waiter->window_, &width, &height);
  if (std::pair{width, height} != *waiter->awaited_size_) return;
  waiter->awaited_size_.reset();
  call_guarded("maximizing a resized window", [&] { waiter->finish(); });
}

gboolean MaximizeAfterResize::on_waited_enough(gpointer self) {
  auto* waiter = static_cast<MaximizeAfterResize*>(self);
  waiter->awaited_size_.reset();
  call_guarded("maximizing a resized window", [&] { waiter->finish(); });
  return G_SOURCE_REMOVE;
}

void MaximizeAfterResize::finish() {
  timeout_.reset();
  if (!maximize_waits_) return;
  maximize_waits_ = false;
  gtk_window_maximize(window_);
}

}  // namespace shell::gtk
