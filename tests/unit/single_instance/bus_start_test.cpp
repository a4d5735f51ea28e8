#include "bus_start.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "instance_fixture.hpp"

namespace shell::single_instance {
namespace {

using testing::StandInBus;

TEST(BusAddressTest, FindsTheFirstLocalSocketUnescaped) {
  struct Case {
    const char* address;
    std::optional<BusSocket> socket;
  };
  const std::vector<Case> cases = {
      {"unix:path=/run/user/1000/bus", BusSocket{"/run/user/1000/bus", false}},
      {"unix:path=/tmp/dbus-x,guid=0123abcd", BusSocket{"/tmp/dbus-x", false}},
      {"unix:guid=0123abcd,abstract=/tmp/dbus-y", BusSocket{"/tmp/dbus-y", true}},
      {"unix:path=/tmp/un%20bus%2c%3b", BusSocket{"/tmp/un bus,;", false}},
      {"tcp:host=localhost,port=1;unix:path=/tmp/second", BusSocket{"/tmp/second", false}},
      {"unix:tmpdir=/tmp;unix:abstract=z", BusSocket{"z", true}},
      {"tcp:host=localhost,port=1", std::nullopt},
      {"unix:path=/tmp/broken%2", std::nullopt},
      {"unix:path=/tmp/broken%zz", std::nullopt},
      {"unix:path=", std::nullopt},
      {"", std::nullopt},
      {"unixpath=/tmp/x", std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.address);
    EXPECT_EQ(local_socket_of(test.address), test.socket);
  }
}

// Each case runs the decision in a process of its own, some levels of processes below this
// one, as the bus and the programs it starts would be arranged.
class BusStartTest : public ::testing::Test {
 protected:
  BusStartTest() {
    for (const char* name : {kBusStarterVariable, kBusStarterAddressVariable}) {
      const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
      saved_.emplace_back(name, value == nullptr ? std::nullopt : std::optional<std::string>(value));
    }
  }
  ~BusStartTest() override {
    for (const auto& [name, value] : saved_)
      set(name, value);
  }

  static void set(const char* name, const std::optional<std::string>& value) {
    // NOLINTBEGIN(concurrency-mt-unsafe): the test's own thread alone reads the environment
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
    // NOLINTEND(concurrency-mt-unsafe)
  }

  // The decision of a process `depth` levels below this one, launched with `arguments`. The
  // first level stands for the daemon's watcher, a fork that keeps the daemon's descriptors;
  // the levels below it for programs, which the daemon starts without its socket `bus`.
  static bool decided_at(int depth, std::size_t arguments, int bus = -1, int level = 1) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (level > 1 && bus >= 0) ::close(bus);
      if (depth == 1) ::_exit(started_for_a_bus_request(arguments) ? 1 : 0);
      ::_exit(decided_at(depth - 1, arguments, bus, level + 1) ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
      ADD_FAILURE() << "the process " << depth << " levels down did not finish";
      return false;
    }
    return WEXITSTATUS(status) == 1;
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(BusStartTest, OnlyAProcessTheBusStartedItselfIsACopyForARequest) {
  // This test process stands for the bus daemon, and its children for the watcher that the
  // daemon forks for each program it starts.
  struct Case {
    const char* what;
    int depth;
    std::size_t arguments;
    bool copy;
  };
  const std::vector<Case> cases = {
      {"started by the daemon's watcher", 2, 1, true},
      {"started by the daemon itself", 1, 1, true},
      {"started without arguments, not even its program", 2, 0, true},
      {"launched by a program that the bus started", 3, 1, false},
      {"launched further down from such a program", 4, 1, false},
      {"started by the bus with arguments", 2, 2, false},
  };
  for (const StandInBus::Name name : {StandInBus::Name::file, StandInBus::Name::abstract}) {
    SCOPED_TRACE(name == StandInBus::Name::file ? "a bus at a file" : "a bus at an abstract name");
    const StandInBus bus(StandInBus::Server::this_process, name);
    set(kBusStarterVariable, "session");
    set(kBusStarterAddressVariable, bus.address());
    for (const Case& test : cases) {
      SCOPED_TRACE(test.what);
      EXPECT_EQ(decided_at(test.depth, test.arguments, bus.descriptor()), test.copy);
    }
  }
}

TEST_F(BusStartTest, AnInheritedOrIncompleteMarkIsNoCopyForARequest) {
  const StandInBus here(StandInBus::Server::this_process);
  const StandInBus elsewhere(StandInBus::Server::another_process);
  struct Case {
    const char* what;
    std::optional<std::string> bus_type;
    std::optional<std::string> address;
  };
  const std::vector<Case> cases = {
      {"the bus is served by another process", "session", elsewhere.address()},
      {"no address", "session", std::nullopt},
      {"an address nothing listens at", "session", "unix:path=" + here.path() + ".nothing"},
      {"an address of no local socket", "session", "tcp:host=127.0.0.1,port=9"},
      {"the system bus", "system", here.address()},
      {"no bus type", std::nullopt, here.address()},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    set(kBusStarterVariable, test.bus_type);
    set(kBusStarterAddressVariable, test.address);
    EXPECT_FALSE(decided_at(1, 1, here.descriptor()));
    EXPECT_FALSE(decided_at(2, 1, here.descriptor()));
  }
}

}  // namespace
}  // namespace shell::single_instance
