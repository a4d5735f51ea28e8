// Windows: what the backend is asked for, the registry, thread rules and the callbacks
// the backend makes for a window.

#include "shell/window.hpp"

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_facility.hpp"
#include "shell/app.hpp"
#include "shell/sim/desktop.hpp"

namespace shell {
namespace {

using ::testing::ElementsAre;
using testing::Journal;
using testing::make_journal;
using testing::parsed;
using testing::RecordingFacility;

// An application on the simulated desktop whose test body runs as the first script step.
struct WindowFixture : ::testing::Test {
  sim::Desktop desktop;
  Journal journal = make_journal();
  std::optional<App> app;

  void build(const std::function<void(AppBuilder&)>& configure = {}) {
    AppBuilder builder(desktop.loader(), testing::test_launch());
    auto facility = std::make_unique<RecordingFacility>("recorder", journal);
    facility->with_script(platform::UserScript{"facility();", false, platform::UserScript::World::shell});
    builder.register_facility(std::move(facility));
    if (configure) configure(builder);
    auto built = std::move(builder).build(Config{});
    ASSERT_TRUE(built.has_value()) << built.error().description;
    app.emplace(std::move(built).value());
  }

  [[nodiscard]] const AppHandle& handle() const { return app->handle(); }

  void run(std::function<void(sim::Desktop&)> body) {
    desktop.then(std::move(body));
    static_cast<void>(std::move(*app).run_until_exit({}));
  }

  Result<Window> main_window(NavigationHook hook = {}) const {
    WindowBuilder builder(handle(), "main", parsed("https://app.example/start"));
    if (hook) builder.on_navigation(std::move(hook));
    return builder.build();
  }
};

TEST_F(WindowFixture, SpecCarriesTheBuilderSettingsThenFacilityScripts) {
  build();
  run([&](sim::Desktop& d) {
    auto window = WindowBuilder(handle(), "main", parsed("https://app.example:8443/a?b#c"))
                      .title("Title")
                      .initialization_script_for_top_frame("first();")
                      .initialization_script_for_top_frame("second();")
                      .inner_size(1200, 820)
                      .min_inner_size(400, 560)
                      .visible(false)
                      .build();
    ASSERT_TRUE(window.has_value()) << window.error().description;
    const auto* state = d.window("main");
    ASSERT_NE(state, nullptr);
    const platform::WindowSpec& spec = state->spec;
    EXPECT_EQ(spec.label, "main");
    EXPECT_EQ(spec.title, "Title");
    EXPECT_EQ(spec.url, "https://app.example:8443/a?b#c");
    EXPECT_EQ(spec.inner_size, (LogicalSize{1200, 820}));
    EXPECT_EQ(spec.min_inner_size, (LogicalSize{400, 560}));
    EXPECT_FALSE(spec.visible);
    EXPECT_TRUE(spec.resizable);
    EXPECT_TRUE(spec.decorated);
    using World = platform::UserScript::World;
    ASSERT_EQ(spec.user_scripts.size(), 3U);
    const std::vector<std::tuple<std::string, bool, World>> expected{{"first();", true, World::page},
                                                                     {"second();", true, World::page},
                                                                     {"facility();", false, World::shell}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(spec.user_scripts[i].source, std::get<0>(expected[i])) << i;
      EXPECT_EQ(spec.user_scripts[i].top_frame_only, std::get<1>(expected[i])) << i;
      EXPECT_EQ(spec.user_scripts[i].world, std::get<2>(expected[i])) << i;
    }
    EXPECT_THAT(*journal, ::testing::Contains("recorder window_created main registered"));
  });
}

TEST_F(WindowFixture, DefaultsAreAVisibleUntitledWindowWithoutMinimum) {
  build();
  run([&](sim::Desktop& d) {
    ASSERT_TRUE(main_window().has_value());
    const auto* state = d.window("main");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->spec.visible);
    EXPECT_EQ(state->spec.inner_size, (LogicalSize{800, 600}));
    EXPECT_FALSE(state->spec.min_inner_size.has_value());
  });
}

TEST_F(WindowFixture, RegistryFindsWindowsByLabelAndRefusesADuplicate) {
  build();
  run([&](sim::Desktop& d) {
    EXPECT_FALSE(handle().get_window("main").has_value());
    ASSERT_TRUE(main_window().has_value());
    d.clear_log();
    auto second = main_window();
    ASSERT_FALSE(second.has_value());
    EXPECT_THAT(second.error().description, ::testing::HasSubstr("main"));
    EXPECT_TRUE(d.command_lines().empty()) << "a refused duplicate must not reach the backend";
    auto found = handle().get_window("main");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->label(), "main");
    EXPECT_FALSE(handle().get_window("mai").has_value());
  });
}

TEST_F(WindowFixture, BackendCreationErrorIsReturnedAndNothingIsRegistered) {
  build();
  desktop.fail("create_window", "main", 1);
  run([&](sim::Desktop&) {
    EXPECT_FALSE(main_window().has_value());
    EXPECT_FALSE(handle().get_window("main").has_value());
    EXPECT_TRUE(main_window().has_value()) << "the label stays free after a failed creation";
  });
}

TEST_F(WindowFixture, RequestsFromAnotherThreadAreQueuedInOrderAndRunOnTheLoop) {
  build();
  run([&](sim::Desktop& d) {
    ASSERT_TRUE(main_window().has_value());
    d.clear_log();
    std::vector<bool> accepted;
    Result<bool> visible_question = make_error("not asked");
    std::thread([&] {
      const auto window = handle().get_window("main");
      ASSERT_TRUE(window.has_value());
      accepted = {window->hide().has_value(), window->set_position({10, 20}).has_value(),
                  window->show().has_value(), window->evaluate_script("ping()").has_value()};
      visible_question = window->is_visible();
    }).join();
    EXPECT_THAT(accepted, ElementsAre(true, true, true, true));
    EXPECT_FALSE(visible_question.has_value()) << "a question off the main thread has no answer";
    EXPECT_TRUE(d.command_lines().empty()) << "nothing may run before the loop takes the tasks";
    d.until([](const sim::Desktop& later) { return later.command_lines().size() >= 4; },
            std::chrono::seconds(5))
        .then([](sim::Desktop& later) {
          EXPECT_THAT(later.command_lines(), ElementsAre("main hide", "main set_position 10,20", "main show",
                                                         "main evaluate_script ping()"));
        });
  });
}

TEST_F(WindowFixture, RequestsOnTheMainThreadRunAtOnceAndReportTheBackendError) {
  build();
  run([&](sim::Desktop& d) {
    const auto window = main_window();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(window->hide().has_value());
    EXPECT_FALSE(d.window("main")->visible);
    auto visible = window->is_visible();
    ASSERT_TRUE(visible.has_value());
    EXPECT_FALSE(*visible);
    d.fail("show", "main", 1);
    EXPECT_FALSE(window->show().has_value());
  });
}

struct NavigationCase {
  const char* name;
  const char* target;
  std::optional<bool> hook_answer;  // nothing: no hook installed
  bool hook_throws;
  bool expected_allowed;
  bool expected_hook_asked;
};

class Navigation : public WindowFixture, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(Navigation, HookDecidesParsedAddressesOnly) {
  const NavigationCase& c = GetParam();
  build();
  std::vector<std::string> asked;
  NavigationHook hook;
  if (c.hook_answer) {
    hook = [&asked, c](const NavigationRequest& request) {
      asked.emplace_back(request.target.href());
      if (c.hook_throws) throw std::runtime_error("hook failure");
      return *c.hook_answer;
    };
  }
  run([&](sim::Desktop& d) {
    ASSERT_TRUE(main_window(hook).has_value());
    asked.clear();
    ::testing::internal::CaptureStderr();
    const bool allowed = d.page_navigates("main", c.target);
    static_cast<void>(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(allowed, c.expected_allowed);
    EXPECT_EQ(!asked.empty(), c.expected_hook_asked);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Navigation,
    ::testing::Values(
        NavigationCase{"unparseable_proceeds_unasked", "not a url", false, false, true, false},
        NavigationCase{"hook_refuses", "https://other.example/", false, false, false, true},
        NavigationCase{"hook_allows", "https://app.example/x", true, false, true, true},
        NavigationCase{"no_hook_allows", "https://other.example/", std::nullopt, false, true, false},
        NavigationCase{"throwing_hook_refuses", "https://app.example/", true, true, false, true}),
    [](const ::testing::TestParamInfo<NavigationCase>& param_info) {
      return std::string(param_info.param.name);
    });

// What the backend knew of a navigation reaches the hook unchanged; a sub-frame's never does.
struct NavigationDetailCase {
  const char* name;
  platform::Navigation navigation;
  bool expected_asked;
};

class NavigationDetail : public WindowFixture, public ::testing::WithParamInterface<NavigationDetailCase> {};

TEST_P(NavigationDetail, ReachesTheHookForTheTopFrameOrAnUnknownOne) {
  const NavigationDetailCase& c = GetParam();
  build();
  std::vector<NavigationRequest> asked;
  run([&](sim::Desktop& d) {
    ASSERT_TRUE(main_window([&asked](const NavigationRequest& request) {
                  asked.push_back(request);
                  return false;
                }).has_value());
    asked.clear();
    EXPECT_EQ(d.page_navigates("main", c.navigation), !c.expected_asked);
  });
  if (!c.expected_asked) {
    EXPECT_TRUE(asked.empty());
    return;
  }
  ASSERT_EQ(asked.size(), 1U);
  EXPECT_EQ(asked[0].target.href(), c.navigation.url);
  EXPECT_EQ(asked[0].top_frame, c.navigation.top_frame);
  EXPECT_EQ(asked[0].user_gesture, c.navigation.user_gesture);
  EXPECT_EQ(asked[0].kind, c.navigation.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationDetail,
    ::testing::Values(
        NavigationDetailCase{
            "top_frame_click", {"https://other.example/a", true, true, NavigationKind::link_clicked}, true},
        NavigationDetailCase{"frame_not_known_yet",
                             {"https://other.example/b", std::nullopt, false, NavigationKind::other},
                             true},
        NavigationDetailCase{
            "form_by_script", {"https://other.example/c", true, false, NavigationKind::form_submitted}, true},
        NavigationDetailCase{"sub_frame_loads_unasked",
                             {"https://other.example/d", false, false, NavigationKind::other},
                             false},
        NavigationDetailCase{"sub_frame_click_unasked",
                             {"https://other.example/e", false, true, NavigationKind::link_clicked},
                             false}),
    [](const ::testing::TestParamInfo<NavigationDetailCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST_F(WindowFixture, CloseGoesToFacilitiesThenTheHandlerWhichMayPreventIt) {
  build([&](AppBuilder& builder) {
    builder.on_window_event([journal = journal](const Window& window, WindowEvent& event) {
      journal->push_back("handler " + window.label() + " " + testing::kind_text(event.kind()));
      if (event.kind() == WindowEvent::Kind::close_requested && window.label() == "main")
        event.prevent_close();
    });
  });
  run([&](sim::Desktop& d) {
    ASSERT_TRUE(main_window().has_value());
    ASSERT_TRUE(WindowBuilder(handle(), "other", parsed("https://app.example/")).build().has_value());
    journal->clear();
    d.request_close("main");
    d.request_close("other");
    d.then([&](sim::Desktop& later) {
      EXPECT_NE(later.window("main"), nullptr) << "the handler prevented the close";
      EXPECT_EQ(later.window("other"), nullptr);
      EXPECT_TRUE(handle().get_window("main").has_value());
      EXPECT_FALSE(handle().get_window("other").has_value()) << "a closed window leaves the registry";
      std::vector<std::string> close_events;
      std::copy_if(journal->begin(), journal->end(), std::back_inserter(close_events),
                   [](const std::string& line) { return line.ends_with("close_requested"); });
      EXPECT_THAT(
          close_events,
          ElementsAre("recorder window_event main close_requested", "handler main close_requested",
                      "recorder window_event other close_requested", "handler other close_requested"));
    });
  });
}

TEST_F(WindowFixture, GeometryAndFocusEventsReachFacilitiesAndHandlerDespiteAThrow) {
  auto thrower = std::make_unique<RecordingFacility>("thrower", journal);
  thrower->throwing_on_window_events();
  build([&](AppBuilder& builder) {
    builder.register_facility(std::move(thrower));
    builder.on_window_event([journal = journal](const Window& window, WindowEvent& event) {
      std::string detail;
      if (event.kind() == WindowEvent::Kind::moved) {
        detail = " " + std::to_string(event.position().x) + "," + std::to_string(event.position().y);
      } else if (event.kind() == WindowEvent::Kind::resized) {
        detail = " " + std::to_string(event.size().width) + "x" + std::to_string(event.size().height);
      }
      journal->push_back("handler " + window.label() + " " + testing::kind_text(event.kind()) + detail);
    });
  });
  ::testing::internal::CaptureStderr();
  run([&](sim::Desktop& d) {
    ASSERT_TRUE(main_window().has_value());
    journal->clear();
    d.user_move("main", {30, 40});
    d.user_resize("main", {640, 480});
    d.then([&](sim::Desktop&) {
      EXPECT_THAT(*journal,
                  ::testing::IsSupersetOf({"recorder window_event main moved", "handler main moved 30,40",
                                           "handler main resized 640x480"}));
    });
  });
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("facility failure"));
}

}  // namespace
}  // namespace shell
