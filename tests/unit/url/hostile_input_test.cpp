// Input nobody should send still gives a URL or a failure: broken UTF-8, NUL bytes and
// megabyte inputs in the shapes that make naive parsers slow or crash. Speed is measured
// in the benchmark; here the point is that each shape finishes with the right answer.

#include <string>

#include <gtest/gtest.h>

#include "url/url.hpp"

namespace {

constexpr std::size_t kMegabyte = 1U << 20U;

std::string repeat(std::string_view piece, std::size_t total) {
  std::string text;
  text.reserve(total + piece.size());
  while (text.size() < total)
    text.append(piece);
  return text;
}

TEST(HostileInput, InvalidUtf8BecomesReplacementCharacters) {
  const url::ParseResult path = url::parse("https://h/\xFF\xC3(\xE2\x82?\xF0\x9F#\xED\xA0\x80");
  ASSERT_TRUE(path) << path.error().description;
  EXPECT_EQ(path->pathname(), "/%EF%BF%BD%EF%BF%BD(%EF%BF%BD");
  EXPECT_EQ(path->search(), "?%EF%BF%BD");
  EXPECT_EQ(path->hash(), "#%EF%BF%BD%EF%BF%BD%EF%BF%BD");  // a surrogate's three bytes each count

  const url::ParseResult escaped_host = url::parse("https://%FF.example/");
  EXPECT_FALSE(escaped_host);  // U+FFFD is not allowed in a domain
}

TEST(HostileInput, NulBytesAreEncodedOrRefused) {
  using namespace std::string_literals;
  const url::ParseResult path = url::parse("https://h/a\0b?c\0#d\0e\0"s);  // the last one is trimmed
  ASSERT_TRUE(path) << path.error().description;
  EXPECT_EQ(path->href(), "https://h/a%00b?c%00#d%00e");
  EXPECT_FALSE(url::parse("https://h\0st/"s));
  EXPECT_FALSE(url::parse("sc://h\0st/"s));
  EXPECT_FALSE(url::parse("\0"s));
}

TEST(HostileInput, MegabyteShapesParse) {
  struct Shape {
    const char* name;
    std::string input;
    std::string_view expected_pathname;  // checked when not empty
  };
  const Shape shapes[] = {
      {"dot-dot segments", "https://h/" + repeat("a/../", kMegabyte) + "end", "/end"},
      {"leading dot-dots", "https://h/" + repeat("../", kMegabyte) + "x", "/x"},
      {"percent signs", "https://h/" + repeat("%", kMegabyte), ""},
      {"dot labels", "https://" + repeat("a.", kMegabyte) + "b/", "/"},
      {"long host", "https://" + repeat("x", kMegabyte) + "/", "/"},
      {"long IDN host", "https://" + repeat("\xC3\xA9", kMegabyte / 2) + "/", ""},
      {"long path", "https://h/" + repeat("segment/", kMegabyte), ""},
      {"many slashes", "file:" + repeat("/", kMegabyte), ""},
      {"long query", "https://h/?" + repeat("k=v&", kMegabyte), "/"},
      {"long opaque path", "sc:" + repeat(" ", kMegabyte) + "x", ""},
      {"at signs", "https://" + repeat("@", kMegabyte) + "h/", "/"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const url::ParseResult result = url::parse(shape.input);
    if (!result) {
      EXPECT_FALSE(result.error().description.empty());
      continue;
    }
    EXPECT_TRUE(result->validate());
    if (!shape.expected_pathname.empty()) {
      EXPECT_EQ(result->pathname(), shape.expected_pathname);
    }
    const url::ParseResult reparsed = url::parse(result->href());
    ASSERT_TRUE(reparsed);
    EXPECT_EQ(reparsed->href(), result->href());
  }
}

TEST(HostileInput, PercentSignsStayAsWritten) {
  const url::ParseResult result = url::parse("https://h/" + repeat("%", kMegabyte));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->pathname().size(), kMegabyte + 1);
}

}  // namespace
