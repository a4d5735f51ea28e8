// Deep-link delivery: launch arguments, the link event's payload and the current links.

#include "shell/deep_links.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_facility.hpp"
#include "shell/app.hpp"

namespace shell {
namespace {

// No links at all and an empty list both come out as an empty vector. Tests that need to tell them
// apart check the optional itself.
std::vector<std::string> hrefs(const std::optional<std::vector<url::Url>>& links) {
  std::vector<std::string> texts;
  if (links) {
    for (const auto& link : *links)
      texts.emplace_back(link.href());
  }
  return texts;
}

struct DeepLinksFixture : ::testing::Test {
  Config config;
  DeepLinks links;

  // Has to come before any delivery, because the claimed schemes reach the facility through the
  // configuration given here. The default argument is the program path alone, which leaves no
  // launch links.
  void assemble(std::vector<std::string> arguments = {"/opt/test/app"}) {
    config.url_schemes = {"uxa"};
    const LaunchContext launch = testing::test_launch(std::move(arguments));
    ASSERT_TRUE(links.assemble(AssemblyContext{config, launch}).has_value());
  }
  // Two layers are unwrapped here: the result says whether the call worked, the optional whether
  // there are links. The check is an EXPECT because a fatal assertion cannot be used in a function
  // that returns a value.
  [[nodiscard]] std::optional<std::vector<url::Url>> current() const {
    auto result = links.current();
    EXPECT_TRUE(result.has_value());
    return result.has_value() ? *result : std::nullopt;
  }
};

TEST_F(DeepLinksFixture, ClaimedUrlsAmongLaunchArgumentsBecomeTheCurrentLinks) {
  assemble({"uxa://not-the-program-path", "--au-demarrage", "uxa://auth?code=abcdefgh",
            "https://app.example/", "UXA://Other", "not a url", "uxa:"});
  EXPECT_THAT(hrefs(current()), ::testing::ElementsAre("uxa://auth?code=abcdefgh", "uxa://Other", "uxa:"));
}

TEST_F(DeepLinksFixture, NoClaimedLaunchArgumentLeavesNoCurrentLinks) {
  assemble({"/opt/test/app", "--flag", "https://app.example/"});
  EXPECT_FALSE(current().has_value());
}

TEST_F(DeepLinksFixture, ProgramPathAloneLeavesNoCurrentLinks) {
  // The first argument is taken as the program path and skipped, even when it reads as a claimed
  // link.
  assemble({"uxa://auth?code=abcdefgh"});
  EXPECT_FALSE(current().has_value());
}

TEST_F(DeepLinksFixture, PayloadIsACompactJsonArrayInOrderAndStoredAfterListenersRan) {
  assemble();
  std::vector<std::string> payloads;
  std::vector<std::vector<std::string>> current_during_listener;
  links.on_open_url([&](std::string_view payload) {
    payloads.emplace_back(payload);
    // Reads the current links from inside the listener, which shows what they are before the
    // delivery under way is stored.
    current_during_listener.push_back(hrefs(current()));
  });
  links.on_open_url([&](std::string_view payload) { payloads.push_back("second " + std::string(payload)); });

  EXPECT_TRUE(links.deliver(
      {"uxa://auth?code=first", "mailto:a@b.example", "uxa://host/a\\b", "garbage", "uxa://x/\"q\""}));
  EXPECT_TRUE(links.deliver({"uxa://again"}));

  // The mailto link and the garbage are gone. The backslash is kept by the URL and doubled by
  // JSON, while the quotes were already turned into %22 by the URL parser and need no JSON escape.
  const std::string first = R"(["uxa://auth?code=first","uxa://host/a\\b","uxa://x/%22q%22"])";
  EXPECT_THAT(payloads, ::testing::ElementsAre(first, "second " + first, R"(["uxa://again"])",
                                               R"(second ["uxa://again"])"));
  // During the first delivery there is nothing yet; during the second, the links of the first are
  // still current.
  EXPECT_THAT(current_during_listener,
              ::testing::ElementsAre(
                  std::vector<std::string>{},
                  std::vector<std::string>{"uxa://auth?code=first", "uxa://host/a\\b", "uxa://x/%22q%22"}));
  // A delivery replaces the current links and does not add to them.
  EXPECT_THAT(hrefs(current()), ::testing::ElementsAre("uxa://again"));
}

// Each link costs the application a page load; only the last ones of a launch can show.
TEST_F(DeepLinksFixture, ALaunchKeepsItsLastLinksInOrder) {
  struct Case {
    const char* what;
    std::size_t links;
  };
  const std::vector<Case> cases = {
      {"fewer than the bound", DeepLinks::kMostLinks - 1},
      {"as many as the bound", DeepLinks::kMostLinks},
      {"one more", DeepLinks::kMostLinks + 1},
      {"a hundred thousand", 100'000},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Texts of no claimed scheme stand between the links and after the last one.
    std::vector<std::string> arguments = {"/opt/test/app"};
    std::vector<std::string> expected;
    for (std::size_t index = 0; index < test.links; ++index) {
      const std::string link = "uxa://auth?code=lien-" + std::to_string(index);
      arguments.insert(arguments.end(), {"--autre", link});
      // Picks the last kMostLinks links: with a bound of 3 and 5 links, those at 2, 3 and 4. It is
      // written as a sum because the sizes are unsigned, and subtracting the bound from a smaller
      // count would wrap around.
      if (index + DeepLinks::kMostLinks >= test.links) expected.push_back(link);
    }
    arguments.emplace_back("https://app.example/");
    DeepLinks launched;
    config.url_schemes = {"uxa"};
    const LaunchContext launch = testing::test_launch(arguments);
    ASSERT_TRUE(launched.assemble(AssemblyContext{config, launch}).has_value());
    auto at_start = launched.current();
    ASSERT_TRUE(at_start.has_value());
    EXPECT_EQ(hrefs(*at_start), expected);

    std::vector<std::string> payloads;
    launched.on_open_url([&](std::string_view payload) { payloads.emplace_back(payload); });
    // The program path is left out here because a delivery, unlike the launch arguments, treats
    // its first text as a possible link.
    ASSERT_TRUE(launched.deliver(std::vector<std::string>(arguments.begin() + 1, arguments.end())));
    ASSERT_EQ(payloads.size(), 1U);
    std::string written = "[";
    // A length of 1 means that only the opening bracket is there, so the first link gets no comma.
    for (const std::string& link : expected)
      written += (written.size() > 1 ? ",\"" : "\"") + link + "\"";
    EXPECT_EQ(payloads.front(), written + "]");
    auto later = launched.current();
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(hrefs(*later), expected);
  }
}

TEST_F(DeepLinksFixture, NothingHappensWhenEveryTextIsDropped) {
  assemble({"/opt/test/app", "uxa://launch"});
  int calls = 0;
  links.on_open_url([&](std::string_view) { ++calls; });
  // A delivery with nothing claimed in it returns false, calls no listener and leaves the launch
  // link current, where storing an empty list would have wiped it.
  EXPECT_FALSE(links.deliver({"https://app.example/", "not a url", ""}));
  EXPECT_FALSE(links.deliver({}));
  EXPECT_EQ(calls, 0);
  EXPECT_THAT(hrefs(current()), ::testing::ElementsAre("uxa://launch"));
}

TEST_F(DeepLinksFixture, MovedFacilityKeepsItsState) {
  assemble({"/opt/test/app", "uxa://launch"});
  int calls = 0;
  links.on_open_url([&](std::string_view) { ++calls; });
  // The listener was registered before the move and must follow the state: it is called once, and
  // the new object holds the delivered link.
  DeepLinks moved(std::move(links));
  EXPECT_TRUE(moved.deliver({"uxa://after"}));
  EXPECT_EQ(calls, 1);
  auto now = moved.current();
  ASSERT_TRUE(now.has_value());
  EXPECT_THAT(hrefs(*now), ::testing::ElementsAre("uxa://after"));
}

}  // namespace
}  // namespace shell
