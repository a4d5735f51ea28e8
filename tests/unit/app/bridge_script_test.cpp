/*
 * Checks the generated script by text alone; no JavaScript runs here. Origins are parsed from real
 * addresses and passed to bridge_script() with a version and a platform name, and the result is
 * compared whole once, then searched for the parts that vary. The parameterised suite covers
 * quote_script_string() separately, pairing each input with its finished literal, quotes included.
 */
#include "lib/bridge_script.hpp"

#include <gtest/gtest.h>

namespace uxa {
namespace {

// With no arguments this is plain 0.1.0; version("beta.1", "sha.5") reads 0.1.0-beta.1+sha.5 in
// the script.
shell::SemanticVersion version(std::string pre_release = {}, std::string build = {}) {
  return shell::SemanticVersion{0, 1, 0, std::move(pre_release), std::move(build)};
}

TEST(BridgeScript, IsTheExactTextForTheProductAddress) {
  const auto origin = url::parse("https://app.uxa.fr").value().origin();
  EXPECT_EQ(bridge_script(origin, version(), "linux"),
            R"js((function(){if(location.origin!=="https://app.uxa.fr")return;)js"
            R"js(Object.defineProperty(window,"__UXA_DESKTOP__",{value:Object.freeze()js"
            R"js({version:"0.1.0",platform:"linux"})});})();)js");
}

TEST(BridgeScript, CarriesANonDefaultPortAndTheFullVersion) {
  const auto origin = url::parse("http://127.0.0.1:47831/chemin?q#f").value().origin();
  const std::string script = bridge_script(origin, version("beta.1", "sha.5"), "macos");
  EXPECT_NE(script.find(R"(location.origin!=="http://127.0.0.1:47831")"), std::string::npos) << script;
  EXPECT_NE(script.find(R"(version:"0.1.0-beta.1+sha.5",platform:"macos")"), std::string::npos) << script;
  EXPECT_EQ(script.find(' '), std::string::npos);
}

TEST(BridgeScript, UsesNullForAnOpaqueOrigin) {
  const auto origin = url::parse("data:text/html,x").value().origin();
  // An opaque origin serialises to the word null, and the guard compares with it as a quoted
  // string.
  EXPECT_NE(bridge_script(origin, version(), "linux").find(R"(!=="null")"), std::string::npos);
}

struct QuoteCase {
  const char* input;
  const char* expected;
};

class QuoteScriptString : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteScriptString, EscapesWhatWouldEndOrBreakTheLiteral) {
  EXPECT_EQ(quote_script_string(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, QuoteScriptString,
                         ::testing::Values(QuoteCase{"0.1.0", R"("0.1.0")"}, QuoteCase{"", R"("")"},
                                           QuoteCase{"a\"b", R"("a\"b")"}, QuoteCase{"a\\b", R"("a\\b")"},
                                           QuoteCase{"a\nb\r\t", R"("a\nb\r\t")"},
                                           QuoteCase{"\x01\x1f\x7f", R"("\u0001\u001f\u007f")"},
                                           QuoteCase{"a\u2028b\u2029", R"("a\u2028b\u2029")"},
                                           QuoteCase{"caf\u00e9", "\"caf\u00e9\""},
                                           QuoteCase{"</script>", R"("</script>")"}));

}  // namespace
}  // namespace uxa
