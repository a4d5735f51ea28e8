#include "lib/main_window.hpp"

#include "lib/bridge_script.hpp"
#include "lib/main_window_texts.hpp"
#include "policy/navigation_policy.hpp"
#include "shell/url_launcher.hpp"

namespace uxa {

namespace {

// The window's navigation hook: the policy's verdict, its hand-offs given to the URL launcher.
shell::NavigationHook navigation_hook(const shell::AppHandle& app, const url::Url& app_address) {
  return [app, policy = NavigationPolicy(app_address)](const shell::NavigationRequest& request) mutable {
    const NavigationVerdict verdict = policy.judge(request);
    // What the default handler makes of it is its own business: a failure changes nothing here.
    if (!verdict.hand_off.empty()) {
      static_cast<void>(app.facility<shell::UrlLauncher>().open_url(app, verdict.hand_off));
    }
    return verdict.proceed;
  };
}

}  // namespace

shell::Status create_main_window(const shell::AppHandle& app, const url::Url& app_address,
                                 bool launched_at_login) {
  const std::string script = bridge_script(app_address.origin(), app.config().version, kPlatformName);

  SHELL_TRY(shell::WindowBuilder(app, std::string(kMainWindowLabel), app_address)
                .title("Uxa")
                .initialization_script_for_top_frame(script)
                .on_navigation(navigation_hook(app, app_address))
                .inner_size(1200, 820)
                .min_inner_size(400, 560)
                .visible(!launched_at_login)
                .texts(main_window_texts(app_address))
                .desktop_notifications(true)
                .build());
  return {};
}

}  // namespace uxa
