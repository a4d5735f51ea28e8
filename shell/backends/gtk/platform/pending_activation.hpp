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

  // Handles a request with its token kept for the window it brings forward; one that
  // brought nothing forward leaves no token for an unrelated request.
  template <class Handle>
  void spend_during(std::string token, Handle&& handle) {
    keep(std::move(token));
    std::forward<Handle>(handle)();
    static_cast<void>(take());
  }

 private:
  std::string token_;
};

}  // namespace shell::gtk
