#include "shell/early_hand_off.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instance_fixture.hpp"
#include "instance_guard.hpp"
#include "socket_place.hpp"

namespace shell::single_instance {
namespace {

using testing::InstanceSocketTest;
using Kind = GuardOutcome::Kind;

using GuardHandOffOnlyTest = InstanceSocketTest;

TEST_F(GuardHandOffOnlyTest, HandsTheMessageToARunningInstance) {
  auto listener = serve();
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(Guard::hand_off_if_running(path_, encode_message("/w", {"p", "x"})).kind, Kind::handed_off);
  EXPECT_EQ(inbox_.wait_for(1), (std::vector<HandOff>{{"/w", {"p", "x"}}}));
}

TEST_F(GuardHandOffOnlyTest, WithoutARunningInstanceLeavesThePathAsItIs) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
  };
  const std::vector<Case> cases = {
      {"nothing there", [](const std::string&) {}},
      {"stale socket of ours", testing::leave_stale_socket},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    test.make(path_);
    const auto before = identity_of(path_);
    const GuardOutcome outcome = Guard::hand_off_if_running(path_, "secret");
    EXPECT_EQ(outcome.kind, Kind::inactive);
    EXPECT_FALSE(outcome.socket.has_value());
    EXPECT_FALSE(outcome.notice.has_value()) << "the full guard, which runs next, explains";
    EXPECT_EQ(identity_of(path_), before);
    ::unlink(path_.c_str());
  }
}

TEST_F(GuardHandOffOnlyTest, ARunningInstanceThatRefusesTheMessageLeavesTheLaunchToRun) {
  auto listener = serve(Listener::Limits{.max_message_bytes = 1024});
  ASSERT_NE(listener, nullptr);
  const std::string message = encode_message("/w", {"p", std::string(std::size_t{8} << 20U, 's')});
  EXPECT_EQ(Guard::hand_off_if_running(path_, message).kind, Kind::inactive);
}

class EarlyHandOffTest : public InstanceSocketTest {
 protected:
  // The helper as a later launch of this test's application, in `folder`, with the
  // environment on top; its exit status.
  int launch(const std::string& folder, const std::vector<std::string>& arguments,
             std::vector<std::string> environment) {
    environment.push_back("EARLY_HAND_OFF_IDENTIFIER=" + identifier_);
    return testing::launch_helper(folder, arguments, environment);
  }
};

// The process entry must find the instance where the single-instance facility publishes it:
// in a private runtime folder when the session has one, in /tmp otherwise.
TEST_F(EarlyHandOffTest, ALaunchReachesTheInstanceWhereverTheFacilityPublishesIt) {
  testing::TemporaryFolder runtime_folder;
  testing::TemporaryFolder working_folder;
  ASSERT_FALSE(runtime_folder.path().empty());
  ASSERT_FALSE(working_folder.path().empty());
  struct Case {
    const char* what;
    std::string runtime_variable;
    std::string socket;
  };
  const std::vector<Case> cases = {
      {"no runtime folder", "XDG_RUNTIME_DIR=", path_},
      {"private runtime folder", "XDG_RUNTIME_DIR=" + runtime_folder.path(),
       instance_socket_path(identifier_, runtime_folder.path().c_str())},
  };
  ASSERT_NE(cases[1].socket, path_);
  std::vector<HandOff> expected;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    auto listener = serve_at(test.socket);
    ASSERT_NE(listener, nullptr);
    const std::vector<std::string> arguments = {EARLY_HAND_OFF_HELPER_PATH, "uxa://auth?code=abcdefgh",
                                                "a file.txt"};
    EXPECT_EQ(launch(working_folder.path(), arguments, {test.runtime_variable}), 0);
    expected.push_back({working_folder.path(), arguments});
    EXPECT_EQ(inbox_.wait_for(expected.size()), expected);
  }
}

TEST_F(EarlyHandOffTest, WithoutARunningInstanceTheLaunchGoesOnAndClaimsNothing) {
  testing::TemporaryFolder working_folder;
  ASSERT_FALSE(working_folder.path().empty());
  EXPECT_EQ(launch(working_folder.path(), {EARLY_HAND_OFF_HELPER_PATH}, {"XDG_RUNTIME_DIR="}), 10);
  EXPECT_FALSE(identity_of(path_).has_value());
}

// A copy the bus started must send nothing but an empty message and wait until it is read,
// which the single-instance facility does; a plain hand-off here would bring the window
// forward without the request's token. Any other launch under the bus's mark, which every
// program a bus-started service runs inherits, is handed over as usual.
TEST_F(EarlyHandOffTest, OnlyACopyTheBusStartedForARequestIsLeftToTheFacility) {
  testing::TemporaryFolder working_folder;
  ASSERT_FALSE(working_folder.path().empty());
  auto listener = serve();
  ASSERT_NE(listener, nullptr);
  const std::vector<std::string> plain = {EARLY_HAND_OFF_HELPER_PATH};
  const std::vector<std::string> with_a_link = {EARLY_HAND_OFF_HELPER_PATH, "uxa://auth?code=abcdefgh"};
  struct Case {
    const char* what;
    testing::StandInBus::Server bus;  // the helper is this test's child
    std::vector<std::string> arguments;
    bool handed_off;
  };
  const std::vector<Case> cases = {
      {"started by the bus", testing::StandInBus::Server::this_process, plain, false},
      {"started by the bus with a link", testing::StandInBus::Server::this_process, with_a_link, true},
      {"launched elsewhere under an inherited mark", testing::StandInBus::Server::another_process, plain,
       true},
      {"with a link under an inherited mark", testing::StandInBus::Server::another_process, with_a_link,
       true},
  };
  std::vector<HandOff> expected;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const testing::StandInBus bus(test.bus);
    EXPECT_EQ(launch(working_folder.path(), test.arguments,
                     {"XDG_RUNTIME_DIR=", "DBUS_STARTER_BUS_TYPE=session",
                      "DBUS_STARTER_ADDRESS=" + bus.address()}),
              test.handed_off ? 0 : 10);
    if (test.handed_off) expected.push_back({working_folder.path(), test.arguments});
    EXPECT_EQ(inbox_.wait_for(expected.size()), expected);
  }
  EXPECT_EQ(inbox_.settle(), expected);
}

}  // namespace
}  // namespace shell::single_instance
