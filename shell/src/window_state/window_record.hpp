#pragma once

// One window's remembered geometry, as it lives in memory and in the state file.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace shell::window_state {

struct WindowRecord {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  // Where the window was before its last recorded move: after a maximization this is the
  // place it returns to.
  std::int32_t prev_x = 0;
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  friend bool operator==(const WindowRecord&, const WindowRecord&) = default;

  // A record nobody ever filled in says nothing about the window, so it counts as absent.
  [[nodiscard]] bool is_default() const { return *this == WindowRecord{}; }
};

// Keyed by window label; ordered so that the file comes out the same for the same records.
using WindowRecords = std::map<std::string, WindowRecord, std::less<>>;

}  // namespace shell::window_state
