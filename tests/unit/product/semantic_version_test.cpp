#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/config.hpp"

namespace {

using shell::SemanticVersion;

TEST(SemanticVersion, ValidTextParsesIntoItsPartsAndWritesBackUnchanged) {
  struct Case {
    std::string text;
    SemanticVersion expected;
  };
  const std::vector<Case> cases = {
      {"0.1.0", {0, 1, 0, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.2.3-beta.1+exp.sha", {1, 2, 3, "beta.1", "exp.sha"}},
      {"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
      {"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
      // Hyphens inside identifiers belong to them, not to the separator.
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      // Build identifiers never compare as numbers, so leading zeros are fine there.
      {"1.0.0+001", {1, 0, 0, "", "001"}},
      {"1.0.0-0a.0+b-c", {1, 0, 0, "0a.0", "b-c"}},
      {"18446744073709551615.0.0", {18446744073709551615ULL, 0, 0, "", ""}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    const auto parsed = SemanticVersion::parse(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, expected);
    EXPECT_EQ(parsed->text(), text);
  }
}

TEST(SemanticVersion, MalformedTextIsRejected) {
  const std::vector<std::string> cases = {
      "", "1", "1.2", "1.2.3.4", "1..3", ".1.2", "1.2.", "1.a.3", "-1.2.3", "v1.2.3", " 1.2.3", "1.2.3 ",
      // Leading zeros in numbers and in numeric pre-release identifiers.
      "01.2.3", "1.02.3", "1.2.03", "1.2.3-01",
      // Empty parts and identifiers.
      "1.2.3-", "1.2.3+", "1.2.3-+b", "1.2.3-alpha..1", "1.2.3-alpha.", "1.2.3+exp..sha",
      // Characters outside [0-9A-Za-z-], and a second build separator.
      "1.2.3-\xC3\xA9", "1.2.3+a_b", "1.2.3+b+c",
      // One more than the largest 64-bit number.
      "18446744073709551616.0.0"};
  for (const auto& text : cases) {
    EXPECT_FALSE(SemanticVersion::parse(text).has_value()) << '"' << text << '"';
  }
}

TEST(SemanticVersion, TextLeavesOutEmptyPartsWithTheirSeparators) {
  EXPECT_EQ((SemanticVersion{2, 0, 1, "", "build.7"}.text()), "2.0.1+build.7");
  EXPECT_EQ((SemanticVersion{2, 0, 1, "rc.1", ""}.text()), "2.0.1-rc.1");
}

}  // namespace
