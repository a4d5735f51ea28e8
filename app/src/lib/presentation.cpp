#include "lib/presentation.hpp"

#include "lib/main_window.hpp"

namespace uxa {

namespace {

void bring_forward(const shell::Window& window, bool notify_page) {
  // Focus has no effect on a minimized or hidden window, hence this order; each request is
  // made whatever became of the one before.
  static_cast<void>(window.unminimize());
  static_cast<void>(window.show());
  static_cast<void>(window.set_focus());
  if (notify_page) static_cast<void>(window.evaluate_script(kWindowFocusScript));
}

}  // namespace

void show_main_window(const shell::AppHandle& app, bool notify_page) {
  const auto window = app.get_window(kMainWindowLabel);
  if (!window) return;
  bring_forward(*window, notify_page);
}

void handle_second_launch(const shell::AppHandle& app, const std::vector<std::string>& /*arguments*/,
                          const std::string& /*working_directory*/) {
  show_main_window(app, false);
}

void handle_run_event(const shell::AppHandle& app, const shell::RunEvent& event) {
  if (event.kind == shell::RunEvent::Kind::reopen) show_main_window(app, false);
}

void handle_window_event(const shell::Window& window, shell::WindowEvent& event) {
  if (window.label() != kMainWindowLabel) return;
  switch (event.kind()) {
    case shell::WindowEvent::Kind::close_requested:
      event.prevent_close();
      static_cast<void>(window.hide());
      break;
    case shell::WindowEvent::Kind::notification_clicked:
      // The page hears of the click through its notification's own event, so the
      // window-focus event, which says the user came from the tray or the shortcut, stays out.
      bring_forward(window, false);
      break;
    case shell::WindowEvent::Kind::moved:
    case shell::WindowEvent::Kind::resized:
    case shell::WindowEvent::Kind::focused:
    case shell::WindowEvent::Kind::unfocused:
      break;
  }
}

}  // namespace uxa
