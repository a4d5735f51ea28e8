#include "policy/navigation_policy.hpp"

#include <gtest/gtest.h>

namespace uxa {
namespace {

struct NavigationCase {
  const char* app;
  const char* target;
  NavigationDecision expected;
};

std::ostream& operator<<(std::ostream& out, const NavigationCase& c) {
  return out << c.app << " -> " << c.target;
}

class DecideNavigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(DecideNavigation, FollowsTheOriginAndSchemeRules) {
  const auto app = url::parse(GetParam().app);
  const auto target = url::parse(GetParam().target);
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

INSTANTIATE_TEST_SUITE_P(Foreign, DecideNavigation,
                         ::testing::Values(NavigationCase{kApp, "https://example.org/", kSystem},
                                           NavigationCase{kApp, "http://example.org:8080/x", kSystem},
                                           NavigationCase{kApp, "mailto:contact@uxa.fr", kSystem},
                                           NavigationCase{kApp, "MAILTO:contact@uxa.fr", kSystem},
                                           NavigationCase{kApp, "tel:+33123456789", kSystem}));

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

}  // namespace
}  // namespace uxa
