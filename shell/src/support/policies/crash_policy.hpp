#pragma once

// What to do when a web view's page process dies. A page that dies once is reloaded; one that
// dies again soon after an automatic reload would only die again, so the view stops reloading
// and waits for the user to ask.

#include <chrono>
#include <cstdint>
#include <optional>

namespace shell {

class CrashPolicy {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Decision : std::uint8_t { reload, wait_for_user };

  static constexpr std::chrono::seconds kRepeatWindow{60};

  Decision crashed(Clock::time_point now) {
    if (waiting_for_user_) return Decision::wait_for_user;
    if (last_reload_ && now - *last_reload_ < kRepeatWindow) {
      waiting_for_user_ = true;
      return Decision::wait_for_user;
    }
    last_reload_ = now;
    return Decision::reload;
  }

  [[nodiscard]] bool waiting_for_user() const { return waiting_for_user_; }

  // The user asked for the page again: the next crash is a first one.
  void user_reloaded() {
    waiting_for_user_ = false;
    last_reload_.reset();
  }

 private:
  std::optional<Clock::time_point> last_reload_;
  bool waiting_for_user_ = false;
};

}  // namespace shell
