#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_on_sim.hpp"
#include "lib/bridge_script.hpp"
#include "lib/setup.hpp"
#include "shell/config.hpp"

namespace uxa::testing {
namespace {

using Sim = shell::sim::Desktop;
using shell::platform::UserScript;

class Startup : public AppOnSim {};

TEST_F(Startup, SetsUpWindowTrayShortcutInThatOrder) {
  EXPECT_EQ(run(), Sim::kScriptEnded);
  const long window = index_of({"create_window", "main"});
  const long open = index_of({"create_menu_item", "ouvrir"});
  const long login = index_of({"create_menu_item", "demarrage"});
  const long quit = index_of({"create_menu_item", "quitter"});
  const long tray = index_of({"create_tray", "uxa"});
  const long shortcut = index_of({"register_shortcut", "Alt+Space"});
  ASSERT_GE(window, 0);
  EXPECT_LT(window, open);
  EXPECT_LT(open, login);
  EXPECT_LT(login, quit);
  EXPECT_LT(quit, tray);
  EXPECT_LT(tray, shortcut);
}

// The desktop has no words of its own: the app's reach it with the web session, the main
// window and the shortcut's registration.
TEST_F(Startup, HandsTheDesktopTheAppsWords) {
  ASSERT_EQ(run(), Sim::kScriptEnded);
  const auto& session = desk.web_session();
  ASSERT_TRUE(session.has_value());
  // The name a download gets in the folder when the server leaves it none.
  EXPECT_EQ(session->downloads.file_name("https://app.uxa.fr/exports/"), "téléchargement");
  EXPECT_EQ(session->downloads.texts.failed_title, "Échec du téléchargement");
  ASSERT_NE(main_window(), nullptr);
  EXPECT_EQ(main_window()->spec.texts.download_open_button, "Ouvrir");
  EXPECT_EQ(main_window()->spec.texts.notice_action, session->downloads.texts.notice_action);
  ASSERT_EQ(desk.shortcut_requests().size(), 1U);
  const shell::ShortcutTexts words = desk.shortcut_requests()[0].texts;
  EXPECT_EQ(words.keys.space, "Espace");
  EXPECT_NE(words.key_taken.find("{key} est déjà pris"), std::string::npos);
}

TEST_F(Startup, TheLoginMarkerOnlyHidesTheWindow) {
  ASSERT_EQ(run(), Sim::kScriptEnded);
  // The first run's instance still listens in this process: the second needs its own.
  std::filesystem::remove(socket_path());
  identifier += "-login";
  Sim at_login;
  ASSERT_EQ(run_on_desktop(at_login, {"--au-demarrage"}), Sim::kScriptEnded);

  const auto* shown = main_window();
  const auto* hidden = main_window(at_login);
  ASSERT_TRUE(shown && hidden);
  EXPECT_TRUE(shown->visible && shown->focused);
  EXPECT_FALSE(hidden->visible || hidden->focused);
  EXPECT_FALSE(hidden->spec.visible);
  // The page loads all the same, and the rest of the set-up is the same request for request.
  EXPECT_EQ(hidden->current_url, "https://app.uxa.fr/");
  EXPECT_EQ(desk.command_lines(), at_login.command_lines());
}

// The page is what the user waits for: before its load only what the web view needs to
// exist reaches the desktop, the window comes on screen after the load is asked for, and
// the facilities' own start (the offer to launchers) waits behind the whole set-up.
void expect_page_loads_first(const Sim& desktop, const Sim::WindowState& main, bool shown) {
  const auto& log = desktop.log();
  // The place of the first request of `operation`; the log's size when there is none.
  const auto position = [&](std::string_view operation) {
    return static_cast<std::size_t>(std::ranges::find(log, operation, &Sim::Request::operation) -
                                    log.begin());
  };
  const std::size_t load = position("navigate");
  ASSERT_LT(load, log.size());
  EXPECT_EQ(log[load].label, "main");
  EXPECT_EQ(log[load].argument, "https://app.uxa.fr/");
  EXPECT_FALSE(log[load].failed);
  std::vector<std::string> before_load;
  for (std::size_t index = 0; index < load; ++index)
    before_load.push_back(log[index].operation);
  // The monitors are a question the desktop answers at once, for the window's opening size.
  EXPECT_EQ(before_load, (std::vector<std::string>{"set_web_session", "register_local_scheme", "monitors",
                                                   "create_window"}));

  if (shown) {
    ASSERT_TRUE(main.first_shown_after.has_value());
    EXPECT_GT(*main.first_shown_after, load);
  } else {
    EXPECT_EQ(main.first_shown_after, std::nullopt);
  }

  const std::size_t offered = position("offer_activation");
  ASSERT_LT(offered, log.size());
  EXPECT_GT(offered, position("create_tray"));
  EXPECT_GT(offered, position("register_shortcut"));
}

TEST_F(Startup, ThePageLoadsBeforeAnythingThatCanWait) {
  ASSERT_EQ(run(), Sim::kScriptEnded);
  ASSERT_NE(main_window(), nullptr);
  expect_page_loads_first(desk, *main_window(), true);
}

TEST_F(Startup, ALoginStartLoadsThePageFirstAndNeverShowsTheWindow) {
  ASSERT_EQ(run({"--au-demarrage"}), Sim::kScriptEnded);
  ASSERT_NE(main_window(), nullptr);
  expect_page_loads_first(desk, *main_window(), false);
}

TEST_F(Startup, TheWindowGetsExactlyItsSettings) {
  ASSERT_EQ(run(), Sim::kScriptEnded);
  const auto* main = main_window();
  ASSERT_NE(main, nullptr);
  const auto& spec = main->spec;
  EXPECT_EQ(spec.title, "Uxa");
  EXPECT_EQ(spec.url, "https://app.uxa.fr/");
  EXPECT_EQ(spec.inner_size, (shell::LogicalSize{1200, 820}));
  EXPECT_EQ(spec.min_inner_size, (shell::LogicalSize{400, 560}));
  EXPECT_TRUE(spec.visible && spec.resizable && spec.decorated);

  // The bridge script is the only page-world script, in the top frame only; the shell adds
  // its own link-click interception in its own world.
  std::vector<UserScript> page_scripts;
  std::ranges::copy_if(spec.user_scripts, std::back_inserter(page_scripts),
                       [](const UserScript& s) { return s.world == UserScript::World::page; });
  ASSERT_EQ(page_scripts.size(), 1U);
  EXPECT_TRUE(page_scripts[0].top_frame_only);
  const auto origin = url::parse("https://app.uxa.fr").value().origin();
  EXPECT_EQ(page_scripts[0].source, bridge_script(origin, shell::SemanticVersion{0, 1, 0, {}, {}}, "linux"));
}

// The window opens no larger than the work area of a small screen, down to its minimum.
TEST_F(Startup, TheWindowOpensWithinTheWorkAreaOfASmallScreen) {
  struct Case {
    const char* what = "";
    shell::Monitor monitor;
    shell::LogicalSize opened;
  };
  const Case cases[] = {
      {"800 pixels high, a panel taking 30",
       {.name = "laptop", .size = {1280, 800}, .work_position = {0, 30}, .work_size = {1280, 770}},
       {1200, 770}},
      {"twice as dense", {.name = "dense", .size = {2000, 1600}, .scale_factor = 2.0}, {1000, 800}},
      {"smaller than the minimum", {.name = "tiny", .size = {300, 400}}, {400, 560}},
      {"room enough", {.name = "large", .size = {1920, 1080}}, {1200, 820}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sim screen;
    screen.set_monitors({c.monitor});
    ASSERT_EQ(run_on_desktop(screen, {}), Sim::kScriptEnded);
    const auto* main = main_window(screen);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->spec.inner_size, c.opened);
    EXPECT_EQ(main->spec.min_inner_size, (shell::LogicalSize{400, 560}));
  }
}

TEST_F(Startup, RegistersTheSecondWindowTrayAndShortcutOnlyOnce) {
  ASSERT_EQ(run(), Sim::kScriptEnded);
  EXPECT_EQ(count_of({"create_window"}), 1);
  EXPECT_EQ(count_of({"create_tray"}), 1);
  EXPECT_EQ(count_of({"register_shortcut"}), 1);
}

TEST_F(Startup, AShortcutHeldElsewhereIsReportedAndTheRestStillWorks) {
  desk.fail("register_shortcut");
  desk.then([](Sim& d) { d.choose_menu_item("uxa", "ouvrir"); });
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(run({"uxa://ouvrir"}), Sim::kScriptEnded);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("[uxa] raccourci \u2325 Espace indisponible : ", 0), 0U) << err;
  EXPECT_EQ(std::ranges::count(err, '\n'), 1);
  EXPECT_TRUE(err.ends_with("\n"));
  // The link given at start was still handled, and the menu still works.
  EXPECT_GE(index_of({"main show"}), 0);
  EXPECT_EQ(main_window()->evaluated_scripts.size(), 1U);
}

// Desktops that ask the user first answer the registration after the set-up step is over.
TEST_F(Startup, ALateRefusalIsReportedOnceAndTheMenuKeepsTheAccelerator) {
  desk.answer_shortcuts_later();
  desk.then([](Sim& d) {
    EXPECT_TRUE(d.registered_shortcuts().empty());
    d.answer_shortcut("le bureau utilise déjà Alt+Espace");
  });
  desk.then([](Sim& d) {
    d.answer_shortcut("une seconde réponse");
    d.press_shortcut(alt_space());
  });
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(run({"--au-demarrage"}), Sim::kScriptEnded);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[uxa] raccourci \u2325 Espace indisponible : le bureau utilise déjà Alt+Espace\n");
  ASSERT_EQ(desk.shortcut_requests().size(), 1U);
  EXPECT_EQ(desk.shortcut_requests()[0].description, "Afficher ou masquer Uxa");
  ASSERT_NE(tray(), nullptr);
  const auto open = std::ranges::find(tray()->items, "ouvrir", &shell::platform::MenuItemSpec::id);
  ASSERT_NE(open, tray()->items.end());
  EXPECT_EQ(open->accelerator, alt_space());
}

TEST_F(Startup, ALateGrantWritesNothingAndTheShortcutToggles) {
  desk.answer_shortcuts_later();
  desk.then([](Sim& d) { d.answer_shortcut(); });
  desk.then([](Sim& d) { d.press_shortcut(alt_space()); });
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(run({"--au-demarrage"}), Sim::kScriptEnded);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(desk.registered_shortcuts(), std::vector<shell::Shortcut>{alt_space()});
  ASSERT_NE(main_window(), nullptr);
  EXPECT_TRUE(main_window()->visible && main_window()->focused);
}

TEST_F(Startup, ThePackagedPageIsServedUnderTheLocalOrigin) {
  desk.then([](Sim& d) {
    const auto root = d.fetch_local("app-local://localhost/");
    const auto page = d.fetch_local("app-local://localhost/index.html");
    const auto missing = d.fetch_local("app-local://localhost/autre.html");
    ASSERT_TRUE(root && page && missing);
    EXPECT_EQ(root->status, 200);
    EXPECT_EQ(root->body, page->body);
    EXPECT_NE(page->body.find("Uxa s'ouvre sur app.uxa.fr\u2026"), std::string::npos);
    EXPECT_EQ(missing->status, 404);
  });
  ASSERT_EQ(run(), Sim::kScriptEnded);
}

using StartupDeathTest = Startup;

TEST_F(StartupDeathTest, AWindowThatCannotBeCreatedEndsTheStart) {
  desk.fail("create_window");
  EXPECT_DEATH(run(), "set-up");
}

TEST_F(StartupDeathTest, ATrayThatCannotBeBuiltEndsTheStart) {
  desk.fail("create_tray");
  EXPECT_DEATH(run(), "set-up");
}

TEST_F(StartupDeathTest, AMenuItemThatCannotBeCreatedEndsTheStart) {
  desk.fail_menu_item("quitter");
  EXPECT_DEATH(run(), "set-up");
}

}  // namespace
}  // namespace uxa::testing

namespace uxa::testing {
namespace {

// The set-up step on its own, with its result kept instead of ending the process.
TEST_F(Startup, NothingAfterAFailedWindowCreationRuns) {
  desk.fail("create_window");
  std::optional<shell::Status> result;
  shell::LaunchContext launch{
      .arguments = {"/opt/uxa/uxa-desktop"}, .working_directory = "/", .executable_path = {}};
  shell::AppBuilder builder(desk.loader(), launch);
  builder.setup([&result](const shell::AppHandle& handle) {
    result = set_up(handle);
    return shell::Status{};
  });
  auto app = std::move(builder).build(shell::Config{.product_name = "Uxa", .identifier = identifier});
  ASSERT_TRUE(app);
  std::move(*app).run_until_exit([](const shell::AppHandle&, const shell::RunEvent&) {});
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
  EXPECT_EQ(index_of({"create_menu_item"}), -1);
  EXPECT_EQ(index_of({"create_tray"}), -1);
  EXPECT_EQ(index_of({"register_shortcut"}), -1);
}

}  // namespace
}  // namespace uxa::testing
