#include "policy/navigation_policy.hpp"

#include <algorithm>
#include <array>

#include "shell/url_launcher.hpp"

namespace uxa {

namespace {

constexpr std::array<std::string_view, 4> kExternalSchemes = {"http", "https", "mailto", "tel"};

// Hosts are compared as serialised; two URLs without a host share "no host".
bool same_host(const url::Url& a, const url::Url& b) {
  if (a.has_host() != b.has_host()) return false;
  return !a.has_host() || a.hostname() == b.hostname();
}

}  // namespace

bool same_app_origin(const url::Url& app_address, const url::Url& target) {
  return target.scheme() == app_address.scheme() && same_host(target, app_address) &&
         target.effective_port() == app_address.effective_port();
}

NavigationDecision decide_navigation(const url::Url& app_address, const url::Url& target) {
  if (target.href() == "about:blank") return NavigationDecision::allow;
  if (same_app_origin(app_address, target)) return NavigationDecision::allow;
  if (std::ranges::find(kExternalSchemes, target.scheme()) != kExternalSchemes.end()) {
    return NavigationDecision::hand_to_system;
  }
  return NavigationDecision::refuse;
}

bool NavigationPolicy::allow_navigation(const shell::NavigationRequest& request) {
  const NavigationDecision decision = decide_navigation(app_address_, request.target);
  // Before its frame is known a navigation only starts, or not: whatever is refused in the
  // window is refused in every frame, the rest may go on until the shell knows whether it
  // is the window's own navigation, and only then may it be handed over.
  if (!request.top_frame) return decision != NavigationDecision::refuse;
  switch (decision) {
    case NavigationDecision::allow:
      return true;
    case NavigationDecision::hand_to_system:
      // What the default handler makes of it is its own business: a failure changes nothing here.
      if (budget_.admit(request.user_gesture)) {
        static_cast<void>(app_.facility<shell::UrlLauncher>().open_url(app_, request.target.href()));
      }
      return false;
    case NavigationDecision::refuse:
      return false;
  }
  return false;
}

}  // namespace uxa
