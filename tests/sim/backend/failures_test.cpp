// Injected failures: which requests they hit, how many times, and that a failed request is
// logged and changes nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recorders.hpp"
#include "shell/sim/desktop.hpp"

namespace shell::sim {
namespace {

using testing::open_window;
using testing::RecordingWindowEvents;
using testing::window_spec;

// The outcome of a registration that the desktop answers before returning.
Status register_now(platform::Platform& platform, const Shortcut& shortcut) {
  std::optional<Status> outcome;
  platform.register_shortcut({shortcut, "Afficher"}, [&](Status answer) { outcome = std::move(answer); });
  if (!outcome) return make_error("no answer yet");
  return *outcome;
}

class InjectedFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    main = open_window(*platform, window_spec("main", false), main_events);
    other = open_window(*platform, window_spec("other", false), other_events);
    ASSERT_NE(other, nullptr);
    desktop.clear_log();
  }

  Desktop desktop;
  std::unique_ptr<platform::Platform> platform = desktop.make_platform();
  RecordingWindowEvents main_events;
  RecordingWindowEvents other_events;
  std::unique_ptr<platform::NativeWindow> main;
  std::unique_ptr<platform::NativeWindow> other;
};

struct CountCase {
  const char* name;
  std::string subject;
  int times;
  std::vector<bool> main_results;  // four show requests on "main"
  bool other_succeeds;
};

class FailureCounting : public InjectedFailures, public ::testing::WithParamInterface<CountCase> {};

TEST_P(FailureCounting, FailsAsManyTimesAsAsked) {
  const CountCase& c = GetParam();
  desktop.fail("show", c.subject, c.times);
  std::vector<bool> results;
  for (int i = 0; i < 4; ++i) {
    results.push_back(main->show().has_value());
    // A failed show changes nothing; a successful one shows.
    EXPECT_EQ(desktop.window("main")->visible, results.back());
    ASSERT_TRUE(main->hide());
  }
  EXPECT_EQ(results, c.main_results);
  EXPECT_EQ(other->show().has_value(), c.other_succeeds);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rules, FailureCounting, ::testing::Values(
    CountCase{"OnceForThatWindow", "main", 1, {false, true, true, true}, true},
    CountCase{"TwiceForThatWindow", "main", 2, {false, false, true, true}, true},
    CountCase{"AlwaysForThatWindow", "main", -1, {false, false, false, false}, true},
    CountCase{"AnotherWindowOnly", "other", -1, {true, true, true, true}, false},
    CountCase{"EveryWindowShareTheCount", "", 2, {false, false, true, true}, true},
    CountCase{"ZeroTimesIsNoFailure", "main", 0, {true, true, true, true}, true}),
    [](const ::testing::TestParamInfo<CountCase>& param_info) { return std::string(param_info.param.name); });
// clang-format on

TEST_F(InjectedFailures, FailedRequestsAreLoggedAndMarked) {
  desktop.fail("evaluate_script", "main", 1);
  EXPECT_FALSE(main->evaluate_script("a()"));
  EXPECT_TRUE(main->evaluate_script("b()"));
  EXPECT_EQ(desktop.window("main")->evaluated_scripts, (std::vector<std::string>{"b()"}));
  EXPECT_EQ(desktop.log_lines(),
            (std::vector<std::string>{"main evaluate_script a() (failed)", "main evaluate_script b()"}));
  ASSERT_EQ(desktop.log().size(), 2U);
  EXPECT_TRUE(desktop.log()[0].failed);
  EXPECT_FALSE(desktop.log()[1].failed);
}

TEST_F(InjectedFailures, QuestionsFailByName) {
  desktop.fail("is_visible", "main");
  auto visible = main->is_visible();
  ASSERT_FALSE(visible);
  EXPECT_FALSE(visible.error().description.empty());
  EXPECT_TRUE(main->is_focused());
  EXPECT_TRUE(other->is_visible());
}

TEST_F(InjectedFailures, RefusedLoadIsNeitherAskedNorShown) {
  desktop.fail("load_url", "main");
  main_events.events.clear();
  EXPECT_FALSE(main->load_url("https://app.example/next"));
  EXPECT_TRUE(main_events.events.empty());
  EXPECT_EQ(desktop.window("main")->current_url, "https://app.example/");
}

TEST_F(InjectedFailures, ClearFailuresEndsEveryRule) {
  desktop.fail("hide");
  desktop.fail("open_uri");
  desktop.clear_failures();
  EXPECT_TRUE(main->hide());
  EXPECT_TRUE(platform->open_uri("mailto:a@b.example"));
}

TEST(DesktopFailures, CreateWindowFailureLeavesNoWindowAndAsksNothing) {
  Desktop desktop;
  auto platform = desktop.make_platform();
  RecordingWindowEvents events;
  desktop.fail("create_window", "main", 1);
  EXPECT_FALSE(platform->create_window(window_spec("main"), events));
  EXPECT_EQ(desktop.window("main"), nullptr);
  EXPECT_TRUE(events.events.empty());
  EXPECT_TRUE(platform->create_window(window_spec("main"), events));
  EXPECT_EQ(desktop.log_lines().front(), "create_window main (failed)");
}

TEST(DesktopFailures, MenuItemFailsForItsIdOnly) {
  Desktop desktop;
  auto platform = desktop.make_platform();
  desktop.fail_menu_item("demarrage");
  platform::MenuItemSpec item;
  item.id = "ouvrir";
  EXPECT_TRUE(platform->create_menu_item(item));
  item.id = "demarrage";
  EXPECT_FALSE(platform->create_menu_item(item));
  EXPECT_EQ(desktop.log_lines(),
            (std::vector<std::string>{"create_menu_item ouvrir", "create_menu_item demarrage (failed)"}));
}

TEST(DesktopFailures, DesktopRequestsChangeNothingWhenFailed) {
  Desktop desktop;
  auto platform = desktop.make_platform();
  desktop.fail("open_uri", "", 1);
  desktop.fail("register_shortcut", "", 1);
  desktop.fail("monitors", "", 1);
  const Shortcut alt_space{Modifier::alt, Key::space};
  EXPECT_FALSE(platform->open_uri("tel:+33100000000"));
  EXPECT_FALSE(register_now(*platform, alt_space));
  EXPECT_FALSE(platform->monitors());
  EXPECT_TRUE(desktop.opened_uris().empty());
  EXPECT_TRUE(desktop.registered_shortcuts().empty());
  EXPECT_TRUE(platform->open_uri("tel:+33100000000"));
  EXPECT_TRUE(register_now(*platform, alt_space));
  EXPECT_EQ(platform->monitors().value_or(std::vector<Monitor>{}).size(), 1U);
  EXPECT_EQ(desktop.opened_uris(), (std::vector<std::string>{"tel:+33100000000"}));
  EXPECT_EQ(desktop.registered_shortcuts(), (std::vector<Shortcut>{alt_space}));
}

TEST(DesktopFailures, ShortcutIsRegisteredOnce) {
  Desktop desktop;
  auto platform = desktop.make_platform();
  const Shortcut alt_space{Modifier::alt, Key::space};
  EXPECT_TRUE(register_now(*platform, alt_space));
  auto again = register_now(*platform, alt_space);
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().description.find("already registered"), std::string::npos);
  EXPECT_EQ(desktop.registered_shortcuts().size(), 1U);
  EXPECT_EQ(desktop.log_lines(), (std::vector<std::string>{"register_shortcut Alt+Space",
                                                           "register_shortcut Alt+Space (failed)"}));
}

TEST(DesktopFailures, LateShortcutAnswersArriveOnceThroughTheLoop) {
  Desktop desktop;
  auto platform = desktop.make_platform();
  desktop.answer_shortcuts_later();
  const Shortcut alt_space{Modifier::alt, Key::space};
  const Shortcut control_q{Modifier::control, Key::q};
  std::vector<std::string> answers;
  const auto note = [&](const char* name) {
    return [&answers, name](const Status& outcome) {
      answers.push_back(std::string(name) +
                        (outcome ? " granted" : " refused: " + outcome.error().description));
    };
  };
  desktop.then([&](Desktop& d) {
    platform->register_shortcut({alt_space, "Afficher"}, note("alt"));
    platform->register_shortcut({control_q, "Quitter"}, note("q"));
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(d.registered_shortcuts().empty());
    d.answer_shortcut("taken");
    d.answer_shortcut();
    d.answer_shortcut("nothing waits");
  });
  desktop.then([&](Desktop& d) {
    EXPECT_EQ(answers, (std::vector<std::string>{"alt refused: taken", "q granted"}));
    EXPECT_EQ(d.registered_shortcuts(), (std::vector<Shortcut>{control_q}));
  });
  testing::RecordingDesktopEvents events;
  EXPECT_EQ(platform->run(events), Desktop::kScriptEnded);
}

}  // namespace
}  // namespace shell::sim
