#pragma once

// WebKitGTK does not say, when it asks whether a navigation may start, which frame it is
// for. Navigations let start while their frame was unknown wait here until the web view
// shows which frame they belong to: the top frame's response, or its failure.

#include <cstddef>
#include <deque>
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

  void add(platform::Navigation navigation);
  // The newest navigation to `url`, removed; empty when none waits.
  std::optional<platform::Navigation> take(std::string_view url);

 private:
  std::deque<platform::Navigation> waiting_;
};

}  // namespace shell::gtk
