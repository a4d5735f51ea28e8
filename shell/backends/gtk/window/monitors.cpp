#include "window/monitors.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace shell::gtk {
namespace {

// Before a window is mapped nobody says how tall a title bar the window manager will put
// on it, and a window that opens as tall as the work area gets its frame over the edge: KWin
// then maximizes it in that direction and ignores the size asked for next (a restored one).
// Nor is a Wayland client told where the desktop's panels are. Where the work area is the
// whole monitor, windows open with room left for those: KDE's defaults take 37 pixels for
// the title bar and 44 for the panel.
constexpr int kUnseenTitleBar = 40;  // logical pixels
constexpr int kUnseenPanel = 56;

GdkRectangle work_area_of(GdkDisplay* display, GdkMonitor* monitor, const GdkRectangle& area) {
  GdkRectangle work{};
  gdk_monitor_get_workarea(monitor, &work);
  const bool whole =
      work.x == area.x && work.y == area.y && work.width == area.width && work.height == area.height;
  if (whole) {
    const int unseen =
        GDK_IS_X11_DISPLAY(display) != FALSE ? kUnseenTitleBar : kUnseenTitleBar + kUnseenPanel;
    work.height = std::max(0, area.height - unseen);
  }
  return work;
}

}  // namespace

Result<std::vector<Monitor>> display_monitors() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) {
    return make_error(ErrorKind::unavailable, "no display is open");
  }
  std::vector<Monitor> result;
  const int count = gdk_display_get_n_monitors(display);
  for (int index = 0; index < count; ++index) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, index);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const GdkRectangle work = work_area_of(display, monitor, area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    Monitor entry;
    entry.name = model != nullptr ? model : "monitor " + std::to_string(index);
    entry.position = PhysicalPosition{area.x * scale, area.y * scale};
    entry.size = PhysicalSize{static_cast<std::uint32_t>(area.width * scale),
                              static_cast<std::uint32_t>(area.height * scale)};
    entry.scale_factor = scale;
    entry.work_position = PhysicalPosition{work.x * scale, work.y * scale};
    entry.work_size = PhysicalSize{static_cast<std::uint32_t>(work.width * scale),
                                   static_cast<std::uint32_t>(work.height * scale)};
    result.push_back(std::move(entry));
  }
  return result;
}

}  // namespace shell::gtk
