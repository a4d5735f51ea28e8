// Accelerator text as the desktop portal reads a preferred trigger, as a French-speaking user
// reads the keys in a message, in the app's words for them, and as KDE's shortcut service
// takes them, in Qt's codes.

#include "keys/shortcut_spelling.hpp"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "lib/desktop_texts.hpp"
#include "platform/text_pattern.hpp"
#include "shell/shortcut.hpp"

namespace shell::gtk {
namespace {

struct NamesCase {
  const char* accelerator;
  const char* trigger;
  const char* french;
  std::int32_t qt;
};

class ShortcutNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(ShortcutNames, SpellTheCombination) {
  const auto& c = GetParam();
  const auto shortcut = parse_accelerator(c.accelerator);
  ASSERT_TRUE(shortcut.has_value()) << c.accelerator;
  EXPECT_EQ(portal_trigger(*shortcut), c.trigger) << c.accelerator;
  EXPECT_EQ(key_label(*shortcut, uxa::shortcut_texts().keys), c.french) << c.accelerator;
  EXPECT_EQ(qt_key_code(*shortcut), c.qt) << c.accelerator;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortcutNames,
    ::testing::Values(NamesCase{"Alt+Space", "ALT+space", "Alt+Espace", 0x08000020},
                      NamesCase{"Option+Space", "ALT+space", "Alt+Espace", 0x08000020},
                      // Modifiers come out in one order whatever the order written.
                      NamesCase{"Shift+Alt+Control+Super+F12", "CTRL+ALT+SHIFT+LOGO+F12",
                                "Ctrl+Alt+Maj+Super+F12", 0x1F00003B},
                      NamesCase{"Ctrl+Q", "CTRL+q", "Ctrl+Q", 0x04000051},
                      NamesCase{"Super+0", "LOGO+0", "Super+0", 0x10000030},
                      NamesCase{"Shift+9", "SHIFT+9", "Maj+9", 0x02000039},
                      NamesCase{"Ctrl+Enter", "CTRL+Return", "Ctrl+Entrée", 0x05000004},
                      NamesCase{"Alt+Escape", "ALT+Escape", "Alt+Échap", 0x09000000},
                      NamesCase{"Alt+Tab", "ALT+Tab", "Alt+Tab", 0x09000001},
                      NamesCase{"Ctrl+Backspace", "CTRL+BackSpace", "Ctrl+Retour arrière", 0x05000003},
                      NamesCase{"F1", "F1", "F1", 0x01000030}, NamesCase{"z", "z", "Z", 0x5A}));

// A refusal that names the combination names all of it, and shows no pattern of its own.
TEST(ShortcutRefusals, NameTheCombinationWhereTheyMeanIt) {
  const ShortcutTexts texts = uxa::shortcut_texts();
  for (const std::string* pattern : {&texts.portal_refused, &texts.portal_failed, &texts.portal_no_trigger,
                                     &texts.no_such_key, &texts.key_taken, &texts.key_refused}) {
    const std::string text = filled(*pattern, {{"key", "Alt+Espace"}, {"error", "10"}});
    EXPECT_NE(text.find("Alt+Espace"), std::string::npos) << *pattern;
    EXPECT_EQ(text.find('{'), std::string::npos) << *pattern;
  }
  EXPECT_NE(filled(texts.key_refused, {{"key", "Alt+Espace"}, {"error", "10"}}).find("n° 10)"),
            std::string::npos);
}

}  // namespace
}  // namespace shell::gtk
