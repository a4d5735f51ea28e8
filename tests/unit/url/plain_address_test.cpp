// The plain-address path must answer exactly as the state machine does, and must turn down
// every input whose serialisation differs from it by more than the case of scheme and host.

#include "plain_address.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "conformance_data.hpp"
#include "parser.hpp"
#include "url/url.hpp"

namespace {

// Every accessor's answer, nulls told apart from empty strings, in one comparable list.
std::vector<std::string> observable(const url::Url& u) {
  const auto or_null = [](std::optional<std::string_view> part) {
    return part ? "=" + std::string(*part) : std::string("null");
  };
  const std::optional<std::uint16_t> port = u.port_number();
  return {std::string(u.href()),
          std::string(u.protocol()),
          std::string(u.username()),
          std::string(u.password()),
          std::string(u.host()),
          std::string(u.hostname()),
          std::string(u.port()),
          port ? std::to_string(*port) : "none",
          std::string(u.pathname()),
          or_null(u.query()),
          or_null(u.fragment()),
          u.has_host() ? "host" : "no host",
          u.has_opaque_path() ? "opaque" : "hierarchical",
          u.origin().serialize()};
}

void expect_same_url(const url::Url& plain, const url::Url& full) {
  EXPECT_EQ(observable(plain), observable(full));
}

// Whatever the plain path accepts, the state machine must parse to the same URL.
void expect_agreement(std::string_view input, const url::Url* base = nullptr) {
  const std::optional<url::Url> plain = url::detail::parse_plain_address(input);
  if (!plain) return;
  const url::ParseResult full = url::detail::parse_with_state_machine(input, base);
  ASSERT_TRUE(full.has_value()) << "the plain path accepted what the state machine refuses: "
                                << full.error().description;
  expect_same_url(*plain, full.value());
}

struct Case {
  std::string_view input;
  bool plain;  // whether the plain path may take it
};

class PlainAddress : public testing::TestWithParam<Case> {};

TEST_P(PlainAddress, TakesOnlyWhatNeedsNoChangeAndAgreesWithTheStateMachine) {
  const Case& c = GetParam();
  EXPECT_EQ(url::detail::parse_plain_address(c.input).has_value(), c.plain);
  expect_agreement(c.input);
  // Through the public entry point the answer is the state machine's, either way.
  const url::ParseResult public_answer = url::parse(c.input);
  const url::ParseResult full = url::detail::parse_with_state_machine(c.input, nullptr);
  ASSERT_EQ(public_answer.has_value(), full.has_value());
  if (full) expect_same_url(public_answer.value(), full.value());
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, PlainAddress,
    testing::Values(
        // taken
        Case{"https://app.example.fr/connexion?code=AbC123#top", true},
        Case{"HTTP://WWW.Example.COM/Path/Kept?Q=Kept#Kept", true}, Case{"https://h", true},
        Case{"https://h?q", true}, Case{"https://h#f", true}, Case{"wss://h:8443/", true},
        Case{"ftp://files.example.org/a%2fb/", true}, Case{"https://h/?#", true},
        Case{"https://h/a/b.c/d..e/.x/%2ex", true}, Case{"https://xn--bcher-kva.de/", true},
        Case{"https://a1.b-2.c/", true}, Case{"https://h/p?a=%20&b='", false},
        // scheme
        Case{"file:///etc/passwd", false}, Case{"sc://h/", false}, Case{"mailto:a@b.c", false},
        Case{"https:/h/", false}, Case{"https:\\\\h\\", false}, Case{"httpss://h/", false},
        // host
        Case{"https://user:pw@h/", false}, Case{"https://@h/", false}, Case{"https://[::1]/", false},
        Case{"https://192.168.0.1/", false}, Case{"https://h.0x1/", false}, Case{"https://h.1/", false},
        Case{"https://h./", false}, Case{"https://.h/", false}, Case{"https://a..b/", false},
        Case{"https://h%41/", false},
        Case{"https://b\xC3\xBC"
             "cher.de/",
             false},
        Case{"https://h_x/", false}, Case{"https:///", false}, Case{"https://h\\p", false},
        // port
        Case{"https://h:443/", false}, Case{"http://h:80", false}, Case{"https://h:0443/", false},
        Case{"https://h:65536/", false}, Case{"https://h:/", false}, Case{"https://h:123456/", false},
        Case{"https://h:8x/", false}, Case{"http://h:65535/", true}, Case{"http://h:1", true},
        // path
        Case{"https://h/a/./b", false}, Case{"https://h/a/../b", false}, Case{"https://h/%2e/b", false},
        Case{"https://h/a/%2E%2e", false}, Case{"https://h/a/.", false}, Case{"https://h/a b", false},
        Case{"https://h/a\"b", false}, Case{"https://h/a{b}", false}, Case{"https://h/a^b", false},
        Case{"https://h/a`b", false}, Case{"https://h/a\\b", false}, Case{"https://h/caf\xC3\xA9", false},
        Case{"https://h/a\tb", false}, Case{" https://h/", false}, Case{"https://h/ ", false},
        // query and fragment
        Case{"https://h/?a<b", false}, Case{"https://h/?a'b", false}, Case{"https://h/?a\"b", false},
        Case{"https://h/#a`b", false}, Case{"https://h/#a<b", false}, Case{"https://h/?q#f#g?h", true},
        Case{"https://h/?q`{}^|", true}, Case{"https://h/#f'{}", true}, Case{"https://h/?\x7F", false}));

// The conformance inputs, with and without their bases, exercise both paths; wherever the
// plain path answers, it must agree.
TEST(PlainAddressConformance, AgreesWithTheStateMachineOnEveryInput) {
  for (const nlohmann::json& entry : url_test::load_cases("urltestdata.json")) {
    const url_test::ExactCopy input(entry.at("input").get<std::string>());
    SCOPED_TRACE("input " + url_test::describe(entry.at("input")));
    expect_agreement(input.view());
    if (entry.at("base").is_null()) continue;
    const url::ParseResult base = url::parse(entry.at("base").get<std::string>());
    if (base) expect_agreement(input.view(), &base.value());
  }
}

}  // namespace
