#pragma once

// Which addresses the main window may load. The app's own origin and "about:blank" stay
// in the window; web, mail and telephone addresses elsewhere go to the user's default
// applications, as often as the hand-off budget lets a page do so; everything else is
// refused without a trace.

#include <string>
#include <string_view>
#include <utility>

#include "policy/hand_off_budget.hpp"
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

// What the main window does with one navigation.
struct NavigationVerdict {
  bool proceed = false;
  std::string hand_off;  // the address to open in the user's default application; empty for none
};

// The main window's rules for its navigations: its own copy of the app address, fixed for
// the window's life, and the budget of hand-offs that pages start on their own. It only
// decides; the window's navigation hook acts on the verdict.
class NavigationPolicy {
 public:
  explicit NavigationPolicy(url::Url app_address, HandOffBudget budget = HandOffBudget())
      : app_address_(std::move(app_address)), budget_(std::move(budget)) {}

  // Counts an admitted hand-off against the budget.
  NavigationVerdict judge(const shell::NavigationRequest& request);

 private:
  url::Url app_address_;
  HandOffBudget budget_;
};

}  // namespace uxa
