// Accelerator text, as menus and shortcuts are written by the application.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/shortcut.hpp"

namespace shell {
namespace {

// One row of the table. A row whose expected value is nullopt demands that the text be refused,
// not read as some default shortcut.
struct AcceleratorCase {
  const char* text;
  std::optional<Shortcut> expected;
};

class ParseAccelerator : public ::testing::TestWithParam<AcceleratorCase> {};

// Comparing optionals checks both outcomes at once: a shortcut read where nullopt is expected
// fails, and so does a refusal where a shortcut is expected. The text goes into the failure
// message because the suite has no name generator, so the test names carry only an index.
TEST_P(ParseAccelerator, ReadsTheNotation) {
  const auto& c = GetParam();
  EXPECT_EQ(parse_accelerator(c.text), c.expected) << c.text;
}

// Lets a row give a single Modifier, an or-ed set or an empty Modifiers() alike; the conversion
// happens at the call.
Shortcut with(Modifiers modifiers, Key key) {
  return Shortcut{modifiers, key};
}

// Names are read without regard to case, and spaces around the plus are tolerated. Option means
// alt, while Cmd, Command and Meta all mean super. The key comes last and exactly once, so
// "Space+Alt", "A+B" and "Alt" alone are refused, as is an empty piece in "Alt++Space". The plus
// and minus keys must be spelled out as words, and function keys run from F1 to F12 with no
// leading zero.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseAccelerator,
    ::testing::Values(AcceleratorCase{"Alt+Space", with(Modifier::alt, Key::space)},
                      AcceleratorCase{"alt+space", with(Modifier::alt, Key::space)},
                      AcceleratorCase{"Option+Space", with(Modifier::alt, Key::space)},
                      AcceleratorCase{"CmdOrCtrl+Q", with(kCommandOrControl, Key::q)},
                      AcceleratorCase{"CommandOrControl+q", with(kCommandOrControl, Key::q)},
                      AcceleratorCase{"Ctrl+Shift+A", with(Modifier::control | Modifier::shift, Key::a)},
                      AcceleratorCase{"Control+Alt+Shift+Super+Z", with(Modifier::control | Modifier::alt |
                                                                            Modifier::shift | Modifier::super,
                                                                        Key::z)},
                      AcceleratorCase{"Cmd+1", with(Modifier::super, Key::digit1)},
                      AcceleratorCase{"Command+0", with(Modifier::super, Key::digit0)},
                      AcceleratorCase{"Meta+9", with(Modifier::super, Key::digit9)},
                      AcceleratorCase{"Q", with(Modifiers(), Key::q)},
                      AcceleratorCase{"Shift+Enter", with(Modifier::shift, Key::enter)},
                      AcceleratorCase{"Shift+Return", with(Modifier::shift, Key::enter)},
                      AcceleratorCase{"Esc", with(Modifiers(), Key::escape)},
                      AcceleratorCase{"ESCAPE", with(Modifiers(), Key::escape)},
                      AcceleratorCase{"Alt+Tab", with(Modifier::alt, Key::tab)},
                      AcceleratorCase{"Ctrl+Backspace", with(Modifier::control, Key::backspace)},
                      AcceleratorCase{"F1", with(Modifiers(), Key::f1)},
                      AcceleratorCase{"Shift+f12", with(Modifier::shift, Key::f12)},
                      AcceleratorCase{"Alt + Space", with(Modifier::alt, Key::space)},
                      AcceleratorCase{"CmdOrCtrl+Plus", with(kCommandOrControl, Key::plus)},
                      AcceleratorCase{"Ctrl+minus", with(Modifier::control, Key::minus)},
                      AcceleratorCase{"Ctrl+Equal", with(Modifier::control, Key::equal)},
                      AcceleratorCase{"Alt+Left", with(Modifier::alt, Key::left)},
                      AcceleratorCase{"Alt+RIGHT", with(Modifier::alt, Key::right)},
                      // Unreadable.
                      AcceleratorCase{"", std::nullopt}, AcceleratorCase{"Alt", std::nullopt},
                      AcceleratorCase{"Alt+", std::nullopt}, AcceleratorCase{"+Space", std::nullopt},
                      AcceleratorCase{"Alt++Space", std::nullopt}, AcceleratorCase{"A+B", std::nullopt},
                      AcceleratorCase{"Space+Alt", std::nullopt}, AcceleratorCase{"Hyper+A", std::nullopt},
                      AcceleratorCase{"F0", std::nullopt}, AcceleratorCase{"F13", std::nullopt},
                      AcceleratorCase{"F01", std::nullopt}, AcceleratorCase{"Alt+Spacebar", std::nullopt},
                      AcceleratorCase{"Alt+é", std::nullopt}, AcceleratorCase{"Alt+-", std::nullopt}));

TEST(ToAccelerator, ReadsBackAsTheSameShortcutForEveryKey) {
  // The walk counts through the enumerators as integers, so it relies on Key being contiguous with
  // a at one end and f12 at the other. A key added outside that range would not be tried.
  for (int key = static_cast<int>(Key::a); key <= static_cast<int>(Key::f12); ++key) {
    // Tries each pattern of four bits, from 0 with no modifier to 15 with all four set.
    for (unsigned bits = 0; bits < 16; ++bits) {
      const Shortcut shortcut{Modifiers::from_bits(bits), static_cast<Key>(key)};
      const std::string text = to_accelerator(shortcut);
      EXPECT_EQ(parse_accelerator(text), shortcut) << text;
    }
  }
}

// The round trip above would pass with any spelling the parser accepts, so the exact text is
// pinned here: Control is written in full and before Shift, and letters are in upper case.
TEST(ToAccelerator, WritesTheUsualNames) {
  EXPECT_EQ(to_accelerator(Shortcut{Modifier::alt, Key::space}), "Alt+Space");
  EXPECT_EQ(to_accelerator(Shortcut{Modifier::control | Modifier::shift, Key::q}), "Control+Shift+Q");
  EXPECT_EQ(to_accelerator(Shortcut{Modifiers(), Key::f10}), "F10");
}

#ifdef __linux__
// Linux desktops write their menu keys with Control; a Super binding would collide with the
// desktop's own.
TEST(ParseAccelerator, CommandOrControlIsControlOnLinux) {
  // The table compares this spelling with kCommandOrControl, whatever that holds; comparing it
  // with the Ctrl spelling fixes the meaning on this platform.
  EXPECT_EQ(parse_accelerator("CmdOrCtrl+Q"), parse_accelerator("Ctrl+Q"));
}
#endif

}  // namespace
}  // namespace shell
