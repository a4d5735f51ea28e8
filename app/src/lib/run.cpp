#include "run.hpp"

#include <cstdlib>

#include "app_address.hpp"
#include "fatal.hpp"
#include "main_window.hpp"
#include "presentation.hpp"
#include "product_configuration.hpp"
#include "setup.hpp"
#include "shell/deep_links.hpp"
#include "shell/global_shortcuts.hpp"
#include "shell/launch_at_login.hpp"
#include "shell/single_instance.hpp"
#include "shell/url_launcher.hpp"
#include "shell/window_state.hpp"
#include "shortcut.hpp"

namespace uxa {

namespace {

// Pages may send the shell exactly one command: the shell's own link-click interception may
// ask to open a web, mail or telephone address from the main window's top frame while it
// shows the app's origin. A link that opens nothing would look broken, while a plain click
// already hands the same address to the system.
std::vector<shell::Grant> page_grants() {
  return {shell::Grant{
      .command = std::string(shell::UrlLauncher::kOpenCommand),
      .window_label = std::string(kMainWindowLabel),
      .origin_of = std::string(app_url_text()),
      .url_schemes = {"http", "https", "mailto", "tel"},
  }};
}

shell::App assemble(shell::PlatformLoader platform, shell::LaunchContext launch) {
  shell::AppBuilder builder(std::move(platform), std::move(launch));
  // The order of this table is the order in which the shell sets the facilities up; the
  // single-instance guard comes first so that a second launch hands over before anything
  // else, the toolkit included, is loaded.
  builder
      .plugin(shell::SingleInstance(handle_second_launch))                          // 1
      .plugin(shell::DeepLinks())                                                   // 2
      .plugin(shell::UrlLauncher())                                                 // 3
      .plugin(shell::LaunchAtLogin({.arguments = {std::string(kLoginMarker)}}))     // 4
      .plugin(shell::WindowState({.file_name = ".window-state.json",                // 5
                                  .flags = static_cast<std::uint8_t>(
                                      static_cast<unsigned>(shell::StateFlag::size) |
                                      static_cast<unsigned>(shell::StateFlag::position) |
                                      static_cast<unsigned>(shell::StateFlag::maximized) |
                                      static_cast<unsigned>(shell::StateFlag::decorations) |
                                      static_cast<unsigned>(shell::StateFlag::fullscreen))}))
      .plugin(shell::GlobalShortcuts(handle_shortcut))                              // 6
      .setup(set_up)                                                                // 7
      .on_window_event(handle_window_event);                                        // 8
  auto app = std::move(builder).build(product_configuration(page_grants()));        // 9
  if (!app) fail_fatally("démarrage d'Uxa impossible", app.error().description);
  return std::move(app).value();
}

}  // namespace

int run_on(shell::PlatformLoader platform, shell::LaunchContext launch) {
  return assemble(std::move(platform), std::move(launch)).run_until_exit(handle_run_event);  // 10
}

void run() {
  assemble(shell::desktop_platform(), shell::LaunchContext::current()).run(handle_run_event);  // 10
}

}  // namespace uxa
