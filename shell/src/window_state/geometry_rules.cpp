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
  const std::int64_t left = monitor.position.x;
  const std::int64_t top = monitor.position.y;
  return point.x >= left && point.x < left + monitor.size.width && point.y >= top &&
         point.y < top + monitor.size.height;
}

}  // namespace

bool reaches_a_monitor(PhysicalPosition position, PhysicalSize size, std::span<const Monitor> monitors) {
  // Wide arithmetic: a remembered size may reach past the 32-bit coordinate range.
  const std::int64_t left = position.x;
  const std::int64_t top = position.y;
  const std::int64_t right = left + size.width;
  const std::int64_t bottom = top + size.height;
  const std::array<Point, 4> corners{{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
  for (const Monitor& monitor : monitors) {
    for (const Point corner : corners) {
      if (lies_on(corner, monitor)) return true;
    }
  }
  return false;
}

PhysicalSize fit_to_monitors(PhysicalSize size, std::span<const Monitor> monitors) {
  std::uint32_t widest = kLargestWindowSide;
  std::uint32_t tallest = kLargestWindowSide;
  if (!monitors.empty()) {
    widest = 0;
    tallest = 0;
    for (const Monitor& monitor : monitors) {
      widest = std::max(widest, monitor.size.width);
      tallest = std::max(tallest, monitor.size.height);
    }
    widest = std::min(widest, kLargestWindowSide);
    tallest = std::min(tallest, kLargestWindowSide);
  }
  return PhysicalSize{std::min(size.width, widest), std::min(size.height, tallest)};
}

}  // namespace shell::window_state
