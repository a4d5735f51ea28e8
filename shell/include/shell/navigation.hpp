#pragma once

// What the shell knows of a navigation when it puts it to a window's navigation hook.

#include <optional>

#include "shell/navigation_kind.hpp"
#include "url/url.hpp"

namespace shell {

struct NavigationRequest {
  url::Url target;
  // True for the window's top frame (a new window asked for counts as one). Empty while the
  // web view cannot tell yet: the hook then only says whether the navigation may start and
  // must not act on it; it is asked again, knowing the frame is the top one, before anything
  // is shown. Navigations of sub-frames are the web view's own and never reach the hook.
  std::optional<bool> top_frame;
  bool user_gesture = false;  // started by the user's own click or key, not by a script
  NavigationKind kind = NavigationKind::other;
};

}  // namespace shell
