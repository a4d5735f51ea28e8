/*
 * Checks the entries of the tray menu and how the login entry's check mark follows the autostart
 * file, with the application on a simulated desktop but the file on the real file system. Tests
 * put the file in its starting state, queue menu choices as steps, call run(), then compare the
 * file with the mark. The two are checked separately because the file decides what a click does,
 * while the mark only shows the outcome.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app_on_sim.hpp"

namespace uxa::testing {
namespace {

using Sim = shell::sim::Desktop;
using Kind = shell::platform::MenuItemSpec::Kind;

class Tray : public AppOnSim {
 protected:
  // Call it before run() for the start to find the entry. The folder is created first because an
  // output stream does not create missing folders.
  void write_autostart_entry() {
    std::filesystem::create_directories(autostart_entry().parent_path());
    std::ofstream(autostart_entry()) << "[Desktop Entry]\n";
  }
  // The mark on the live menu, from a step, or as the script left it.
  std::optional<bool> check_mark(const Sim* live = nullptr) const {
    // The local variable hides the member function of the same name even in its own initializer,
    // hence this->tray().
    const auto* tray = live != nullptr ? live->tray("uxa") : this->tray();
    if (tray == nullptr) return std::nullopt;
    for (const auto& item : tray->items) {
      if (item.id == "demarrage") return item.checked;
    }
    // No tray or no such item gives nullopt, which equals neither true nor false, so a missing
    // entry cannot pass for an unchecked one.
    return std::nullopt;
  }
};

TEST_F(Tray, TheMenuHasItsFiveEntriesInOrder) {
  ASSERT_EQ(run(), Sim::kScriptEnded);
  const auto* icon = tray();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->spec.tooltip, "Uxa");
  EXPECT_TRUE(icon->spec.menu_on_left_click);
  ASSERT_TRUE(icon->spec.icon.has_value());
  EXPECT_EQ(icon->spec.icon->width, 32U);
  // Four bytes per pixel: 32 x 4 = 128 bytes a row, so 4096 bytes make 32 rows.
  EXPECT_EQ(icon->spec.icon->rgba.size(), 4096U);
  EXPECT_EQ(icon->spec.icon_name, identifier);

  // The separators count as entries, hence five. The assertion also guards the fixed indexes
  // below.
  ASSERT_EQ(icon->items.size(), 5U);
  const auto& items = icon->items;
  EXPECT_EQ(items[0].kind, Kind::normal);
  EXPECT_EQ(items[0].id, "ouvrir");
  EXPECT_EQ(items[0].label, "Ouvrir Uxa");
  EXPECT_EQ(items[0].accelerator, (shell::Shortcut{shell::Modifier::alt, shell::Key::space}));
  EXPECT_EQ(items[1].kind, Kind::separator);
  EXPECT_EQ(items[2].kind, Kind::check);
  EXPECT_EQ(items[2].id, "demarrage");
  EXPECT_EQ(items[2].label, "Lancer à l'ouverture de session");
  EXPECT_FALSE(items[2].accelerator.has_value());
  EXPECT_FALSE(items[2].checked);
  EXPECT_EQ(items[3].kind, Kind::separator);
  EXPECT_EQ(items[4].id, "quitter");
  EXPECT_EQ(items[4].label, "Quitter Uxa");
  // CmdOrCtrl is Control on this desktop.
  EXPECT_EQ(items[4].accelerator, (shell::Shortcut{shell::Modifier::control, shell::Key::q}));
  for (const auto& item : items)
    EXPECT_TRUE(item.enabled) << item.id;
}

TEST_F(Tray, TheCheckMarkStartsFromTheLoginItemOnDisk) {
  write_autostart_entry();
  ASSERT_EQ(run(), Sim::kScriptEnded);
  EXPECT_EQ(check_mark(), true);
}

TEST_F(Tray, TogglingWritesThenRemovesTheLoginItem) {
  desk.then([](Sim& d) { d.choose_menu_item("uxa", "demarrage"); });
  // The first click's result has to be read between the two clicks, since the second one undoes
  // it.
  desk.then([this](Sim& d) {
    EXPECT_TRUE(std::filesystem::exists(autostart_entry()));
    EXPECT_EQ(check_mark(&d), true);
  });
  desk.then([](Sim& d) { d.choose_menu_item("uxa", "demarrage"); });
  ASSERT_EQ(run(), Sim::kScriptEnded);
  EXPECT_FALSE(std::filesystem::exists(autostart_entry()));
  EXPECT_EQ(check_mark(), false);
}

TEST_F(Tray, TheToggleActsOnTheRealStateNotOnTheMark) {
  write_autostart_entry();
  // Removed once the application has started, so the mark still says on while the file is gone. A
  // toggle that trusted the mark would switch the login item off and leave no file.
  desk.then([this](Sim&) { std::filesystem::remove(autostart_entry()); });
  desk.then([](Sim& d) { d.choose_menu_item("uxa", "demarrage"); });
  ASSERT_EQ(run(), Sim::kScriptEnded);
  // The file was gone, so the click wrote it again and the mark stays shown.
  EXPECT_TRUE(std::filesystem::exists(autostart_entry()));
  EXPECT_EQ(check_mark(), true);
}

TEST_F(Tray, AFailedRegistrationLeavesTheMarkHidden) {
  // A file where the autostart folder should be: nothing can be written there.
  std::filesystem::create_directories(home / ".config");
  std::ofstream(home / ".config/autostart") << "not a folder";
  desk.then([](Sim& d) { d.choose_menu_item("uxa", "demarrage"); });
  // The failed write does not end the application: the run still reaches the end of its steps.
  ASSERT_EQ(run(), Sim::kScriptEnded);
  EXPECT_EQ(check_mark(), false);
}

}  // namespace
}  // namespace uxa::testing
