// The URL launcher and global shortcuts on the simulated desktop.

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_facility.hpp"
#include "shell/app.hpp"
#include "shell/global_shortcuts.hpp"
#include "shell/sim/desktop.hpp"
#include "shell/url_launcher.hpp"

namespace shell {
namespace {

using testing::parsed;

// Both settings get a desktop and an app of their own, so a script added with interception on
// can't be counted in the pass with it off.
TEST(UrlLauncher, InterceptionScriptGoesToEveryWindowInTheShellWorldUnlessSwitchedOff) {
  for (const bool intercept : {true, false}) {
    sim::Desktop desktop;
    AppBuilder builder(desktop.loader(), testing::test_launch());
    builder.register_facility(UrlLauncher(UrlLauncher::Settings{intercept}));
    auto app = std::move(builder).build(Config{});
    ASSERT_TRUE(app.has_value()) << app.error().description;
    // Taken before app is moved into run_until_exit below; the queued body uses this handle and no
    // longer touches app.
    const AppHandle handle = app->handle();
    desktop.then([&](sim::Desktop& d) {
      ASSERT_TRUE(WindowBuilder(handle, "main", parsed("https://app.example/")).build().has_value());
      const auto& scripts = d.window("main")->spec.user_scripts;
      // The return leaves only this body. The loop still goes on to the other setting, and with
      // interception off the window must carry no user script at all.
      if (!intercept) {
        EXPECT_THAT(scripts, ::testing::IsEmpty());
        return;
      }
      ASSERT_EQ(scripts.size(), 1U);
      EXPECT_EQ(scripts[0].source, UrlLauncher::link_click_script());
      // The world matters to the page channel, which refuses a message sent by the page's own
      // script even when its origin and command are granted.
      EXPECT_EQ(scripts[0].world, platform::UserScript::World::shell);
      EXPECT_TRUE(scripts[0].top_frame_only);
    });
    static_cast<void>(std::move(app).value().run_until_exit({}));
  }
}

// The accepted URLs show what reaches the backend: the parsed form, with a lower-case host and the
// space written as %20, not the text that was passed in.
TEST(UrlLauncher, OpensOnlyAbsoluteUrlsOnTheMainThread) {
  sim::Desktop desktop;
  AppBuilder builder(desktop.loader(), testing::test_launch());
  builder.register_facility(UrlLauncher());
  auto app = std::move(builder).build(Config{});
  ASSERT_TRUE(app.has_value()) << app.error().description;
  const AppHandle handle = app->handle();
  desktop.then([&](sim::Desktop& d) {
    const auto* launcher = &handle.facility<UrlLauncher>();
    EXPECT_TRUE(launcher->open_url(handle, "mailto:someone@example.com").has_value());
    EXPECT_TRUE(launcher->open_url(handle, "https://EXAMPLE.com/a b").has_value());
    // Neither this text nor the next has a scheme, and there is no base URL to resolve them
    // against, so both are refused.
    EXPECT_FALSE(launcher->open_url(handle, "relative/path").has_value());
    EXPECT_FALSE(launcher->open_url(handle, "$(reboot)").has_value());
    // Starts as true so that the check below passes only if the thread really stored a refusal;
    // join makes the value ready to read.
    bool off_thread = true;
    std::thread([&] { off_thread = launcher->open_url(handle, "https://example.com/").has_value(); }).join();
    EXPECT_FALSE(off_thread);
    // Exact contents in order: the two accepted calls and nothing from the three refused ones.
    EXPECT_THAT(d.opened_uris(),
                ::testing::ElementsAre("mailto:someone@example.com", "https://example.com/a%20b"));
  });
  static_cast<void>(std::move(app).value().run_until_exit({}));
}

// Outcomes of registering come back through a callback given with each request, while key events
// go to the one handler given to the facility.
TEST(GlobalShortcuts, RegistersThroughTheBackendAndDeliversEachEvent) {
  sim::Desktop desktop;
  std::vector<std::string> events;
  AppBuilder builder(desktop.loader(), testing::test_launch());
  builder.register_facility(GlobalShortcuts([&](const AppHandle&, const Shortcut& shortcut,
                                                ShortcutState state) {
    events.push_back(to_accelerator(shortcut) + (state == ShortcutState::pressed ? " pressed" : " released"));
  }));
  auto app = std::move(builder).build(Config{});
  ASSERT_TRUE(app.has_value()) << app.error().description;
  const AppHandle handle = app->handle();
  const Shortcut alt_space{Modifier::alt, Key::space};
  desktop.then([&](sim::Desktop& d) {
    auto* shortcuts = &handle.facility<GlobalShortcuts>();
    std::vector<bool> outcomes;
    const auto note = [&](const Status& outcome) { outcomes.push_back(outcome.has_value()); };
    shortcuts->register_shortcut(handle, alt_space, "Afficher", "Hors d'atteinte", note);
    EXPECT_THAT(d.registered_shortcuts(), ::testing::ElementsAre(alt_space));
    // Set after the first registration, so only the second one fails. Its request is still
    // recorded, which is why two requests are expected below but one success.
    d.fail("register_shortcut");
    shortcuts->register_shortcut(handle, Shortcut{Modifier::control, Key::q}, "Quitter", "", note);
    EXPECT_THAT(outcomes, ::testing::ElementsAre(true, false));
    ASSERT_EQ(d.shortcut_requests().size(), 2U);
    EXPECT_EQ(d.shortcut_requests()[0].description, "Afficher");
    EXPECT_EQ(d.shortcut_requests()[0].grab_out_of_reach, "Hors d'atteinte");
    d.press_shortcut(alt_space);
    // Events are read in a later step, after the press has been delivered. This inner body may use
    // events, which belongs to the test, but not outcomes, which ends with the outer body.
    d.then([&](sim::Desktop&) {
      EXPECT_THAT(events, ::testing::ElementsAre("Alt+Space pressed", "Alt+Space released"));
    });
  });
  static_cast<void>(std::move(app).value().run_until_exit({}));
}

}  // namespace
}  // namespace shell
