#pragma once

// How often pages may send the user to another application without the user asking. A
// navigation the user started hands its address over every time; one a script or a
// redirect started does so at most kLimit times in any kWindow, so a page looping over
// foreign addresses cannot flood the desktop with browser windows.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>

namespace uxa {

class HandOffBudget {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::size_t kLimit = 5;
  static constexpr std::chrono::seconds kWindow{60};

  explicit HandOffBudget(Clock now = &std::chrono::steady_clock::now) : now_(std::move(now)) {}

  // Whether one more hand-off may go out now; an admitted one without a gesture is counted.
  bool admit(bool user_gesture);

 private:
  Clock now_;
  std::deque<std::chrono::steady_clock::time_point> recent_;  // admitted without a gesture
};

}  // namespace uxa
