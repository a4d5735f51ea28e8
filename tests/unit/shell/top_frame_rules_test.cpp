// The content rules that keep a web view's top frame on its window's origin, read the way
// WebKit reads them: the last matching rule decides, and a filter matches anywhere in the
// address unless it is anchored.

#include "page/top_frame_rules.hpp"

#include <ostream>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace shell::gtk {
namespace {

// Whether the top frame may load `address` under `rules`.
bool lets_through(const nlohmann::json& rules, const std::string& address) {
  bool blocked = false;
  for (const auto& rule : rules) {
    const std::regex filter(rule["trigger"]["url-filter"].get<std::string>(), std::regex::ECMAScript);
    if (!std::regex_search(address, filter)) continue;
    blocked = rule["action"]["type"] == "block";
  }
  return !blocked;
}

struct RuleCase {
  TopFrameOrigin origin;
  const char* address;  // as WebKit canonicalizes it
  bool let_through;
};

std::ostream& operator<<(std::ostream& out, const RuleCase& c) {
  return out << c.address;
}

class TopFrameRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(TopFrameRules, LetOnlyTheWindowsOriginThrough) {
  const auto& c = GetParam();
  const nlohmann::json rules = nlohmann::json::parse(top_frame_rules(c.origin));
  EXPECT_EQ(lets_through(rules, c.address), c.let_through) << c.address << " under " << rules.dump();
}

const TopFrameOrigin kLoopback{"http", "127.0.0.1", 47831};
const TopFrameOrigin kApp{"https", "app.uxa.fr", std::nullopt};
const TopFrameOrigin kLocal{"app-local", "localhost", std::nullopt};
const TopFrameOrigin kIpv6{"http", "[::1]", 8080};

INSTANTIATE_TEST_SUITE_P(
    Table, TopFrameRules,
    ::testing::Values(
        RuleCase{kLoopback, "http://127.0.0.1:47831/", true},
        RuleCase{kLoopback, "http://127.0.0.1:47831/connexion-bureau?code=abcdefgh#haut", true},
        RuleCase{kLoopback, "http://u@127.0.0.1:47831/autre-page", true},
        RuleCase{kLoopback, "http://u:secret@127.0.0.1:47831/", true},
        // The origin written after the path, or as the user information of another host.
        RuleCase{kLoopback, "http://evil.example/?@127.0.0.1:47831/", false},
        RuleCase{kLoopback, "http://evil.example/@127.0.0.1:47831/", false},
        RuleCase{kLoopback, "http://evil.example/#@127.0.0.1:47831/", false},
        RuleCase{kLoopback, "http://127.0.0.1:47831@evil.example/", false},
        RuleCase{kLoopback, "http://127.0.0.1:47832/", false},
        RuleCase{kLoopback, "http://127.0.0.1:4783/", false},
        RuleCase{kLoopback, "http://127.0.0.1:478310/", false},
        RuleCase{kLoopback, "http://127.0.0.1/", false},
        RuleCase{kLoopback, "https://127.0.0.1:47831/", false},
        RuleCase{kLoopback, "http://127x0y0z1:47831/", false}, RuleCase{kApp, "https://app.uxa.fr/", true},
        RuleCase{kApp, "https://app.uxa.fr/espace?x=1", true},
        RuleCase{kApp, "https://app.uxa.fr:8443/", false}, RuleCase{kApp, "http://app.uxa.fr/", false},
        RuleCase{kApp, "https://app.uxa.fr.evil.example/", false},
        RuleCase{kApp, "https://sub.app.uxa.fr/", false}, RuleCase{kApp, "https://appxuxa.fr/", false},
        RuleCase{kApp, "https://example.org/chemin?q=1", false},
        // A scheme whose addresses may end right after the host.
        RuleCase{kLocal, "app-local://localhost", true},
        RuleCase{kLocal, "app-local://localhost/index.html", true},
        RuleCase{kLocal, "app-local://localhostile/", false}, RuleCase{kIpv6, "http://[::1]:8080/", true},
        RuleCase{kIpv6, "http://[::2]:8080/", false}, RuleCase{kIpv6, "http://[::1]:8081/", false},
        // A window without an origin of its own lets nothing through.
        RuleCase{TopFrameOrigin{}, "http://127.0.0.1:47831/", false}));

TEST(TopFrameRulesScope, EveryRuleIsAboutTopFrameDocumentsAlone) {
  // A rule without these limits would block what sub-frames and pages load.
  for (const auto& origin : {kLoopback, kApp, TopFrameOrigin{}}) {
    const nlohmann::json rules = nlohmann::json::parse(top_frame_rules(origin));
    ASSERT_FALSE(rules.empty());
    EXPECT_EQ(rules.front()["action"]["type"], "block");
    for (const auto& rule : rules) {
      EXPECT_EQ(rule["trigger"]["resource-type"], nlohmann::json::array({"document"})) << rule.dump();
      EXPECT_EQ(rule["trigger"]["load-context"], nlohmann::json::array({"top-frame"})) << rule.dump();
    }
  }
}

}  // namespace
}  // namespace shell::gtk
