#include "url/form_urlencoded.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using url::NameValue;

struct ParseCase {
  std::string input;
  std::vector<NameValue> pairs;
};

class FormParse : public testing::TestWithParam<ParseCase> {};

TEST_P(FormParse, GivesThePairs) {
  EXPECT_EQ(url::form_urlencoded_parse(GetParam().input), GetParam().pairs);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, FormParse,
    testing::Values(ParseCase{"", {}}, ParseCase{"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
                    ParseCase{"&&a=1&&", {{"a", "1"}}},               // empty pieces are skipped
                    ParseCase{"flag&x=", {{"flag", ""}, {"x", ""}}},  // no "=" means an empty value
                    ParseCase{"a=b=c", {{"a", "b=c"}}},               // only the first "=" splits
                    ParseCase{"=v", {{"", "v"}}}, ParseCase{"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
                    ParseCase{"q=a+b%2Bc", {{"q", "a b+c"}}},     // "+" is a space, %2B a plus
                    ParseCase{"k%3D=v%26", {{"k=", "v&"}}},       // escapes decode after splitting
                    ParseCase{"x=%zz%4", {{"x", "%zz%4"}}},       // broken escapes stay as written
                    ParseCase{"x=%e2%82%ac", {{"x", "\u20AC"}}},  // decoded bytes are UTF-8
                    ParseCase{"x=%FF", {{"x", "\uFFFD"}}},        // and bytes that are not become U+FFFD
                    ParseCase{"x=%E2%82", {{"x", "\uFFFD"}}},     // one U+FFFD per broken sequence
                    ParseCase{"x=%C3%28", {{"x", "\uFFFD("}}}));

struct SerializeCase {
  std::vector<NameValue> pairs;
  std::string text;
};

class FormSerialize : public testing::TestWithParam<SerializeCase> {};

TEST_P(FormSerialize, GivesTheText) {
  EXPECT_EQ(url::form_urlencoded_serialize(GetParam().pairs), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, FormSerialize,
    testing::Values(SerializeCase{{}, ""}, SerializeCase{{{"a", "1"}, {"b", ""}}, "a=1&b="},
                    SerializeCase{{{"", ""}}, "="}, SerializeCase{{{"q", "a b"}}, "q=a+b"},
                    SerializeCase{{{"s", "*-._"}}, "s=*-._"},  // the only punctuation that stays
                    SerializeCase{{{"t", "~!'()"}}, "t=%7E%21%27%28%29"},
                    SerializeCase{{{"x", "a+b&c=d%"}}, "x=a%2Bb%26c%3Dd%25"},
                    SerializeCase{{{"e", "\u20AC"}}, "e=%E2%82%AC"},
                    SerializeCase{{{"Az09", "zA90"}}, "Az09=zA90"}));

TEST(FormRoundTrip, SerialisedPairsParseBack) {
  const std::vector<NameValue> pairs = {{"a b", "c&d"}, {"=", "+"}, {"\u00E9", "~%"}, {"", "x"}};
  EXPECT_EQ(url::form_urlencoded_parse(url::form_urlencoded_serialize(pairs)), pairs);
}

}  // namespace
