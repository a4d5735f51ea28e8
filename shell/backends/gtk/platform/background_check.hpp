#pragma once

// A yes-or-no question that takes a while to answer, such as whether a program runs here,
// asked on a thread of its own as soon as it is known: the main thread finds the answer ready
// when it first needs it, or waits only for what is left of the work.

#include <functional>
#include <thread>

namespace shell::gtk {

class BackgroundCheck {
 public:
  // Starts `check` at once. Where no thread can be started, the answer is no.
  explicit BackgroundCheck(std::function<bool()> check);
  ~BackgroundCheck();  // waits for a check still running
  BackgroundCheck(const BackgroundCheck&) = delete;
  BackgroundCheck& operator=(const BackgroundCheck&) = delete;

  // Waits for the check the first time and gives its answer then and after; a check that
  // threw answers no. From one thread only.
  [[nodiscard]] bool answer();

 private:
  bool answer_ = false;  // the thread's alone until it is joined
  std::thread thread_;
};

}  // namespace shell::gtk
