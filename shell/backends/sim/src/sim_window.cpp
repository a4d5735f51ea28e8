/*
 * Turns each call on a window handle into a request logged under the window's label, followed by a
 * change to or a read of that window's record in the shared DesktopState. The handle keeps only
 * the desktop reference, an id and the label, so the record is looked up afresh on every call.
 * Commands that alter the window go through one helper and reads of its state through another, and
 * both refuse a closed window in the same way. The desktop must outlive the handle, whose
 * destructor still uses it.
 */
#include "sim_window.hpp"

#include <utility>

namespace shell::sim::detail {
namespace {

std::string flag_text(bool value) {
  return value ? "true" : "false";
}

}  // namespace

SimWindow::SimWindow(DesktopState& desktop, std::uint64_t id, std::string label)
    : desktop_(desktop), id_(id), label_(std::move(label)) {}

// Marks the record instead of removing it, so what the window did can still be read from the
// desktop afterwards. A record that is already gone is passed over.
SimWindow::~SimWindow() {
  if (WindowRecord* window = desktop_.window_by_id(id_)) window->destroyed = true;
}

Status SimWindow::command(std::string operation, std::string argument,
                          const std::function<void(WindowRecord&)>& apply) {
  // Logging comes before the lookup, so a call on a closed window still leaves its entry in the
  // log, and fail_last then reports the failure.
  SHELL_TRY(desktop_.request(label_, std::move(operation), std::move(argument)));
  WindowRecord* window = desktop_.window_by_id(id_);
  if (window == nullptr || window->destroyed)
    return desktop_.fail_last("the window " + label_ + " was closed");
  apply(*window);
  return {};
}

// The member pointer selects the field and fixes T, so &WindowState::inner_size yields a
// Result<PhysicalSize>. The value is a copy, which later commands do not change.
template <class T>
Result<T> SimWindow::query(std::string operation, T Desktop::WindowState::*member) {
  SHELL_TRY(desktop_.request(label_, std::move(operation)));
  WindowRecord* window = desktop_.window_by_id(id_);
  if (window == nullptr || window->destroyed)
    return desktop_.fail_last("the window " + label_ + " was closed");
  return window->state.*member;
}

Status SimWindow::show() {
  return command("show", {}, [this](WindowRecord& w) {
    // The token is stored before the desktop shows the window, so it is already in the state when
    // that step runs.
    spend_activation_token(w);
    desktop_.show(w);
  });
}

// As on the real desktop, the token of the launcher request being handled goes to the first
// window that comes forward for it, once.
void SimWindow::spend_activation_token(WindowRecord& window) {
  if (desktop_.pending_activation_token.empty()) return;
  // The exchange empties the pending token as it hands it over. With "t1" pending, the first
  // window shown gets "t1"; the next one returns early above and keeps whatever token it had.
  window.state.activation_token = std::exchange(desktop_.pending_activation_token, {});
}

Status SimWindow::hide() {
  return command("hide", {}, [](WindowRecord& w) { DesktopState::hide(w); });
}

Status SimWindow::unminimize() {
  return command("unminimize", {}, [](WindowRecord& w) { DesktopState::unminimize(w); });
}

Status SimWindow::minimize() {
  return command("minimize", {}, [](WindowRecord& w) { DesktopState::minimize(w); });
}

Status SimWindow::set_focus() {
  return command("set_focus", {}, [this](WindowRecord& w) {
    // Focusing a hidden or minimized window leaves the token pending, for a later show to take.
    if (w.state.visible && !w.state.minimized) spend_activation_token(w);
    desktop_.focus(w);
  });
}

Status SimWindow::maximize() {
  return command("maximize", {}, [this](WindowRecord& w) { desktop_.maximize(w); });
}

Status SimWindow::unmaximize() {
  return command("unmaximize", {}, [this](WindowRecord& w) { desktop_.unmaximize(w); });
}

Status SimWindow::set_fullscreen(bool fullscreen) {
  return command("set_fullscreen", flag_text(fullscreen),
                 [this, fullscreen](WindowRecord& w) { desktop_.set_fullscreen(w, fullscreen); });
}

Status SimWindow::set_decorations(bool decorated) {
  return command("set_decorations", flag_text(decorated),
                 [decorated](WindowRecord& w) { w.state.decorated = decorated; });
}

Status SimWindow::set_position(PhysicalPosition position) {
  // The log holds the coordinates as text: x -5 and y 20 become "-5,20".
  return command("set_position", std::to_string(position.x) + "," + std::to_string(position.y),
                 [this, position](WindowRecord& w) { desktop_.move(w, position); });
}

Status SimWindow::set_inner_size(PhysicalSize size) {
  return command("set_inner_size", std::to_string(size.width) + "x" + std::to_string(size.height),
                 [this, size](WindowRecord& w) { desktop_.resize(w, size); });
}

Result<bool> SimWindow::is_visible() {
  return query("is_visible", &Desktop::WindowState::visible);
}
Result<bool> SimWindow::is_focused() {
  return query("is_focused", &Desktop::WindowState::focused);
}
Result<bool> SimWindow::is_minimized() {
  return query("is_minimized", &Desktop::WindowState::minimized);
}
Result<bool> SimWindow::is_maximized() {
  return query("is_maximized", &Desktop::WindowState::maximized);
}
Result<bool> SimWindow::is_fullscreen() {
  return query("is_fullscreen", &Desktop::WindowState::fullscreen);
}
Result<bool> SimWindow::is_decorated() {
  return query("is_decorated", &Desktop::WindowState::decorated);
}
Result<bool> SimWindow::is_resizable() {
  return query("is_resizable", &Desktop::WindowState::resizable);
}
Result<PhysicalSize> SimWindow::inner_size() {
  return query("inner_size", &Desktop::WindowState::inner_size);
}
Result<PhysicalPosition> SimWindow::outer_position() {
  return query("outer_position", &Desktop::WindowState::position);
}
Result<double> SimWindow::scale_factor() {
  return query("scale_factor", &Desktop::WindowState::scale_factor);
}

Status SimWindow::load_url(std::string_view url) {
  std::string target(url);
  // The text is copied both into the log argument and into the callback. Moving it into one could
  // empty it before the other is built, as argument evaluation order is not fixed.
  return command("load_url", target, [this, target](WindowRecord& w) {
    // A navigation that returns false adds nothing to loads, yet the call still succeeds, because
    // the callback has no way to report an outcome.
    if (desktop_.navigate(w, platform::Navigation{target})) w.state.loads.push_back(target);
  });
}

Status SimWindow::evaluate_script(std::string_view script) {
  std::string text(script);
  // The script is only recorded, in call order; nothing here runs it.
  return command("evaluate_script", text,
                 [text](WindowRecord& w) { w.state.evaluated_scripts.push_back(text); });
}

}  // namespace shell::sim::detail
