/*
 * Covers two things the application settles at launch: whether its arguments hold the login
 * marker, and which address it serves. The address tests write the global testing::app_url and
 * then call app_address(), which parses that text. As the global is shared by the whole test
 * binary, each of them sets it before the call.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/app_address.hpp"
#include "test_app_url.hpp"

namespace uxa {
namespace {

struct MarkerCase {
  const char* name;
  std::vector<std::string> arguments;
  bool expected;
};

class LaunchedAtLogin : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(LaunchedAtLogin, RecognisesOnlyTheWholeMarker) {
  EXPECT_EQ(launched_at_login(GetParam().arguments), GetParam().expected);
}

// The marker counts at whichever position it has after the program, but must match in full. In
// embedded_nul the explicit length 16 keeps the 14 characters of the marker, the NUL and the x; a
// comparison stopping at the NUL would wrongly match.
INSTANTIATE_TEST_SUITE_P(
    Arguments, LaunchedAtLogin,
    ::testing::Values(MarkerCase{"second", {"/usr/bin/uxa", "--au-demarrage"}, true},
                      MarkerCase{"last", {"/usr/bin/uxa", "a", "b", "--au-demarrage"}, true},
                      MarkerCase{"middle", {"/usr/bin/uxa", "a", "--au-demarrage", "b"}, true},
                      MarkerCase{"only_program", {"/usr/bin/uxa"}, false},
                      MarkerCase{"capitals", {"/usr/bin/uxa", "--AU-DEMARRAGE"}, false},
                      MarkerCase{"with_value", {"/usr/bin/uxa", "--au-demarrage=1"}, false},
                      MarkerCase{"trailing_blank", {"/usr/bin/uxa", "--au-demarrage "}, false},
                      MarkerCase{"single_hyphen", {"/usr/bin/uxa", "-au-demarrage"}, false},
                      MarkerCase{
                          "embedded_nul", {"/usr/bin/uxa", std::string("--au-demarrage\0x", 16)}, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(AppAddress, NormalisesTheBuiltInTextAndServesAnOriginWithoutSlash) {
  testing::app_url = "https://app.uxa.fr";
  const url::Url address = app_address();
  EXPECT_EQ(address.href(), "https://app.uxa.fr/");
  EXPECT_EQ(address.origin().serialize(), "https://app.uxa.fr");
}

TEST(AppAddress, EachCallParsesAFreshValue) {
  testing::app_url = "https://app.uxa.fr";
  url::Url first = app_address();
  const url::Url second = app_address();
  EXPECT_EQ(first, second);
  // Replacing the first value must leave the second as it was.
  first = url::parse("https://other.example/").value();
  EXPECT_EQ(second.href(), "https://app.uxa.fr/");
}

TEST(AppAddressDeathTest, AnUnparseableAddressAbortsWithItsMessage) {
  testing::app_url = "https://exa mple.test";
  // The call runs in a child process, whose error output must match the pattern.
  EXPECT_DEATH(static_cast<void>(app_address()), "^UXA_APP_URL invalide: .+");
  // Puts a valid address back for tests that run later in this process.
  testing::app_url = "https://app.uxa.fr";
}

}  // namespace
}  // namespace uxa
