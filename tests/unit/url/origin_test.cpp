/*
 * Checks how a parsed address yields its origin and its port. The first table goes from address
 * text through url::parse to the serialised origin, and the second compares the port kept in the
 * URL with the one in effect once the scheme's default is applied. Plain tests then cover equality
 * between origins and the default port lookup by itself.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "url/url.hpp"

namespace {

struct OriginCase {
  std::string input;
  std::string origin;
};

class UrlOrigin : public testing::TestWithParam<OriginCase> {};

// The parse is asserted first because the origin is read through the result, which holds no URL
// after a failure. An opaque origin serialises as the text "null".
TEST_P(UrlOrigin, Serialises) {
  const url::ParseResult parsed = url::parse(GetParam().input);
  ASSERT_TRUE(parsed) << parsed.error().description;
  EXPECT_EQ(parsed->origin().serialize(), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, UrlOrigin,
    testing::Values(OriginCase{"https://app.example/a?b#c", "https://app.example"},
                    OriginCase{"HTTPS://User:Pw@App.Example:443/",
                               "https://app.example"},  // default port drops
                    OriginCase{"http://app.example:8080/", "http://app.example:8080"},
                    OriginCase{"ws://[::1]:81/", "ws://[::1]:81"}, OriginCase{"ftp://h/", "ftp://h"},
                    OriginCase{"blob:https://app.example:444/uuid", "https://app.example:444"},
                    OriginCase{"blob:ftp://h/uuid", "null"},  // only web origins carry through a blob
                    OriginCase{"blob:not a url", "null"}, OriginCase{"file:///etc/hosts", "null"},
                    OriginCase{"mailto:someone@example.com", "null"},
                    OriginCase{"uxa://auth?code=x", "null"}));

// Equality needs the same scheme, host and port, while path and query play no part: /one and
// :443/two?q share an origin, but port 8443 or plain http gives another.
TEST(Origin, TuplesCompareByValueAndOpaqueOriginsEqualNothing) {
  const url::ParseResult a = url::parse("https://app.example/one");
  const url::ParseResult b = url::parse("https://app.example:443/two?q");
  const url::ParseResult other_port = url::parse("https://app.example:8443/");
  const url::ParseResult other_scheme = url::parse("http://app.example/");
  const url::ParseResult opaque = url::parse("data:text/plain,x");
  ASSERT_TRUE(a && b && other_port && other_scheme && opaque);
  EXPECT_TRUE(a->origin() == b->origin());
  EXPECT_FALSE(a->origin() == other_port->origin());
  EXPECT_FALSE(a->origin() == other_scheme->origin());
  // Equality is not reflexive here: two origins taken from the same data: URL still differ, so
  // code must not rely on an origin being equal to itself.
  EXPECT_FALSE(opaque->origin() == opaque->origin());
  EXPECT_FALSE(url::Origin::opaque() == url::Origin::opaque());
  EXPECT_TRUE(url::Origin::opaque().is_opaque());
  EXPECT_EQ(url::Origin::tuple("https", "h", 8443).serialize(), "https://h:8443");
  // A tuple without a port equals the origin of an address that uses its scheme's default, since
  // parsing leaves that port out.
  EXPECT_TRUE(url::Origin::tuple("https", "app.example", std::nullopt) == a->origin());
}

struct PortCase {
  std::string input;
  std::optional<std::uint16_t> explicit_port;
  std::optional<std::uint16_t> effective_port;
};

class EffectivePort : public testing::TestWithParam<PortCase> {};

TEST_P(EffectivePort, FallsBackToTheSchemeDefault) {
  const url::ParseResult parsed = url::parse(GetParam().input);
  ASSERT_TRUE(parsed) << parsed.error().description;
  EXPECT_EQ(parsed->port_number(), GetParam().explicit_port);
  EXPECT_EQ(parsed->effective_port(), GetParam().effective_port);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, EffectivePort,
    testing::Values(PortCase{"http://h/", std::nullopt, 80}, PortCase{"http://h:80/", std::nullopt, 80},
                    PortCase{"https://h:00443/", std::nullopt, 443}, PortCase{"https://h:80/", 80, 80},
                    PortCase{"wss://h/", std::nullopt, 443}, PortCase{"ws://h:0/", 0, 0},
                    PortCase{"ftp://h/", std::nullopt, 21}, PortCase{"file:///x", std::nullopt, std::nullopt},
                    PortCase{"sc://h:65535/", 65535, 65535},
                    PortCase{"sc://h/", std::nullopt, std::nullopt}));

TEST(DefaultPort, KnowsOnlyTheSpecialNetworkSchemes) {
  EXPECT_EQ(url::default_port("http"), 80);
  EXPECT_EQ(url::default_port("https"), 443);
  EXPECT_EQ(url::default_port("ws"), 80);
  EXPECT_EQ(url::default_port("wss"), 443);
  EXPECT_EQ(url::default_port("ftp"), 21);
  EXPECT_EQ(url::default_port("file"), std::nullopt);
  // The lookup is case-sensitive, so a caller with a scheme that has not been through the parser
  // must lower its case first.
  EXPECT_EQ(url::default_port("HTTP"), std::nullopt);  // schemes arrive lower-cased
  EXPECT_EQ(url::default_port("gopher"), std::nullopt);
}

}  // namespace
