// Menu items, the tray and its menu as the user sees them, and the text of key combinations.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recorders.hpp"
#include "shell/sim/desktop.hpp"

namespace shell::sim {
namespace {

using platform::MenuItemSpec;
using testing::RecordingDesktopEvents;

MenuItemSpec item(MenuItemSpec::Kind kind, std::string id, bool enabled = true) {
  MenuItemSpec spec;
  spec.kind = kind;
  spec.id = std::move(id);
  spec.label = "label";
  spec.enabled = enabled;
  return spec;
}

class TrayMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const MenuItemSpec& spec :
         {item(MenuItemSpec::Kind::normal, "ouvrir"), item(MenuItemSpec::Kind::separator, ""),
          item(MenuItemSpec::Kind::check, "demarrage"), item(MenuItemSpec::Kind::normal, "grise", false)}) {
      auto created = platform->create_menu_item(spec);
      ASSERT_TRUE(created);
      items.push_back(*created);
    }
    auto menu = platform->create_menu(items);
    ASSERT_TRUE(menu);
    platform::TraySpec spec;
    spec.id = "tray";
    spec.tooltip = "Tip";
    spec.menu_on_left_click = true;
    spec.menu = *menu;
    auto created = platform->create_tray(spec);
    ASSERT_TRUE(created);
    tray = std::move(*created);
  }

  Desktop desktop;
  std::unique_ptr<platform::Platform> platform = desktop.make_platform();
  std::vector<std::shared_ptr<platform::NativeMenuItem>> items;
  std::unique_ptr<platform::NativeTray> tray;
  RecordingDesktopEvents events;
};

TEST_F(TrayMenu, TrayKeepsItsSpecAndMenu) {
  const Desktop::TrayState* state = desktop.tray("tray");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->spec.tooltip, "Tip");
  EXPECT_TRUE(state->spec.menu_on_left_click);
  ASSERT_EQ(state->items.size(), 4U);
  EXPECT_EQ(state->items[2].id, "demarrage");
  EXPECT_EQ(desktop.log_lines(),
            (std::vector<std::string>{"create_menu_item ouvrir", "create_menu_item",
                                      "create_menu_item demarrage", "create_menu_item grise",
                                      "create_menu ouvrir,-,demarrage,grise", "create_tray tray"}));
}

TEST_F(TrayMenu, ChoosingACheckItemTogglesItBeforeTheHandlerRuns) {
  std::vector<bool> checked_in_handler;
  events.on_menu = [&](std::string_view, std::string_view) {
    checked_in_handler.push_back(items[2]->is_checked().value_or(false));
  };
  desktop.then([](Desktop& d) {
    d.choose_menu_item("tray", "demarrage");
    d.choose_menu_item("tray", "demarrage");
    d.choose_menu_item("tray", "ouvrir");
  });
  ASSERT_EQ(platform->run(events), Desktop::kScriptEnded);
  EXPECT_EQ(checked_in_handler, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(events.events, (std::vector<std::string>{"started", "menu tray/demarrage", "menu tray/demarrage",
                                                     "menu tray/ouvrir"}));
}

TEST_F(TrayMenu, DisabledItemsCannotBeChosen) {
  desktop.then([](Desktop& d) { d.choose_menu_item("tray", "grise"); });
  ASSERT_EQ(platform->run(events), Desktop::kScriptEnded);
  EXPECT_EQ(events.events, (std::vector<std::string>{"started"}));
}

TEST_F(TrayMenu, CheckMarkSetByTheShellShowsInTheTray) {
  ASSERT_TRUE(items[2]->set_checked(true));
  EXPECT_TRUE(desktop.tray("tray")->items[2].checked);
  EXPECT_TRUE(items[2]->spec().checked);
  EXPECT_EQ(desktop.log_lines().back(), "demarrage set_checked true");
  // Only check items carry a mark.
  EXPECT_FALSE(items[0]->set_checked(true));
  EXPECT_FALSE(desktop.tray("tray")->items[0].checked);
}

TEST_F(TrayMenu, DroppedTrayIsGone) {
  tray.reset();
  EXPECT_EQ(desktop.tray("tray"), nullptr);
}

TEST_F(TrayMenu, SecondTrayWithTheSameIdIsRefused) {
  platform::TraySpec spec;
  spec.id = "tray";
  EXPECT_FALSE(platform->create_tray(spec));
}

struct TextCase {
  Shortcut shortcut;
  const char* text;
};

TEST(ShortcutText, NamesModifiersInAFixedOrderThenTheKey) {
  const std::vector<TextCase> cases{
      {{Modifier::alt, Key::space}, "Alt+Space"},
      {{Modifier::shift | Modifier::control, Key::q}, "Control+Shift+Q"},
      {{Modifiers::from_bits(0x0F), Key::digit7}, "Control+Alt+Shift+Super+7"},
      {{Modifiers(), Key::f12}, "F12"},
      {{Modifier::super, Key::a}, "Super+A"},
      {{Modifier::super, Key::z}, "Super+Z"},
      {{Modifiers(), Key::digit0}, "0"},
      {{Modifiers(), Key::backspace}, "Backspace"},
      {{Modifiers(), Key::escape}, "Escape"},
      {{Modifier::control, Key::f1}, "Control+F1"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(shortcut_text(c.shortcut), c.text);
}

}  // namespace
}  // namespace shell::sim
