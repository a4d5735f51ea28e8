/*
 * Checks that a yes-or-no function handed to BackgroundCheck starts at once on another thread,
 * runs a single time and has its result kept for later questions. Promises and futures act as
 * gates, so a test decides whether the check ends before or after it is asked. A throw counts as
 * no, and destruction waits for a check still running.
 */
#include "platform/background_check.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

TEST(BackgroundCheck, AnAnswerReadyBeforeItIsAskedForIsKept) {
  for (const bool expected : {true, false}) {
    std::promise<void> ran;
    std::future<void> has_run = ran.get_future();
    std::atomic<int> runs = 0;
    BackgroundCheck check([&] {
      ++runs;
      ran.set_value();
      return expected;
    });
    // Nobody has asked yet, so getting past this wait shows that construction alone starts the
    // check.
    has_run.wait();
    EXPECT_EQ(check.answer(), expected);
    EXPECT_EQ(check.answer(), expected);  // asked again, the check does not run again
    EXPECT_EQ(runs, 1);
  }
}

TEST(BackgroundCheck, AskingBeforeTheCheckEndsWaitsForItsAnswer) {
  for (const bool expected : {true, false}) {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<int> runs = 0;
    BackgroundCheck check([&] {
      opened.wait();
      ++runs;
      return expected;
    });
    std::future<bool> answer = std::async(std::launch::async, [&] { return check.answer(); });
    // The check is held at its gate: nothing can be answered yet.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    gate.set_value();
    EXPECT_EQ(answer.get(), expected);
    EXPECT_EQ(check.answer(), expected);
    EXPECT_EQ(runs, 1);
  }
}

TEST(BackgroundCheck, ACheckThatThrowsAnswersNo) {
  BackgroundCheck check([]() -> bool { throw std::runtime_error("no way to tell"); });
  EXPECT_FALSE(check.answer());
  EXPECT_FALSE(check.answer());
}

TEST(BackgroundCheck, ACheckNeverAskedForIsWaitedForAtTheEnd) {
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::atomic<bool> finished = false;
  // Declared outside the block so that its own wait cannot come before the check is destroyed. The
  // destructor may then begin while the gate is still shut.
  std::future<void> opener;
  {
    BackgroundCheck check([&] {
      opened.wait();
      finished = true;
      return true;
    });
    opener = std::async(std::launch::async, [&] { gate.set_value(); });
  }
  EXPECT_TRUE(finished);
  opener.get();
}

}  // namespace
}  // namespace shell::gtk
