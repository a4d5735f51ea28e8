// The shared URL parsing, host and percent-encoding cases, each run through parse().

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "conformance_data.hpp"
#include "url/form_urlencoded.hpp"
#include "url/url.hpp"

namespace {

using nlohmann::json;
using url_test::describe;
using url_test::load_cases;

// Runs JSON case tables through url::parse and compares the components that come out. For the URL
// cases, load_cases supplies the entries and check_url_case parses the base, if there is one, and
// then the input; a success ends up in this function. Two further tests reuse the same data, one
// giving a base to inputs that failed without one, the other parsing the expected serialisations
// again. The last places percent-encoding inputs in a query and a fragment. Each loop sets a trace
// naming its entry, because one test covers a whole file.
void expect_components(const url::Url& u, const json& expected) {
  EXPECT_TRUE(u.validate());
  EXPECT_EQ(u.href(), expected.at("href").get<std::string>());
  EXPECT_EQ(u.protocol(), expected.at("protocol").get<std::string>());
  EXPECT_EQ(u.username(), expected.at("username").get<std::string>());
  EXPECT_EQ(u.password(), expected.at("password").get<std::string>());
  EXPECT_EQ(u.host(), expected.at("host").get<std::string>());
  EXPECT_EQ(u.hostname(), expected.at("hostname").get<std::string>());
  EXPECT_EQ(u.port(), expected.at("port").get<std::string>());
  EXPECT_EQ(u.pathname(), expected.at("pathname").get<std::string>());
  EXPECT_EQ(u.search(), expected.at("search").get<std::string>());
  EXPECT_EQ(u.hash(), expected.at("hash").get<std::string>());
  if (expected.contains("origin")) {
    EXPECT_EQ(u.origin().serialize(), expected.at("origin").get<std::string>());
  }
  if (expected.contains("searchParams")) {
    // A missing query counts as an empty one. The pairs are compared after being written out
    // again, so the expected text is in form encoding: "a=b%20c" in the query appears as "a=b+c".
    const auto pairs = url::form_urlencoded_parse(u.query().value_or(""));
    EXPECT_EQ(url::form_urlencoded_serialize(pairs), expected.at("searchParams").get<std::string>());
  }
}

// An ASSERT that fails here returns from this function only, so the caller's loop still goes on to
// the next entry.
void check_url_case(const json& expected) {
  const url_test::ExactCopy input(expected.at("input").get<std::string>());
  std::optional<url::ParseResult> base;
  if (!expected.at("base").is_null()) {
    // This text is freed at the end of the block while the parsed base is used after it, so a Url
    // must own its text. One that kept a view into its input would be reported by AddressSanitizer
    // when the base is read.
    const url_test::ExactCopy base_text(expected.at("base").get<std::string>());
    base = url::parse(base_text.view());
    ASSERT_TRUE(base->has_value()) << "the base must parse";
  }
  const url::ParseResult parsed = url::parse(input.view(), base ? &base->value() : nullptr);
  // The key may be absent, which counts as an expected success.
  if (expected.value("failure", false)) {
    ASSERT_FALSE(parsed.has_value()) << "parsed as " << parsed->href();
    EXPECT_FALSE(parsed.error().description.empty());
    // An expected failure has no components to compare, so the checks below must not be reached.
    return;
  }
  ASSERT_TRUE(parsed.has_value()) << parsed.error().description;
  expect_components(parsed.value(), expected);
}

TEST(UrlTestData, EveryCaseParsesAsExpected) {
  for (const json& expected : load_cases("urltestdata.json")) {
    SCOPED_TRACE("input " + describe(expected.at("input")) + " base " + describe(expected.at("base")));
    check_url_case(expected);
  }
}

// The project's own cases, kept in the same format beside the tests.
TEST(ProjectUrlCases, EveryCaseParsesAsExpected) {
  for (const json& expected : load_cases("regressions.json", URL_REGRESSION_DIR)) {
    SCOPED_TRACE("input " + describe(expected.at("input")) + " base " + describe(expected.at("base")));
    check_url_case(expected);
  }
}

// Some inputs fail only for want of a base: the tag names the bases they resolve against.
// A special scheme written in the input resolves against a base of that same scheme.
TEST(UrlTestData, FailuresTaggedRelativeParseAgainstABase) {
  const url::ParseResult opaque_base = url::parse("sc:opaque");
  ASSERT_TRUE(opaque_base);
  for (const json& expected : load_cases("urltestdata.json")) {
    // Untagged entries are skipped, including failures that no base would cure.
    if (!expected.contains("relativeTo")) continue;
    const std::string input = expected.at("input").get<std::string>();
    SCOPED_TRACE("input " + describe(expected.at("input")));
    // "https:" does not match this prefix, because its fifth character is "s" and not the colon.
    // Inputs without a scheme also get the https base.
    const std::string scheme = input.starts_with("http:") ? "http" : "https";
    const url::ParseResult web_base = url::parse(scheme + "://example.com/dir/file?q#f");
    ASSERT_TRUE(web_base);
    const url::ParseResult against_web = url::parse(input, &web_base.value());
    EXPECT_TRUE(against_web.has_value()) << against_web.error().description;
    // Other tags are tried against the web base only: an opaque path has no segments to resolve
    // against, so few references work with such a base.
    if (expected.at("relativeTo") == "any-base") {
      const url::ParseResult against_opaque = url::parse(input, &opaque_base.value());
      EXPECT_TRUE(against_opaque.has_value()) << against_opaque.error().description;
    }
  }
}

// A URL that parsed serialises to text that parses back to the same URL.
TEST(UrlTestData, SerialisationsParseBackToThemselves) {
  for (const json& expected : load_cases("urltestdata.json")) {
    // Entries that fail may have no "href", and at() throws on a missing key, so this has to come
    // first.
    if (expected.value("failure", false)) continue;
    const std::string href = expected.at("href").get<std::string>();
    SCOPED_TRACE("href " + describe(expected.at("href")));
    // No base is passed even if the entry names one, since a serialised URL is already absolute.
    const url::ParseResult reparsed = url::parse(href);
    EXPECT_TRUE(reparsed.has_value()) << reparsed.error().description;
    if (reparsed) {
      EXPECT_EQ(reparsed->href(), href);
    }
  }
}

// Queries and fragments are always encoded as UTF-8 here, so only that column applies.
TEST(PercentEncoding, QueryAndFragmentEncodeAsUtf8) {
  for (const json& expected : load_cases("percent-encoding.json")) {
    const std::string input = expected.at("input").get<std::string>();
    SCOPED_TRACE("input " + describe(expected.at("input")));
    const std::string output = expected.at("output").at("utf-8").get<std::string>();
    std::string address = "https://doesnotmatter.invalid/?";
    // The input is placed twice in one address and both parts are checked against the same output.
    // That works only for inputs without a "#", which would end the query early, and for
    // characters that a query and a fragment encode alike.
    address.append(input).append("#").append(input);
    const url::ParseResult parsed = url::parse(address);
    EXPECT_TRUE(parsed.has_value()) << parsed.error().description;
    // Moving on to the next entry keeps the rest of the table running; an ASSERT here would end
    // the whole test at the first bad input.
    if (!parsed) continue;
    EXPECT_EQ(parsed->search(), "?" + output);
    EXPECT_EQ(parsed->hash(), "#" + output);
  }
}

}  // namespace
