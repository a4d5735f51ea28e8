// The page-to-shell command channel against a permission table shaped like the product's:
// exactly one combination of sender, window, origin, command and URL scheme may run.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_facility.hpp"
#include "shell/app.hpp"
#include "shell/sim/desktop.hpp"
#include "shell/url_launcher.hpp"

namespace shell {
namespace {

using Sender = platform::PageMessage::Sender;
using testing::parsed;

// Written as a page reports its origin, without a final slash; the case origin_with_path shows
// that the same text with a slash is refused.
constexpr const char* kAppOrigin = "https://app.example";

// The origin is given as a full page URL on purpose. The allowed cases post from the bare origin
// and still run, so a grant counts by the origin of its URL and not by its text or path.
Grant product_grant() {
  return Grant{
      "url-launcher:open", "main", "https://app.example/some/page", {"http", "https", "mailto", "tel"}};
}

// Puts the URL in as it stands, without JSON escaping, so it must hold no quote or backslash.
std::string open_body(std::string_view url) {
  return R"({"command":"url-launcher:open","url":")" + std::string(url) + R"("})";
}

// One message and its outcome. Just one of the two last fields is filled, depending on
// expected_ok.
struct ChannelCase {
  const char* name;
  std::string window;
  Sender sender;
  std::string origin;
  std::string body;
  bool expected_ok;
  std::string expected_error;   // when refused
  std::string expected_opened;  // when run
};

ChannelCase allowed(const char* name, const std::string& url) {
  return {name, "main", Sender::shell_world_top_frame, kAppOrigin, open_body(url), true, "", url};
}
// The default error is the same for every kind of refusal in the table: the page isn't told which
// part of the combination was wrong.
ChannelCase refused(const char* name, std::string window, Sender sender, std::string origin, std::string body,
                    std::string error = "command not allowed") {
  return {name, std::move(window), sender, std::move(origin), std::move(body), false, std::move(error), ""};
}
// Keeps the window, sender and origin at their granted values, so that only the body can be the
// reason for the refusal.
ChannelCase refused_body(const char* name, std::string body) {
  return refused(name, "main", Sender::shell_world_top_frame, kAppOrigin, std::move(body));
}

// An application with the URL launcher and the one grant under test.
Result<App> build_with_launcher(sim::Desktop& desktop, Grant grant) {
  // The app is built on the caller's desktop, which therefore has to be declared before the app
  // and outlive it.
  AppBuilder builder(desktop.loader(), testing::test_launch());
  builder.register_facility(UrlLauncher());
  Config config;
  config.grants = {std::move(grant)};
  return std::move(builder).build(config);
}

class PageChannel : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(PageChannel, RunsOnlyTheGrantedCombination) {
  const ChannelCase& c = GetParam();
  sim::Desktop desktop;
  auto app = build_with_launcher(desktop, product_grant());
  ASSERT_TRUE(app.has_value()) << app.error().description;
  const AppHandle handle = app->handle();

  desktop.then([&](sim::Desktop& d) {
    // Both windows exist in each case, so the message from "other" is refused for lack of a grant
    // and not because its window is missing.
    for (const char* label : {"main", "other"}) {
      ASSERT_TRUE(WindowBuilder(handle, label, parsed("https://app.example/")).build().has_value());
    }
    // Creating the windows logs commands too; without this the check for an empty log after a
    // refusal would fail.
    d.clear_log();
    ::testing::internal::CaptureStderr();
    // Standard error is captured around this call alone, and reading it on the next line also ends
    // the capture, before any later check can print.
    const platform::PageReply reply = d.page_posts(c.window, c.sender, c.body, c.origin);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the channel logs nothing";
    EXPECT_EQ(reply.ok, c.expected_ok) << reply.error;
    if (c.expected_ok) {
      // Opened exactly once, and with no other address beside it.
      EXPECT_THAT(d.opened_uris(), ::testing::ElementsAre(c.expected_opened));
    } else {
      EXPECT_EQ(reply.error, c.expected_error);
      EXPECT_THAT(d.command_lines(), ::testing::IsEmpty()) << "a refused command has no effect";
    }
  });
  static_cast<void>(std::move(app).value().run_until_exit({}));
}

// Each refused row departs from the grant in one respect, so a failing row names the check that
// gave way. For example, "url-launcher:open2" catches a match by prefix, and port 8443 or the www
// host catches an origin compared only in part.
INSTANTIATE_TEST_SUITE_P(
    Table, PageChannel,
    ::testing::Values(
        allowed("https", "https://elsewhere.example/a?b=1"), allowed("http", "http://elsewhere.example/"),
        allowed("mailto", "mailto:someone@example.com"), allowed("tel", "tel:+33123456789"),
        allowed("own_origin_too", "https://app.example/inside"),
        // The URL argument's scheme.
        refused_body("ftp", open_body("ftp://files.example/")),
        refused_body("file", open_body("file:///etc/passwd")),
        refused_body("javascript", open_body("javascript:alert(1)")),
        refused_body("custom_scheme", open_body("uxa://auth?code=abcdefgh")),
        refused_body("relative_url", open_body("/relative")),
        refused_body("not_a_url", open_body("not a url")),
        refused_body("url_missing", R"({"command":"url-launcher:open"})"),
        // The command name.
        refused_body("other_command", R"({"command":"window:hide","url":"https://x.example/"})"),
        refused_body("command_prefix", R"({"command":"url-launcher:open2","url":"https://x.example/"})"),
        refused_body("command_case", R"({"command":"URL-LAUNCHER:OPEN","url":"https://x.example/"})"),
        // The body's shape.
        refused_body("not_json", "url-launcher:open"), refused_body("array", R"(["url-launcher:open"])"),
        refused_body("command_not_string", R"({"command":1})"),
        refused_body("url_not_string", R"({"command":"url-launcher:open","url":1})"),
        refused_body("extra_member", R"({"command":"url-launcher:open","url":"https://x.example/","x":"y"})"),
        refused_body("empty", ""),
        // The page's origin.
        refused("other_port", "main", Sender::shell_world_top_frame, "https://app.example:8443",
                open_body("https://x.example/")),
        refused("other_scheme", "main", Sender::shell_world_top_frame, "http://app.example",
                open_body("https://x.example/")),
        refused("subdomain", "main", Sender::shell_world_top_frame, "https://www.app.example",
                open_body("https://x.example/")),
        refused("opaque", "main", Sender::shell_world_top_frame, "null", open_body("https://x.example/")),
        refused("local_origin", "main", Sender::shell_world_top_frame, "app-local://localhost",
                open_body("https://x.example/")),
        refused("origin_with_path", "main", Sender::shell_world_top_frame, "https://app.example/",
                open_body("https://x.example/")),
        // The sender and the window.
        refused("page_script", "main", Sender::page_script, kAppOrigin, open_body("https://x.example/")),
        refused("other_window", "other", Sender::shell_world_top_frame, kAppOrigin,
                open_body("https://x.example/"))),
    [](const ::testing::TestParamInfo<ChannelCase>& param_info) {
      // These names end up in the test names, where only letters, digits and underscores are
      // allowed and no two may be equal.
      return std::string(param_info.param.name);
    });

// Here the grant itself varies, while the window and sender stay those that product_grant allows.
struct GrantCase {
  const char* name;
  Grant grant;
  std::string origin;
  std::string body;
  std::string expected_error;
};

class GrantEdges : public ::testing::TestWithParam<GrantCase> {};

// Building the app must succeed even with a grant whose origin can't be used: such a grant isn't a
// configuration error, it just never matches.
TEST_P(GrantEdges, RefuseWithTheirOwnReason) {
  const GrantCase& c = GetParam();
  sim::Desktop desktop;
  auto app = build_with_launcher(desktop, c.grant);
  ASSERT_TRUE(app.has_value()) << app.error().description;
  const AppHandle handle = app->handle();
  desktop.then([&](sim::Desktop& d) {
    ASSERT_TRUE(WindowBuilder(handle, "main", parsed("https://app.example/")).build().has_value());
    const platform::PageReply reply = d.page_posts("main", Sender::shell_world_top_frame, c.body, c.origin);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, c.expected_error);
    EXPECT_THAT(d.opened_uris(), ::testing::IsEmpty());
  });
  static_cast<void>(std::move(app).value().run_until_exit({}));
}

// A data: URL has an opaque origin, which is written "null", the same text the page sends here.
// Comparing the texts alone would let the command through, so the first two rows expect a refusal.
// The third grant does match, but no facility answers "custom:thing", which gives a different
// error from a refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, GrantEdges,
    ::testing::Values(GrantCase{"unparseable_grant_origin",
                                Grant{"url-launcher:open", "main", "not a url", {}}, "null",
                                open_body("https://x.example/"), "command not allowed"},
                      GrantCase{"opaque_grant_origin",
                                Grant{"url-launcher:open", "main", "data:text/plain,x", {}}, "null",
                                open_body("https://x.example/"), "command not allowed"},
                      GrantCase{"granted_but_nobody_answers", Grant{"custom:thing", "main", kAppOrigin, {}},
                                kAppOrigin, R"({"command":"custom:thing"})", "unknown command"}),
    [](const ::testing::TestParamInfo<GrantCase>& param_info) { return std::string(param_info.param.name); });

// The command passes the permission check and fails only when the backend is asked to open the
// address. The script must hear of that as a failed reply.
TEST(PageChannelLauncher, FailedOpenIsReportedToTheScript) {
  sim::Desktop desktop;
  auto app = build_with_launcher(desktop, product_grant());
  ASSERT_TRUE(app.has_value()) << app.error().description;
  const AppHandle handle = app->handle();
  // Names the one backend command that is to fail, so it can be set before the window is created
  // without spoiling that step.
  desktop.fail("open_uri");
  desktop.then([&](sim::Desktop& d) {
    ASSERT_TRUE(WindowBuilder(handle, "main", parsed("https://app.example/")).build().has_value());
    const platform::PageReply reply =
        d.page_posts("main", Sender::shell_world_top_frame, open_body("https://x.example/"), kAppOrigin);
    EXPECT_FALSE(reply.ok);
    // Only the presence of a reason is checked, which leaves its wording free to change.
    EXPECT_FALSE(reply.error.empty());
  });
  static_cast<void>(std::move(app).value().run_until_exit({}));
}

}  // namespace
}  // namespace shell
