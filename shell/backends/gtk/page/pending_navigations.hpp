#pragma once

// WebKitGTK does not say, when it asks whether a navigation may start, which frame it is
// for. Navigations let start while their frame was unknown wait here until the web view
// shows which frame they belong to: the top frame's response, or its failure. A failure
// names the address the load started with, even when what failed was a redirect from it,
// so the redirects are marked.

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/platform.hpp"

namespace shell::gtk {

// The navigation an action asks for, with what WebKit knows of its cause.
platform::Navigation describe_navigation(WebKitNavigationAction* action, std::optional<bool> top_frame);

class PendingNavigations {
 public:
  // Sub-frames that never load (an address no view shows) never come back for theirs, so
  // only the newest are kept: a page cannot grow this without bound.
  static constexpr std::size_t kLimit = 64;

  void add(platform::Navigation navigation, bool redirect = false);
  // The newest navigation to `url`, removed; empty when none waits.
  std::optional<platform::Navigation> take(std::string_view url);
  // The newest redirect, removed; empty when none waits.
  std::optional<platform::Navigation> take_redirect();

 private:
  struct Waiting {
    platform::Navigation navigation;
    bool redirect = false;
  };
  std::optional<platform::Navigation> take_newest(const std::function<bool(const Waiting&)>& matches);

  std::deque<Waiting> waiting_;
};

}  // namespace shell::gtk
