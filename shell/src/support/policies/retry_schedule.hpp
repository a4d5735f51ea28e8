#pragma once

// When to try again a page that could not be loaded: soon at first, then less and less often,
// never less often than once a minute. Success starts the schedule over. A load that gets
// no answer at all is given a bounded time before it counts as failed.

#include <algorithm>
#include <chrono>

namespace shell {

class RetrySchedule {
 public:
  static constexpr std::chrono::seconds kFirstDelay{2};
  static constexpr std::chrono::seconds kLongestDelay{60};
  // A load with no answer from the server after this long counts as failed.
  static constexpr std::chrono::seconds kLongestWaitForAnswer{20};

  // The wait before the next attempt; each call counts one more failure.
  std::chrono::seconds next_delay() {
    const std::chrono::seconds delay = next_;
    next_ = std::min(next_ * 2, kLongestDelay);
    return delay;
  }

  void reset() { next_ = kFirstDelay; }

 private:
  std::chrono::seconds next_ = kFirstDelay;
};

}  // namespace shell
