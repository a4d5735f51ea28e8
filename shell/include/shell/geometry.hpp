#pragma once

// Window geometry. Logical units are what a window is designed in; physical pixels are
// device pixels (logical times the monitor's scale factor). The shell's window API speaks
// physical pixels for positions and sizes so that stored geometry survives scale changes.

#include <cstdint>
#include <string>

namespace shell {

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;  // top-left corner in the virtual desktop
  PhysicalSize size;
  double scale_factor = 1.0;
  // The part windows may take, without the desktop's panels and docks; an empty size when
  // the desktop does not say, and then the whole monitor is theirs.
  PhysicalPosition work_position;
  PhysicalSize work_size;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

}  // namespace shell
