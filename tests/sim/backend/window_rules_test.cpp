// The state rules of simulated windows: what each request does to visibility, focus,
// minimized and maximized state and geometry, and which events the shell hears.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recorders.hpp"
#include "shell/sim/desktop.hpp"

namespace shell::sim {
namespace {

using testing::open_window;
using testing::RecordingDesktopEvents;
using testing::RecordingWindowEvents;
using testing::window_spec;

// Drives simulated windows through the platform interface and checks the outcome from two sides:
// the state the desktop keeps, read with desktop.window(), and the event strings a recording
// listener collects. The state rules are a table whose cases replay a list of operations through
// apply(). The geometry rules share a fixture with two monitors and make their requests directly,
// without a running loop. User actions and notification clicks are instead queued with then()
// before the platform's run(), and take effect while it works through that script. A recorder is
// declared before the window that reports to it, so the window is destroyed first.
enum class Op { show, hide, minimize, unminimize, set_focus, maximize, unmaximize };

// Hands back the request's own Status, so the caller can assert on it. The switch has no default,
// which lets a compiler warn when a new Op lacks a case.
Status apply(platform::NativeWindow& window, Op op) {
  switch (op) {
    case Op::show:
      return window.show();
    case Op::hide:
      return window.hide();
    case Op::minimize:
      return window.minimize();
    case Op::unminimize:
      return window.unminimize();
    case Op::set_focus:
      return window.set_focus();
    case Op::maximize:
      return window.maximize();
    case Op::unmaximize:
      return window.unmaximize();
  }
  // Reached only with a value that is none of the enumerators.
  return make_error("unknown operation");
}

// One row of the table: create the window, run ops in order, compare the four flags at the end.
// Rows are filled by position, so reordering the fields would silently change what the bools mean.
struct StateCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  bool created_visible;
  std::vector<Op> ops;
  bool visible, focused, minimized, maximized;
};

class WindowStateRules : public ::testing::TestWithParam<StateCase> {};

// Compares the final state only, not the steps between. For MinimizeDropsFocusStaysVisible the
// window starts visible and focused; after minimize it is still visible, no longer focused, and
// minimized.
TEST_P(WindowStateRules, EndsInExpectedState) {
  const StateCase& c = GetParam();
  Desktop desktop;
  auto platform = desktop.make_platform();
  RecordingWindowEvents events;
  auto window = open_window(*platform, window_spec("main", c.created_visible), events);
  ASSERT_NE(window, nullptr);
  // A request without effect still has to succeed: set_focus on a minimized window returns success
  // and leaves the focus as it was.
  for (Op op : c.ops)
    ASSERT_TRUE(apply(*window, op));

  const Desktop::WindowState* state = desktop.window("main");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->visible, c.visible);
  EXPECT_EQ(state->focused, c.focused);
  EXPECT_EQ(state->minimized, c.minimized);
  EXPECT_EQ(state->maximized, c.maximized);
  // The questions answer from the same state.
  EXPECT_EQ(window->is_visible().value_or(!c.visible), c.visible);
  // The fallback is the opposite of the expected value, so a question answered with an error fails
  // the check instead of passing by chance.
  EXPECT_EQ(window->is_focused().value_or(!c.focused), c.focused);
  EXPECT_EQ(window->is_minimized().value_or(!c.minimized), c.minimized);
  EXPECT_EQ(window->is_maximized().value_or(!c.maximized), c.maximized);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Requests, WindowStateRules, ::testing::Values(
    StateCase{"CreatedVisibleIsShownAndFocused", true, {}, true, true, false, false},
    StateCase{"CreatedHiddenIsNeither", false, {}, false, false, false, false},
    StateCase{"ShowFocuses", false, {Op::show}, true, true, false, false},
    StateCase{"HideDropsFocus", true, {Op::hide}, false, false, false, false},
    StateCase{"HideThenShowFocusesAgain", true, {Op::hide, Op::show}, true, true, false, false},
    StateCase{"MinimizeDropsFocusStaysVisible", true, {Op::minimize}, true, false, true, false},
    StateCase{"ShowDoesNotFocusMinimized", true, {Op::minimize, Op::show}, true, false, true, false},
    StateCase{"SetFocusIgnoredWhileMinimized", true, {Op::minimize, Op::set_focus}, true, false, true, false},
    StateCase{"SetFocusIgnoredWhileHidden", false, {Op::set_focus}, false, false, false, false},
    StateCase{"UnminimizeAloneDoesNotFocus", true, {Op::minimize, Op::unminimize}, true, false, false, false},
    StateCase{"UnminimizeShowFocusRestores", true, {Op::minimize, Op::unminimize, Op::show, Op::set_focus},
              true, true, false, false},
    StateCase{"HiddenMinimizedComesForward", false, {Op::minimize, Op::unminimize, Op::show, Op::set_focus},
              true, true, false, false},
    StateCase{"UnminimizeWithoutEffectOnNormal", true, {Op::unminimize}, true, true, false, false},
    StateCase{"Maximize", true, {Op::maximize}, true, true, false, true},
    StateCase{"MaximizeThenUnmaximize", true, {Op::maximize, Op::unmaximize}, true, true, false, false},
    StateCase{"HiddenMaximizedStaysHidden", false, {Op::maximize}, false, false, false, true}),
    [](const ::testing::TestParamInfo<StateCase>& param_info) { return std::string(param_info.param.name); });
// clang-format on

class WindowGeometry : public ::testing::Test {
 protected:
  // The monitors are set before the window opens, because its starting place is worked out from
  // them.
  void SetUp() override {
    // The right monitor starts at x 1920, where the left one ends. Its different size and scale
    // show which monitor a result came from.
    desktop.set_monitors({{"left", {0, 0}, {1920, 1080}, 1.0}, {"right", {1920, 0}, {2560, 1440}, 2.0}});
    window = open_window(*platform, window_spec("main"), events);
    ASSERT_NE(window, nullptr);
    // Drops what opening the window reported, so tests can compare the whole list with what they
    // caused themselves.
    events.events.clear();
  }
  // Looks the window up again at each call, so it shows the current state. It dereferences the
  // result and therefore needs "main" to exist, which SetUp has asserted.
  const Desktop::WindowState& state() const { return *desktop.window("main"); }

  // The order of the members matters: platform is initialised from desktop, and window, declared
  // last, goes first.
  Desktop desktop;
  std::unique_ptr<platform::Platform> platform = desktop.make_platform();
  RecordingWindowEvents events;
  std::unique_ptr<platform::NativeWindow> window;
};

// The starting place is (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240. Maximizing has to
// remember it, since unmaximize gets no geometry from the caller.
TEST_F(WindowGeometry, MaximizeFillsTheMonitorAndUnmaximizeRestores) {
  // 800x600 centred on the first monitor.
  ASSERT_EQ(state().position, (PhysicalPosition{560, 240}));
  ASSERT_TRUE(window->maximize());
  EXPECT_EQ(state().position, (PhysicalPosition{0, 0}));
  EXPECT_EQ(state().inner_size, (PhysicalSize{1920, 1080}));
  ASSERT_TRUE(window->unmaximize());
  EXPECT_EQ(state().position, (PhysicalPosition{560, 240}));
  EXPECT_EQ(state().inner_size, (PhysicalSize{800, 600}));
  // Both directions report the move before the resize.
  EXPECT_EQ(events.events,
            (std::vector<std::string>{"moved 0,0", "resized 1920x1080", "moved 560,240", "resized 800x600"}));
}

TEST_F(WindowGeometry, MaximizeTakesTheMonitorUnderTheWindow) {
  // x 2000 lies past 1920, so the window is now on the right monitor and takes over its scale
  // factor.
  ASSERT_TRUE(window->set_position({2000, 100}));
  EXPECT_EQ(state().scale_factor, 2.0);
  EXPECT_EQ(window->scale_factor().value_or(0), 2.0);
  ASSERT_TRUE(window->maximize());
  EXPECT_EQ(state().position, (PhysicalPosition{1920, 0}));
  EXPECT_EQ(state().inner_size, (PhysicalSize{2560, 1440}));
}

// The listener asks the window from inside the event, so the maximized flag must change before the
// resize is reported. Otherwise the list would read false, true.
TEST_F(WindowGeometry, ListenersSeeMaximizedStateWhenTheResizeArrives) {
  std::vector<bool> maximized_at_resize;
  events.on_resized = [&] { maximized_at_resize.push_back(window->is_maximized().value_or(false)); };
  ASSERT_TRUE(window->maximize());
  ASSERT_TRUE(window->unmaximize());
  EXPECT_EQ(maximized_at_resize, (std::vector<bool>{true, false}));
}

// The second maximize must not store the maximized geometry as the normal one, or unmaximize would
// leave the window at 0,0 with 1920x1080.
TEST_F(WindowGeometry, RepeatedMaximizeKeepsTheNormalGeometry) {
  ASSERT_TRUE(window->maximize());
  ASSERT_TRUE(window->maximize());
  ASSERT_TRUE(window->unmaximize());
  EXPECT_EQ(state().position, (PhysicalPosition{560, 240}));
  EXPECT_EQ(state().inner_size, (PhysicalSize{800, 600}));
}

TEST_F(WindowGeometry, MovesAndResizesReportOnlyChanges) {
  // These are the values the window already has: the requests succeed but report nothing.
  ASSERT_TRUE(window->set_position({560, 240}));
  ASSERT_TRUE(window->set_inner_size({800, 600}));
  EXPECT_TRUE(events.events.empty());
  ASSERT_TRUE(window->set_position({10, 20}));
  ASSERT_TRUE(window->set_inner_size({1000, 700}));
  EXPECT_EQ(events.events, (std::vector<std::string>{"moved 10,20", "resized 1000x700"}));
  EXPECT_EQ(window->outer_position().value_or(PhysicalPosition{}), (PhysicalPosition{10, 20}));
  EXPECT_EQ(window->inner_size().value_or(PhysicalSize{}), (PhysicalSize{1000, 700}));
}

// While maximized, a move or resize is accepted without an event and replaces the geometry to
// return to. Unmaximize then goes to 30,40 and 900x650 instead of 560,240 and 800x600.
TEST_F(WindowGeometry, RequestsOnAMaximizedWindowApplyOnceItIsRestored) {
  ASSERT_TRUE(window->maximize());
  events.events.clear();
  ASSERT_TRUE(window->set_position({30, 40}));
  ASSERT_TRUE(window->set_inner_size({900, 650}));
  EXPECT_TRUE(events.events.empty());
  ASSERT_TRUE(window->unmaximize());
  EXPECT_EQ(state().position, (PhysicalPosition{30, 40}));
  EXPECT_EQ(state().inner_size, (PhysicalSize{900, 650}));
}

TEST_F(WindowGeometry, FullscreenFillsTheMonitorAndRestores) {
  ASSERT_TRUE(window->set_fullscreen(true));
  EXPECT_TRUE(window->is_fullscreen().value_or(false));
  EXPECT_EQ(state().inner_size, (PhysicalSize{1920, 1080}));
  ASSERT_TRUE(window->set_fullscreen(false));
  // The fallback is true here and false above, so a failed question cannot pass either check.
  EXPECT_FALSE(window->is_fullscreen().value_or(true));
  EXPECT_EQ(state().inner_size, (PhysicalSize{800, 600}));
}

TEST(WindowMinimumSize, ResizesStopAtTheMinimum) {
  Desktop desktop;
  auto platform = desktop.make_platform();
  RecordingWindowEvents events;
  auto spec = window_spec("main");
  spec.min_inner_size = LogicalSize{400, 560};
  auto window = open_window(*platform, spec, events);
  ASSERT_NE(window, nullptr);
  // Width and height are limited separately: 100 is raised to 400, while 900 is above 560 and
  // stays.
  ASSERT_TRUE(window->set_inner_size({100, 900}));
  EXPECT_EQ(desktop.window("main")->inner_size, (PhysicalSize{400, 900}));
}

TEST(WindowFocus, OnlyOneWindowHoldsTheFocus) {
  Desktop desktop;
  auto platform = desktop.make_platform();
  RecordingWindowEvents first_events;
  RecordingWindowEvents second_events;
  auto first = open_window(*platform, window_spec("first"), first_events);
  // Created hidden, so that the focus changes hands at show() and not at creation.
  auto second = open_window(*platform, window_spec("second", false), second_events);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->show());
  EXPECT_FALSE(desktop.window("first")->focused);
  EXPECT_TRUE(desktop.window("second")->focused);
  // Each window's own listener hears its half of the change.
  EXPECT_EQ(first_events.events.back(), "unfocused");
  EXPECT_EQ(second_events.events.back(), "focused");
}

// User actions arrive through the loop, like the desktop's own events.
class UserActions : public ::testing::Test {
 protected:
  // Opens "main" once the loop has started and runs the queued steps to their end. Tests queue
  // their steps before calling it. keep_open is the recorder's answer when it is asked whether to
  // prevent a close.
  void run_with_window(bool keep_open = false) {
    window_events.keep_open = keep_open;
    // Kept in the fixture, so the window object outlives the run and can still be questioned
    // afterwards.
    desktop_events.on_started = [&] { window = open_window(*platform, window_spec("main"), window_events); };
    ASSERT_EQ(platform->run(desktop_events), Desktop::kScriptEnded);
  }

  Desktop desktop;
  std::unique_ptr<platform::Platform> platform = desktop.make_platform();
  RecordingDesktopEvents desktop_events;
  RecordingWindowEvents window_events;
  std::unique_ptr<platform::NativeWindow> window;
};

// The listener is asked first, which records "prevent_close"; as it does not object, the desktop
// drops the window.
TEST_F(UserActions, CloseDestroysTheWindowUnlessPrevented) {
  desktop.then([](Desktop& d) { d.request_close("main"); });
  run_with_window();
  EXPECT_EQ(desktop.window("main"), nullptr);
  EXPECT_EQ(window_events.events.back(), "prevent_close");
  // The fixture still holds the window object although the desktop's window is gone: a request
  // returns an error and is logged as failed.
  EXPECT_FALSE(window->show());
  EXPECT_EQ(desktop.log_lines().back(), "main show (failed)");
}

// The recorded event is the same as for a close that goes through; only the answer differs.
TEST_F(UserActions, PreventedCloseKeepsTheWindow) {
  desktop.then([](Desktop& d) { d.request_close("main"); });
  run_with_window(true);
  ASSERT_NE(desktop.window("main"), nullptr);
  EXPECT_TRUE(desktop.window("main")->visible);
  EXPECT_EQ(window_events.events.back(), "prevent_close");
}

TEST_F(UserActions, MoveResizeMinimizeMaximizeAndSwitchingAway) {
  desktop.then([](Desktop& d) {
    d.user_move("main", {5, 6});
    d.user_resize("main", {700, 500});
    d.activate_other_application();
  });
  // A second step, so it sees the state that switching away left behind: still visible, but
  // without focus.
  desktop.then([](Desktop& d) {
    EXPECT_TRUE(d.window("main")->visible);
    EXPECT_FALSE(d.window("main")->focused);
    d.user_maximize("main");
    d.user_minimize("main");
  });
  run_with_window();
  const auto* state = desktop.window("main");
  EXPECT_TRUE(state->maximized);
  EXPECT_TRUE(state->minimized);
  // Skips the two events from creating the window. Minimizing adds none at the end, as the focus
  // was already lost in the first step.
  const std::vector<std::string> after_creation(window_events.events.begin() + 2, window_events.events.end());
  EXPECT_EQ(after_creation, (std::vector<std::string>{"moved 5,6", "resized 700x500", "unfocused",
                                                      "moved 0,0", "resized 1920x1080"}));
}

// A click on a notification reaches the window only where its pages may show notifications:
// elsewhere there is none to click.
TEST(NotificationClick, ReachesOnlyAWindowWhosePagesMayNotify) {
  for (const bool notifications : {true, false}) {
    SCOPED_TRACE(notifications);
    // Everything is built anew for each value, so no click is carried over into the next count.
    Desktop desktop;
    auto platform = desktop.make_platform();
    RecordingDesktopEvents desktop_events;
    RecordingWindowEvents window_events;
    std::unique_ptr<platform::NativeWindow> window;
    desktop_events.on_started = [&] {
      auto spec = window_spec("main");
      // Must be set before the window is opened from this spec.
      spec.notifications = notifications;
      window = open_window(*platform, spec, window_events);
    };
    desktop.then([](Desktop& d) { d.click_notification("main"); });
    ASSERT_EQ(platform->run(desktop_events), Desktop::kScriptEnded);
    const auto clicks =
        std::count(window_events.events.begin(), window_events.events.end(), "notification_clicked");
    // The click is sent in both passes, and without permission it is dropped while the run still
    // ends normally.
    EXPECT_EQ(clicks, notifications ? 1 : 0);
  }
}

}  // namespace
}  // namespace shell::sim
