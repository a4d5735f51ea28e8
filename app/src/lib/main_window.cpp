#include "lib/main_window.hpp"

#include "lib/bridge_script.hpp"
#include "lib/main_window_texts.hpp"
#include "policy/navigation_policy.hpp"

namespace uxa {

shell::Status create_main_window(const shell::AppHandle& app, const url::Url& app_address,
                                 bool launched_at_login) {
  NavigationPolicy policy(app, app_address);
  const std::string script = bridge_script(app_address.origin(), app.config().version, kPlatformName);

  SHELL_TRY(shell::WindowBuilder(app, std::string(kMainWindowLabel), app_address)
                .title("Uxa")
                .initialization_script_for_top_frame(script)
                .on_navigation(std::move(policy))
                .inner_size(1200, 820)
                .min_inner_size(400, 560)
                .visible(!launched_at_login)
                .texts(main_window_texts(app_address))
                .desktop_notifications(true)
                .build());
  return {};
}

}  // namespace uxa
