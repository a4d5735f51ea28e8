#pragma once

// Whether a download that a page starts on its own, with no click of the user behind it,
// may go ahead. One such download a minute is left alone: pages do offer a file as they
// load. More within the minute ask the user once; the answer holds until the program ends,
// so a page that keeps trying is either let through or silenced without asking again.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace shell {

class DownloadGate {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Verdict : std::uint8_t { start, wait, drop };
  enum class Answer : std::uint8_t { allow, block };

  static constexpr std::chrono::seconds kFreeEvery{60};
  // Downloads that wait while the question is up; a page could otherwise pile them up.
  static constexpr std::size_t kMostWaiting = 8;

  // A download the page started without the user: `wait` means it waits for the user's
  // answer, and the question is up from the first one that waits.
  Verdict page_started(Clock::time_point now) {
    if (answer_) return verdict_of(*answer_);
    // While the question is up, later downloads queue behind it even once a minute is over.
    if (waiting_ == 0 && (!last_free_ || now - *last_free_ >= kFreeEvery)) {
      last_free_ = now;
      return Verdict::start;
    }
    if (waiting_ == kMostWaiting) return Verdict::drop;
    ++waiting_;
    return Verdict::wait;
  }

  // The user's answer, for the downloads that wait and for every later one.
  Verdict answered(Answer answer) {
    answer_ = answer;
    waiting_ = 0;
    return verdict_of(answer);
  }

  [[nodiscard]] bool asking() const { return waiting_ > 0; }

 private:
  static Verdict verdict_of(Answer answer) {
    return answer == Answer::allow ? Verdict::start : Verdict::drop;
  }

  std::optional<Clock::time_point> last_free_;
  std::optional<Answer> answer_;
  std::size_t waiting_ = 0;
};

}  // namespace shell
