/*
 * Checks navigation at two levels. decide_navigation() sorts a target by its scheme and by
 * comparison with the application's address into allow, hand to the system or refuse.
 * NavigationPolicy::judge() turns a whole request, with its frame and gesture, into a verdict:
 * whether the window goes on, and which address leaves it. Scripted hand-offs draw on a
 * HandOffBudget kept inside the policy, so its answers can change from one call to the next.
 */
#include "policy/navigation_policy.hpp"

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace uxa {
namespace {

// Both addresses are kept as text and parsed in the test body, so a row shows exactly what was
// written before normalisation.
struct NavigationCase {
  const char* app;
  const char* target;
  NavigationDecision expected;
};

// GoogleTest prints a parameter through this operator, so a failing row shows its two addresses
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const NavigationCase& c) {
  return out << c.app << " -> " << c.target;
}

class DecideNavigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(DecideNavigation, FollowsTheOriginAndSchemeRules) {
  const auto app = url::parse(GetParam().app);
  const auto target = url::parse(GetParam().target);
  // Both must parse before value() is called on either; a mistyped row stops here.
  ASSERT_TRUE(app && target);
  EXPECT_EQ(decide_navigation(app.value(), target.value()), GetParam().expected);
}

constexpr const char* kApp = "https://app.uxa.fr";
constexpr auto kAllow = NavigationDecision::allow;
constexpr auto kSystem = NavigationDecision::hand_to_system;
constexpr auto kRefuse = NavigationDecision::refuse;

INSTANTIATE_TEST_SUITE_P(
    AppOrigin, DecideNavigation,
    ::testing::Values(NavigationCase{kApp, "https://app.uxa.fr/", kAllow},
                      NavigationCase{kApp, "https://app.uxa.fr/connexion-bureau?code=abc#x", kAllow},
                      NavigationCase{kApp, "https://user:pw@app.uxa.fr/any/path", kAllow},
                      NavigationCase{kApp, "https://APP.UXA.FR/", kAllow},
                      NavigationCase{kApp, "https://app.uxa.fr:443/explicit-default-port", kAllow},
                      NavigationCase{kApp, "https://app.uxa.fr:8443/", kSystem},
                      NavigationCase{kApp, "http://app.uxa.fr/", kSystem},
                      NavigationCase{kApp, "https://www.app.uxa.fr/", kSystem},
                      NavigationCase{kApp, "https://uxa.fr/", kSystem},
                      NavigationCase{kApp, "https://app.uxa.fr.evil.test/", kSystem},
                      NavigationCase{"http://127.0.0.1:47831", "http://127.0.0.1:47831/page", kAllow},
                      NavigationCase{"http://127.0.0.1:47831", "http://127.0.0.1/page", kSystem},
                      NavigationCase{"http://127.0.0.1:47831", "http://localhost:47831/", kSystem},
                      NavigationCase{"https://app.uxa.fr/base/path?q#f", "https://app.uxa.fr/other",
                                     kAllow}));

// Outside the application's origin, http, https, mailto and tel go to the system. MAILTO gives the
// same result because parsing lowercases the scheme.
INSTANTIATE_TEST_SUITE_P(Foreign, DecideNavigation,
                         ::testing::Values(NavigationCase{kApp, "https://example.org/", kSystem},
                                           NavigationCase{kApp, "http://example.org:8080/x", kSystem},
                                           NavigationCase{kApp, "mailto:contact@uxa.fr", kSystem},
                                           NavigationCase{kApp, "MAILTO:contact@uxa.fr", kSystem},
                                           NavigationCase{kApp, "tel:+33123456789", kSystem}));

// The first row is the one exception: about:blank is allowed as it stands, but not with a
// fragment. For the others the scheme settles it, even where the host is the application's own, as
// with ftp and wss, or where a blob address embeds its origin.
INSTANTIATE_TEST_SUITE_P(Refused, DecideNavigation,
                         ::testing::Values(NavigationCase{kApp, "about:blank", kAllow},
                                           NavigationCase{kApp, "about:blank#top", kRefuse},
                                           NavigationCase{kApp, "about:srcdoc", kRefuse},
                                           NavigationCase{kApp, "about:config", kRefuse},
                                           NavigationCase{kApp, "data:text/html,<p>x</p>", kRefuse},
                                           NavigationCase{kApp, "blob:https://app.uxa.fr/1234", kRefuse},
                                           NavigationCase{kApp, "file:///etc/passwd", kRefuse},
                                           NavigationCase{kApp, "ftp://app.uxa.fr/", kRefuse},
                                           NavigationCase{kApp, "javascript:alert(1)", kRefuse},
                                           NavigationCase{kApp, "app-local://localhost/index.html", kRefuse},
                                           NavigationCase{kApp, "uxa://auth?code=abcdefgh", kRefuse},
                                           NavigationCase{kApp, "ws://app.uxa.fr/", kRefuse},
                                           NavigationCase{kApp, "wss://app.uxa.fr/", kRefuse}));

TEST(SameAppOrigin, TwoHostlessUrlsShareTheirHostAndPort) {
  const auto a = url::parse("foo:/x").value();
  const auto b = url::parse("foo:/y").value();
  EXPECT_TRUE(same_app_origin(a, b));
  EXPECT_FALSE(same_app_origin(a, url::parse("foo://h/y").value()));
}

// What the window's hook is told to do: go on, and which address, if any, leaves for the
// user's default application.
struct VerdictCase {
  const char* name;
  const char* target;
  // Empty while it is not yet known which frame is navigating.
  std::optional<bool> top_frame;
  bool user_gesture;
  // An empty hand_off means that nothing leaves the window.
  NavigationVerdict expected;
};

std::ostream& operator<<(std::ostream& out, const VerdictCase& c) {
  return out << c.name;
}

class JudgeNavigation : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(JudgeNavigation, ProceedsOrHandsOff) {
  const VerdictCase& c = GetParam();
  // A new policy for each row, so no row spends the budget of another.
  NavigationPolicy policy(url::parse("https://app.uxa.fr/").value());
  shell::NavigationRequest request{url::parse(c.target).value(), c.top_frame, c.user_gesture};
  const NavigationVerdict verdict = policy.judge(request);
  // The two fields are compared separately, so a failure tells which half of the verdict is wrong.
  EXPECT_EQ(verdict.proceed, c.expected.proceed);
  EXPECT_EQ(verdict.hand_off, c.expected.hand_off);
}

// A handed-off address never also proceeds in the window. The file row has both the top frame and
// a gesture, which shows that a user's click does not open a refused scheme. With the frame
// unknown, a foreign address may start without being handed off, but a refused one is stopped at
// once.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, JudgeNavigation,
    ::testing::Values(
        VerdictCase{"own_origin_proceeds", "https://app.uxa.fr/x", true, false, {true, ""}},
        VerdictCase{"foreign_click_is_handed_off",
                    "https://ailleurs.fr/a",
                    true,
                    true,
                    {false, "https://ailleurs.fr/a"}},
        VerdictCase{"scripted_mail_is_handed_off_within_budget",
                    "mailto:a@b.fr",
                    true,
                    false,
                    {false, "mailto:a@b.fr"}},
        VerdictCase{"refused_scheme_goes_nowhere", "file:///etc/passwd", true, true, {false, ""}},
        // Before the frame is known nothing may leave: the same navigation comes back as the top
        // frame's before it is shown, and a hand-off now would open it twice.
        VerdictCase{"unknown_frame_foreign_may_start_but_stays",
                    "https://ailleurs.fr/",
                    std::nullopt,
                    true,
                    {true, ""}},
        VerdictCase{
            "unknown_frame_refused_does_not_start", "javascript:alert(1)", std::nullopt, true, {false, ""}}),
    [](const ::testing::TestParamInfo<VerdictCase>& param) { return std::string(param.param.name); });

TEST(JudgeNavigation, ScriptedHandOffsStopWhenTheBudgetIsSpent) {
  const auto start = std::chrono::steady_clock::time_point{};
  // The clock stands still, so no hand-off grows old enough to free its place during the test.
  NavigationPolicy policy(url::parse("https://app.uxa.fr/").value(), HandOffBudget([&] { return start; }));
  const shell::NavigationRequest scripted{url::parse("https://ailleurs.fr/").value(), true, false};
  // The limit is read from the class, so the loop spends exactly the whole budget if that number
  // changes.
  for (std::size_t sent = 0; sent < HandOffBudget::kLimit; ++sent) {
    EXPECT_EQ(policy.judge(scripted).hand_off, "https://ailleurs.fr/") << sent;
  }
  // With the budget spent, the address must not fall back to opening in the window: it neither
  // proceeds nor leaves.
  const NavigationVerdict spent = policy.judge(scripted);
  EXPECT_FALSE(spent.proceed);
  EXPECT_EQ(spent.hand_off, "");
  // The user's own click still goes.
  shell::NavigationRequest clicked = scripted;
  // Only the gesture differs from the refused request, and the same policy is asked, so the flag
  // alone lets it through.
  clicked.user_gesture = true;
  EXPECT_EQ(policy.judge(clicked).hand_off, "https://ailleurs.fr/");
}

}  // namespace
}  // namespace uxa
