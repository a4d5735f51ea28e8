/*
 * Runs the whole application on a simulated desktop and checks how its main window comes forward,
 * hides or stays put in answer to the tray menu, the close button, the global shortcut and
 * notification clicks. Tests queue steps with desk.then, run() starts the application and plays
 * them, and the assertions then read the desktop's request log and the window's final state. A
 * step calls mark() just before the action under test, so that window_requests_after(mark_) leaves
 * out what the set-up asked for. Steps and staged failures must be in place before run().
 */
#include "lib/presentation.hpp"

#include <gtest/gtest.h>

#include "app_on_sim.hpp"

namespace uxa::testing {
namespace {

using Sim = shell::sim::Desktop;

class Presentation : public AppOnSim {
 protected:
  // The requests the shell made of the main window after the set-up.
  std::vector<std::string> window_requests_after(std::size_t from) const {
    // The log covers the whole desktop; the space in the prefix keeps only lines whose first word
    // is exactly "main". The result is empty when nothing was logged after `from`.
    std::vector<std::string> lines = desk.command_lines();
    std::vector<std::string> out;
    for (std::size_t i = from; i < lines.size(); ++i) {
      if (lines[i].starts_with("main ")) out.push_back(lines[i]);
    }
    return out;
  }
  // Marks where the set-up ended, from a step.
  void mark(Sim& d) { mark_ = d.command_lines().size(); }
  // Stays 0 until a step calls mark(); reading from 0 would count the set-up's own requests too.
  std::size_t mark_ = 0;
};

const std::string kShowSequence[] = {"main unminimize", "main show", "main set_focus"};
const std::string kFocusEvent = std::string("main evaluate_script ") + std::string(kWindowFocusScript);

TEST_F(Presentation, OpenFromTheMenuRestoresShowsFocusesAndTellsThePage) {
  desk.then([this](Sim& d) {
    // Minimized before the mark, so that only the answer to the menu choice is compared.
    d.user_minimize("main");
    mark(d);
    d.choose_menu_item("uxa", "ouvrir");
  });
  ASSERT_EQ(run(), Sim::kScriptEnded);
  // The order is part of the check: the script that tells the page comes after the focus request.
  EXPECT_EQ(window_requests_after(mark_),
            (std::vector<std::string>{kShowSequence[0], kShowSequence[1], kShowSequence[2], kFocusEvent}));
  const auto* main = main_window();
  EXPECT_TRUE(main->visible && main->focused && !main->minimized);
  EXPECT_EQ(main->evaluated_scripts, std::vector<std::string>{std::string(kWindowFocusScript)});
}

TEST_F(Presentation, OpenOnAWindowAlreadyInFrontStillTellsThePage) {
  desk.then([](Sim& d) { d.choose_menu_item("uxa", "ouvrir"); });
  desk.then([](Sim& d) { d.choose_menu_item("uxa", "ouvrir"); });
  ASSERT_EQ(run(), Sim::kScriptEnded);
  // Two scripts for two choices: the second is not skipped although the first already brought the
  // window to the front.
  EXPECT_EQ(main_window()->evaluated_scripts.size(), 2U);
}

TEST_F(Presentation, AFailingRequestDoesNotStopTheNextOnes) {
  desk.fail("unminimize", "main");
  desk.fail("show", "main");
  desk.then([this](Sim& d) {
    mark(d);
    d.choose_menu_item("uxa", "ouvrir");
  });
  ASSERT_EQ(run({"--au-demarrage"}), Sim::kScriptEnded);
  const auto requests = window_requests_after(mark_);
  // A refused request is still logged, with " (failed)" after it, so the count stays at four: two
  // failures, the focus request and the script.
  ASSERT_EQ(requests.size(), 4U);
  EXPECT_EQ(requests[0], "main unminimize (failed)");
  EXPECT_EQ(requests[1], "main show (failed)");
  EXPECT_EQ(requests[2], "main set_focus");
  EXPECT_EQ(requests[3], kFocusEvent);
}

TEST_F(Presentation, TheCloseButtonHidesWithoutDestroyingOrReloading) {
  desk.then([](Sim& d) { d.request_close("main"); });
  desk.then([](Sim& d) {
    const auto* main = d.window("main");
    // A failed ASSERT returns from this lambda only: the reopen is skipped, but the test body
    // still goes on after run().
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->visible);
    d.request_reopen();
  });
  ASSERT_EQ(run(), Sim::kScriptEnded);
  const auto* main = main_window();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->visible && main->focused);
  EXPECT_TRUE(main->loads.empty());              // the page was never reloaded
  EXPECT_TRUE(main->evaluated_scripts.empty());  // a reopen does not tell the page
}

TEST_F(Presentation, QuitEndsWithStatusZeroEvenWhileHidden) {
  desk.then([](Sim& d) { d.choose_menu_item("uxa", "quitter"); });
  EXPECT_EQ(run({"--au-demarrage"}), 0);
  // The code is set only when the application really exits; a run whose steps merely run out
  // leaves it empty, as the unknown-identifier test below checks.
  EXPECT_EQ(desk.exit_code(), 0);
}

TEST_F(Presentation, AnUnknownMenuIdentifierDoesNothing) {
  desk.then([this](Sim& d) {
    mark(d);
    // Identifiers must match exactly: a capital letter or a trailing space is enough for the
    // choice to be ignored.
    d.choose_menu_item("uxa", "Ouvrir");
    d.choose_menu_item("uxa", "ouvrir ");
    d.choose_menu_item("uxa", "");
  });
  ASSERT_EQ(run(), Sim::kScriptEnded);
  EXPECT_TRUE(window_requests_after(mark_).empty());
  EXPECT_FALSE(desk.exit_code().has_value());
}

// One row of the shortcut table. An empty `expected` means that the event must leave the window
// alone.
struct ShortcutCase {
  const char* name;
  std::function<void(Sim&)> stage;  // puts the window in the state under test
  shell::Shortcut shortcut;
  shell::ShortcutState state;
  std::vector<std::string> expected;  // window requests made after the press
};

class ShortcutPress : public Presentation, public ::testing::WithParamInterface<ShortcutCase> {};

TEST_P(ShortcutPress, TogglesOnlyAVisibleFocusedWindowAway) {
  // Staging comes in a step before the mark, so window requests it causes, such as the hide after
  // a close, are not taken for the shortcut's.
  desk.then([this](Sim& d) { GetParam().stage(d); });
  desk.then([this](Sim& d) {
    mark(d);
    d.shortcut_event(GetParam().shortcut, GetParam().state);
  });
  ASSERT_EQ(run(), Sim::kScriptEnded);
  std::vector<std::string> requests;
  for (const auto& line : window_requests_after(mark_)) {
    // The toggle may ask whether the window is visible and focused before it decides. Those
    // questions are dropped, failed ones included, so that only requests that change the window or
    // reach the page are compared.
    if (!line.starts_with("main is_")) requests.push_back(line);
  }
  EXPECT_EQ(requests, GetParam().expected);
}

// Must stay below kFocusEvent: objects in one file are initialized in order of definition, and
// this vector copies that string.
const std::vector<std::string> kShown = {"main unminimize", "main show", "main set_focus", kFocusEvent};
const shell::Shortcut kAltSpace{shell::Modifiers(shell::Modifier::alt), shell::Key::space};
const shell::Shortcut kControlSpace{shell::Modifiers(shell::Modifier::control), shell::Key::space};
const shell::Shortcut kAltShiftSpace{shell::Modifier::alt | shell::Modifier::shift, shell::Key::space};
constexpr auto kPressed = shell::ShortcutState::pressed;
constexpr auto kReleased = shell::ShortcutState::released;

// The window hides only when it is known to be both visible and focused; any other state shows it.
// Behind another application it is visible but not focused, so the press gives kShown, and an
// answer that cannot be read also leads to showing. The `name` fields become test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    States, ShortcutPress,
    ::testing::Values(
        ShortcutCase{"visible_and_focused_hides", [](Sim&) {}, kAltSpace, kPressed, {"main hide"}},
        ShortcutCase{"hidden_shows", [](Sim& d) { d.request_close("main"); }, kAltSpace, kPressed, kShown},
        ShortcutCase{"behind_another_app_shows", [](Sim& d) { d.activate_other_application(); }, kAltSpace,
                     kPressed, kShown},
        ShortcutCase{"minimized_shows", [](Sim& d) { d.user_minimize("main"); }, kAltSpace, kPressed, kShown},
        ShortcutCase{"release_does_nothing", [](Sim&) {}, kAltSpace, kReleased, {}},
        ShortcutCase{"other_modifier_does_nothing", [](Sim&) {}, kControlSpace, kPressed, {}},
        ShortcutCase{"extra_modifier_does_nothing", [](Sim&) {}, kAltShiftSpace, kPressed, {}},
        ShortcutCase{"unreadable_visibility_shows", [](Sim& d) { d.fail("is_visible", "main"); }, kAltSpace,
                     kPressed, kShown},
        ShortcutCase{"unreadable_focus_shows", [](Sim& d) { d.fail("is_focused", "main"); }, kAltSpace,
                     kPressed, kShown}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct NotificationClickCase {
  const char* name;
  std::function<void(Sim&)> stage;  // where the window is when the user clicks
};

class NotificationClick : public Presentation, public ::testing::WithParamInterface<NotificationClickCase> {};

// The page learns of the click from its notification's own event: the window-focus event
// stays the tray's and the shortcut's.
TEST_P(NotificationClick, BringsTheWindowForwardWithoutTheFocusEvent) {
  desk.then([this](Sim& d) { GetParam().stage(d); });
  desk.then([this](Sim& d) {
    mark(d);
    d.click_notification("main");
  });
  ASSERT_EQ(run(), Sim::kScriptEnded);
  // Nothing is filtered here, unlike in ShortcutPress: even a question about visibility would fail
  // the comparison, as would a fourth line carrying the focus script.
  EXPECT_EQ(window_requests_after(mark_),
            (std::vector<std::string>{kShowSequence[0], kShowSequence[1], kShowSequence[2]}));
  const auto* main = main_window();
  EXPECT_TRUE(main->visible && main->focused && !main->minimized);
  EXPECT_TRUE(main->evaluated_scripts.empty());
  EXPECT_TRUE(main->loads.empty());  // the page the notification came from is still there
}

// The in_front case expects the same three requests as the others, so a click does not depend on
// the window's state.
INSTANTIATE_TEST_SUITE_P(
    States, NotificationClick,
    ::testing::Values(NotificationClickCase{"hidden", [](Sim& d) { d.request_close("main"); }},
                      NotificationClickCase{"minimized", [](Sim& d) { d.user_minimize("main"); }},
                      NotificationClickCase{"behind_another_app",
                                            [](Sim& d) { d.activate_other_application(); }},
                      NotificationClickCase{"in_front", [](Sim&) {}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(Presentation, PressAndReleaseActOnce) {
  desk.then([](Sim& d) { d.request_close("main"); });
  desk.then([this](Sim& d) {
    mark(d);
    d.press_shortcut(kAltSpace);
  });
  desk.then([](Sim& d) { d.press_shortcut(kAltSpace); });
  ASSERT_EQ(run(), Sim::kScriptEnded);
  // Shown by the first press, hidden by the second.
  EXPECT_FALSE(main_window()->visible);
  // Visibility alone would not catch a release that toggled too: show, hide, show, hide also ends
  // hidden, but evaluates two scripts instead of one.
  EXPECT_EQ(main_window()->evaluated_scripts.size(), 1U);
}

}  // namespace
}  // namespace uxa::testing
