#pragma once

// Bringing the main window forward and hiding it, and the handlers through which the
// system's own requests (second launch, reopen, close) reach it.

#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"

namespace uxa {

// Raised in the page when the user brings the window forward from the tray or the shortcut.
inline constexpr std::string_view kWindowFocusScript = "window.dispatchEvent(new Event('uxa-desktop:focus'))";

// Unminimizes, shows and focuses the main window, in that order, ignoring every error, then
// raises the window-focus event in the page when `notify_page`. Any thread.
void show_main_window(const shell::AppHandle& app, bool notify_page);

// A later launch of the application: its arguments and folder are not looked at.
void handle_second_launch(const shell::AppHandle& app, const std::vector<std::string>& arguments,
                          const std::string& working_directory);

void handle_run_event(const shell::AppHandle& app, const shell::RunEvent& event);

// Closing the main window only hides it; a click on one of its page's desktop notifications
// brings it forward as show_main_window does, without the window-focus event.
void handle_window_event(const shell::Window& window, shell::WindowEvent& event);

}  // namespace uxa
