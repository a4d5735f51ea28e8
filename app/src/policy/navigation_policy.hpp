#pragma once

// Which addresses the main window may load. The app's own origin and "about:blank" stay
// in the window; web, mail and telephone addresses elsewhere go to the user's default
// applications, as often as the hand-off budget lets a page do so; everything else is
// refused without a trace.

#include <string_view>

#include "policy/hand_off_budget.hpp"
#include "shell/app.hpp"
#include "shell/navigation.hpp"
#include "url/url.hpp"

namespace uxa {

enum class NavigationDecision : std::uint8_t {
  allow,           // the web view proceeds
  hand_to_system,  // refused here, opened by the system's default handler
  refuse,          // refused, nothing else happens
};

// Scheme, host and effective port compared; path, query, fragment and user information not.
bool same_app_origin(const url::Url& app_address, const url::Url& target);

NavigationDecision decide_navigation(const url::Url& app_address, const url::Url& target);

// The main window's navigation hook. Holds its own copy of the app address, fixed for the
// window's life, an application handle to reach the URL launcher, and the budget of
// hand-offs that pages start on their own.
class NavigationPolicy {
 public:
  NavigationPolicy(shell::AppHandle app, url::Url app_address, HandOffBudget budget = HandOffBudget())
      : app_(std::move(app)), app_address_(std::move(app_address)), budget_(std::move(budget)) {}

  bool allow_navigation(const shell::NavigationRequest& request);
  bool operator()(const shell::NavigationRequest& request) { return allow_navigation(request); }

 private:
  shell::AppHandle app_;
  url::Url app_address_;
  HandOffBudget budget_;
};

}  // namespace uxa
