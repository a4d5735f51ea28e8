// Launchers that reach the running app through the desktop's activation service: each
// request is answered as a second launch with the same links, and its token goes to the
// window that comes forward for it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_on_sim.hpp"

namespace uxa::testing {
namespace {

using Sim = shell::sim::Desktop;

struct Request {
  const char* name;
  std::vector<std::string> uris;
  std::vector<std::string> loads;  // what the main window loads for it
  bool comes_forward;
};

const Request kRequests[] = {
    {"PlainActivation", {}, {}, true},
    {"SignInLink",
     {"uxa://auth?code=abcdefgh~"},
     {"https://app.uxa.fr/connexion-bureau?code=abcdefgh%7E"},
     true},
    {"UnusableSignInLink", {"uxa://auth?code=short"}, {}, false},
    {"FileThatIsNoLink", {"file:///tmp/notes.txt"}, {}, true},
};

class Activation : public AppOnSim, public ::testing::WithParamInterface<Request> {};

TEST_P(Activation, IsAnsweredAsASecondLaunchAndItsTokenGoesToTheWindowThatComesForward) {
  const Request& request = GetParam();
  desk.then([&](Sim& d) { d.activate(request.uris, "jeton-du-lanceur"); });
  ASSERT_EQ(run({"--au-demarrage"}), Sim::kScriptEnded);
  EXPECT_EQ(count_of({"offer_activation"}), 1);
  const auto* main = main_window();
  EXPECT_EQ(main->loads, request.loads);
  EXPECT_EQ(main->visible && main->focused, request.comes_forward);
  EXPECT_EQ(main->activation_token, request.comes_forward ? "jeton-du-lanceur" : "");
  EXPECT_TRUE(main->evaluated_scripts.empty());
}

INSTANTIATE_TEST_SUITE_P(Requests, Activation, ::testing::ValuesIn(kRequests),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Activation, ATokenServesOnlyItsOwnRequest) {
  desk.then([](Sim& d) { d.activate({"uxa://auth?code=short"}, "inutilise"); });
  desk.then([](Sim& d) { d.choose_menu_item("uxa", "ouvrir"); });
  ASSERT_EQ(run({"--au-demarrage"}), Sim::kScriptEnded);
  EXPECT_TRUE(main_window()->visible);
  EXPECT_EQ(main_window()->activation_token, "");
}

}  // namespace
}  // namespace uxa::testing
