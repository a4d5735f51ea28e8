/*
 * Applies the simulated desktop's rules to its records and tells each window's listener what
 * changed. Requests enter the log first, where an injected failure may fire. The geometry
 * operations then end in place, which writes the new state before it raises events, while maximize
 * and full screen keep a saved geometry to return to. Listeners run synchronously inside these
 * calls and may destroy the window or add log entries, so state is settled before a callback and
 * checked again after it.
 */
#include "desktop_state.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace shell::sim::detail {
namespace {

// The right and bottom edges are exclusive: a monitor at 0 with width 1920 holds x 1919 but not
// 1920, so adjoining monitors never both claim a point. The 64-bit sums keep position plus size
// from overflowing.
bool contains(const Monitor& monitor, std::int64_t x, std::int64_t y) {
  const std::int64_t left = monitor.position.x;
  const std::int64_t top = monitor.position.y;
  return x >= left && x < left + monitor.size.width && y >= top && y < top + monitor.size.height;
}

Geometry geometry_of(const Desktop::WindowState& state) {
  return {state.position, state.inner_size};
}

Geometry whole(const Monitor& monitor) {
  return {monitor.position, monitor.size};
}

}  // namespace

DesktopState::DesktopState() : monitors{{"sim-0", {0, 0}, {1920, 1080}, 1.0}} {}

// The first rule that matches decides, and only that rule is used up. A count of 0 means spent, a
// negative count never runs down, and an empty subject matches every subject. The request is
// logged whether or not it fails.
Status DesktopState::request(std::string label, std::string operation, std::string argument,
                             std::string_view subject) {
  bool failed = false;
  for (FailureRule& rule : failures) {
    if (rule.remaining == 0 || rule.operation != operation) continue;
    if (!rule.subject.empty() && rule.subject != subject) continue;
    if (rule.remaining > 0) --rule.remaining;
    failed = true;
    break;
  }
  // Built before the push below moves operation away.
  std::string description = "simulated failure of " + operation;
  log.push_back({std::move(label), std::move(operation), std::move(argument), failed});
  if (failed) return make_error(std::move(description));
  return {};
}

// Marks the newest entry, so it must follow its request with nothing logged in between; the log
// must not be empty.
Error DesktopState::fail_last(std::string description) {
  log.back().failed = true;
  return make_error(std::move(description));
}

// Destroyed records are skipped, which frees a label for reuse once its window is gone.
WindowRecord* DesktopState::live_window(std::string_view label) {
  for (auto& window : windows) {
    if (!window->destroyed && window->state.spec.label == label) return window.get();
  }
  return nullptr;
}

// Finds destroyed windows too, so a caller must check the flag itself.
WindowRecord* DesktopState::window_by_id(std::uint64_t id) {
  for (auto& window : windows) {
    if (window->id == id) return window.get();
  }
  return nullptr;
}

TrayRecord* DesktopState::live_tray(std::string_view id) {
  for (auto& tray : trays) {
    if (!tray->destroyed && tray->spec.id == id) return tray.get();
  }
  return nullptr;
}

// The centre decides which monitor a window belongs to: at x 1800 with width 400 the centre is
// 2000, past a 1920-wide screen at 0. The result points into monitors and lasts only until that
// vector changes.
const Monitor* DesktopState::monitor_under(const Geometry& geometry) const {
  const std::int64_t centre_x = geometry.position.x + std::int64_t{geometry.size.width} / 2;
  const std::int64_t centre_y = geometry.position.y + std::int64_t{geometry.size.height} / 2;
  for (const Monitor& monitor : monitors) {
    if (contains(monitor, centre_x, centre_y)) return &monitor;
  }
  // Off every screen, a window still takes the look of the primary one.
  return monitors.empty() ? nullptr : &monitors.front();
}

void DesktopState::show(WindowRecord& window) {
  window.state.visible = true;
  // Set on the first show only, as the number of requests logged by then; hiding and showing again
  // leaves it alone.
  if (!window.state.first_shown_after) window.state.first_shown_after = log.size();
  // Visible must already be set here, because focus ignores hidden windows. A minimized window
  // becomes visible without taking focus.
  if (!window.state.minimized) focus(window);
}

void DesktopState::hide(WindowRecord& window) {
  window.state.visible = false;
  unfocus(window);
}

void DesktopState::minimize(WindowRecord& window) {
  window.state.minimized = true;
  unfocus(window);
}

void DesktopState::unminimize(WindowRecord& window) {
  window.state.minimized = false;
}

// The others lose focus before this window gains it, so at most one live window is focused and
// listeners hear the loss first.
void DesktopState::focus(WindowRecord& window) {
  if (!window.state.visible || window.state.minimized || window.state.focused) return;
  for (auto& other : windows) {
    if (other.get() != &window && !other->destroyed) unfocus(*other);
  }
  window.state.focused = true;
  window.events->focus_changed(true);
}

void DesktopState::unfocus(WindowRecord& window) {
  if (!window.state.focused) return;
  window.state.focused = false;
  window.events->focus_changed(false);
}

void DesktopState::maximize(WindowRecord& window) {
  if (window.state.maximized) return;
  // Saved before place overwrites it. With no monitors the window counts as maximized but keeps
  // its geometry.
  window.before_maximize = geometry_of(window.state);
  // Set first: a listener that sees the resize must already know it is not the normal size.
  window.state.maximized = true;
  if (const Monitor* monitor = monitor_under(window.before_maximize)) place(window, whole(*monitor));
}

void DesktopState::unmaximize(WindowRecord& window) {
  if (!window.state.maximized) return;
  window.state.maximized = false;
  place(window, window.before_maximize);
}

void DesktopState::set_fullscreen(WindowRecord& window, bool fullscreen) {
  if (window.state.fullscreen == fullscreen) return;
  window.state.fullscreen = fullscreen;
  if (fullscreen) {
    // For a maximized window this saves the maximized geometry, so leaving full screen returns to
    // that and not to the normal size.
    window.before_fullscreen = geometry_of(window.state);
    if (const Monitor* monitor = monitor_under(window.before_fullscreen)) place(window, whole(*monitor));
  } else {
    place(window, window.before_fullscreen);
  }
}

void DesktopState::move(WindowRecord& window, PhysicalPosition position) {
  // A maximized or full-screen window keeps its place; the move applies once it is normal again.
  if (window.state.fullscreen) {
    window.before_fullscreen.position = position;
  } else if (window.state.maximized) {
    window.before_maximize.position = position;
  } else {
    place(window, {position, window.state.inner_size});
  }
}

void DesktopState::move_frame(WindowRecord& window, PhysicalPosition position) {
  place(window, {position, window.state.inner_size});
}

void DesktopState::resize(WindowRecord& window, PhysicalSize size) {
  // Each side is raised on its own: 300x900 with a minimum of 400x200 becomes 400x900. Doing this
  // before the branches makes a size saved for later obey the minimum too.
  if (const auto& minimum = window.state.min_inner_size) {
    size.width = std::max(size.width, minimum->width);
    size.height = std::max(size.height, minimum->height);
  }
  if (window.state.fullscreen) {
    window.before_fullscreen.size = size;
  } else if (window.state.maximized) {
    window.before_maximize.size = size;
  } else {
    place(window, {window.state.position, size});
  }
}

// All fields are written before either event, so a listener reads the final geometry and scale. An
// event goes out only for a value that changed, and the moved listener may destroy the window,
// hence the check before resized.
void DesktopState::place(WindowRecord& window, Geometry geometry) const {
  const Geometry before = geometry_of(window.state);
  window.state.position = geometry.position;
  window.state.inner_size = geometry.size;
  if (const Monitor* monitor = monitor_under(geometry)) window.state.scale_factor = monitor->scale_factor;
  if (before.position != geometry.position) window.events->moved(geometry.position);
  if (!window.destroyed && before.size != geometry.size) window.events->resized(geometry.size);
}

bool DesktopState::navigate(WindowRecord& window, const platform::Navigation& navigation) {
  // Logged before the hook runs, so that what the hook does (handing the address to
  // another application, say) follows the decision in the log.
  const std::size_t entry = log.size();
  log.push_back({window.state.spec.label, "navigate", navigation.url, false});
  const bool allowed = window.events->allow_navigation(navigation);
  // Reached by index, since the hook may have grown the log and moved its storage.
  log[entry].failed = !allowed;
  if (allowed && navigation.top_frame == true && !window.destroyed) window.state.current_url = navigation.url;
  return allowed;
}

// Under http, the authority u@Host:80 reduces to host alone, while u@Host:8080 keeps the port. An
// address without two slashes after its first colon yields "null".
std::string origin_of(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || url.substr(colon + 1, 2) != "//") return "null";
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme == "file") return "null";

  std::string_view authority = url.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  const std::size_t bracket = authority.rfind(']');
  std::size_t port_colon = authority.rfind(':');
  // A colon inside brackets belongs to the host: in [a::b] the last colon is at 3, before the
  // bracket at 5, so there is no port.
  if (bracket != std::string_view::npos && port_colon < bracket) port_colon = std::string_view::npos;
  std::string host(authority.substr(0, port_colon));
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string port =
      port_colon == std::string_view::npos ? std::string() : std::string(authority.substr(port_colon + 1));

  const bool default_port = port.empty() || ((scheme == "http" || scheme == "ws") && port == "80") ||
                            ((scheme == "https" || scheme == "wss") && port == "443") ||
                            (scheme == "ftp" && port == "21");
  std::string origin = scheme + "://" + host;
  if (!default_port) origin += ":" + port;
  return origin;
}

}  // namespace shell::sim::detail
