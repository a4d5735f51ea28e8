/*
 * Follows a sign-in link through three steps, each tested separately. parse_link_payload() turns a
 * JSON text into parsed links, sign_in_code() takes a valid code out of a link's query, and
 * sign_in_page_address() builds the page address from the application's origin and that code. The
 * first two answer with an empty optional when the input is unusable, so the tests check for
 * presence before they look at a value.
 */
#include "policy/sign_in_link.hpp"

#include <string>

#include <gtest/gtest.h>

namespace uxa {
namespace {

// A code of `length` allowed characters.
std::string code_of(std::size_t length) {
  // The 13 characters repeat in order, so code_of(15) is the whole alphabet followed by "ab".
  // Mixing in the punctuation makes the length cases exercise more than letters.
  const std::string alphabet = "abcXYZ019-._~";
  std::string code;
  for (std::size_t i = 0; i < length; ++i)
    code += alphabet[i % alphabet.size()];
  return code;
}

struct CodeCase {
  const char* name;
  std::string link;
  // Empty when the link must yield no code.
  std::optional<std::string> expected;
};

class SignInCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SignInCode, TakesTheFirstCodePieceWhenItIsValid) {
  const auto link = url::parse(GetParam().link);
  ASSERT_TRUE(link) << GetParam().link;
  EXPECT_EQ(sign_in_code(link.value()), GetParam().expected);
}

// A code has 8 to 200 characters, counted after decoding: %61%62cdefg%7E is 14 characters in the
// link but gives the 8 of abcdefg~. A plus sign decodes to a space, which is not an allowed
// character. The first piece named code decides alone: a short one is not replaced by a good one
// after it, and a bare "code" counts as the first with an empty value. Names are decoded too, so
// %63ode is code.
INSTANTIATE_TEST_SUITE_P(
    Queries, SignInCode,
    ::testing::Values(CodeCase{"eight", "uxa://auth?code=abcdefgh", "abcdefgh"},
                      CodeCase{"seven", "uxa://auth?code=abcdefg", std::nullopt},
                      CodeCase{"two_hundred", "uxa://auth?code=" + code_of(200), code_of(200)},
                      CodeCase{"two_hundred_one", "uxa://auth?code=" + code_of(201), std::nullopt},
                      CodeCase{"ten_thousand", "uxa://auth?code=" + code_of(10000), std::nullopt},
                      CodeCase{"every_allowed", "uxa://auth?code=aZ09-._~", "aZ09-._~"},
                      CodeCase{"percent_escapes", "uxa://auth?code=%61%62cdefg%7E", "abcdefg~"},
                      CodeCase{"plus_is_space", "uxa://auth?code=abcd+efgh", std::nullopt},
                      CodeCase{"other_character", "uxa://auth?code=abcd!efgh", std::nullopt},
                      CodeCase{"non_ascii", "uxa://auth?code=abcd%C3%A9fgh", std::nullopt},
                      CodeCase{"invalid_utf8", "uxa://auth?code=abcdefg%FF", std::nullopt},
                      CodeCase{"first_only_invalid", "uxa://auth?code=short&code=abcdefghij", std::nullopt},
                      CodeCase{"first_only_valid", "uxa://auth?code=abcdefghij&code=short", "abcdefghij"},
                      CodeCase{"empty_pieces_skipped", "uxa://auth?&&code=abcdefgh", "abcdefgh"},
                      CodeCase{"name_without_value", "uxa://auth?code&code=abcdefgh", std::nullopt},
                      CodeCase{"escaped_name", "uxa://auth?%63ode=abcdefgh", "abcdefgh"},
                      CodeCase{"other_names_first", "uxa://auth?a=1&b&code=abcdefgh", "abcdefgh"},
                      CodeCase{"no_code_piece", "uxa://auth?codes=abcdefgh", std::nullopt},
                      CodeCase{"empty_query", "uxa://auth?", std::nullopt},
                      CodeCase{"no_query", "uxa://auth", std::nullopt},
                      CodeCase{"code_in_fragment", "uxa://auth#code=abcdefgh", std::nullopt}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct AddressCase {
  const char* app;
  const char* code;
  const char* expected;
};

class SignInPageAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(SignInPageAddress, KeepsOnlyTheAppOriginThenPathAndCode) {
  const auto app = url::parse(GetParam().app);
  ASSERT_TRUE(app);
  const auto page = sign_in_page_address(app.value(), GetParam().code);
  // Needed before the arrow below, which requires a value.
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->href(), GetParam().expected);
}

// The application's path, query and fragment are dropped, but a port stays. The tilde is allowed
// in a code yet comes out as %7E, since form encoding escapes it.
INSTANTIATE_TEST_SUITE_P(
    Apps, SignInPageAddress,
    ::testing::Values(AddressCase{"https://app.uxa.fr", "abcdefgh",
                                  "https://app.uxa.fr/connexion-bureau?code=abcdefgh"},
                      AddressCase{"https://app.uxa.fr", "a-b.c_d~e",
                                  "https://app.uxa.fr/connexion-bureau?code=a-b.c_d%7Ee"},
                      AddressCase{"https://app.uxa.fr/espace/tableau?x=1#section", "abcdefgh",
                                  "https://app.uxa.fr/connexion-bureau?code=abcdefgh"},
                      AddressCase{"http://127.0.0.1:47831", "abcdefgh~",
                                  "http://127.0.0.1:47831/connexion-bureau?code=abcdefgh%7E"}));

struct PayloadCase {
  const char* name;
  std::string payload;
  // An empty list and no value are different results: "[]" is a valid payload without links, while
  // a malformed one gives nothing.
  std::optional<std::vector<std::string>> expected;  // the links' href texts
};

class LinkPayload : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(LinkPayload, AcceptsOnlyAnArrayOfAbsoluteUrlStrings) {
  const auto links = parse_link_payload(GetParam().payload);
  // Presence is compared first; when both sides are empty there is nothing left to check and the
  // test returns.
  ASSERT_EQ(links.has_value(), GetParam().expected.has_value());
  if (!links) return;
  std::vector<std::string> hrefs;
  for (const auto& link : *links)
    hrefs.emplace_back(link.href());
  // Comparing the vectors checks the order of the links as well as their text.
  EXPECT_EQ(hrefs, *GetParam().expected);
}

// For depth 2 this gives [[]], which is well-formed JSON however deep it goes.
std::string deeply_nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// One bad member rejects the whole payload, so no valid link beside it gets through. Text after
// the closing bracket is rejected too, though spaces are not. The deep_nesting row, with 100,000
// brackets each way, must end in an ordinary refusal; a parser recursing once per bracket could
// exhaust the stack.
INSTANTIATE_TEST_SUITE_P(
    Payloads, LinkPayload,
    ::testing::Values(
        PayloadCase{"two_in_order", R"(["uxa://auth?code=abcdefgh","uxa://ouvrir"])",
                    std::vector<std::string>{"uxa://auth?code=abcdefgh", "uxa://ouvrir"}},
        PayloadCase{"empty_array", "[]", std::vector<std::string>{}},
        PayloadCase{"whitespace_tolerated", R"( [ "uxa://x" ] )", std::vector<std::string>{"uxa://x"}},
        PayloadCase{"one_relative_spoils_all", R"(["uxa://auth?code=abcdefgh","/relative"])", std::nullopt},
        PayloadCase{"number_member", R"(["uxa://x",1])", std::nullopt},
        PayloadCase{"null_member", R"(["uxa://x",null])", std::nullopt},
        PayloadCase{"nested_array", R"(["uxa://x",["uxa://y"]])", std::nullopt},
        PayloadCase{"object", R"({"url":"uxa://x"})", std::nullopt},
        PayloadCase{"bare_string", R"("uxa://x")", std::nullopt},
        PayloadCase{"two_documents", R"(["uxa://x"]["uxa://y"])", std::nullopt},
        PayloadCase{"truncated", R"(["uxa://x")", std::nullopt},
        PayloadCase{"invalid_utf8", "[\"uxa://\xff\"]", std::nullopt},
        PayloadCase{"empty_text", "", std::nullopt},
        PayloadCase{"deep_nesting", deeply_nested(100000), std::nullopt}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(LinkPayload, HandlesThousandsOfLinks) {
  std::string payload = "[";
  // The comma goes before each member but the first, as JSON allows none after the last.
  for (int i = 0; i < 5000; ++i)
    payload += (i == 0 ? "" : ",") + std::string(R"("uxa://ouvrir/)") + std::to_string(i) + "\"";
  payload += "]";
  const auto links = parse_link_payload(payload);
  ASSERT_TRUE(links);
  ASSERT_EQ(links->size(), 5000U);
  // With the size check, the last link shows that the end of a long list was neither cut nor
  // moved.
  EXPECT_EQ(links->back().href(), "uxa://ouvrir/4999");
}

}  // namespace
}  // namespace uxa
