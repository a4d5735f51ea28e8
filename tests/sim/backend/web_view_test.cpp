// Window creation (spec, scale, placement, first load) and the web view: loads through the
// navigation hook, page navigations, messages from the page and the local scheme.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recorders.hpp"
#include "shell/sim/desktop.hpp"

namespace shell::sim {
namespace {

using platform::PageMessage;
using testing::open_window;
using testing::RecordingWindowEvents;
using testing::window_spec;

struct ScaleCase {
  double scale;
  Monitor monitor;
  LogicalSize size, minimum;
  PhysicalSize physical, physical_minimum;
  PhysicalPosition position;
};

TEST(CreateWindow, SizesFollowTheScaleOfTheFirstMonitor) {
  const std::vector<ScaleCase> cases{
      {1.0, {"m", {0, 0}, {1920, 1080}, 1.0}, {1200, 820}, {400, 560}, {1200, 820}, {400, 560}, {360, 130}},
      {2.0, {"m", {0, 0}, {3840, 2160}, 2.0}, {1200, 820}, {400, 560}, {2400, 1640}, {800, 1120}, {720, 260}},
      {1.5,
       {"m", {100, 50}, {2880, 1620}, 1.5},
       {1201, 821},
       {400, 560},
       {1802, 1232},
       {600, 840},
       {639, 244}},
      // Larger than the monitor: kept at its corner rather than pushed off it.
      {1.0,
       {"m", {-1280, 0}, {1280, 720}, 1.0},
       {1200, 820},
       {400, 560},
       {1200, 820},
       {400, 560},
       {-1240, 0}},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.scale);
    Desktop desktop;
    desktop.set_monitors({c.monitor, {"second", {9000, 0}, {800, 600}, 3.0}});
    auto platform = desktop.make_platform();
    RecordingWindowEvents events;
    auto spec = window_spec("main");
    spec.inner_size = c.size;
    spec.min_inner_size = c.minimum;
    auto window = open_window(*platform, spec, events);
    ASSERT_NE(window, nullptr);
    const Desktop::WindowState& state = *desktop.window("main");
    EXPECT_EQ(state.inner_size, c.physical);
    EXPECT_EQ(state.min_inner_size, c.physical_minimum);
    EXPECT_EQ(state.scale_factor, c.scale);
    EXPECT_EQ(state.position, c.position);
  }
}

TEST(CreateWindow, KeepsTheSpecAndStartsLoadingThroughTheHook) {
  Desktop desktop;
  auto platform = desktop.make_platform();
  RecordingWindowEvents events;
  auto spec = window_spec("main");
  spec.user_scripts = {{"bridge()", true, platform::UserScript::World::shell},
                       {"page()", false, platform::UserScript::World::page}};
  auto window = open_window(*platform, spec, events);
  ASSERT_NE(window, nullptr);
  const Desktop::WindowState& state = *desktop.window("main");
  EXPECT_EQ(state.spec.title, "Title");
  ASSERT_EQ(state.spec.user_scripts.size(), 2U);
  EXPECT_EQ(state.spec.user_scripts[0].world, platform::UserScript::World::shell);
  EXPECT_TRUE(state.spec.user_scripts[0].top_frame_only);
  EXPECT_FALSE(state.spec.user_scripts[1].top_frame_only);
  EXPECT_EQ(state.current_url, "https://app.example/");
  EXPECT_TRUE(state.loads.empty());
  EXPECT_EQ(events.events, (std::vector<std::string>{"allow_navigation https://app.example/", "focused"}));
  EXPECT_EQ(desktop.log_lines(),
            (std::vector<std::string>{"create_window main", "main navigate https://app.example/"}));
}

TEST(CreateWindow, RefusedFirstLoadLeavesTheViewBlank) {
  Desktop desktop;
  auto platform = desktop.make_platform();
  RecordingWindowEvents events;
  events.navigation_policy = [](std::string_view) { return false; };
  auto window = open_window(*platform, window_spec("main"), events);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(desktop.window("main")->current_url, "");
  EXPECT_EQ(desktop.log_lines().back(), "main navigate https://app.example/ (refused)");
}

TEST(CreateWindow, LabelsAreUniqueAmongLiveWindows) {
  Desktop desktop;
  auto platform = desktop.make_platform();
  RecordingWindowEvents events;
  auto first = open_window(*platform, window_spec("main"), events);
  EXPECT_FALSE(platform->create_window(window_spec("main"), events));
  first.reset();
  EXPECT_EQ(desktop.window("main"), nullptr);
  EXPECT_TRUE(platform->create_window(window_spec("main"), events));
}

class WebView : public ::testing::Test {
 protected:
  void SetUp() override {
    events.navigation_policy = [](std::string_view url) { return url.starts_with("https://app.example/"); };
    window = open_window(*platform, window_spec("main"), events);
    ASSERT_NE(window, nullptr);
    desktop.clear_log();
  }
  const Desktop::WindowState& state() const { return *desktop.window("main"); }

  Desktop desktop;
  std::unique_ptr<platform::Platform> platform = desktop.make_platform();
  RecordingWindowEvents events;
  std::unique_ptr<platform::NativeWindow> window;
};

TEST_F(WebView, LoadsGoThroughTheHook) {
  ASSERT_TRUE(window->load_url("https://app.example/connexion-bureau?code=abc"));
  ASSERT_TRUE(window->load_url("https://elsewhere.example/"));
  EXPECT_EQ(state().current_url, "https://app.example/connexion-bureau?code=abc");
  EXPECT_EQ(state().loads, (std::vector<std::string>{"https://app.example/connexion-bureau?code=abc"}));
  EXPECT_EQ(desktop.log_lines(), (std::vector<std::string>{
                                     "main load_url https://app.example/connexion-bureau?code=abc",
                                     "main navigate https://app.example/connexion-bureau?code=abc",
                                     "main load_url https://elsewhere.example/",
                                     "main navigate https://elsewhere.example/ (refused)",
                                 }));
}

TEST_F(WebView, PageNavigationsAskTheHookAndAreNotLoads) {
  EXPECT_TRUE(desktop.page_navigates("main", "https://app.example/page"));
  EXPECT_FALSE(desktop.page_navigates("main", "https://foreign.example/"));
  EXPECT_FALSE(desktop.page_navigates("absent", "https://app.example/"));
  EXPECT_EQ(state().current_url, "https://app.example/page");
  EXPECT_TRUE(state().loads.empty());
}

TEST_F(WebView, ScriptsAreKeptInOrder) {
  ASSERT_TRUE(window->evaluate_script("one()"));
  ASSERT_TRUE(window->evaluate_script("two()"));
  EXPECT_EQ(state().evaluated_scripts, (std::vector<std::string>{"one()", "two()"}));
  EXPECT_EQ(desktop.command_lines(),
            (std::vector<std::string>{"main evaluate_script one()", "main evaluate_script two()"}));
}

TEST_F(WebView, CommandLinesLeaveOutQuestions) {
  ASSERT_TRUE(window->is_visible());
  ASSERT_TRUE(window->inner_size());
  ASSERT_TRUE(window->hide());
  EXPECT_EQ(desktop.log_lines(),
            (std::vector<std::string>{"main is_visible", "main inner_size", "main hide"}));
  EXPECT_EQ(desktop.command_lines(), (std::vector<std::string>{"main hide"}));
}

TEST_F(WebView, MessagesCarryTheOriginOfThePageShown) {
  struct OriginCase {
    const char* url;
    const char* origin;
  };
  const std::vector<OriginCase> cases{
      {"https://app.example/", "https://app.example"},
      {"https://APP.example:443/x?y#z", "https://app.example"},
      {"http://app.example:8080/", "http://app.example:8080"},
      {"http://app.example:80/", "http://app.example"},
      {"https://user:secret@app.example/", "https://app.example"},
      {"http://[::1]:3000/", "http://[::1]:3000"},
      {"local://localhost/index.html", "local://localhost"},
      {"about:blank", "null"},
      {"file:///tmp/x.html", "null"},
  };
  events.navigation_policy = [](std::string_view) { return true; };
  for (const OriginCase& c : cases) {
    ASSERT_TRUE(desktop.page_navigates("main", c.url));
    const auto reply = desktop.page_posts("main", PageMessage::Sender::page_script, "{}");
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(events.messages.back().origin, c.origin) << c.url;
  }
  desktop.page_posts("main", PageMessage::Sender::shell_world_top_frame, R"({"command":"x"})",
                     "https://given");
  EXPECT_EQ(events.messages.back().origin, "https://given");
  EXPECT_EQ(events.messages.back().sender, PageMessage::Sender::shell_world_top_frame);
  EXPECT_EQ(events.messages.back().body, R"({"command":"x"})");
  EXPECT_FALSE(desktop.page_posts("absent", PageMessage::Sender::page_script, "{}").ok);
}

TEST(LocalScheme, ServesPathsOfItsSchemeOnly) {
  Desktop desktop;
  auto platform = desktop.make_platform();
  std::vector<std::string> asked;
  ASSERT_TRUE(platform->register_local_scheme("local", [&](std::string_view path) {
    asked.emplace_back(path);
    return platform::LocalResponse{200, "text/html", "<p>"};
  }));
  EXPECT_FALSE(
      platform->register_local_scheme("local", [](std::string_view) { return platform::LocalResponse{}; }));

  const auto page = desktop.fetch_local("local://localhost/index.html?x=1#top");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->body, "<p>");
  ASSERT_TRUE(desktop.fetch_local("local://localhost").has_value());
  EXPECT_FALSE(desktop.fetch_local("other://localhost/index.html").has_value());
  EXPECT_FALSE(desktop.fetch_local("local:index.html").has_value());
  EXPECT_EQ(asked, (std::vector<std::string>{"/index.html", "/"}));
}

TEST(LocalScheme, MustComeBeforeTheFirstWindow) {
  Desktop desktop;
  auto platform = desktop.make_platform();
  RecordingWindowEvents events;
  auto window = open_window(*platform, window_spec("main"), events);
  EXPECT_FALSE(
      platform->register_local_scheme("local", [](std::string_view) { return platform::LocalResponse{}; }));
  EXPECT_EQ(desktop.log_lines().back(), "register_local_scheme local (failed)");
}

}  // namespace
}  // namespace shell::sim
