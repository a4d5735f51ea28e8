// Accelerator text as the desktop portal reads a preferred trigger, and as a French-speaking
// user reads the keys in a message.

#include "keys/shortcut_spelling.hpp"

#include <gtest/gtest.h>

#include "shell/shortcut.hpp"

namespace shell::gtk {
namespace {

struct NamesCase {
  const char* accelerator;
  const char* trigger;
  const char* french;
};

class ShortcutNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(ShortcutNames, SpellTheCombination) {
  const auto& c = GetParam();
  const auto shortcut = parse_accelerator(c.accelerator);
  ASSERT_TRUE(shortcut.has_value()) << c.accelerator;
  EXPECT_EQ(portal_trigger(*shortcut), c.trigger) << c.accelerator;
  EXPECT_EQ(french_key_label(*shortcut), c.french) << c.accelerator;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortcutNames,
    ::testing::Values(
        NamesCase{"Alt+Space", "ALT+space", "Alt+Espace"},
        NamesCase{"Option+Space", "ALT+space", "Alt+Espace"},
        // Modifiers come out in one order whatever the order written.
        NamesCase{"Shift+Alt+Control+Super+F12", "CTRL+ALT+SHIFT+LOGO+F12", "Ctrl+Alt+Maj+Super+F12"},
        NamesCase{"Ctrl+Q", "CTRL+q", "Ctrl+Q"}, NamesCase{"Super+0", "LOGO+0", "Super+0"},
        NamesCase{"Shift+9", "SHIFT+9", "Maj+9"}, NamesCase{"Ctrl+Enter", "CTRL+Return", "Ctrl+Entrée"},
        NamesCase{"Alt+Escape", "ALT+Escape", "Alt+Échap"}, NamesCase{"Alt+Tab", "ALT+Tab", "Alt+Tab"},
        NamesCase{"Ctrl+Backspace", "CTRL+BackSpace", "Ctrl+Retour arrière"}, NamesCase{"F1", "F1", "F1"},
        NamesCase{"z", "z", "Z"}));

}  // namespace
}  // namespace shell::gtk
