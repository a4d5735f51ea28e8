/*
 * Checks how a notice's text is cut to a number of characters and made valid UTF-8 before it is
 * sent. Each case goes through one table of input, limit and exact result.
 */
#include "dbus/notice_text.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

// Appends whole pieces, so a character of several bytes stays intact and the count is in
// characters.
std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += piece;
  return out;
}

struct BoundCase {
  const char* name;
  std::string text;
  long limit;
  std::string expected;
};

TEST(BoundedText, KeepsShortTextsAndCutsLongOnesOnCharacters) {
  // The ellipsis counts towards the limit: "abcdef" with 5 keeps four letters and adds it. The
  // invalid text is written as two literals because \xff followed by b would be read as one longer
  // escape.
  const std::vector<BoundCase> cases{
      {"empty", "", 5, ""},
      {"at_the_limit", "abcde", 5, "abcde"},
      {"one_over", "abcdef", 5, "abcd\u2026"},
      // Characters, not bytes: a cut never splits one.
      {"accents_at_the_limit", repeated("\u00e9", 5), 5, repeated("\u00e9", 5)},
      {"accents_over", repeated("\u00e9", 6), 5, repeated("\u00e9", 4) + "\u2026"},
      {"four_byte_characters", repeated("\U0001F600", 7), 3, repeated("\U0001F600", 2) + "\u2026"},
      // Not UTF-8: each bad byte becomes the replacement character, so the service gets text.
      {"invalid_bytes",
       "a\xff"
       "b\xc3",
       10, "a\uFFFDb\uFFFD"},
      {"markup_is_left_to_the_notifier", "<b>x</b>", 10, "<b>x</b>"},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bounded_text(c.text.c_str(), c.limit), c.expected);
  }
}

TEST(BoundedText, NoTextIsEmpty) {
  EXPECT_EQ(bounded_text(nullptr, kNoticeTitleLimit), "");
}

}  // namespace
}  // namespace shell::gtk
