#include "lib/presentation.hpp"

#include "lib/main_window.hpp"

namespace uxa {

void show_main_window(const shell::AppHandle& app, bool notify_page) {
  const auto window = app.get_window(kMainWindowLabel);
  if (!window) return;
  // Focus has no effect on a minimized or hidden window, hence this order; each request is
  // made whatever became of the one before.
  static_cast<void>(window->unminimize());
  static_cast<void>(window->show());
  static_cast<void>(window->set_focus());
  if (notify_page) static_cast<void>(window->evaluate_script(kWindowFocusScript));
}

void handle_second_launch(const shell::AppHandle& app, const std::vector<std::string>& /*arguments*/,
                          const std::string& /*working_directory*/) {
  show_main_window(app, false);
}

void handle_run_event(const shell::AppHandle& app, const shell::RunEvent& event) {
  if (event.kind == shell::RunEvent::Kind::reopen) show_main_window(app, false);
}

void handle_window_event(const shell::Window& window, shell::WindowEvent& event) {
  if (event.kind() != shell::WindowEvent::Kind::close_requested || window.label() != kMainWindowLabel) return;
  event.prevent_close();
  static_cast<void>(window.hide());
}

}  // namespace uxa
