/*
 * Measures a window after it is mapped, or after the shell has asked for a new place or size, and
 * asks GTK for whatever correction keeps its frame inside the work area. Both events open a
 * two-second period. A configure inside it starts the settling timer afresh, and the window is
 * measured and corrected only when that timer runs out.
 */
#include "window/keep_on_work_area.hpp"

#include "geometry_rules.hpp"
#include "platform/signals.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

constexpr gint64 kCheckingTimeUs = gint64{2} * G_USEC_PER_SEC;
constexpr guint kSettlingMs = 150;

// A negative length becomes 0 instead of wrapping round: -10 would otherwise turn into 4294967286.
std::uint32_t side(int logical) {
  return logical > 0 ? static_cast<std::uint32_t>(logical) : 0;
}

}  // namespace

KeepOnWorkArea::KeepOnWorkArea(GtkWindow* window, PhysicalSize minimum) : window_(window), minimum_(minimum) {
  window_signals_.connect_after("map-event", &KeepOnWorkArea::on_map, this);
  window_signals_.connect("configure-event", &KeepOnWorkArea::on_configure, this);
}

void KeepOnWorkArea::requested() {
  check_for_a_while();
}

void KeepOnWorkArea::check_for_a_while() {
  check_until_ = g_get_monotonic_time() + kCheckingTimeUs;
}

gboolean KeepOnWorkArea::on_map(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) {
  auto* keeper = static_cast<KeepOnWorkArea*>(self);
  keeper->check_for_a_while();
  // Started here as well, so the window is measured even if no configure follows the map.
  keeper->check_once_settled();
  return FALSE;
}

gboolean KeepOnWorkArea::on_configure(GtkWidget* /*widget*/, GdkEventConfigure* /*event*/, gpointer self) {
  auto* keeper = static_cast<KeepOnWorkArea*>(self);
  // The deadline counts when the configure arrives, not when the timer ends: one at 1.95 s is
  // still measured at about 2.1 s.
  if (g_get_monotonic_time() < keeper->check_until_) {
    keeper->check_once_settled();
  }
  return FALSE;
}

void KeepOnWorkArea::check_once_settled() {
  settle_source_ =
      attach_source(g_timeout_source_new(kSettlingMs), G_PRIORITY_DEFAULT, &KeepOnWorkArea::on_settled, this);
}

gboolean KeepOnWorkArea::on_settled(gpointer self) {
  auto* keeper = static_cast<KeepOnWorkArea*>(self);
  call_guarded("keeping the window on screen", [keeper] { keeper->bring_within(); });
  return G_SOURCE_REMOVE;
}

void KeepOnWorkArea::bring_within() {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
  if (native == nullptr || gtk_widget_get_mapped(GTK_WIDGET(window_)) == FALSE) {
    return;
  }
  // The desktop places maximized and full-screen windows itself.
  const GdkWindowState state = gdk_window_get_state(native);
  if ((state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED)) !=
      0) {
    return;
  }
  GdkMonitor* screen = gdk_display_get_monitor_at_window(gdk_window_get_display(native), native);
  if (screen == nullptr) {
    return;
  }
  GdkRectangle outer{};
  gdk_window_get_frame_extents(native, &outer);
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  GdkRectangle bounds{};
  gdk_monitor_get_geometry(screen, &bounds);
  GdkRectangle work{};
  gdk_monitor_get_workarea(screen, &work);

  // These hold logical pixels despite their Physical types, as do the placement and minimum_, so
  // no scale is applied here.
  Monitor monitor;
  monitor.position = PhysicalPosition{bounds.x, bounds.y};
  monitor.size = PhysicalSize{side(bounds.width), side(bounds.height)};
  monitor.work_position = PhysicalPosition{work.x, work.y};
  monitor.work_size = PhysicalSize{side(work.width), side(work.height)};
  const window_state::Placement now{PhysicalPosition{outer.x, outer.y},
                                    PhysicalSize{side(width), side(height)}};
  // An outer size of 810 by 640 around a window of 800 by 600 gives a frame of 10 by 40.
  const PhysicalSize frame{side(outer.width - width), side(outer.height - height)};
  const window_state::Placement kept = window_state::keep_within_work_area(now, frame, minimum_, monitor);
  // A correction does not extend the period, so the configures it causes can bring on further
  // checks only until the deadline.
  if (kept.size != now.size) {
    gtk_window_resize(window_, static_cast<int>(kept.size.width), static_cast<int>(kept.size.height));
  }
  if (kept.position != now.position) {
    gtk_window_move(window_, kept.position.x, kept.position.y);
  }
}

}  // namespace shell::gtk
