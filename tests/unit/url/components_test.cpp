// What the accessors answer beyond the conformance data: null against empty components,
// the serialiser's fragment switch, copies, and the failure descriptions people read.

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "url/url.hpp"

namespace {

// Sends short literal addresses through url::parse and checks what the result answers: components,
// serialisation, resolution against a base, copies, and the error text of inputs that fail. Most
// tests get their Url from this helper, which reports a failed parse with its input and then
// returns a blank Url, so the test carries on without touching a missing value. Tests that are
// about failure, and the one that resolves references, call url::parse themselves because they
// need the whole result.
url::Url parsed(std::string_view input) {
  url::ParseResult result = url::parse(input);
  // The streamed text is evaluated only when the check fails, so error() is not asked of a parse
  // that succeeded.
  EXPECT_TRUE(result) << input << ": " << result.error().description;
  return result ? std::move(result).value() : url::Url{};
}

TEST(Components, NullAndEmptyQueryAndFragmentDiffer) {
  const url::Url none = parsed("https://h/p");
  EXPECT_EQ(none.query(), std::nullopt);
  EXPECT_EQ(none.fragment(), std::nullopt);

  // Both delimiters are present with nothing behind them. search() and hash() answer with empty
  // text here, so code that must tell "/p" from "/p?#" has to look at query(), fragment() or
  // href().
  const url::Url empty = parsed("https://h/p?#");
  EXPECT_EQ(empty.query(), std::optional<std::string_view>(""));
  EXPECT_EQ(empty.fragment(), std::optional<std::string_view>(""));
  EXPECT_EQ(empty.search(), "");
  EXPECT_EQ(empty.hash(), "");
  EXPECT_EQ(empty.href(), "https://h/p?#");

  const url::Url full = parsed("https://h/p?a=1#top");
  EXPECT_EQ(full.query(), std::optional<std::string_view>("a=1"));
  EXPECT_EQ(full.fragment(), std::optional<std::string_view>("top"));
}

TEST(Components, SerialiseCanLeaveTheFragmentOut) {
  const url::Url u = parsed("https://h/p?q#frag");
  EXPECT_EQ(u.serialize(), "https://h/p?q#frag");
  // Passing true drops the fragment together with its "#". The next check shows that an empty
  // fragment goes as well, and the last that an opaque path keeps its query.
  EXPECT_EQ(u.serialize(true), "https://h/p?q");
  EXPECT_EQ(parsed("https://h/p#").serialize(true), "https://h/p");
  EXPECT_EQ(parsed("sc:opaque?q").serialize(true), "sc:opaque?q");
}

TEST(Components, SchemeHostAndPathKinds) {
  // Scheme and host come back in lower case. The port survives because 8443 is not the default for
  // https, and host() includes it.
  const url::Url web = parsed("HTTPS://user:pw@H.example:8443/a/b?q");
  EXPECT_EQ(web.scheme(), "https");
  EXPECT_TRUE(web.has_host());
  EXPECT_FALSE(web.has_opaque_path());
  EXPECT_EQ(web.username(), "user");
  EXPECT_EQ(web.password(), "pw");
  EXPECT_EQ(web.host(), "h.example:8443");
  EXPECT_EQ(web.port(), "8443");

  // Without "//" there is no authority, so the "@" belongs to the opaque path and "someone" is not
  // a user name.
  const url::Url mail = parsed("mailto:someone@example.com");
  EXPECT_FALSE(mail.has_host());
  EXPECT_TRUE(mail.has_opaque_path());
  EXPECT_EQ(mail.pathname(), "someone@example.com");
  EXPECT_EQ(mail.username(), "");

  // A hostless path that starts with "//" is written behind "/." so it reads back as a path.
  const url::Url guarded = parsed("web+x:/..//p");
  // The ".." has nothing to remove at the root, and the doubled slash leaves an empty segment
  // before "p", which makes the path "//p". Written directly after the scheme it would read as the
  // host "p"; the "/." prevents that and is not part of pathname().
  EXPECT_EQ(guarded.href(), "web+x:/.//p");
  EXPECT_EQ(guarded.pathname(), "//p");
  EXPECT_EQ(parsed(guarded.href()).href(), guarded.href());
}

TEST(Components, RelativeReferencesKeepTheBaseQueryOnlyWhenAsked) {
  const url::Url base = parsed("https://h/dir/page?base=1#f");
  // Both outcomes become text, so a reference that unexpectedly fails shows up as "failure" in the
  // comparison.
  const auto resolve = [&](std::string_view input) {
    const url::ParseResult result = url::parse(input, &base);
    return result ? std::string(result->href()) : "failure";
  };
  // An empty reference keeps the base's path and query but not its fragment. A bare "?" brings a
  // query of its own, though an empty one, and so replaces "base=1". The three "../" climb further
  // than "/dir/page" is deep and stop at the root.
  EXPECT_EQ(resolve(""), "https://h/dir/page?base=1");
  EXPECT_EQ(resolve("#g"), "https://h/dir/page?base=1#g");
  EXPECT_EQ(resolve("?"), "https://h/dir/page?");
  EXPECT_EQ(resolve("other"), "https://h/dir/other");
  EXPECT_EQ(resolve("../../../x"), "https://h/x");
  EXPECT_EQ(resolve("//other.example"), "https://other.example/");
}

TEST(Components, CopiesAreIndependentValues) {
  // Text this long does not fit inside a string object that stores short text in place, so it
  // needs a separate buffer. A copy that shared that buffer would change or dangle once the
  // original is overwritten below.
  url::Url original = parsed("https://h.example/a/very/long/path/that/does/not/fit/in/place?q=1#f");
  const url::Url copy = original;  // NOLINT(performance-unnecessary-copy-initialization)
  original = parsed("sc:x");
  EXPECT_EQ(copy.href(), "https://h.example/a/very/long/path/that/does/not/fit/in/place?q=1#f");
  EXPECT_EQ(copy.hostname(), "h.example");
  EXPECT_EQ(copy.search(), "?q=1");
  EXPECT_EQ(original.href(), "sc:x");
  EXPECT_TRUE(copy == parsed(copy.href()));
  EXPECT_FALSE(copy == original);
}

// A blank Url is also what parsed() returns after a failure, so its accessors have to work without
// a parse behind them.
TEST(Components, DefaultConstructedUrlAnswersEmpty) {
  const url::Url blank;
  EXPECT_EQ(blank.href(), "");
  EXPECT_EQ(blank.protocol(), "");
  EXPECT_EQ(blank.username(), "");
  EXPECT_EQ(blank.password(), "");
  EXPECT_EQ(blank.host(), "");
  EXPECT_EQ(blank.pathname(), "");
  EXPECT_EQ(blank.search(), "");
  EXPECT_EQ(blank.hash(), "");
  EXPECT_EQ(blank.query(), std::nullopt);
  EXPECT_TRUE(blank.origin().is_opaque());
  EXPECT_FALSE(blank.validate());  // no scheme: nothing a parse could have made
}

struct FailureCase {
  std::string input;
  std::string description;
};

class FailureDescription : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureDescription, NamesWhatFailed) {
  const url::ParseResult result = url::parse(GetParam().input);
  // This must stop the test, since the next line reads error(), which only a failed parse has. The
  // message shows what the input was parsed as.
  ASSERT_FALSE(result) << result->href();
  EXPECT_EQ(result.error().description, GetParam().description);
}

// Several rows sit just past a limit: 65536 is one more than the largest port, and 256 one more
// than the largest IPv4 part. The escaped bytes are U+FFFD in UTF-8. A bad character is reported
// under a domain name for https but under a host name for "sc", whose hosts are not treated as
// domains.
INSTANTIATE_TEST_SUITE_P(Errors, FailureDescription,
                         testing::Values(FailureCase{"app.example", "missing-scheme-non-relative-URL"},
                                         FailureCase{"https://", "host-missing"},
                                         FailureCase{"https://user@/", "host-missing"},
                                         FailureCase{"https://h:65536/", "port-out-of-range"},
                                         FailureCase{"https://h:8a/", "port-invalid"},
                                         FailureCase{"https://[::1/", "IPv6-unclosed"},
                                         FailureCase{"https://[1::2::3]/", "IPv6-multiple-compression"},
                                         FailureCase{"https://a<b/", "domain-invalid-code-point"},
                                         FailureCase{"https://1.2.3.256/", "IPv4-out-of-range-part"},
                                         FailureCase{"https://1.2.3.4.5/", "IPv4-too-many-parts"},
                                         FailureCase{"https://\xEF\xBF\xBD/", "domain-to-ASCII"},
                                         FailureCase{"sc://a b/", "host-invalid-code-point"}));

}  // namespace

TEST(Components, AskingAFailureForItsUrlEndsTheProcess) {
  const url::ParseResult failed = url::parse("no scheme here");
  ASSERT_FALSE(failed);
  // Each statement runs in a child process, so the test itself survives the first death and can go
  // on to try the arrow operator.
  EXPECT_DEATH(static_cast<void>(failed.value()), "");
  EXPECT_DEATH(static_cast<void>(failed->href()), "");
}
