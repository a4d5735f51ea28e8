// The loop's ordering: started first, then queued tasks in order, a script step only once
// the queue is empty, quit after the current task, and tasks from other threads.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "recorders.hpp"
#include "shell/sim/desktop.hpp"

namespace shell::sim {
namespace {

using namespace std::chrono_literals;
using testing::RecordingDesktopEvents;

class EventLoop : public ::testing::Test {
 protected:
  Desktop desktop;
  std::unique_ptr<platform::Platform> platform = desktop.make_platform();
  RecordingDesktopEvents events;
  std::vector<std::string> order;
};

TEST_F(EventLoop, TasksRunBeforeTheNextStepAndInOrder) {
  platform->post([&] { order.emplace_back("posted before run"); });
  events.on_started = [&] {
    order.emplace_back("started");
    platform->post([&] {
      order.emplace_back("task 1");
      platform->post([&] { order.emplace_back("task 3"); });
    });
    platform->post([&] { order.emplace_back("task 2"); });
  };
  desktop.then([&](Desktop&) {
    order.emplace_back("step 1");
    platform->post([&] { order.emplace_back("task of step 1"); });
  });
  desktop.then([&](Desktop& d) {
    order.emplace_back("step 2");
    d.then([&](Desktop&) { order.emplace_back("step added by step 2"); });
  });
  EXPECT_EQ(platform->run(events), Desktop::kScriptEnded);
  EXPECT_EQ(order, (std::vector<std::string>{"started", "posted before run", "task 1", "task 2", "task 3",
                                             "step 1", "task of step 1", "step 2", "step added by step 2"}));
  EXPECT_FALSE(desktop.exit_code().has_value());
}

TEST_F(EventLoop, QuitEndsTheLoopAfterTheCurrentTask) {
  desktop.then([&](Desktop&) {
    platform->post([&] {
      platform->quit(3);
      order.emplace_back("rest of the quitting task");
    });
    platform->post([&] { order.emplace_back("later task"); });
  });
  desktop.then([&](Desktop&) { order.emplace_back("later step"); });
  EXPECT_EQ(platform->run(events), 3);
  EXPECT_EQ(order, (std::vector<std::string>{"rest of the quitting task"}));
  EXPECT_EQ(desktop.exit_code(), 3);
  EXPECT_EQ(desktop.log_lines(), (std::vector<std::string>{"quit 3"}));
}

TEST_F(EventLoop, QuitDuringStartedSkipsTheScript) {
  events.on_started = [&] { platform->quit(0); };
  desktop.then([&](Desktop&) { order.emplace_back("step"); });
  EXPECT_EQ(platform->run(events), 0);
  EXPECT_TRUE(order.empty());
}

TEST_F(EventLoop, ActionsAreDeliveredAfterTheStepInTheirOrder) {
  desktop.then([&](Desktop& d) {
    d.request_reopen();
    d.press_shortcut({Modifier::alt, Key::space});
    d.shortcut_event({Modifier::control | Modifier::shift, Key::q}, ShortcutState::pressed);
    d.choose_menu_item("tray", "unknown");
    d.request_exit(2);
    // Nothing was delivered while the step runs.
    order = events.events;
  });
  EXPECT_EQ(platform->run(events), Desktop::kScriptEnded);
  EXPECT_EQ(order, (std::vector<std::string>{"started"}));
  EXPECT_EQ(events.events,
            (std::vector<std::string>{"started", "reopen", "shortcut Alt+Space pressed",
                                      "shortcut Alt+Space released", "shortcut Control+Shift+Q pressed",
                                      "menu tray/unknown", "exit_requested 2"}));
}

TEST_F(EventLoop, TasksFromAnotherThreadWakeTheWaitingStep) {
  std::thread poster;
  bool poster_on_main_thread = true;
  bool loop_on_main_thread = false;
  desktop.then([&](Desktop& d) {
    loop_on_main_thread = platform->is_main_thread();
    poster = std::thread([&] {
      poster_on_main_thread = platform->is_main_thread();
      platform->post([&] { order.emplace_back("from the other thread"); });
    });
    EXPECT_TRUE(d.wait_for_post(10s));
    order.emplace_back("step after the wait");
  });
  desktop.then([&](Desktop&) { order.emplace_back("next step"); });
  EXPECT_EQ(platform->run(events), Desktop::kScriptEnded);
  poster.join();
  EXPECT_TRUE(loop_on_main_thread);
  EXPECT_FALSE(poster_on_main_thread);
  EXPECT_EQ(order, (std::vector<std::string>{"step after the wait", "from the other thread", "next step"}));
}

TEST_F(EventLoop, WaitCountsPostsThatArrivedBeforeIt) {
  desktop.then([&](Desktop& d) {
    std::thread poster([&] {
      platform->post([] {});
      platform->post([] {});
    });
    poster.join();
    EXPECT_TRUE(d.wait_for_post(10s, 2));
    // Both were claimed by the wait above; nothing else comes.
    EXPECT_FALSE(d.wait_for_post(1ms));
    // The loop's own posts never count.
    platform->post([] {});
    EXPECT_FALSE(d.wait_for_post(1ms));
  });
  EXPECT_EQ(platform->run(events), Desktop::kScriptEnded);
}

TEST_F(EventLoop, UntilRunsTheTasksOfOtherThreadsUntilTheirEffectIsSeen) {
  std::thread poster;
  desktop.then([&](Desktop&) {
    // Posted one after the other with a pause, so the wait has to wake more than once.
    poster = std::thread([&] {
      for (const char* name : {"first", "second", "third"}) {
        std::this_thread::sleep_for(5ms);
        platform->post([&order = order, name] { order.emplace_back(name); });
      }
    });
  });
  desktop.until([&](const Desktop&) { return order.size() == 2; }, 10s);
  desktop.then([&](Desktop&) { order.emplace_back("next step"); });
  EXPECT_EQ(platform->run(events), Desktop::kScriptEnded);
  poster.join();
  ASSERT_GE(order.size(), 3U);
  EXPECT_EQ(order[0], "first");
  EXPECT_EQ(order[1], "second");
  // The step after the wait ran as soon as the effect was seen, whether or not the last
  // task had come by then.
  EXPECT_TRUE(order[2] == "next step" || (order[2] == "third" && order.at(3) == "next step"));
}

TEST_F(EventLoop, UntilGivesUpAfterItsTimeoutAndTheScriptGoesOn) {
  desktop.until([](const Desktop&) { return false; }, 20ms);
  desktop.then([&](Desktop&) { order.emplace_back("next step"); });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(platform->run(events), Desktop::kScriptEnded);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 20ms);
  EXPECT_EQ(order, std::vector<std::string>{"next step"});
}

TEST_F(EventLoop, UntilEndsWhenATaskQuits) {
  std::thread poster;
  desktop.then([&](Desktop&) {
    poster = std::thread([&] {
      std::this_thread::sleep_for(5ms);
      platform->post([&] { platform->quit(4); });
    });
  });
  desktop.until([](const Desktop&) { return false; }, 10s);
  desktop.then([&](Desktop&) { order.emplace_back("never"); });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(platform->run(events), 4);
  poster.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_TRUE(order.empty());
}

TEST_F(EventLoop, LoaderMakesPlatformsOfThisDesktop) {
  auto loaded = desktop.loader()();
  ASSERT_TRUE(loaded);
  ASSERT_TRUE((*loaded)->open_uri("https://example.org/"));
  EXPECT_EQ(desktop.opened_uris(), (std::vector<std::string>{"https://example.org/"}));
}

}  // namespace
}  // namespace shell::sim
