#include "window/monitors.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include <gdk/gdk.h>

namespace shell::gtk {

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
    GdkRectangle work{};
    gdk_monitor_get_workarea(monitor, &work);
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
