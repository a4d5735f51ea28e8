/*
 * Puts the listener up against clients that break the rules, a handler that throws and a burst of
 * simultaneous launches. The guard claims the path, a listener takes over the socket, and messages
 * then come in through further acquire calls or, for the broken clients, as raw bytes over a plain
 * connection. In the first two tests a proper launch sent last has to reach the inbox, which
 * proves that the service survived.
 */
#include "listener.hpp"

#include <functional>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "instance_fixture.hpp"
#include "instance_guard.hpp"
#include "posix/io.hpp"

namespace shell::single_instance {
namespace {

using namespace std::string_literals;
using testing::InstanceSocketTest;
using Kind = GuardOutcome::Kind;

constexpr std::chrono::milliseconds kConnectTimeout{2000};

Descriptor connect_and_send(const std::string& path, std::string_view bytes) {
  Result<Descriptor> connection = connect_to(path, kConnectTimeout);
  EXPECT_TRUE(connection) << connection.error().description;
  if (!connection) return Descriptor();
  // The listener may close while a message is still being sent, as it can with one past the size
  // bound, so a failed send is no error here. The caller owns the returned connection, and
  // dropping it closes it.
  static_cast<void>(posix::send_all(connection->get(), bytes));
  return std::move(connection).value();
}

// True once the listener has closed its end of `fd` (within a generous limit).
bool closed_by_listener(const Descriptor& fd) {
  // A closed peer also wakes the poll, and only then does recv return 0. Waiting data gives 1 and
  // an error gives -1, and both count as not closed.
  pollfd watched{fd.get(), POLLIN, 0};
  if (::poll(&watched, 1, 10'000) != 1) return false;
  char byte = 0;
  return ::recv(fd.get(), &byte, 1, 0) == 0;
}

using ListenerTest = InstanceSocketTest;

TEST_F(ListenerTest, MisbehavingClientsNeitherReachTheHandlerNorStopTheService) {
  struct Case {
    const char* what;
    // Returns the connection when the client keeps it open.
    std::function<Descriptor(const std::string& path)> misbehave;
    std::vector<HandOff> delivered_before_ours;
  };
  const std::vector<Case> cases = {
      {"connects and closes at once",
       [](const std::string& path) {
         connect_and_send(path, "");
         return Descriptor();
       },
       {}},
      {"sends bytes without the separator",
       [](const std::string& path) {
         // The separator is two zero bytes in a row and this text has just one. The s suffix keeps
         // the part after it, which a plain literal would lose.
         connect_and_send(path, "garbage\0more"s);
         return Descriptor();
       },
       {}},
      {"sends more than the size bound",
       [](const std::string& path) {
         // The argument alone fills the bound, so the folder and the separator push the message
         // past it.
         connect_and_send(path, encode_message("/big", {std::string(largest_message_bytes(), 'a')}));
         return Descriptor();
       },
       {}},
      {"connects and stays silent", [](const std::string& path) { return connect_and_send(path, ""); }, {}},
      {"sends a whole message but never closes",
       [](const std::string& path) { return connect_and_send(path, encode_message("/open", {"p"})); },
       {}},
      {"sends a message and closes only its sending side",
       [](const std::string& path) {
         // Closing the sending side marks the end of the message, so it is delivered. In the case
         // before, that end never comes and the same kind of message is dropped.
         Descriptor fd = connect_and_send(path, encode_message("/half", {"p"}));
         ::shutdown(fd.get(), SHUT_WR);
         return fd;
       },
       {{"/half", {"p"}}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    testing::Inbox inbox;
    auto outcome = Guard::acquire(path_, "");
    ASSERT_EQ(outcome.kind, Kind::listening);
    // The short limit makes the listener give up on silent clients soon, well within the ten
    // seconds closed_by_listener allows.
    auto listener = Listener::start(std::move(*outcome.socket), inbox.handler(),
                                    Listener::Limits{.read_timeout = std::chrono::milliseconds(300)});
    ASSERT_TRUE(listener.has_value());

    const Descriptor held = test.misbehave(path_);
    std::vector<HandOff> expected = test.delivered_before_ours;
    ASSERT_EQ(Guard::acquire(path_, encode_message("/ours", {"p"})).kind, Kind::handed_off);
    expected.push_back({"/ours", {"p"}});
    inbox.wait_for(expected.size());
    if (held.valid()) {
      EXPECT_TRUE(closed_by_listener(held));
    }
    EXPECT_EQ(inbox.settle(), expected);
  }
}

TEST_F(ListenerTest, HandlerThatThrowsIsReportedAndDoesNotEndTheService) {
  testing::Inbox inbox;
  auto outcome = Guard::acquire(path_, "");
  ASSERT_EQ(outcome.kind, Kind::listening);
  // Declared before the listener, as the inbox is, so both outlive the thread that calls them by
  // reference.
  const auto collect = inbox.handler();
  auto listener = Listener::start(std::move(*outcome.socket), [&collect](HandOff hand_off) {
    if (hand_off.working_directory == "/throw") throw std::runtime_error("handler failed");
    collect(std::move(hand_off));
  });
  ASSERT_TRUE(listener.has_value());
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(Guard::acquire(path_, encode_message("/throw", {})).kind, Kind::handed_off);
  ASSERT_EQ(Guard::acquire(path_, encode_message("/after", {})).kind, Kind::handed_off);
  // Handed over in order, so the throw was reported before the second launch arrived.
  EXPECT_EQ(inbox.wait_for(1), (std::vector<HandOff>{{"/after", {}}}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "shell: the hand-off handler threw std::runtime_error: handler failed\n");
}

TEST_F(ListenerTest, TwoHundredSimultaneousLaunchesAllArriveAndLeaveNoDescriptorOpen) {
  auto listener = serve();
  ASSERT_NE(listener, nullptr);
  // Taken with the listener already running, so its own descriptors are part of the baseline and a
  // leaked connection stands out.
  const std::size_t descriptors_before = testing::open_descriptor_count();

  constexpr int kLaunches = 200;
  std::vector<Kind> outcomes(kLaunches, Kind::inactive);
  std::vector<std::thread> launches;
  launches.reserve(kLaunches);
  for (int index = 0; index < kLaunches; ++index) {
    launches.emplace_back([this, index, &outcomes] {
      // Each thread writes only its own element and the vector never grows, so no lock is needed.
      outcomes[static_cast<std::size_t>(index)] =
          Guard::acquire(path_, encode_message("/w", {"p", std::to_string(index)})).kind;
    });
  }
  for (std::thread& launch : launches)
    launch.join();
  EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), Kind::handed_off), kLaunches);

  // Threads finish in no fixed order, so the numbers are compared as a set, where a lost launch
  // leaves a gap.
  std::set<std::string> seen;
  for (const HandOff& hand_off : inbox_.wait_for(kLaunches)) {
    ASSERT_EQ(hand_off.arguments.size(), 2U);
    seen.insert(hand_off.arguments[1]);
  }
  std::set<std::string> expected;
  for (int index = 0; index < kLaunches; ++index)
    expected.insert(std::to_string(index));
  EXPECT_EQ(seen, expected);

  // The listener closes each connection after reading it; give it a moment to finish.
  for (int attempt = 0; attempt < 100 && testing::open_descriptor_count() != descriptors_before; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(testing::open_descriptor_count(), descriptors_before);
}

}  // namespace
}  // namespace shell::single_instance
