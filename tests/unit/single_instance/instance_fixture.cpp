#include "instance_fixture.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "instance_guard.hpp"

namespace shell::single_instance::testing {

namespace {

constexpr std::chrono::seconds kPatience{10};

std::string unique_identifier() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running side by side and the counter separates calls
  // within one: process 41 gets "uxa-si-test.41.0", then "uxa-si-test.41.1".
  return "uxa-si-test." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

}  // namespace

Listener::Handler Inbox::handler() {
  // The handler holds a plain pointer to this inbox, so the inbox must outlive the listener that
  // calls it.
  return [this](HandOff hand_off) {
    const std::lock_guard lock(mutex_);
    received_.push_back(std::move(hand_off));
    arrived_.notify_all();
  };
}

std::vector<HandOff> Inbox::wait_for(std::size_t count) {
  std::unique_lock lock(mutex_);
  // The condition is checked before sleeping, so earlier arrivals count. After the time limit the
  // list comes back short, and the caller's comparison fails.
  arrived_.wait_for(lock, kPatience, [&] { return received_.size() >= count; });
  return received_;
}

std::vector<HandOff> Inbox::settle() {
  std::unique_lock lock(mutex_);
  // The condition never holds, so an arrival does not end the wait early and a second, unwanted
  // one can still show up.
  arrived_.wait_for(lock, std::chrono::milliseconds(200), [] { return false; });
  return received_;
}

std::size_t open_descriptor_count() {
  // The descriptor that reads this folder is counted as well, so only the difference between two
  // calls means something.
  const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

void leave_stale_socket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
}

namespace {

// An abstract name follows a zero byte and is as long as the address says.
int listen_at(const std::string& path, bool abstract) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  std::strncpy(&address.sun_path[offset], path.c_str(), sizeof(address.sun_path) - 1 - offset);
  // An abstract name has no terminator, and trailing zeros would become part of it, so the length
  // stops right after the last character.
  const auto length = abstract ? static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())
                               : static_cast<socklen_t>(sizeof(address));
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

StandInBus::StandInBus(Server server, Name name)
    : path_("/tmp/" + unique_identifier() + ".bus"), abstract_(name == Name::abstract) {
  if (server == Server::this_process) {
    listening_ = listen_at(path_, abstract_);
    if (listening_ < 0) ADD_FAILURE() << "no stand-in bus";
    return;
  }
  std::array<int, 2> ready{};
  if (::pipe(ready.data()) != 0) return;
  server_ = ::fork();
  if (server_ == 0) {
    ::close(ready[0]);
    // The answer is written only after the attempt to listen, so the parent's read below holds the
    // constructor back until the socket is ready.
    const char answer = listen_at(path_, abstract_) >= 0 ? 'y' : 'n';
    static_cast<void>(::write(ready[1], &answer, 1));
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char answer = 'n';
  if (server_ < 0 || ::read(ready[0], &answer, 1) != 1 || answer != 'y') ADD_FAILURE() << "no stand-in bus";
  ::close(ready[0]);
}

StandInBus::~StandInBus() {
  if (listening_ >= 0) ::close(listening_);
  // With -1, kill would signal every process it is allowed to, so a child that was never forked
  // must be left out here.
  if (server_ > 0) {
    ::kill(server_, SIGKILL);
    ::waitpid(server_, nullptr, 0);
  }
  ::unlink(path_.c_str());
}

int launch_helper(const std::string& folder, std::vector<std::string> arguments,
                  const std::vector<std::string>& environment) {
  std::vector<std::string> variables = environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    const std::string name(entry.substr(0, entry.find('=')));
    // The "=" keeps longer names apart: setting "HOME=/x" drops the inherited HOME but keeps
    // HOMEPAGE.
    const bool replaced =
        std::any_of(environment.begin(), environment.end(),
                    [&name](const std::string& set) { return set.starts_with(name + "="); });
    if (!replaced) variables.emplace_back(*variable);
  }
  std::vector<char*> envp;
  envp.reserve(variables.size() + 1);
  for (std::string& variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The folder changes in the child alone; changing it here would move every thread of the test
  // process.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

InstanceSocketTest::InstanceSocketTest()
    : identifier_(unique_identifier()), path_(socket_path_for(identifier_)) {}

InstanceSocketTest::~InstanceSocketTest() {
  ::unlink(path_.c_str());
}

std::unique_ptr<Listener> InstanceSocketTest::serve(Listener::Limits limits) {
  return serve_at(path_, limits);
}

std::unique_ptr<Listener> InstanceSocketTest::serve_at(const std::string& path, Listener::Limits limits) {
  GuardOutcome outcome = Guard::acquire(path, "");
  EXPECT_EQ(outcome.kind, GuardOutcome::Kind::listening);
  if (!outcome.socket) return nullptr;
  auto listener = Listener::start(std::move(*outcome.socket), inbox_.handler(), limits);
  EXPECT_TRUE(listener.has_value());
  return listener ? std::move(*listener) : nullptr;
}

}  // namespace shell::single_instance::testing
