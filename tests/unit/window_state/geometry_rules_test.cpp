/*
 * Checks the rules that move window geometry between a saved record, a window and the monitors. A
 * scripted window stands in for a real one: it answers questions from plain fields, logs the
 * requests it accepts and refuses those named in its failing set. Restoring tests compare that
 * log, so both the choice and the order of requests matter, while reading tests compare the
 * resulting record. Placement, size fitting and work areas are covered by tables of coordinates,
 * many of them sitting right on an edge or past the 32-bit range.
 */
#include "geometry_rules.hpp"

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace shell::window_state {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The visible flag is left out, so tests using this set expect no show or hide request and a
// record whose visible field is not read from the window.
constexpr std::uint8_t kAppFlags = state_flags({StateFlag::size, StateFlag::position, StateFlag::maximized,
                                                StateFlag::decorations, StateFlag::fullscreen});

// A window that answers from plain fields, logs every request it gets, and fails the
// requests and questions it is told to.
struct ScriptedWindow {
  // Tests that do not set a size or place expect these values back, 1200 x 820 at 40,30.
  PhysicalSize size{1200, 820};
  PhysicalPosition position{40, 30};
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool decorated = true;
  bool resizable = true;
  bool visible = true;
  // A question goes by its method name, such as "inner_size"; a request goes by its full log text
  // with arguments, such as "size 1000x700".
  std::set<std::string> failing;  // names of requests and questions
  // Mutable because the request methods are const and still have to log.
  mutable std::vector<std::string> requests;

  // A refused request is not logged, so the log lists only what the window accepted.
  [[nodiscard]] Status request(const std::string& name) const {
    if (failing.contains(name)) return make_error(name + " refused");
    requests.push_back(name);
    return {};
  }
  template <class T>
  [[nodiscard]] Result<T> answer(const std::string& name, T value) const {
    // Failed questions leave no trace in requests; a test sees them only through the result.
    if (failing.contains(name)) return make_error(name + " failed");
    return value;
  }

  [[nodiscard]] Status set_decorations(bool on) const {
    return request(std::string("decorations ") + (on ? "on" : "off"));
  }
  [[nodiscard]] Status set_position(PhysicalPosition p) const {
    return request("position " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  [[nodiscard]] Status set_inner_size(PhysicalSize s) const {
    return request("size " + std::to_string(s.width) + "x" + std::to_string(s.height));
  }
  [[nodiscard]] Status maximize() const { return request("maximize"); }
  [[nodiscard]] Status set_fullscreen(bool on) const {
    return request(std::string("fullscreen ") + (on ? "on" : "off"));
  }
  [[nodiscard]] Status show() const { return request("show"); }
  [[nodiscard]] Status hide() const { return request("hide"); }

  [[nodiscard]] Result<PhysicalSize> inner_size() const { return answer("inner_size", size); }
  [[nodiscard]] Result<PhysicalPosition> outer_position() const { return answer("outer_position", position); }
  [[nodiscard]] Result<bool> is_maximized() const { return answer("is_maximized", maximized); }
  [[nodiscard]] Result<bool> is_minimized() const { return answer("is_minimized", minimized); }
  [[nodiscard]] Result<bool> is_fullscreen() const { return answer("is_fullscreen", fullscreen); }
  [[nodiscard]] Result<bool> is_decorated() const { return answer("is_decorated", decorated); }
  [[nodiscard]] Result<bool> is_resizable() const { return answer("is_resizable", resizable); }
  [[nodiscard]] Result<bool> is_visible() const { return answer("is_visible", visible); }
};

// The monitors touch at x 1920, and the right one starts 200 higher. It covers x 1920 to 4479 and
// y -200 to 1239.
const std::vector<Monitor> two_monitors{
    Monitor{.name = "left", .position = {0, 0}, .size = {1920, 1080}},
    Monitor{.name = "right", .position = {1920, -200}, .size = {2560, 1440}},
};

auto monitors_of(const std::vector<Monitor>& monitors) {
  // The rules take a callable that may fail, not a list. The lambda owns a copy, so the vector
  // passed in need not outlive it.
  return [monitors] { return Result<std::vector<Monitor>>(monitors); };
}

// The previous place 5,6 differs from 100,80, so a result shows which of the two was used. The
// size fits on both of the monitors above.
constexpr WindowRecord kSaved{.width = 1000,
                              .height = 700,
                              .x = 100,
                              .y = 80,
                              .prev_x = 5,
                              .prev_y = 6,
                              .maximized = false,
                              .visible = true,
                              .decorated = true,
                              .fullscreen = false};

// Corners on the edges: left and top edges belong to a monitor, right and bottom ones do not.
struct Placement {
  const char* name;
  PhysicalPosition position;
  PhysicalSize size;
  bool reaches;
};

class MonitorReach : public ::testing::TestWithParam<Placement> {};

TEST_P(MonitorReach, CountsCornersOnMonitors) {
  const Placement& c = GetParam();
  EXPECT_EQ(reaches_a_monitor(c.position, c.size, two_monitors), c.reaches);
}

// The corner is position plus size: -100 plus 101 gives 1,1 and -100 plus 100 gives 0,0, both on
// the left monitor, while -101 plus 100 gives -1,-1 and misses. The spanning window covers both
// monitors but has no corner on either, so it does not count. The last row needs sums wider than
// 32 bits: -2147483648 plus 2147483658 is 10, which is on the left monitor.
INSTANTIATE_TEST_SUITE_P(
    Table, MonitorReach,
    ::testing::Values(
        Placement{"inside", {100, 100}, {800, 600}, true},
        Placement{"top_left_on_origin", {0, 0}, {10, 10}, true},
        Placement{"only_bottom_right_inside", {-100, -100}, {101, 101}, true},
        Placement{"bottom_right_on_left_edge_of_monitor", {-100, -100}, {100, 100}, true},
        Placement{"bottom_right_just_outside", {-101, -101}, {100, 100}, false},
        Placement{"left_of_right_edge", {1919, 1079}, {0, 0}, true},
        Placement{"on_right_and_bottom_edge_of_second", {4480, 1240}, {50, 50}, false},
        Placement{"in_gap_below_second_above_nothing", {1920, 1240}, {10, 10}, false},
        Placement{"above_second_monitor_corner_below", {2000, -300}, {10, 100}, true},
        Placement{"spanning_monitor_no_corner_inside", {-10, -10}, {5000, 2000}, false},
        Placement{"far_away", {-30000, 30000}, {1200, 820}, false},
        Placement{"size_past_coordinate_range", {2147483000, 0}, {4294967295U, 10}, false},
        Placement{"wrapping_would_land_on_monitor", {-2147483647 - 1, 0}, {2147483648U + 10, 10}, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(MonitorReach, NoMonitorsReachesNothing) {
  EXPECT_FALSE(reaches_a_monitor({0, 0}, {10, 10}, {}));
}

TEST(ApplyRecord, AppliesInOrderAndNeverTouchesVisibility) {
  ScriptedWindow window;
  // The window starts hidden and has to stay so: neither show nor hide is in the expected list.
  window.visible = false;
  ASSERT_TRUE(apply_record(
      window,
      WindowRecord{.width = 1000, .height = 700, .x = 100, .y = 80, .decorated = false, .fullscreen = true},
      kAppFlags, monitors_of(two_monitors)));
  // The record lies wholly on the left monitor, so place and size arrive unchanged.
  EXPECT_THAT(window.requests,
              ElementsAre("decorations off", "position 100,80", "size 1000x700", "fullscreen on"));
}

TEST(ApplyRecord, AMaximizedRecordReturnsToItsPlaceBeforeMaximizing) {
  ScriptedWindow window;
  WindowRecord saved = kSaved;
  saved.maximized = true;
  saved.x = -8;  // the maximized frame
  saved.y = -8;
  saved.prev_x = 300;
  saved.prev_y = 200;
  ASSERT_TRUE(apply_record(window, saved, kAppFlags, monitors_of(two_monitors)));
  // The place comes from prev_x and prev_y, not from -8,-8, and both place and size are requested
  // before maximize.
  EXPECT_THAT(window.requests, ElementsAre("decorations on", "position 300,200", "size 1000x700", "maximize",
                                           "fullscreen off"));
}

TEST(ApplyRecord, APlaceOffEveryMonitorKeepsTheSystemsPlacement) {
  ScriptedWindow window;
  WindowRecord saved = kSaved;
  // The right monitor ends at 4480, so no corner of this window is on a monitor and the position
  // request is dropped.
  saved.x = 5000;
  int asked = 0;
  ASSERT_TRUE(apply_record(window, saved, kAppFlags, [&asked] {
    ++asked;
    return Result<std::vector<Monitor>>(two_monitors);
  }));
  // The place and the size both depend on the monitors, yet the list is fetched just once.
  EXPECT_EQ(asked, 1);
  EXPECT_THAT(window.requests, ElementsAre("decorations on", "size 1000x700", "fullscreen off"));

  ScriptedWindow unknown_monitors;
  // A failed monitor query does not fail the restore. The place cannot be checked, so it is
  // skipped, and the saved size is still requested.
  ASSERT_TRUE(apply_record(unknown_monitors, kSaved, kAppFlags,
                           [] { return Result<std::vector<Monitor>>(make_error("no monitors")); }));
  EXPECT_THAT(unknown_monitors.requests, ElementsAre("decorations on", "size 1000x700", "fullscreen off"));
}

struct FitCase {
  // Free text; the name generator below turns it into a valid test name.
  const char* what;
  PhysicalSize saved;
  std::vector<Monitor> monitors;
  PhysicalSize applied;
};

class SizeFit : public ::testing::TestWithParam<FitCase> {};

// The size that reaches the window, for sizes a file may hold and the screens of the day.
TEST_P(SizeFit, TheToolkitOnlySeesASizeTheScreensCanShow) {
  ScriptedWindow window;
  WindowRecord saved = kSaved;
  saved.width = GetParam().saved.width;
  saved.height = GetParam().saved.height;
  // With the size flag alone there is one request to compare. The place is then not used to choose
  // a monitor: the 5000 high case is cut to 1440, the height of the right one, although 100,80
  // lies on the left.
  ASSERT_TRUE(apply_record(window, saved, state_flags({StateFlag::size}), monitors_of(GetParam().monitors)));
  EXPECT_THAT(window.requests, ElementsAre("size " + std::to_string(GetParam().applied.width) + "x" +
                                           std::to_string(GetParam().applied.height)));
  // The helper called directly must agree with what apply_record sent.
  EXPECT_EQ(fit_to_monitors(GetParam().saved, GetParam().monitors), GetParam().applied);
}

const std::vector<Monitor> small_screen{Monitor{.name = "one", .position = {0, 0}, .size = {1280, 1024}}};
// Larger than 32767 on both sides, so the fixed limit decides and not the screen.
const std::vector<Monitor> huge_screen{Monitor{.name = "wall", .position = {0, 0}, .size = {40000, 50000}}};

// Width and height are limited separately: 3000 x 700 becomes 2560 x 700. With no monitors only
// the fixed limit is left, so 4294967295 x 100 becomes 32767 x 100.
INSTANTIATE_TEST_SUITE_P(
    Table, SizeFit,
    ::testing::Values(
        FitCase{"fits", {1000, 700}, two_monitors, {1000, 700}},
        FitCase{"a screen's exact size", {2560, 1440}, two_monitors, {2560, 1440}},
        FitCase{"wider than the widest", {3000, 700}, two_monitors, {2560, 700}},
        FitCase{"taller than the tallest", {1000, 5000}, two_monitors, {1000, 1440}},
        FitCase{"absurd on a small screen", {100000, 100000}, small_screen, {1280, 1024}},
        FitCase{"the largest a file holds", {4294967295U, 4294967295U}, small_screen, {1280, 1024}},
        FitCase{"no monitors known", {4294967295U, 100}, {}, {32767, 100}},
        FitCase{"a monitor past the toolkit's limit", {39000, 45000}, huge_screen, {32767, 32767}}),
    [](const ::testing::TestParamInfo<FitCase>& param_info) {
      std::string name = param_info.param.what;
      for (char& c : name) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "a screen's
        // exact size" becomes a_screen_s_exact_size. The cast is needed because isalnum is
        // undefined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
      }
      return name;
    });

// A 1280 x 800 screen whose panel takes the top 30 pixels.
const Monitor kPanelled{.name = "laptop",
                        .position = {0, 0},
                        .size = {1280, 800},
                        .work_position = {0, 30},
                        .work_size = {1280, 770}};
// Starts where the laptop screen ends and names no work area, in which case its full 1920 x 1080
// counts as one.
const Monitor kRightOfPanelled{.name = "right", .position = {1280, 0}, .size = {1920, 1080}};

struct WorkAreaCase {
  const char* what;
  // The qualified name selects the type from the enclosing namespace; plain Placement would be the
  // table row declared earlier in this file.
  window_state::Placement window;
  // What the decorations add to the window size. A frame of 10 x 40 leaves 730 of the 770 usable
  // pixels in height.
  PhysicalSize frame;
  // The size does not shrink below this, even when the work area is smaller. Zero sets no lower
  // bound.
  PhysicalSize minimum;
  Monitor monitor;
  // Place and size after fitting; the size is again without the frame.
  window_state::Placement kept;
};

class WorkAreaFit : public ::testing::TestWithParam<WorkAreaCase> {};

TEST_P(WorkAreaFit, KeepsTheWholeFrameWithinTheWorkArea) {
  const WorkAreaCase& c = GetParam();
  EXPECT_EQ(keep_within_work_area(c.window, c.frame, c.minimum, c.monitor), c.kept);
}

// A window is first shrunk to the area and then shifted. At 900,500 with 800 x 600 it would end at
// 1700,1100, so it moves to 1280 - 800 = 480 and 800 - 600 = 200. One that stays too large, as
// under the 1400 x 900 minimum, starts at the area's top-left corner 0,30 and runs past the other
// edges. On the right monitor the ends are 3200 and 1080, which gives 2200,380.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkAreaFit,
    ::testing::Values(
        WorkAreaCase{"inside stays", {{100, 100}, {800, 600}}, {}, {}, kPanelled, {{100, 100}, {800, 600}}},
        WorkAreaCase{"the default size on a short screen",
                     {{40, -10}, {1200, 820}},
                     {},
                     {400, 560},
                     kPanelled,
                     {{40, 30}, {1200, 770}}},
        WorkAreaCase{
            "the frame counts", {{0, 30}, {1200, 820}}, {10, 40}, {}, kPanelled, {{0, 30}, {1200, 730}}},
        WorkAreaCase{"exactly the area", {{0, 30}, {1280, 770}}, {}, {}, kPanelled, {{0, 30}, {1280, 770}}},
        WorkAreaCase{"under the panel", {{100, 0}, {800, 600}}, {}, {}, kPanelled, {{100, 30}, {800, 600}}},
        WorkAreaCase{"over the right and bottom edges",
                     {{900, 500}, {800, 600}},
                     {},
                     {},
                     kPanelled,
                     {{480, 200}, {800, 600}}},
        WorkAreaCase{"far off to the left and above",
                     {{-5000, -5000}, {800, 600}},
                     {},
                     {},
                     kPanelled,
                     {{0, 30}, {800, 600}}},
        WorkAreaCase{"the minimum wins over the area",
                     {{300, 300}, {2000, 2000}},
                     {},
                     {1400, 900},
                     kPanelled,
                     {{0, 30}, {1400, 900}}},
        WorkAreaCase{"a frame larger than the area",
                     {{0, 0}, {800, 600}},
                     {2000, 2000},
                     {},
                     kPanelled,
                     {{0, 30}, {0, 0}}},
        WorkAreaCase{"a monitor that names no work area is all work area",
                     {{3000, 900}, {1000, 700}},
                     {},
                     {},
                     kRightOfPanelled,
                     {{2200, 380}, {1000, 700}}},
        WorkAreaCase{"coordinates past 32 bits",
                     {{2147483000, 2147483000}, {4294967295U, 4294967295U}},
                     {},
                     {},
                     kPanelled,
                     {{0, 30}, {1280, 770}}}),
    [](const ::testing::TestParamInfo<WorkAreaCase>& param_info) {
      std::string name = param_info.param.what;
      for (char& c : name) {
        // The same name rule as for the size table: "under the panel" becomes under_the_panel.
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
      }
      return name;
    });

TEST(ApplyRecord, ARestoredWindowComesBackWithinTheWorkAreaOfTheMonitorItReaches) {
  const std::vector<Monitor> monitors{kPanelled, kRightOfPanelled};
  ScriptedWindow hanging_over;
  WindowRecord saved = kSaved;
  // The top-left corner is on the laptop and the top-right one, at x 2000, on the second monitor.
  // The laptop's work area is the one that counts: x becomes 1280 - 1000 = 280, y rises from 5 to
  // 30, and the height drops from 900 to 770.
  saved.x = 1000;
  saved.y = 5;
  saved.width = 1000;
  saved.height = 900;
  ASSERT_TRUE(apply_record(hanging_over, saved, kAppFlags, monitors_of(monitors)));
  EXPECT_THAT(hanging_over.requests,
              ElementsAre("decorations on", "position 280,30", "size 1000x770", "fullscreen off"));

  // Off every monitor, the system places it; the size still fits a work area.
  ScriptedWindow off_screen;
  // Both monitors end before x 3200. With no monitor to choose, the height is limited by the
  // tallest work area, 1080, and not by the laptop's 770.
  saved.x = 9000;
  saved.height = 5000;
  ASSERT_TRUE(apply_record(off_screen, saved, kAppFlags, monitors_of(monitors)));
  EXPECT_THAT(off_screen.requests, ElementsAre("decorations on", "size 1000x1080", "fullscreen off"));
}

TEST(ApplyRecord, AnUnknownMonitorListStillKeepsTheSizeWithinTheToolkit) {
  ScriptedWindow window;
  WindowRecord saved = kSaved;
  // The largest 32-bit width. With the monitor query failing, only the fixed limit of 32767
  // applies, and the height of 700 passes unchanged.
  saved.width = 4294967295U;
  ASSERT_TRUE(apply_record(window, saved, kAppFlags,
                           [] { return Result<std::vector<Monitor>>(make_error("no monitors")); }));
  EXPECT_THAT(window.requests, ElementsAre("decorations on", "size 32767x700", "fullscreen off"));
}

struct Refusal {
  // Must match the request text exactly, arguments included; otherwise nothing is refused and the
  // restore succeeds.
  const char* refused;
  std::vector<std::string> made;
};

class ApplyRecordRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(ApplyRecordRefused, StopsAtTheFirstRefusal) {
  ScriptedWindow window;
  window.failing.insert(GetParam().refused);
  WindowRecord saved = kSaved;
  // A maximized record makes apply_record issue the maximize request too, so all five steps can be
  // refused in turn.
  saved.maximized = true;
  saved.prev_x = 300;
  saved.prev_y = 200;
  EXPECT_FALSE(apply_record(window, saved, kAppFlags, monitors_of(two_monitors)));
  // The list ends just before the refused request: nothing is tried after it, and nothing already
  // done is undone.
  EXPECT_EQ(window.requests, GetParam().made);
}

// The rows follow the order of the requests, so each list is the one before it plus the request
// refused there.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyRecordRefused,
    ::testing::Values(Refusal{"decorations on", {}}, Refusal{"position 300,200", {"decorations on"}},
                      Refusal{"size 1000x700", {"decorations on", "position 300,200"}},
                      Refusal{"maximize", {"decorations on", "position 300,200", "size 1000x700"}},
                      Refusal{"fullscreen off",
                              {"decorations on", "position 300,200", "size 1000x700", "maximize"}}));

TEST(ApplyRecord, AppliesOnlyTheChosenProperties) {
  ScriptedWindow window;
  WindowRecord saved = kSaved;
  // The record asks for maximizing, but without that flag neither a maximize nor a position
  // request may appear.
  saved.maximized = true;
  ASSERT_TRUE(apply_record(window, saved, state_flags({StateFlag::size}), monitors_of(two_monitors)));
  EXPECT_THAT(window.requests, ElementsAre("size 1000x700"));

  ScriptedWindow remembers_visibility;
  saved.visible = false;
  // The visible flag is the one that lets a saved visibility through. Nothing else is requested,
  // and the empty monitor list does not matter.
  ASSERT_TRUE(apply_record(remembers_visibility, saved, state_flags({StateFlag::visible}), monitors_of({})));
  EXPECT_THAT(remembers_visibility.requests, ElementsAre("hide"));
}

TEST(RecordFromWindow, TakesThePresentStateWithoutRequests) {
  ScriptedWindow window;
  window.maximized = true;
  window.decorated = false;
  // The window is hidden, yet the record below says visible, because kAppFlags does not ask for
  // it. The last check adds the flag and gets false.
  window.visible = false;
  const WindowRecord record = record_from_window(window, kAppFlags);
  // The previous place is 0,0 because a new record has no earlier move to remember.
  EXPECT_EQ(record, (WindowRecord{.width = 1200,
                                  .height = 820,
                                  .x = 40,
                                  .y = 30,
                                  .prev_x = 0,
                                  .prev_y = 0,
                                  .maximized = true,
                                  .visible = true,
                                  .decorated = false,
                                  .fullscreen = false}));
  EXPECT_THAT(window.requests, IsEmpty());
  EXPECT_FALSE(record_from_window(window, state_flags({StateFlag::visible})).visible);
}

TEST(FollowMove, KeepsThePreviousPlace) {
  WindowRecord record = kSaved;
  // The old place goes to prev_x and prev_y before the new one is stored, so 100,80 survives as
  // the previous place.
  record_move(record, {700, 500});
  EXPECT_EQ(record.x, 700);
  EXPECT_EQ(record.y, 500);
  EXPECT_EQ(record.prev_x, kSaved.x);
  EXPECT_EQ(record.prev_y, kSaved.y);
}

TEST(FollowMove, AFurtherMoveWhileMaximizedKeepsThePlaceFromBefore) {
  WindowRecord record = kSaved;
  record_move(record, {119, 89});
  // The true argument leaves the previous place alone. Without it 119,89, a step on the way to
  // being maximized, would replace 100,80 as the place to return to.
  record_move(record, {0, 0}, true);
  EXPECT_EQ(record.x, 0);
  EXPECT_EQ(record.y, 0);
  EXPECT_EQ(record.prev_x, kSaved.x);
  EXPECT_EQ(record.prev_y, kSaved.y);
}

TEST(FollowMove, IgnoresOnlyMinimizedWindows) {
  ScriptedWindow window;
  window.maximized = true;  // a maximization moves the frame: that move is recorded too
  EXPECT_TRUE(move_counts(window));
  window.minimized = true;
  EXPECT_FALSE(move_counts(window));
  // The window is still minimized here; only the failed answer makes the move count.
  window.failing.insert("is_minimized");  // an unanswered question counts as "no"
  EXPECT_TRUE(move_counts(window));
}

struct ResizeCase {
  const char* name;
  bool minimized;
  bool maximized;
  bool decorated;
  bool resizable;
  // Name of the question to fail, or nullptr when all are answered.
  const char* failing;
  // No value means that the size must not be remembered.
  std::optional<PhysicalSize> expected;
};

class FollowResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(FollowResize, RemembersOnlyNormalSizes) {
  const ResizeCase& c = GetParam();
  ScriptedWindow window;
  // Differs from the 333 x 444 passed with the resize, so the result shows whether the size was
  // asked from the window or taken from the event.
  window.size = {900, 600};
  window.minimized = c.minimized;
  window.maximized = c.maximized;
  window.decorated = c.decorated;
  window.resizable = c.resizable;
  if (c.failing != nullptr) window.failing.insert(c.failing);
  EXPECT_EQ(size_after_resize(window, PhysicalSize{333, 444}), c.expected);
}

// Maximized suppresses the size only when the window is also decorated and resizable. A failed
// state question counts as "no", so minimized_unknown still yields 900 x 600, and when inner_size
// fails the event's own 333 x 444 is used.
INSTANTIATE_TEST_SUITE_P(
    Table, FollowResize,
    ::testing::Values(
        ResizeCase{"normal", false, false, true, true, nullptr, PhysicalSize{900, 600}},
        ResizeCase{"minimized", true, false, true, true, nullptr, std::nullopt},
        ResizeCase{"maximized", false, true, true, true, nullptr, std::nullopt},
        ResizeCase{"maximized_but_undecorated", false, true, false, true, nullptr, PhysicalSize{900, 600}},
        ResizeCase{"maximized_but_fixed_size", false, true, true, false, nullptr, PhysicalSize{900, 600}},
        ResizeCase{"size_unreadable", false, false, true, true, "inner_size", PhysicalSize{333, 444}},
        ResizeCase{"minimized_unknown", true, false, true, true, "is_minimized", PhysicalSize{900, 600}},
        ResizeCase{"maximized_unknown", false, true, true, true, "is_maximized", PhysicalSize{900, 600}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(RefreshRecord, ReadsANormalWindowWhole) {
  ScriptedWindow window;
  window.fullscreen = true;
  window.decorated = false;
  window.visible = false;
  WindowRecord record = kSaved;
  ASSERT_TRUE(refresh_record(record, window, kAppFlags));
  // Size, place and flags come from the window. The previous place 5,6 stays from the old record,
  // and visible stays true because its flag is not asked for.
  EXPECT_EQ(record, (WindowRecord{.width = 1200,
                                  .height = 820,
                                  .x = 40,
                                  .y = 30,
                                  .prev_x = 5,
                                  .prev_y = 6,
                                  .maximized = false,
                                  .visible = true,
                                  .decorated = false,
                                  .fullscreen = true}));
  EXPECT_THAT(window.requests, IsEmpty());
}

TEST(RefreshRecord, KeepsTheNormalGeometryOfAMaximizedOrMinimizedWindow) {
  // One pass has the window maximized and not minimized, the other the reverse, so each state has
  // to protect the geometry by itself.
  for (const bool maximized : {true, false}) {
    ScriptedWindow window;
    window.maximized = maximized;
    window.minimized = !maximized;
    // Size and place are deliberately unlike the saved ones, so that copying either into the
    // record would show.
    window.size = {3000, 2000};
    window.position = {-32000, -32000};
    WindowRecord record = kSaved;
    ASSERT_TRUE(refresh_record(record, window, kAppFlags));
    WindowRecord expected = kSaved;
    // Only this field follows the window; in the minimized pass it is false, as it already was.
    expected.maximized = maximized;
    EXPECT_EQ(record, expected) << "maximized " << maximized;
  }
}

TEST(RefreshRecord, KeepsTheSizeWhenTheWindowReportsAnEmptyOne) {
  // One zero side is enough to reject the pair: from 0 x 500 the height of 500 is not taken
  // either.
  for (const PhysicalSize empty : {PhysicalSize{0, 500}, PhysicalSize{500, 0}}) {
    ScriptedWindow window;
    window.size = empty;
    WindowRecord record = kSaved;
    ASSERT_TRUE(refresh_record(record, window, kAppFlags));
    EXPECT_EQ(record.width, kSaved.width);
    EXPECT_EQ(record.height, kSaved.height);
    EXPECT_EQ(record.x, 40);  // the position is still taken
  }
}

struct FailedQuestion {
  // The question that fails; those before it in the order are answered normally.
  const char* question;
  WindowRecord expected;  // what was read before the failure stays
};

class RefreshRecordFails : public ::testing::TestWithParam<FailedQuestion> {};

TEST_P(RefreshRecordFails, StopsAtTheFirstFailedQuestion) {
  ScriptedWindow window;
  // These values differ from the saved record, so every field written before the failure is
  // visible in the comparison.
  window.fullscreen = true;
  window.decorated = false;
  window.size = {1500, 900};
  window.position = {11, 22};
  window.failing.insert(GetParam().question);
  WindowRecord record = kSaved;
  // The window is not maximized, so a change to false shows that this field was already updated.
  record.maximized = true;
  EXPECT_FALSE(refresh_record(record, window, kAppFlags));
  EXPECT_EQ(record, GetParam().expected);
}

// Builds an expected record from the state the test starts with, kSaved plus maximized, and
// applies the changes made before the failure. A plain function pointer is enough because the
// lambdas capture nothing.
WindowRecord saved_with(void (*change)(WindowRecord&)) {
  WindowRecord record = kSaved;
  record.maximized = true;
  change(record);
  return record;
}

// Rows follow the order of the questions, and each adds what the previous answer wrote. The first
// two expect an untouched record, because maximized is stored only once is_minimized has been
// answered too.
INSTANTIATE_TEST_SUITE_P(Table, RefreshRecordFails,
                         ::testing::Values(FailedQuestion{"is_maximized", saved_with([](WindowRecord&) {})},
                                           FailedQuestion{"is_minimized", saved_with([](WindowRecord&) {})},
                                           FailedQuestion{"is_fullscreen", saved_with([](WindowRecord& r) {
                                                            r.maximized = false;
                                                          })},
                                           FailedQuestion{"is_decorated", saved_with([](WindowRecord& r) {
                                                            r.maximized = false;
                                                            r.fullscreen = true;
                                                          })},
                                           FailedQuestion{"inner_size", saved_with([](WindowRecord& r) {
                                                            r.maximized = false;
                                                            r.fullscreen = true;
                                                            r.decorated = false;
                                                          })},
                                           FailedQuestion{"outer_position", saved_with([](WindowRecord& r) {
                                                            r.maximized = false;
                                                            r.fullscreen = true;
                                                            r.decorated = false;
                                                            // The size is stored before the place is asked for,
                                                            // so it stays when that last question fails.
                                                            r.width = 1500;
                                                            r.height = 900;
                                                          })}));

}  // namespace
}  // namespace shell::window_state
