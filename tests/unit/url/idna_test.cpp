// Domain-to-ASCII cases, run as hosts of https: addresses. The installed ICU implements
// Unicode 15.0; the cases listed below depend on IDNA mapping data from later Unicode
// versions. A listed case that starts to pass fails the test, so the lists shrink as ICU
// is upgraded.

#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "conformance_data.hpp"

namespace {

using nlohmann::json;

// Each reason string is shared by many entries and is only printed when a listed case starts to
// pass, so the failure names the Unicode change behind the entry.
constexpr std::string_view kCapitalMapsToLowerCase =
    "a capital letter that maps to its lower case from Unicode 16.0 is refused by Unicode 15.0";
constexpr std::string_view kNowIgnored = "a code point ignored from Unicode 16.0 is refused by Unicode 15.0";
constexpr std::string_view kCapitalSharpS =
    "U+1E9E maps to U+00DF from Unicode 16.0, to \"ss\" in Unicode 15.0";
constexpr std::string_view kCompatibilityIdeograph =
    "a CJK compatibility ideograph valid from Unicode 16.0 is refused by Unicode 15.0";
constexpr std::string_view kAssignedLater = "a code point assigned after Unicode 15.0";

// One known mismatch. Both members are views of string literals, which live as long as the
// program, so the tables can be constexpr and check_cases can keep views of them.
struct NewerUnicodeCase {
  std::string_view input;
  std::string_view reason;
};

constexpr NewerUnicodeCase kToAsciiNeedsNewerUnicode[] = {
    {"look\u180Eout.net", kNowIgnored},
    {"look\u206Bout.net", kNowIgnored},
    {"\u04C0.com", kCapitalMapsToLowerCase},
    {"\u2183.com", kCapitalMapsToLowerCase},
    {"\u1E9E.com", kCapitalSharpS},
    {"\u1E9E.foo.com", kCapitalSharpS},
    {"\U0002F868.com", kCompatibilityIdeograph},
};

constexpr NewerUnicodeCase kIdnaTestNeedsNewerUnicode[] = {
    {"FA\u1E9E.de", kCapitalSharpS},
    {"FA\u1E9E.DE", kCapitalSharpS},
    {"\uF951\U0002F868\U0002F874\U0002F91F\U0002F95F\U0002F9BF", kCompatibilityIdeograph},
    {"=\u0338\u1899>\u0338.\u1109\u1169\u11BE-\u1874\u10A0", kCapitalMapsToLowerCase},
    {"\u2260\u1899\u226F.\uC1A3-\u1874\u10A0", kCapitalMapsToLowerCase},
    {"\U0001E925\U000E016E\uFF0E\u1844\u10AE", kCapitalMapsToLowerCase},
    {"\U0001E925\U000E016E.\u1844\u10AE", kCapitalMapsToLowerCase},
    {"\U0001E903\U000E016E.\u1844\u10AE", kCapitalMapsToLowerCase},
    {"\U0001E903.\u1844\u10AE", kCapitalMapsToLowerCase},
    {"\U0001E903\U000E016E\uFF0E\u1844\u10AE", kCapitalMapsToLowerCase},
    {"\U0001E925.\u1844\u10AE", kCapitalMapsToLowerCase},
    {"\u00DF\uFF61\U000102F3\u10AC\u0FB8", kCapitalMapsToLowerCase},
    {"\u00DF\u3002\U000102F3\u10AC\u0FB8", kCapitalMapsToLowerCase},
    {"SS\u3002\U000102F3\u10AC\u0FB8", kCapitalMapsToLowerCase},
    {"Ss\u3002\U000102F3\u10AC\u0FB8", kCapitalMapsToLowerCase},
    {"SS.\U000102F3\u10AC\u0FB8", kCapitalMapsToLowerCase},
    {"Ss.\U000102F3\u10AC\u0FB8", kCapitalMapsToLowerCase},
    {"SS\uFF61\U000102F3\u10AC\u0FB8", kCapitalMapsToLowerCase},
    {"Ss\uFF61\U000102F3\u10AC\u0FB8", kCapitalMapsToLowerCase},
    {"\u10BA\U000102F8\U000E0104\u3002\U0001D7DD\uD7F6\u103A", kCapitalMapsToLowerCase},
    {"\u10BA\U000102F8\U000E0104\u30025\uD7F6\u103A", kCapitalMapsToLowerCase},
    {"\u10BA\U000102F8.5\uD7F6\u103A", kCapitalMapsToLowerCase},
    {"\uA846\u3002\u2183\u0FB5\uB1AE-", kCapitalMapsToLowerCase},
    {"\uA846\u3002\u2183\u0FB5\u1102\u116A\u11C1-", kCapitalMapsToLowerCase},
    {"\u2132\u17D2.=\u0338", kCapitalMapsToLowerCase},
    {"\u2132\u17D2.\u2260", kCapitalMapsToLowerCase},
    {"\uA9D0\u04C0\u1BAA\u08F6\uFF0E\uB235", kCapitalMapsToLowerCase},
    {"\uA9D0\u04C0\u1BAA\u08F6\uFF0E\u1102\u116F\u11BC", kCapitalMapsToLowerCase},
    {"\uA9D0\u04C0\u1BAA\u08F6.\uB235", kCapitalMapsToLowerCase},
    {"\uA9D0\u04C0\u1BAA\u08F6.\u1102\u116F\u11BC", kCapitalMapsToLowerCase},
    {"\u3002\u3002\u10A3\u226F", kCapitalMapsToLowerCase},
    {"\u3002\u3002\u10A3>\u0338", kCapitalMapsToLowerCase},
    {"\u06B9\uFF0E\u1873\u115F", kNowIgnored},
    {"\u06B9.\u1873\u115F", kNowIgnored},
    {"SS\uAAF6\u18A5.\u22B6\u10C1\u10B6", kCapitalMapsToLowerCase},
    {"Ss\uAAF6\u18A5.\u22B6\u10C1\u2D16", kCapitalMapsToLowerCase},
    {"\u10BA.\u03A3", kCapitalMapsToLowerCase},
    {"\u10BA.\u03C2", kCapitalMapsToLowerCase},
    {"\u10BA.\u03C3", kCapitalMapsToLowerCase},
    {"\u10A1\u755D.<\u0338", kCapitalMapsToLowerCase},
    {"\u10A1\u755D.\u226E", kCapitalMapsToLowerCase},
    {"\U0001F57C\uFF0E\uFFA0", kNowIgnored},
    {"\U0001F57C.\u1160", kNowIgnored},
    {"\u03C2\u10C5\u3002\u075A", kCapitalMapsToLowerCase},
    {"\u03A3\u10C5\u3002\u075A", kCapitalMapsToLowerCase},
    {"\u03A3\u10C5.\u075A", kCapitalMapsToLowerCase},
    {"\U00010A57.\u10A9\u10B5", kCapitalMapsToLowerCase},
    {"\U00010A57.\u10A9\u2D15", kCapitalMapsToLowerCase},
    {"\U0003293120.\u97F3.\uA8661.", kAssignedLater},
    {"\u10B5\u3002\u06F0\u226E\u00DF\u0745", kCapitalMapsToLowerCase},
    {"\u10B5\u3002\u06F0<\u0338\u00DF\u0745", kCapitalMapsToLowerCase},
    {"\u10B5\u3002\u06F0\u226ESS\u0745", kCapitalMapsToLowerCase},
    {"\u10B5\u3002\u06F0<\u0338SS\u0745", kCapitalMapsToLowerCase},
    {"\u10B5\u3002\u06F0\u226ESs\u0745", kCapitalMapsToLowerCase},
    {"\u10B5\u3002\u06F0<\u0338Ss\u0745", kCapitalMapsToLowerCase},
    {"\u10B5.\u06F0<\u0338SS\u0745", kCapitalMapsToLowerCase},
    {"\u10B5.\u06F0\u226ESS\u0745", kCapitalMapsToLowerCase},
    {"\u10B5.\u06F0\u226ESs\u0745", kCapitalMapsToLowerCase},
    {"\u10B5.\u06F0<\u0338Ss\u0745", kCapitalMapsToLowerCase},
    {"\U00032B9A9\uA369\u17D3.ss", kAssignedLater},
    {"\U00032B9A9\uA369\u17D3.SS", kAssignedLater},
    {"\u10B6\u0366.", kCapitalMapsToLowerCase},
    {"\u08BB.\u10A3\U0001E012", kCapitalMapsToLowerCase},
    {"\u650C\uABED.\u1896-\u10B8", kCapitalMapsToLowerCase},
    {"\U0001F0B4\u10AB.\u226E", kCapitalMapsToLowerCase},
    {"\U0001F0B4\u10AB.<\u0338", kCapitalMapsToLowerCase},
    {"\U0001D175\u30029\U0001E008\u4B3A1.", kNowIgnored},
    {"\u17B4.\uCB87-", kNowIgnored},
    {"\u17B4.\u110D\u1170\u11AE-", kNowIgnored},
    {"\u10C1\u10B16\u0318\u3002\u00DF\u1B03", kCapitalMapsToLowerCase},
    {"\u10C1\u10B16\u0318\u3002SS\u1B03", kCapitalMapsToLowerCase},
    {"\u10C1\u2D116\u0318\u3002Ss\u1B03", kCapitalMapsToLowerCase},
    {"\u10C1\u10B16\u0318.SS\u1B03", kCapitalMapsToLowerCase},
    {"\u10C1\u2D116\u0318.Ss\u1B03", kCapitalMapsToLowerCase},
};

// Runs the whole data file and turns the expectation round for listed inputs: an unlisted case
// must match, a listed one must not. N is deduced from the array, so lists of different lengths
// share this code. Standard C++ has no arrays of length zero, so a list that loses its last entry
// can no longer be passed here.
template <std::size_t N>
void check_cases(const std::string& file_name, const NewerUnicodeCase (&newer)[N]) {
  // Starts with every listed input and loses each one as the data reaches it. What remains at the
  // end are entries that exercise nothing.
  std::set<std::string_view> unseen;
  for (const auto& entry : newer)
    unseen.insert(entry.input);
  for (const json& expected : url_test::load_cases(file_name)) {
    const std::string input = expected.at("input").get<std::string>();
    // An empty host cannot be written inside an address.
    if (input.empty()) continue;
    // The trace lasts for one turn of the loop and adds the input to any failure reported in it,
    // since the messages below do not name the host.
    SCOPED_TRACE("input " + url_test::describe(expected.at("input")));
    // Stays null for a case that must match; otherwise it points into the caller's array, which
    // outlives the loop.
    const NewerUnicodeCase* listed = nullptr;
    for (const auto& entry : newer) {
      // The scan does not stop at a hit, so if an input were listed twice, the later reason would
      // be the one printed.
      if (entry.input == input) listed = &entry;
    }
    std::string actual;
    // The expected output is handed over as JSON, not as text, so that a null can be told from a
    // string. The returned flag is the verdict; actual only serves the failure message.
    const bool matches = url_test::host_case_matches(input, expected.at("output"), &actual);
    if (listed == nullptr) {
      EXPECT_TRUE(matches) << "expected " << expected.at("output").dump() << ", got " << actual;
      // Skips the reversed check below, which would dereference a null pointer for an unlisted
      // case.
      continue;
    }
    // Struck off whether or not the case still fails, so a listed case that now passes is reported
    // once, with its reason, and not also as absent from the data. Erasing again for a repeated
    // input does nothing.
    unseen.erase(listed->input);
    EXPECT_FALSE(matches) << "listed as needing newer Unicode (" << listed->reason
                          << ") but now passes: drop it from the list";
  }
  // Catches entries left behind when the data changes, or mistyped ones. An empty input would end
  // up here too, because the loop skips it before the lookup. The JSON dump quotes the input and
  // escapes control characters.
  for (const std::string_view input : unseen)
    ADD_FAILURE() << "listed case not in the data: " << json(input).dump();
}

TEST(ToAscii, EveryHostCaseMatches) {
  check_cases("toascii.json", kToAsciiNeedsNewerUnicode);
}

TEST(IdnaTestV2, EveryCaseMatchesExceptThoseNeedingNewerUnicode) {
  check_cases("IdnaTestV2.json", kIdnaTestNeedsNewerUnicode);
}

}  // namespace
