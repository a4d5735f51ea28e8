#pragma once

// When a page's request to print may open the print dialog. A page can ask again and again
// without the user (print() in a loop): it gets one dialog at a time, and after each one a
// pause in which its requests are dropped, so the user can get back to the window, or quit.
// A request that follows the user's own click or key in the page opens the dialog at once,
// unless one is already open.

#include <chrono>
#include <optional>

namespace shell {

class PrintRequests {
 public:
  using Clock = std::chrono::steady_clock;

  // How long after the user's click or key a request counts as the user's.
  static constexpr std::chrono::milliseconds kGestureLifetime{1000};
  static constexpr std::chrono::seconds kPauseAfterDialog{3};

  void user_input(Clock::time_point now) { last_input_ = now; }

  // True opens the dialog: until dialog_closed, every other request is dropped.
  bool may_open(Clock::time_point now) {
    if (open_) return false;
    const bool users = last_input_ && now - *last_input_ <= kGestureLifetime;
    if (!users && last_closed_ && now - *last_closed_ < kPauseAfterDialog) return false;
    if (users) last_input_.reset();  // one dialog for one click
    open_ = true;
    return true;
  }

  void dialog_closed(Clock::time_point now) {
    open_ = false;
    last_closed_ = now;
  }

 private:
  std::optional<Clock::time_point> last_input_;
  std::optional<Clock::time_point> last_closed_;
  bool open_ = false;
};

}  // namespace shell
