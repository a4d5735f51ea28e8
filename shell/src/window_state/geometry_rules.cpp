/*
 * Decides whether a remembered window touches a monitor, and shrinks and shifts a window to fit a
 * work area. Width and height are treated separately by the same helpers, and the size is settled
 * before the position because the shift depends on the final extent. Sums are made in 64 bits and
 * narrowed only once they are bounded.
 */
#include "geometry_rules.hpp"

#include <algorithm>
#include <array>

namespace shell::window_state {
namespace {

struct Point {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

bool lies_on(Point point, const Monitor& monitor) {
  // With two monitors 1920 wide side by side, x = 1920 fails the strict test of the first and
  // belongs to the second alone.
  const std::int64_t left = monitor.position.x;
  const std::int64_t top = monitor.position.y;
  return point.x >= left && point.x < left + monitor.size.width && point.y >= top &&
         point.y < top + monitor.size.height;
}

struct Area {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

Area work_area(const Monitor& monitor) {
  // A work area with a zero side could hold no window, so the whole monitor is used instead.
  if (monitor.work_size.width == 0 || monitor.work_size.height == 0) {
    return {monitor.position.x, monitor.position.y, monitor.size.width, monitor.size.height};
  }
  return {monitor.work_position.x, monitor.work_position.y, monitor.work_size.width,
          monitor.work_size.height};
}

// The side of a window within `room`, frame included, but not below `minimum`.
std::uint32_t fitted_side(std::uint32_t side, std::int64_t frame, std::uint32_t minimum, std::int64_t room) {
  // A frame wider than the room would give a negative side, hence the floor of zero.
  const std::int64_t largest = std::max<std::int64_t>(room - frame, 0);
  // The minimum is applied last and so wins: side 800, frame 40, room 600 and minimum 640 give 560
  // first, then 640.
  return static_cast<std::uint32_t>(std::max<std::int64_t>(std::min<std::int64_t>(side, largest), minimum));
}

// Where an outer extent starting at `start` begins once it is moved within the area.
std::int32_t fitted_start(std::int64_t start, std::int64_t extent, std::int64_t area_start,
                          std::int64_t room) {
  // An extent of 800 in a room of 1920 starting at 0 may begin at 1120 at the latest, so a start
  // of 1500 becomes 1120. When the extent exceeds the room, `last` equals `area_start`, which
  // keeps the clamp bounds in order.
  const std::int64_t last = area_start + std::max<std::int64_t>(room - extent, 0);
  return static_cast<std::int32_t>(std::clamp(start, area_start, last));
}

}  // namespace

const Monitor* monitor_reached(PhysicalPosition position, PhysicalSize size,
                               std::span<const Monitor> monitors) {
  // Wide arithmetic: a remembered size may reach past the 32-bit coordinate range.
  const std::int64_t left = position.x;
  const std::int64_t top = position.y;
  const std::int64_t right = left + size.width;
  const std::int64_t bottom = top + size.height;
  const std::array<Point, 4> corners{{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
  for (const Monitor& monitor : monitors) {
    for (const Point corner : corners) {
      // The order of `monitors` decides, not the order of the corners. The pointer leads into the
      // caller's span and lasts only as long as its storage.
      if (lies_on(corner, monitor)) return &monitor;
    }
  }
  return nullptr;
}

bool reaches_a_monitor(PhysicalPosition position, PhysicalSize size, std::span<const Monitor> monitors) {
  return monitor_reached(position, size, monitors) != nullptr;
}

Placement keep_within_work_area(Placement window, PhysicalSize frame, PhysicalSize minimum,
                                const Monitor& monitor) {
  const Area area = work_area(monitor);
  Placement kept;
  kept.size.width = fitted_side(window.size.width, frame.width, minimum.width, area.width);
  kept.size.height = fitted_side(window.size.height, frame.height, minimum.height, area.height);
  // The reduced size is used here; the old one would push the window further than it needs to go.
  kept.position.x =
      fitted_start(window.position.x, std::int64_t{kept.size.width} + frame.width, area.left, area.width);
  kept.position.y =
      fitted_start(window.position.y, std::int64_t{kept.size.height} + frame.height, area.top, area.height);
  return kept;
}

PhysicalSize fit_to_monitors(PhysicalSize size, std::span<const Monitor> monitors) {
  std::uint32_t widest = kLargestWindowSide;
  std::uint32_t tallest = kLargestWindowSide;
  if (!monitors.empty()) {
    // Starting from zero lets small monitors lower the limit, which a maximum starting at the
    // toolkit's limit could not do.
    widest = 0;
    tallest = 0;
    for (const Monitor& monitor : monitors) {
      const Area area = work_area(monitor);
      // The two limits may come from different monitors: work areas of 2560x1400 and 1080x1880
      // allow 2560x1880.
      widest = std::max(widest, static_cast<std::uint32_t>(area.width));
      tallest = std::max(tallest, static_cast<std::uint32_t>(area.height));
    }
    widest = std::min(widest, kLargestWindowSide);
    tallest = std::min(tallest, kLargestWindowSide);
  }
  return PhysicalSize{std::min(size.width, widest), std::min(size.height, tallest)};
}

}  // namespace shell::window_state
