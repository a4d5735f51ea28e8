#pragma once

// The activation token of the launcher request being handled, for the window that is shown
// or focused for it. Main thread only.

#include <string>
#include <utility>

namespace shell::gtk {

class PendingActivation {
 public:
  void keep(std::string token) { token_ = std::move(token); }
  // The token, once: a second window request has no launch behind it.
  std::string take() { return std::exchange(token_, {}); }

 private:
  std::string token_;
};

}  // namespace shell::gtk
