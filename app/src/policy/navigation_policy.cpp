#include "policy/navigation_policy.hpp"

#include <algorithm>
#include <array>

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

NavigationVerdict NavigationPolicy::judge(const shell::NavigationRequest& request) {
  const NavigationDecision decision = decide_navigation(app_address_, request.target);
  // Before its frame is known a navigation only starts, or not: whatever is refused in the
  // window is refused in every frame, the rest may go on until the shell knows whether it
  // is the window's own navigation, and only then may it be handed over.
  if (!request.top_frame) return {.proceed = decision != NavigationDecision::refuse};
  switch (decision) {
    case NavigationDecision::allow:
      return {.proceed = true};
    case NavigationDecision::hand_to_system:
      if (budget_.admit(request.user_gesture)) return {.hand_off = std::string(request.target.href())};
      return {};
    case NavigationDecision::refuse:
      return {};
  }
  return {};
}

}  // namespace uxa
