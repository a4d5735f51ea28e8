/*
 * Checks how the application treats links from its start arguments, from a second launch and from
 * inside its page. A test queues steps on the simulated desktop, runs the application until the
 * script ends, then compares the window's loads, the opened addresses and the order of the
 * recorded commands. Second launches are imitated through the real instance socket, so those tests
 * also wait, up to a time limit, for the effect to show. Expectations inside a step run while the
 * application does; those after run() read the saved window.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "app_on_sim.hpp"
#include "instance_guard.hpp"
#include "protocol.hpp"
#include "shell/deep_links.hpp"

namespace uxa::testing {
namespace {

using Sim = shell::sim::Desktop;
using Sender = shell::platform::PageMessage::Sender;

// What a second launch of the application does: the guard's own encoding and hand-off.
bool hand_off(const std::string& socket_path, const std::vector<std::string>& arguments) {
  using shell::single_instance::Guard;
  // The folder is a fixed one, since these tests depend only on the arguments. True means that a
  // running instance took the message, so this has to be called from a step of the script, while
  // the application is up.
  const std::string message = shell::single_instance::encode_message("/home/someone", arguments);
  return Guard::hand_off_if_running(socket_path, message).kind ==
         shell::single_instance::GuardOutcome::Kind::handed_off;
}

constexpr auto kSignInPage = "https://app.uxa.fr/connexion-bureau?code=abcdefgh%7E";
// How long a step waits for what a second launch does in the running instance.
constexpr std::chrono::seconds kPatience{10};

// A missing window counts as no loads, so a waiting step can poll this without a check of its own.
std::vector<std::string> loads_of(const Sim& d) {
  const auto* main = d.window("main");
  return main != nullptr ? main->loads : std::vector<std::string>{};
}

// Both flags are needed, since a window can be visible without having the focus.
bool is_in_front(const Sim& d) {
  const auto* main = d.window("main");
  return main != nullptr && main->visible && main->focused;
}

class Links : public AppOnSim {
 protected:
  // Reads the window saved at the script's end and needs it to exist, so each test asserts the
  // result of run() first.
  std::vector<std::string> loads() const { return main_window()->loads; }
};

// --au-demarrage starts the application with its window hidden, so any "main show" recorded here
// comes from the link.
TEST_F(Links, ASignInLinkGivenAtStartIsHandledOnceAtSetUp) {
  ASSERT_EQ(run({"--au-demarrage", "uxa://auth?code=abcdefgh~"}), Sim::kScriptEnded);
  EXPECT_EQ(loads(), std::vector<std::string>{kSignInPage});
  const long load = index_of({"main load_url", kSignInPage});
  const long show = index_of({"main show"});
  // Rules out -1, the answer for a line that was never recorded, which would pass the comparison
  // below.
  EXPECT_GE(load, 0);
  EXPECT_LT(load, show);
  EXPECT_TRUE(main_window()->visible);
  EXPECT_TRUE(main_window()->evaluated_scripts.empty());  // deep links do not tell the page
}

TEST_F(Links, LinksOfASecondLaunchReachTheRunningInstanceInOrder) {
  // The first argument stands for the program path and "--autre" for an unrelated option between
  // the links. Neither may load a page or upset the order.
  desk.then([this](Sim&) {
    ASSERT_TRUE(hand_off(socket_path(), {"/usr/bin/uxa-desktop", "uxa://auth?code=first-code", "--autre",
                                         "uxa://auth?code=second-code"}));
  });
  // The message is handled by the running instance in its own time, so the script waits for both
  // loads; otherwise it could end before the second.
  desk.until([](const Sim& d) { return loads_of(d).size() == 2; }, kPatience);
  ASSERT_EQ(run({"--au-demarrage"}), Sim::kScriptEnded);
  EXPECT_EQ(loads(), (std::vector<std::string>{"https://app.uxa.fr/connexion-bureau?code=first-code",
                                               "https://app.uxa.fr/connexion-bureau?code=second-code"}));
  EXPECT_TRUE(main_window()->visible);
}

// Only the tail of a huge launch is kept. With 20,000 links numbered from 0, the last is
// lien-19999, and the first one loaded is 20,000 minus the limit: a limit of 8 would make it
// lien-19992.
TEST_F(Links, ASecondLaunchWithTensOfThousandsOfLinksLoadsOnlyItsLastOnesEndingOnTheLastLink) {
  constexpr int kLinks = 20'000;
  std::vector<std::string> arguments = {"/usr/bin/uxa-desktop"};
  for (int index = 0; index < kLinks; ++index)
    arguments.push_back("uxa://auth?code=lien-" + std::to_string(index));
  const std::string last = "https://app.uxa.fr/connexion-bureau?code=lien-" + std::to_string(kLinks - 1);
  desk.then([this, &arguments](Sim&) { ASSERT_TRUE(hand_off(socket_path(), arguments)); });
  // Waits for the last link and not for a number of loads, because it is the one that must come at
  // the end whatever the limit is.
  desk.until([&last](const Sim& d) { return !loads_of(d).empty() && loads_of(d).back() == last; }, kPatience);
  ASSERT_EQ(run({"--au-demarrage"}), Sim::kScriptEnded);
  EXPECT_EQ(loads().size(), shell::DeepLinks::kMostLinks);
  EXPECT_EQ(loads().front(), "https://app.uxa.fr/connexion-bureau?code=lien-" +
                                 std::to_string(kLinks - static_cast<int>(shell::DeepLinks::kMostLinks)));
  EXPECT_TRUE(main_window()->visible && main_window()->focused);
}

TEST_F(Links, ASecondLaunchWithASignInLinkLoadsThePageThenPresentsTheWindowOnce) {
  desk.then([this](Sim&) {
    ASSERT_TRUE(hand_off(socket_path(), {"/usr/bin/uxa-desktop", "uxa://auth?code=abcdefgh~"}));
  });
  desk.until([](const Sim& d) { return is_in_front(d); }, kPatience);
  ASSERT_EQ(run({"--au-demarrage"}), Sim::kScriptEnded);
  EXPECT_EQ(loads(), std::vector<std::string>{kSignInPage});
  // A single "main show" proves that the link and the launch carrying it do not each present the
  // window.
  EXPECT_EQ(count_of({"main show"}), 1);
  EXPECT_LT(index_of({"main load_url", kSignInPage}), index_of({"main show"}));
  EXPECT_TRUE(main_window()->evaluated_scripts.empty());
}

// The first code is too short and the second link has no code parameter at all. Doing nothing
// cannot be waited for, so a third, usable link marks the point where both have been dealt with.
TEST_F(Links, ASecondLaunchWithAnUnusableSignInLinkLeavesAHiddenWindowAlone) {
  desk.then([this](Sim&) {
    ASSERT_TRUE(hand_off(socket_path(), {"/usr/bin/uxa-desktop", "uxa://auth?code=short"}));
    ASSERT_TRUE(hand_off(socket_path(), {"/usr/bin/uxa-desktop", "uxa://auth?autre=abcdefgh"}));
    // Launches are handled in the order they arrive: once this one's page has loaded, the
    // two before it have been handled.
    ASSERT_TRUE(hand_off(socket_path(), {"/usr/bin/uxa-desktop", "uxa://auth?code=abcdefgh~"}));
  });
  desk.until([](const Sim& d) { return is_in_front(d); }, kPatience);
  ASSERT_EQ(run({"--au-demarrage"}), Sim::kScriptEnded);
  EXPECT_EQ(loads(), std::vector<std::string>{kSignInPage});
  // Nothing came forward before the good link's page was asked for, and only once after.
  EXPECT_LT(index_of({"main load_url", kSignInPage}), index_of({"main unminimize"}));
  // One of each command, all owed to the good link: had an unusable one raised the window, a count
  // would be 2.
  EXPECT_EQ(count_of({"main unminimize"}), 1);
  EXPECT_EQ(count_of({"main show"}), 1);
  EXPECT_EQ(count_of({"main set_focus"}), 1);
}

TEST_F(Links, ASecondLaunchWithoutLinksOnlyBringsTheWindowBack) {
  // This run starts without --au-demarrage, so its window is up. The close request comes first, so
  // that the second launch has something to bring back.
  desk.then([](Sim& d) { d.request_close("main"); });
  desk.then([this](Sim&) {
    ASSERT_TRUE(
        hand_off(socket_path(), {"/usr/bin/uxa-desktop", "/tmp/some file.txt", "https://example.org/"}));
  });
  desk.until([](const Sim& d) { return is_in_front(d); }, kPatience);
  ASSERT_EQ(run(), Sim::kScriptEnded);
  const auto* main = main_window();
  EXPECT_TRUE(main->visible && main->focused);
  // Neither the file path nor the https address among the arguments is loaded: only the scheme's
  // own links count.
  EXPECT_TRUE(main->loads.empty());
  EXPECT_TRUE(main->evaluated_scripts.empty());
}

TEST_F(Links, OtherLinksOfTheSchemeOnlyBringTheWindowForward) {
  // The second link looks like a sign-in link with a code of usable length, but in capitals it is
  // not taken for one. Each of the two links shows the window, hence the count of 2.
  ASSERT_EQ(run({"--au-demarrage", "uxa://ouvrir", "UXA://AUTH?code=abcdefgh"}), Sim::kScriptEnded);
  EXPECT_TRUE(loads().empty());
  EXPECT_EQ(count_of({"main show"}), 2);
}

TEST_F(Links, ASignInLinkWithoutAUsableCodeDoesNothingAtAll) {
  // A code that is too short, no code, and a code containing "+". Unlike the scheme's other links,
  // a failed sign-in link does not even show the window.
  ASSERT_EQ(run({"--au-demarrage", "uxa://auth?code=short", "uxa://auth", "uxa://auth?code=abcd+efgh"}),
            Sim::kScriptEnded);
  EXPECT_TRUE(loads().empty());
  EXPECT_FALSE(main_window()->visible);
  EXPECT_EQ(count_of({"main show"}), 0);
}

TEST_F(Links, ForeignAddressesGoToTheDefaultApplications) {
  // Three outcomes are covered. The https, mailto and tel addresses are refused in the window and
  // opened outside; data, file, app-local and uxa addresses are refused and opened nowhere;
  // about:blank and the application's own origin load in place.
  desk.then([](Sim& d) {
    EXPECT_FALSE(d.page_navigates("main", "https://example.org/page?x=1#y"));
    EXPECT_FALSE(d.page_navigates("main", "mailto:contact@uxa.fr"));
    EXPECT_FALSE(d.page_navigates("main", "tel:+33123456789"));
    EXPECT_FALSE(d.page_navigates("main", "data:text/html,hello"));
    EXPECT_FALSE(d.page_navigates("main", "file:///etc/passwd"));
    EXPECT_FALSE(d.page_navigates("main", "app-local://localhost/index.html"));
    EXPECT_FALSE(d.page_navigates("main", "uxa://auth?code=abcdefgh"));
    EXPECT_TRUE(d.page_navigates("main", "about:blank"));
    EXPECT_TRUE(d.page_navigates("main", "https://app.uxa.fr/espace"));
  });
  ASSERT_EQ(run(), Sim::kScriptEnded);
  EXPECT_EQ(desk.opened_uris(), (std::vector<std::string>{"https://example.org/page?x=1#y",
                                                          "mailto:contact@uxa.fr", "tel:+33123456789"}));
  // The refused addresses left the window alone, and the last allowed navigation is where it ends
  // up.
  EXPECT_EQ(main_window()->current_url, "https://app.uxa.fr/espace");
  // A uxa link followed inside the page never reaches the link handling.
  EXPECT_TRUE(loads().empty());
}

// What a page can do with a navigation depends on whose it is: the top frame's goes through
// the policy, a sub-frame's stays in its frame, one of a frame not known yet may only start.
struct FrameCase {
  const char* name;
  // Given in order as the address, whether it is the top frame (nullopt when not known), whether
  // the user acted, and the kind of navigation.
  shell::platform::Navigation navigation;
  // Whether the address may load in its frame, while the next field says whether it was handed to
  // the desktop. No case has both: an address handed over is always refused in the page.
  bool allowed;
  bool opened;
};

class Frames : public Links, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(Frames, OnlyTheTopFrameHandsAddressesOver) {
  const auto& c = GetParam();
  desk.then([&c](Sim& d) { EXPECT_EQ(d.page_navigates("main", c.navigation), c.allowed); });
  ASSERT_EQ(run(), Sim::kScriptEnded);
  // Compares the whole list, so a case also fails when an address is opened twice or a different
  // one is opened.
  EXPECT_EQ(desk.opened_uris(),
            c.opened ? std::vector<std::string>{c.navigation.url} : std::vector<std::string>{});
}

// In these cases this kind always goes with no user gesture, and the click below always with one.
constexpr auto kScript = shell::NavigationKind::other;
constexpr auto kClick = shell::NavigationKind::link_clicked;

INSTANTIATE_TEST_SUITE_P(
    Cases, Frames,
    ::testing::Values(
        FrameCase{"top_frame_foreign_by_script", {"https://pay.example/", true, false, kScript}, false, true},
        FrameCase{"top_frame_foreign_click", {"https://pay.example/", true, true, kClick}, false, true},
        FrameCase{"top_frame_mail", {"mailto:a@uxa.fr", true, true, kClick}, false, true},
        FrameCase{"sub_frame_foreign", {"https://ads.example/", false, false, kScript}, true, false},
        FrameCase{"sub_frame_mail", {"mailto:a@uxa.fr", false, true, kClick}, true, false},
        FrameCase{"unknown_frame_foreign_starts",
                  {"https://ads.example/", std::nullopt, false, kScript},
                  true,
                  false},
        FrameCase{"unknown_frame_mail_starts", {"tel:+33123", std::nullopt, true, kClick}, true, false},
        FrameCase{"unknown_frame_own_origin",
                  {"https://app.uxa.fr/cadre", std::nullopt, false, kScript},
                  true,
                  false},
        FrameCase{
            "unknown_frame_data_refused", {"data:text/html,x", std::nullopt, false, kScript}, false, false},
        FrameCase{"unknown_frame_own_scheme_refused",
                  {"uxa://auth?code=abcdefgh", std::nullopt, true, kClick},
                  false,
                  false}),
    [](const ::testing::TestParamInfo<FrameCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(Links, AScriptAloneHandsOverFiveAddressesAtMostWhileTheUserStillCan) {
  desk.then([](Sim& d) {
    // Twenty tries without a gesture: numbers 0 to 4 are opened, 5 to 19 are dropped. All of them
    // are refused in the window, so the answer to the page does not show where the limit fell.
    for (int i = 0; i < 20; ++i) {
      const std::string target = "https://pay.example/" + std::to_string(i);
      EXPECT_FALSE(d.page_navigates("main", shell::platform::Navigation{target, true, false, kScript}));
    }
    // Comes after the limit is used up, to show that a real click is not counted against it.
    EXPECT_FALSE(d.page_navigates(
        "main", shell::platform::Navigation{"https://pay.example/user", true, true, kClick}));
    EXPECT_TRUE(d.page_navigates("main", "https://app.uxa.fr/espace"));
  });
  ASSERT_EQ(run(), Sim::kScriptEnded);
  EXPECT_EQ(desk.opened_uris(),
            (std::vector<std::string>{"https://pay.example/0", "https://pay.example/1",
                                      "https://pay.example/2", "https://pay.example/3",
                                      "https://pay.example/4", "https://pay.example/user"}));
  EXPECT_EQ(main_window()->current_url, "https://app.uxa.fr/espace");
}

struct CommandCase {
  const char* name;
  Sender sender;
  std::string body;
  std::optional<std::string> origin;  // the page's; the app's when empty
  bool allowed;
};

class PageCommands : public Links, public ::testing::WithParamInterface<CommandCase> {};

// Sends one message per case and checks both the reply and its effect, since a refusal with a side
// effect would be as wrong as a wrong answer.
TEST_P(PageCommands, OnlyTheLinkInterceptionMayOpenAnAddress) {
  const auto& c = GetParam();
  desk.then([&c](Sim& d) {
    const auto reply = d.page_posts("main", c.sender, c.body, c.origin);
    EXPECT_EQ(reply.ok, c.allowed) << reply.error;
    if (!reply.ok) {
      // A refusal has to carry a reason.
      EXPECT_FALSE(reply.error.empty());
    }
  });
  ASSERT_EQ(run(), Sim::kScriptEnded);
  EXPECT_EQ(desk.opened_uris().size(), c.allowed ? 1U : 0U);
  // For the "hide_window" case this is the real proof: had the command run in spite of the
  // refusal, the window would be gone.
  EXPECT_TRUE(main_window()->visible);
}

constexpr auto kShell = Sender::shell_world_top_frame;
constexpr auto kPage = Sender::page_script;
// A request that is valid in itself, so that in the cases sharing it only the sender or the origin
// can decide the result.
const std::string kOpen = R"({"command":"url-launcher:open","url":"https://example.org/"})";

// The two granted cases need everything at once: the shell's world, the application's own origin,
// the open command and an accepted scheme. The refused cases each break one of these, or send a
// body that is not JSON.
INSTANTIATE_TEST_SUITE_P(
    Commands, PageCommands,
    ::testing::Values(
        CommandCase{"granted_https", kShell, kOpen, std::nullopt, true},
        CommandCase{"granted_mailto", kShell, R"({"command":"url-launcher:open","url":"mailto:a@b.fr"})",
                    std::nullopt, true},
        CommandCase{"page_script", kPage, kOpen, std::nullopt, false},
        CommandCase{"other_origin", kShell, kOpen, "https://example.org", false},
        CommandCase{"local_origin", kShell, kOpen, "app-local://localhost", false},
        CommandCase{"opaque_origin", kShell, kOpen, "null", false},
        CommandCase{"file_scheme", kShell, R"({"command":"url-launcher:open","url":"file:///etc/passwd"})",
                    std::nullopt, false},
        CommandCase{"javascript_scheme", kShell,
                    R"js({"command":"url-launcher:open","url":"javascript:alert(1)"})js", std::nullopt,
                    false},
        CommandCase{"uxa_scheme", kShell,
                    R"({"command":"url-launcher:open","url":"uxa://auth?code=abcdefgh"})", std::nullopt,
                    false},
        CommandCase{"hide_window", kShell, R"({"command":"window:hide"})", std::nullopt, false},
        CommandCase{"login_item", kShell, R"({"command":"launch-at-login:enable"})", std::nullopt, false},
        CommandCase{"not_json", kShell, "url-launcher:open https://example.org/", std::nullopt, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace uxa::testing
