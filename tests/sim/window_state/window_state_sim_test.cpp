// The window-state facility in a running application: what a start restores, what the
// window's life records, and what the orderly exit writes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scratch_folder.hpp"
#include "shell/app.hpp"
#include "shell/sim/desktop.hpp"
#include "shell/window.hpp"
#include "shell/window_state.hpp"
#include "state_file_format.hpp"
#include "url/url.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using window_state::WindowRecord;
using window_state::WindowRecords;

// Runs a small application with the window-state facility on the simulated desktop, then checks
// the requests made at start and the file left at exit. The fixture points the state and home
// folders into a scratch folder that lasts for one test, so a second run() in the same test
// restores what the first one saved. run() creates the window in the set-up step, queues the
// test's script and queues the exit after it. Restore requests are therefore already in the
// desktop's log when a script looks, and saved() is read after run() returns to see what the exit
// wrote.
constexpr const char* kIdentifier = "fr.example.geometry";

// What the window-state facility asked the desktop to do to the window "main", in order.
std::vector<std::string> geometry_requests(const sim::Desktop& desktop) {
  std::vector<std::string> requests;
  for (const std::string& line : desktop.command_lines()) {
    // No entry is the beginning of another, so a line is added at most once. Lines about other
    // windows or operations are passed over.
    for (const char* operation :
         {"main set_decorations", "main set_position", "main set_inner_size", "main maximize",
          "main set_fullscreen", "main show", "main hide", "main unmaximize"}) {
      // Cuts off the five characters of "main ", so "main set_position 300,200" becomes
      // "set_position 300,200". A trailing " (failed)" is kept, which the tests of refused
      // requests rely on.
      if (line.starts_with(operation)) requests.push_back(line.substr(5));
    }
  }
  return requests;
}

struct Start {
  // Given to the window builder; false creates the window hidden.
  bool visible = true;
  bool hide_on_close = true;  // the close button only hides the window, as a tray application does
};

class WindowStateOnSim : public ::testing::Test {
 protected:
  // The variables must be set before an application is built, since they decide where it keeps its
  // state. HOME is moved too, so a run has no reason to touch the real home folder.
  void SetUp() override {
    // With an empty folder_ the paths below would be relative and land in the working directory.
    ASSERT_FALSE(folder_.empty());
    ::setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    ::setenv("HOME", (folder_ / "home").c_str(), 1);             // NOLINT(concurrency-mt-unsafe)
  }
  // Has to agree with the identifier and the file name that run() gives to the application.
  [[nodiscard]] fs::path state_file() const { return folder_ / "state" / kIdentifier / ".window-state.json"; }

  // Replaces what the file held. The stream is a temporary, so it is flushed and closed at the end
  // of the statement, before a run reads the file.
  void write_state(const std::string& text) const {
    fs::create_directories(state_file().parent_path());
    std::ofstream(state_file(), std::ios::binary) << text;
  }
  void write_records(const WindowRecords& records) const {
    write_state(window_state::format_records(records));
  }

  // Reads up to a NUL character, which JSON text does not contain, and so gets the whole file. A
  // missing file gives an empty string.
  [[nodiscard]] std::string state_text() const {
    std::ifstream in(state_file(), std::ios::binary);
    std::string text;
    std::getline(in, text, '\0');
    return text;
  }
  // Gives nothing when the text does not parse or has no record for the label. Tests that use
  // value_or pick a fallback that fails their check.
  [[nodiscard]] std::optional<WindowRecord> saved(const std::string& label = "main") const {
    const auto records = window_state::parse_records(state_text());
    if (!records || !records->contains(label)) return std::nullopt;
    return records->at(label);
  }

  // One run of an application with only this facility: the set-up step creates "main" at
  // 1200 by 820 (minimum 400 by 560), then `script` runs, then the application exits.
  void run(sim::Desktop& desktop, const std::function<void(sim::Desktop&, const AppHandle&)>& script,
           Start start = {}) {
    AppBuilder builder(desktop.loader(), LaunchContext{{"/opt/test/app"}, folder_.string(), "/opt/test/app"});
    // Visibility is not among these flags, in line with the tests that expect no show request from
    // a restore.
    builder.register_facility(
        WindowState({.file_name = ".window-state.json",
                     .flags = state_flags({StateFlag::size, StateFlag::position, StateFlag::maximized,
                                           StateFlag::decorations, StateFlag::fullscreen})}));
    // start is copied into the step, which runs later, when the application starts. An error
    // returned here reports that the window could not be made.
    builder.setup([start](const AppHandle& app) -> Status {
      auto address = url::parse("https://app.example/");
      if (!address) return make_error("the test address does not parse");
      auto window = WindowBuilder(app, "main", std::move(address).value())
                        .inner_size(1200, 820)
                        .min_inner_size(400, 560)
                        .visible(start.visible)
                        .build();
      // On success the local handle ends with this step, but the window stays open: the scripts
      // find it on the desktop afterwards.
      if (!window) return window.error();
      return {};
    });
    // Without this handler nothing prevents the close, and the window is destroyed.
    if (start.hide_on_close) {
      builder.on_window_event([](const Window& window, WindowEvent& event) {
        // Other kinds of event pass through untouched.
        if (event.kind() != WindowEvent::Kind::close_requested) return;
        event.prevent_close();
        // The result is dropped on purpose; tests look at the window's visibility instead.
        static_cast<void>(window.hide());
      });
    }
    Config config;
    config.identifier = kIdentifier;
    // Building consumes the builder, so facility, set-up step and handler must all be registered
    // by now.
    auto app = std::move(builder).build(std::move(config));
    ASSERT_TRUE(app.has_value()) << app.error().description;
    // Taken before the application is moved into run_until_exit() below.
    const AppHandle handle = app->handle();
    // script may be captured by reference because run_until_exit() returns before this function
    // does. The handle is copied.
    desktop.then([&script, handle](sim::Desktop& d) { script(d, handle); });
    // A step of its own after the script, so the script's actions come before the exit. Its code,
    // 0, is what run_until_exit() is expected to return.
    desktop.then([](sim::Desktop& d) { d.request_exit(0); });
    EXPECT_EQ(std::move(app).value().run_until_exit({}), 0);
  }

  // For tests that need no special desktop. The desktop ends with the call, so only the file is
  // left to look at.
  void run(const std::function<void(sim::Desktop&, const AppHandle&)>& script, Start start = {}) {
    sim::Desktop desktop;
    run(desktop, script, start);
  }

  // Must stay declared before folder_, which is initialised from its path. Its destructor removes
  // the folder after the test.
  test_support::ScratchFolder scratch_{"window-state-sim."};
  fs::path folder_{scratch_.path()};
};

// For runs where only the start and the exit matter.
void no_action(sim::Desktop& /*desktop*/, const AppHandle& /*app*/) {}

// The previous place differs from the current one so that tests can tell which was used: a normal
// window is restored to 300,200, a maximized one to 7,8.
constexpr WindowRecord kNormal{.width = 1000, .height = 700, .x = 300, .y = 200, .prev_x = 7, .prev_y = 8};

// Without a usable record the window keeps what it was created with, and that is what the
// exit writes.
class FirstStart : public WindowStateOnSim, public ::testing::WithParamInterface<const char*> {};

TEST_P(FirstStart, RecordsTheWindowAsCreatedAndChangesNothing) {
  // A null parameter stands for no file at all.
  if (GetParam() != nullptr) write_state(GetParam());
  sim::Desktop desktop;
  run(desktop, [](sim::Desktop& d, const AppHandle&) {
    EXPECT_THAT(geometry_requests(d), IsEmpty());
    // Shows that the log was being filled, so the empty list above means no requests rather than
    // no log.
    EXPECT_THAT(d.command_lines(), Contains("create_window main"));
  });
  const auto record = saved();
  ASSERT_TRUE(record.has_value()) << state_text();
  // Centred on the 1920 by 1080 monitor.
  EXPECT_EQ(*record, (WindowRecord{.width = 1200, .height = 820, .x = 360, .y = 130}));
  EXPECT_THAT(state_text(), HasSubstr("\"visible\": true"));
}

// From no file, through text that is not JSON and a record lacking fields, to a complete record
// whose size is zero.
INSTANTIATE_TEST_SUITE_P(UnusableFiles, FirstStart,
                         ::testing::Values(nullptr, "not json", "{\"main\": {\"width\": 1}}",
                                           R"({"main": {"width": 0, "height": 0, "x": 0, "y": 0, "prev_x": 0,
                                               "prev_y": 0, "maximized": false, "visible": true,
                                               "decorated": true, "fullscreen": false}})"));

// A move turns the place before it into the previous one. The window goes from 360,130 to 300,200
// to 310,210, so 300,200 is remembered; the resize in between does not disturb that.
TEST_F(WindowStateOnSim, FollowsTheUsersMovesAndResizes) {
  run([](sim::Desktop& d, const AppHandle&) {
    d.user_move("main", {300, 200});
    d.user_resize("main", {1000, 700});
    d.user_move("main", {310, 210});
  });
  EXPECT_EQ(saved(),
            (WindowRecord{.width = 1000, .height = 700, .x = 310, .y = 210, .prev_x = 300, .prev_y = 200}));
}

// While the window is maximized, the record keeps the normal size and holds the normal place in
// prev_x and prev_y. The next start asks for these before it maximizes, so the window has a normal
// geometry to return to.
TEST_F(WindowStateOnSim, QuitWhileMaximizedComesBackToTheNormalPlaceThenMaximizes) {
  run([](sim::Desktop& d, const AppHandle&) {
    d.user_move("main", {300, 200});
    d.user_resize("main", {1000, 700});
    d.user_maximize("main");
  });
  const auto record = saved();
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(record->maximized);
  EXPECT_EQ(record->width, 1000U);
  EXPECT_EQ(record->height, 700U);
  EXPECT_EQ(record->prev_x, 300);
  EXPECT_EQ(record->prev_y, 200);

  // A fresh desktop: the file is the only link to the first run.
  sim::Desktop second;
  run(second, [](sim::Desktop& d, const AppHandle&) {
    EXPECT_THAT(geometry_requests(d),
                ElementsAre("set_decorations true", "set_position 300,200", "set_inner_size 1000x700",
                            "maximize", "set_fullscreen false"));
    ASSERT_NE(d.window("main"), nullptr);
    EXPECT_TRUE(d.window("main")->maximized);
  });
}

// Window managers may move a frame twice as they maximize it, through a passing place.
TEST_F(WindowStateOnSim, MovesWhileMaximizedKeepThePlaceFromBeforeTheMaximization) {
  run([](sim::Desktop& d, const AppHandle&) {
    d.user_move("main", {300, 200});
    d.user_resize("main", {1000, 700});
    d.user_maximize("main");
    // Maximizing has already put the window at 0,0. Were these two moves followed like a user's,
    // 299,199 would end up as the previous place instead of 300,200.
    d.window_manager_move("main", {299, 199});
    d.window_manager_move("main", {0, 0});
  });
  const auto record = saved();
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(record->maximized);
  EXPECT_EQ(record->prev_x, 300);
  EXPECT_EQ(record->prev_y, 200);
}

// Minimizing must not disturb the recorded place and size: the next start asks for the same
// geometry as for a window that was left normal.
TEST_F(WindowStateOnSim, QuitWhileMinimizedKeepsTheGeometryFromBefore) {
  run([](sim::Desktop& d, const AppHandle&) {
    d.user_move("main", {300, 200});
    d.user_resize("main", {1000, 700});
    d.user_minimize("main");
  });
  sim::Desktop second;
  run(second, [](sim::Desktop& d, const AppHandle&) {
    EXPECT_THAT(geometry_requests(d), ElementsAre("set_decorations true", "set_position 300,200",
                                                  "set_inner_size 1000x700", "set_fullscreen false"));
  });
}

// A place is requested only if a present monitor shows it. x 2600 lies on the right monitor, which
// spans 1920 to 4480, but beyond the left one, which ends at 1920. The size does not depend on the
// place and is requested either way.
TEST_F(WindowStateOnSim, APlaceOnADisconnectedMonitorIsNotAppliedButTheSizeIs) {
  const std::vector<Monitor> two{{"left", {0, 0}, {1920, 1080}, 1.0},
                                 {"right", {1920, 0}, {2560, 1440}, 1.0}};
  sim::Desktop first;
  first.set_monitors(two);
  run(first, [](sim::Desktop& d, const AppHandle&) {
    d.user_resize("main", {1000, 700});
    d.user_move("main", {2600, 300});
  });
  // Makes sure the first run stored the far place, without which the later runs would prove
  // nothing.
  ASSERT_EQ(saved().value_or(WindowRecord{}).x, 2600);

  sim::Desktop same_monitors;
  same_monitors.set_monitors(two);
  // The exit of this run writes the file again, still with the place on the right monitor, so the
  // third run starts from the same record.
  run(same_monitors, [](sim::Desktop& d, const AppHandle&) {
    EXPECT_THAT(geometry_requests(d), Contains("set_position 2600,300"));
  });

  sim::Desktop left_only;
  left_only.set_monitors({two.front()});
  run(left_only, [](sim::Desktop& d, const AppHandle&) {
    EXPECT_THAT(geometry_requests(d),
                ElementsAre("set_decorations true", "set_inner_size 1000x700", "set_fullscreen false"));
    ASSERT_NE(d.window("main"), nullptr);
    EXPECT_EQ(d.window("main")->position, (PhysicalPosition{360, 130}));  // where the system put it
  });
}

struct Refusal {
  const char* operation;
  // The complete list of requests expected, ending with the refused one.
  std::vector<std::string> logged;
};

class RefusedRestore : public WindowStateOnSim, public ::testing::WithParamInterface<Refusal> {};

// The requests go out in a fixed order and the first refusal ends the restore: if set_inner_size
// fails, neither maximize nor set_fullscreen follows. The application still starts and exits with
// 0, as run() checks.
TEST_P(RefusedRestore, StopsAtTheRefusedRequest) {
  // Maximized, so that the maximize request is part of the sequence. It also makes the restore use
  // the previous place, 7,8.
  WindowRecord maximized = kNormal;
  maximized.maximized = true;
  write_records({{"main", maximized}});
  sim::Desktop desktop;
  // Arranged before the run, because the restore is over by the time the script starts.
  desktop.fail(GetParam().operation, "main", 1);
  run(desktop, [](sim::Desktop& d, const AppHandle&) { EXPECT_EQ(geometry_requests(d), GetParam().logged); });
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedRestore,
                         ::testing::Values(Refusal{"set_decorations", {"set_decorations true (failed)"}},
                                           Refusal{"set_inner_size",
                                                   {"set_decorations true", "set_position 7,8",
                                                    "set_inner_size 1000x700 (failed)"}},
                                           Refusal{"maximize",
                                                   {"set_decorations true", "set_position 7,8",
                                                    "set_inner_size 1000x700", "maximize (failed)"}}));

// The window is created in logical pixels and recorded in physical ones: at scale 2.0, 1200 by 820
// becomes 2400 by 1640.
TEST_F(WindowStateOnSim, StoresPhysicalPixelsOnADenseScreen) {
  sim::Desktop desktop;
  desktop.set_monitors({{"dense", {0, 0}, {3840, 2160}, 2.0}});
  run(desktop, no_action);
  const auto record = saved();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->width, 2400U);
  EXPECT_EQ(record->height, 1640U);
}

// Closed by its button, the window is either hidden (it stays open) or gone; both ways its
// last geometry reaches the file.
class ClosedWindow : public WindowStateOnSim, public ::testing::WithParamInterface<bool> {};

TEST_P(ClosedWindow, StillHasItsGeometrySaved) {
  const bool hide_on_close = GetParam();
  run(
      [hide_on_close](sim::Desktop& d, const AppHandle&) {
        d.user_move("main", {300, 200});
        d.user_resize("main", {1000, 700});
        d.request_close("main");
        d.then([hide_on_close](sim::Desktop& after) {
          if (hide_on_close) {
            // A hidden window is still known to the desktop; a destroyed one is looked up as null.
            ASSERT_NE(after.window("main"), nullptr);
            EXPECT_FALSE(after.window("main")->visible);
          } else {
            EXPECT_EQ(after.window("main"), nullptr);
          }
        });
      },
      Start{.visible = true, .hide_on_close = hide_on_close});
  const auto record = saved();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->width, 1000U);
  EXPECT_EQ(record->x, 300);
  // Holds for the hidden window as well: hiding it by its close button does not get recorded as
  // invisible.
  EXPECT_TRUE(record->visible);
}

INSTANTIATE_TEST_SUITE_P(HiddenOrGone, ClosedWindow, ::testing::Bool());

TEST_F(WindowStateOnSim, AHiddenWindowIsRestoredWithoutBeingShown) {
  write_records({{"main", kNormal}});
  sim::Desktop desktop;
  run(
      desktop,
      [](sim::Desktop& d, const AppHandle&) {
        // geometry_requests() also collects show and hide, so an unwanted show would break this
        // exact list.
        EXPECT_THAT(geometry_requests(d), ElementsAre("set_decorations true", "set_position 300,200",
                                                      "set_inner_size 1000x700", "set_fullscreen false"));
        ASSERT_NE(d.window("main"), nullptr);
        EXPECT_FALSE(d.window("main")->visible);
        EXPECT_EQ(d.window("main")->position, (PhysicalPosition{300, 200}));
      },
      Start{.visible = false});
  // The record keeps visible as true although the window was hidden throughout. The fallback has
  // false, so a missing record fails the check.
  EXPECT_TRUE(saved().value_or(WindowRecord{.visible = false}).visible);
}

// The witness is the previous place in kNormal, 7,8. Following the restore's own move would
// replace it with 360,130, where the window was created.
TEST_F(WindowStateOnSim, TheRestoreItselfIsNotRecordedAsAMove) {
  write_records({{"main", kNormal}});
  run(no_action);
  // The restore moved the window from the system's place to (300, 200); had that move been
  // followed, the place before it would now be remembered as the previous one.
  EXPECT_EQ(saved(), kNormal);
}

// The exit replaces the record of the window that was open and carries the other one over
// unchanged. Its negative x and its fullscreen flag also show that such values survive reading and
// writing.
TEST_F(WindowStateOnSim, KeepsRecordsOfWindowsThatAreNotOpen) {
  const WindowRecord other{.width = 640, .height = 480, .x = -50, .y = 20, .fullscreen = true};
  write_records({{"main", kNormal}, {"other", other}});
  run([](sim::Desktop& d, const AppHandle&) { d.user_move("main", {400, 300}); });
  EXPECT_EQ(saved("other"), other);
  EXPECT_EQ(saved().value_or(WindowRecord{}).x, 400);
}

TEST_F(WindowStateOnSim, AWindowThatCannotAnswerAtExitLeavesTheFileAsItWas) {
  write_records({{"main", kNormal}});
  const std::string before = state_text();
  run([](sim::Desktop& d, const AppHandle&) {
    d.user_move("main", {400, 300});
    // The exit has to ask the window whether it is fullscreen. With that one answer missing
    // nothing is written, so even the move to 400,300, already followed, does not reach the file.
    d.fail("is_fullscreen", "main");
  });
  EXPECT_EQ(state_text(), before);
}

// How often a run said that the file cannot be kept.
std::size_t obstacle_lines(const std::string& error_output) {
  std::size_t count = 0;
  // Each search resumes one character after the last hit, so a hit is not counted twice and the
  // loop ends when none is left.
  for (std::size_t at = error_output.find("window state: the window geometry cannot be kept");
       at != std::string::npos;
       at = error_output.find("window state: the window geometry cannot be kept", at + 1)) {
    ++count;
  }
  return count;
}

// Something in the way of the file: the run goes on, says so once, and leaves the obstacle.
TEST_F(WindowStateOnSim, AnObstacleToTheFileIsReportedOnceAndTheRunGoesOn) {
  struct Obstacle {
    const char* what;
    std::function<fs::path()> place;  // makes the obstacle, returns it
  };
  const std::vector<Obstacle> obstacles = {
      {"a folder where the file should be",
       [this] {
         // The folder is given contents, so a plain remove cannot clear it away, and a file cannot
         // be renamed over a folder.
         fs::create_directories(state_file() / "inside");
         return state_file();
       }},
      {"a file where its folder should be",
       [this] {
         // The state folder left from the first obstacle has to go before a file can take its
         // name.
         fs::remove_all(folder_ / "state");
         std::ofstream(folder_ / "state") << "a file where the folder should be";
         return folder_ / "state";
       }},
  };
  for (const Obstacle& obstacle : obstacles) {
    SCOPED_TRACE(obstacle.what);
    const fs::path placed = obstacle.place();
    // Compared again after the run, to show that the obstacle was not replaced by something else.
    const auto kind_before = fs::status(placed).type();
    ::testing::internal::CaptureStderr();
    // Set by the script, so a run that stopped before reaching it does not count as having gone
    // on.
    bool ran = false;
    run([&ran](sim::Desktop& d, const AppHandle&) {
      d.user_move("main", {300, 200});
      ran = true;
    });
    // Ends the capture. GoogleTest allows one capture of a stream at a time, so this must come
    // before the next pass starts another.
    const std::string error_output = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran);
    EXPECT_EQ(obstacle_lines(error_output), 1U) << error_output;
    EXPECT_NE(error_output.find(state_file().string()), std::string::npos) << error_output;
    EXPECT_EQ(fs::status(placed).type(), kind_before);
    // Clears the way for the next obstacle.
    fs::remove_all(placed);
  }
}

TEST_F(WindowStateOnSim, ARunWithoutObstaclesSaysNothing) {
  ::testing::internal::CaptureStderr();
  run(no_action);
  run(no_action);  // the second one reads and replaces the file the first one wrote
  const std::string error_output = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(obstacle_lines(error_output), 0U) << error_output;
  EXPECT_TRUE(saved().has_value());
}

// Temporary files of saves killed in earlier runs go at start; one of a writer that still
// runs stays.
TEST_F(WindowStateOnSim, TemporaryFilesOfEndedWritersAreRemovedAtStart) {
  // Gets the id of a process that has certainly ended. The child leaves with _exit, which skips
  // the exit handlers and buffers it inherited from the test. Waiting for it matters too: until
  // then the ended child keeps its id and still looks present.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  // Also creates the folder that the two temporary files below are put in.
  write_records({{"main", kNormal}});
  const fs::path folder = state_file().parent_path();
  // The name is a dot, the state file's name, the writer's process id, a number and ".tmp". The
  // state file's name starts with a dot itself, hence the two dots.
  const fs::path stale = folder / ("..window-state.json." + std::to_string(gone) + "-0.tmp");
  // Carries the id of the test process, which is running.
  const fs::path live = folder / ("..window-state.json." + std::to_string(::getpid()) + "-99.tmp");
  std::ofstream(stale) << "half a save";
  std::ofstream(live) << "a save under way";
  bool stale_gone_at_start = false;
  // Looked up during the run, so the result shows a removal at start and not one at exit.
  run([&](sim::Desktop&, const AppHandle&) { stale_gone_at_start = !fs::exists(stale); });
  EXPECT_TRUE(stale_gone_at_start);
  EXPECT_TRUE(fs::exists(live));
}

// A file may hold any size: the desktop is only ever asked for one its screens can show, at a
// place that keeps it on the screen.
TEST_F(WindowStateOnSim, AnAbsurdSizeIsCutToTheMonitorBeforeItReachesTheDesktop) {
  WindowRecord absurd = kNormal;
  // The largest 32-bit unsigned value, which would turn negative if it were converted to a signed
  // 32-bit number.
  absurd.width = 4294967295U;
  absurd.height = 100000;
  write_records({{"main", absurd}});
  sim::Desktop desktop;
  desktop.set_monitors({Monitor{.name = "small", .position = {0, 0}, .size = {1280, 1024}}});
  run(desktop, [](sim::Desktop& d, const AppHandle&) {
    // The size is cut to the monitor's 1280 by 1024. A window that large fits only at 0,0, since
    // from x 300 it would reach to 1580, so the recorded place gives way as well.
    EXPECT_THAT(geometry_requests(d), ElementsAre("set_decorations true", "set_position 0,0",
                                                  "set_inner_size 1280x1024", "set_fullscreen false"));
  });
  const auto record = saved();
  ASSERT_TRUE(record.has_value());
  // The exit records the size the window really had, so the absurd one is gone from the file.
  EXPECT_EQ(record->width, 1280U);
  EXPECT_EQ(record->height, 1024U);
}

}  // namespace
}  // namespace shell
