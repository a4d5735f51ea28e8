#include "lib/run.hpp"

#include <cstdlib>

#include "lib/app_address.hpp"
#include "lib/desktop_texts.hpp"
#include "lib/fatal.hpp"
#include "lib/main_window.hpp"
#include "lib/presentation.hpp"
#include "lib/setup.hpp"
#include "lib/toggle_shortcut.hpp"
#include "product/product_configuration.hpp"
#include "shell/deep_links.hpp"
#include "shell/global_shortcuts.hpp"
#include "shell/launch_at_login.hpp"
#include "shell/single_instance.hpp"
#include "shell/url_launcher.hpp"
#include "shell/window_state.hpp"
#include "uxa/product_constants.hpp"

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

// Everything about the window's geometry is remembered except whether it is shown, which
// only the login marker decides.
shell::WindowState::Settings window_state_settings() {
  return {.file_name = ".window-state.json",
          .flags = shell::state_flags({shell::StateFlag::size, shell::StateFlag::position,
                                       shell::StateFlag::maximized, shell::StateFlag::decorations,
                                       shell::StateFlag::fullscreen})};
}

// The configuration built into the executable, with the words the shell shows of downloads.
shell::Config configuration() {
  shell::Config config = product_configuration(page_grants());
  config.download_texts = download_texts();
  return config;
}

shell::App assemble(shell::PlatformLoader platform, shell::LaunchContext launch, shell::Config config) {
  shell::AppBuilder builder(std::move(platform), std::move(launch));
  // The facilities, in the order in which the shell sets them up: the single-instance guard
  // comes first so that a second launch hands over before anything else, the toolkit
  // included, is loaded.
  builder.register_facility(shell::SingleInstance(handle_second_launch))
      .register_facility(shell::DeepLinks())
      .register_facility(shell::UrlLauncher())
      .register_facility(shell::LaunchAtLogin(
          {.arguments = {std::string(kLoginMarker)}, .command = std::string(kExecutableName)}))
      .register_facility(shell::WindowState(window_state_settings()))
      .register_facility(shell::GlobalShortcuts(handle_shortcut, shortcut_texts()));
  // What the application's code reaches through its handle must be there.
  builder.require<shell::DeepLinks>()
      .require<shell::UrlLauncher>()
      .require<shell::LaunchAtLogin>()
      .require<shell::GlobalShortcuts>();
  // Then the handlers: the set-up step, which runs once the event loop has started, and the
  // window events.
  builder.setup(set_up).on_window_event(handle_window_event);
  auto app = std::move(builder).build(std::move(config));
  if (!app) fail_fatally(kStartFailed, app.error().description);
  return std::move(app).value();
}

}  // namespace

int run_on(shell::PlatformLoader platform, shell::LaunchContext launch, std::string identifier) {
  shell::Config config = configuration();
  config.identifier = std::move(identifier);
  return assemble(std::move(platform), std::move(launch), std::move(config)).run_until_exit(handle_run_event);
}

void run(int argc, const char* const* argv) {
  assemble(shell::desktop_platform(), shell::LaunchContext::of_process(argc, argv), configuration())
      .run(handle_run_event);
}

}  // namespace uxa
