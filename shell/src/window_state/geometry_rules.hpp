#pragma once

// How a record and its window meet: applying a record to a new window, following the
// window's moves and resizes, and reading the record back from the window. Written over any
// window-like type with the questions and requests of shell::Window, so the rules can be
// driven by a scripted window as well as by a real one.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "shell/geometry.hpp"
#include "shell/result.hpp"
#include "shell/window_state.hpp"
#include "window_record.hpp"

namespace shell::window_state {

[[nodiscard]] constexpr bool has_flag(std::uint8_t flags, StateFlag flag) {
  return (flags & static_cast<std::uint8_t>(flag)) != 0;
}

// A window at `position` of `size` can be reached by the user when one of its corners lies
// on a monitor. Left and top edges belong to a monitor, right and bottom edges do not.
bool reaches_a_monitor(PhysicalPosition position, PhysicalSize size, std::span<const Monitor> monitors);
// The first monitor that such a window reaches, or none.
const Monitor* monitor_reached(PhysicalPosition position, PhysicalSize size,
                               std::span<const Monitor> monitors);

struct Placement {
  PhysicalPosition position;  // of the outer frame
  PhysicalSize size;          // inside the frame
  friend bool operator==(const Placement&, const Placement&) = default;
};

// A window whose frame adds `frame` to its inner `size`, kept within the work area of
// `monitor`: reduced until it fits, though never below `minimum`, then moved in as far as
// it must. One larger than the area even at its minimum goes to the area's top left
// corner, where its title bar can still be reached.
Placement keep_within_work_area(Placement window, PhysicalSize frame, PhysicalSize minimum,
                                const Monitor& monitor);

// The largest window side the toolkits under the shell take: GTK's limit, which is also the
// X11 coordinate range. A larger request fails or leaves the window in a broken state.
inline constexpr std::uint32_t kLargestWindowSide = 32767;

// `size` cut down to what the monitors can show (no wider than the widest work area, no
// taller than the tallest) and to the toolkit's limit; without monitors, to the toolkit's
// limit alone.
PhysicalSize fit_to_monitors(PhysicalSize size, std::span<const Monitor> monitors);

// The record of a window the file knew nothing about: what it looks like now.
template <class W>
WindowRecord record_from_window(const W& window, std::uint8_t flags) {
  WindowRecord record;
  const PhysicalSize size = window.inner_size().value_or(PhysicalSize{});
  const PhysicalPosition position = window.outer_position().value_or(PhysicalPosition{});
  record.width = size.width;
  record.height = size.height;
  record.x = position.x;
  record.y = position.y;
  record.maximized = window.is_maximized().value_or(false);
  record.decorated = window.is_decorated().value_or(true);
  record.fullscreen = window.is_fullscreen().value_or(false);
  if (has_flag(flags, StateFlag::visible)) record.visible = window.is_visible().value_or(true);
  return record;
}

// Applies the remembered properties that `flags` names, in a fixed order, and stops at the
// first request the window refuses: what follows a refusal would build on a state the
// window never reached. `monitors` is asked once, and only when the position or the size is
// to be applied.
template <class W, class MonitorsQuestion>
Status apply_record(const W& window, const WindowRecord& record, std::uint8_t flags,
                    const MonitorsQuestion& monitors) {
  std::optional<std::vector<Monitor>> available;  // nothing when the monitors are unknown
  if (has_flag(flags, StateFlag::position) || has_flag(flags, StateFlag::size)) {
    if (Result<std::vector<Monitor>> answer = monitors()) available = std::move(answer).value();
  }
  // A file may hold any size; the toolkit must only ever see one that a screen can show.
  PhysicalSize size =
      fit_to_monitors(PhysicalSize{record.width, record.height},
                      available ? std::span<const Monitor>(*available) : std::span<const Monitor>());
  if (has_flag(flags, StateFlag::decorations)) {
    SHELL_TRY(window.set_decorations(record.decorated));
  }
  if (has_flag(flags, StateFlag::position)) {
    // A maximized window's own place is the maximized frame; it comes back to where it was.
    const PhysicalPosition place = record.maximized ? PhysicalPosition{record.prev_x, record.prev_y}
                                                    : PhysicalPosition{record.x, record.y};
    const Monitor* reached =
        available ? monitor_reached(place, PhysicalSize{record.width, record.height}, *available) : nullptr;
    if (reached != nullptr) {
      // Reachable is not enough: a window hanging over the area's edge, or larger than it,
      // hides its title bar or its borders, and comes back within the area.
      const Placement kept =
          keep_within_work_area(Placement{place, size}, PhysicalSize{}, PhysicalSize{}, *reached);
      size = kept.size;
      SHELL_TRY(window.set_position(kept.position));
    }
  }
  if (has_flag(flags, StateFlag::size)) {
    SHELL_TRY(window.set_inner_size(size));
  }
  if (has_flag(flags, StateFlag::maximized) && record.maximized) {
    SHELL_TRY(window.maximize());
  }
  if (has_flag(flags, StateFlag::fullscreen)) {
    SHELL_TRY(window.set_fullscreen(record.fullscreen));
  }
  if (has_flag(flags, StateFlag::visible)) {
    SHELL_TRY(record.visible ? window.show() : window.hide());
  }
  return {};
}

// A minimized window's frame is parked by the system; that place is not the user's.
template <class W>
bool move_counts(const W& window) {
  return !window.is_minimized().value_or(false);
}

// `again_while_maximized`: the window was maximized at its last recorded move as well. A
// window manager may move the frame more than once as it maximizes it (openbox reports a
// passing place and then the corner), and only the first of those moves leaves the place
// from before the maximization in prev_x and prev_y, where the restore looks for it.
inline void record_move(WindowRecord& record, PhysicalPosition position, bool again_while_maximized = false) {
  if (!again_while_maximized) {
    record.prev_x = record.x;
    record.prev_y = record.y;
  }
  record.x = position.x;
  record.y = position.y;
}

// The size to remember after a resize, or nothing when the resize says nothing about the
// window's normal size. Only a decorated, resizable window can be maximized by the user, so
// only for such a window is the maximized answer believed.
template <class W>
std::optional<PhysicalSize> size_after_resize(const W& window, PhysicalSize reported) {
  if (window.is_minimized().value_or(false)) return std::nullopt;
  const bool maximized = window.is_decorated().value_or(false) && window.is_resizable().value_or(false) &&
                         window.is_maximized().value_or(false);
  if (maximized) return std::nullopt;
  return window.inner_size().value_or(reported);
}

// Reads the window's present state into `record`, stopping at the first question that fails;
// what was read before the failure stays. Position and size are only read from a normal
// window: a maximized or minimized frame is not the one to come back to.
template <class W>
Status refresh_record(WindowRecord& record, const W& window, std::uint8_t flags) {
  const bool maximized = SHELL_TRY(window.is_maximized());
  const bool minimized = SHELL_TRY(window.is_minimized());
  record.maximized = maximized;
  record.fullscreen = SHELL_TRY(window.is_fullscreen());
  record.decorated = SHELL_TRY(window.is_decorated());
  if (has_flag(flags, StateFlag::visible)) record.visible = SHELL_TRY(window.is_visible());

  if (!maximized && !minimized) {
    const PhysicalSize size = SHELL_TRY(window.inner_size());
    if (size.width > 0 && size.height > 0) {
      record.width = size.width;
      record.height = size.height;
    }
    const PhysicalPosition position = SHELL_TRY(window.outer_position());
    record.x = position.x;
    record.y = position.y;
  }
  return {};
}

}  // namespace shell::window_state
