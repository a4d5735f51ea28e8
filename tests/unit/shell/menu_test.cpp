// Menu entries and the tray icon: what the backend is asked for, thread rules and the
// routing of menu choices.

#include "shell/menu.hpp"

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_facility.hpp"
#include "shell/app.hpp"
#include "shell/sim/desktop.hpp"

namespace shell {
namespace {

using Kind = platform::MenuItemSpec::Kind;

// Builds a plain app for each test. The desktop is declared first and so destroyed last, since the
// app is built on its loader.
struct MenuFixture : ::testing::Test {
  sim::Desktop desktop;
  // Empty until SetUp has built the app, because building can fail and has to be asserted there.
  std::optional<App> app;

  void SetUp() override {
    auto built = AppBuilder(desktop.loader(), testing::test_launch()).build(Config{});
    ASSERT_TRUE(built.has_value()) << built.error().description;
    app.emplace(std::move(built).value());
  }
  // Uses the app up, so a test calls it once and puts all its steps in the body. The cast moves
  // nothing out of the optional by itself, which lets the body go on calling handle().
  void run(std::function<void(sim::Desktop&)> body) {
    desktop.then(std::move(body));
    static_cast<void>(std::move(*app).run_until_exit({}));
  }
  [[nodiscard]] const AppHandle& handle() const { return app->handle(); }
};

// The tray gets its entries in the order open, separator, start, quit, so the items are checked at
// indexes 0 to 3 in that order and not in the order they were created.
TEST_F(MenuFixture, TrayCarriesItsMenuAndRoutesChoicesByTrayId) {
  std::vector<std::string> chosen;
  run([&](sim::Desktop& d) {
    auto open = MenuItem::create(handle(), "open", "Open", true, "Alt+Space");
    auto start = CheckMenuItem::create(handle(), "start", "Start", true, true, std::nullopt);
    auto gap = Separator::create(handle());
    auto quit = MenuItem::create(handle(), "quit", "Quit", false, "not an accelerator");
    // Checked together before any of the four is dereferenced to build the menu.
    ASSERT_TRUE(open && start && gap && quit);
    EXPECT_EQ(open->id(), "open");
    EXPECT_EQ(start->id(), "start");
    auto menu = Menu::with_items(handle(), {*open, *gap, *start, *quit});
    ASSERT_TRUE(menu.has_value()) << menu.error().description;
    const Status built =
        TrayIconBuilder("tray")
            .tooltip("Tip")
            .menu(*menu)
            .show_menu_on_left_click(true)
            .icon_name("themed-tray")
            .on_menu_event([&](const AppHandle&, std::string_view id) { chosen.emplace_back(id); })
            .build(handle());
    ASSERT_TRUE(built.has_value()) << built.error().description;

    // Looked up by the builder's id; the null check has to stop the body before the fields are
    // read, as the size check does before the items are indexed.
    const auto* tray = d.tray("tray");
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->spec.tooltip, "Tip");
    EXPECT_TRUE(tray->spec.menu_on_left_click);
    EXPECT_FALSE(tray->spec.icon.has_value());
    EXPECT_EQ(tray->spec.icon_name, "themed-tray");
    ASSERT_EQ(tray->items.size(), 4U);
    EXPECT_EQ(tray->items[0].kind, Kind::normal);
    EXPECT_EQ(tray->items[0].accelerator, (Shortcut{Modifier::alt, Key::space}));
    EXPECT_EQ(tray->items[1].kind, Kind::separator);
    EXPECT_EQ(tray->items[2].kind, Kind::check);
    EXPECT_TRUE(tray->items[2].checked);
    EXPECT_EQ(tray->items[3].id, "quit");
    EXPECT_FALSE(tray->items[3].enabled);
    EXPECT_FALSE(tray->items[3].accelerator.has_value()) << "unreadable accelerator text leaves none";

    // Read back through the entry itself, which started out checked, so a change that was accepted
    // but not kept would show.
    ASSERT_TRUE(start->set_checked(false).has_value());
    auto checked = start->is_checked();
    ASSERT_TRUE(checked.has_value());
    EXPECT_FALSE(*checked);

    d.choose_menu_item("tray", "open");
    // This choice names a tray that was never built, so its event reaches no handler. The next one
    // names the right tray with an id no entry has and is still delivered: routing looks at the
    // tray, not at the entry. The handler thus sees "open" and "unknown".
    d.choose_menu_item("elsewhere", "open");
    d.choose_menu_item("tray", "unknown");
    d.then([&](sim::Desktop&) { EXPECT_THAT(chosen, ::testing::ElementsAre("open", "unknown")); });
  });
}

// The first tray is kept by no variable here, yet its id stays taken and the second build is
// refused.
TEST_F(MenuFixture, DuplicateTrayIdAndBackendFailuresAreErrors) {
  run([&](sim::Desktop& d) {
    ASSERT_TRUE(TrayIconBuilder("tray").build(handle()).has_value());
    EXPECT_FALSE(TrayIconBuilder("tray").build(handle()).has_value());
    // The new id rules out a duplicate as the cause, leaving the backend's failure as the reason.
    d.fail("create_tray");
    EXPECT_FALSE(TrayIconBuilder("another").build(handle()).has_value());
    d.fail_menu_item("broken");
    EXPECT_FALSE(MenuItem::create(handle(), "broken", "Broken", true, std::nullopt).has_value());
  });
}

TEST_F(MenuFixture, EntriesAreMadeOnTheMainThreadOnly) {
  run([&](sim::Desktop& d) {
    // Drops what building the app logged, so that the empty log below speaks only of the thread's
    // attempts.
    d.clear_log();
    std::vector<bool> made;
    // Each call is made whatever the one before it returned, and join comes before the results are
    // read.
    std::thread([&] {
      made = {MenuItem::create(handle(), "a", "A", true, std::nullopt).has_value(),
              CheckMenuItem::create(handle(), "b", "B", true, false, std::nullopt).has_value(),
              Separator::create(handle()).has_value(), Menu::with_items(handle(), {}).has_value(),
              TrayIconBuilder("t").build(handle()).has_value()};
    }).join();
    EXPECT_THAT(made, ::testing::Each(false));
    // A refusal has to come before the backend is asked for anything, not after it has begun.
    EXPECT_THAT(d.command_lines(), ::testing::IsEmpty());
  });
}

}  // namespace
}  // namespace shell
