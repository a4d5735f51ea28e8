/*
 * Exercises how launches compete for one socket path: the first to claim it becomes the listening
 * instance, later ones hand it their message, and a launch that can do neither comes out inactive.
 * The tests play these roles in turn on the fixture's path, then check the outcome's kind, its
 * notice and what reached the inbox. Claiming the path and serving it are separate steps, and
 * several tests work in the gap between them, where connections queue and nothing reads. Where a
 * second user is needed, a forked child gives up root or a file changes owner, so those parts run
 * only as root.
 */
#include "instance_guard.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "instance_fixture.hpp"
#include "posix/io.hpp"

namespace shell::single_instance {
namespace {

using testing::Inbox;
using testing::InstanceSocketTest;
using testing::launch_helper;
using testing::leave_stale_socket;
using testing::TemporaryFolder;
using Kind = GuardOutcome::Kind;

// A user and group id other than root's, for files and processes that must not count as ours.
constexpr uid_t kNobody = 65534;

std::vector<std::string> leftover_temporary_files(const std::string& path) {
  std::vector<std::string> found;
  // The final dot keeps the socket itself out of the result: for "/tmp/a_si.sock" the prefix is
  // "a_si.sock.", which matches only names that go on after it.
  const std::string prefix = std::filesystem::path(path).filename().string() + ".";
  for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
    if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
  }
  return found;
}

using GuardTest = InstanceSocketTest;

TEST_F(GuardTest, FirstLaunchPublishesASocketOnlyItsUserCanOpen) {
  GuardOutcome outcome = Guard::acquire(path_, "unused");
  ASSERT_EQ(outcome.kind, Kind::listening);
  struct stat status {};
  // lstat does not follow links, so a symlink to a socket would fail the type check below.
  ASSERT_EQ(::lstat(path_.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  // The mask leaves the permission bits. On Linux, connecting needs write permission on the socket
  // file, so 0600 shuts out other ordinary users.
  EXPECT_EQ(status.st_mode & 0777U, 0600U);
  EXPECT_EQ(status.st_uid, ::geteuid());
  EXPECT_TRUE(leftover_temporary_files(path_).empty());
}

TEST_F(GuardTest, ConnectionsBeforeServingWaitAndAreDelivered) {
  GuardOutcome first = Guard::acquire(path_, "");
  ASSERT_EQ(first.kind, Kind::listening);
  // Between claiming the path and starting the listener, later launches must not be lost.
  ASSERT_EQ(Guard::acquire(path_, encode_message("/a", {"p", "1"})).kind, Kind::handed_off);
  // The second call starts after the first has returned, so the expected list below can insist on
  // the order as well as the content.
  ASSERT_EQ(Guard::acquire(path_, encode_message("/b", {"p", "2"})).kind, Kind::handed_off);
  auto listener = Listener::start(std::move(*first.socket), inbox_.handler());
  ASSERT_TRUE(listener.has_value());
  const std::vector<HandOff> expected = {{"/a", {"p", "1"}}, {"/b", {"p", "2"}}};
  EXPECT_EQ(inbox_.wait_for(2), expected);
}

TEST_F(GuardTest, StaleSocketOfOursIsReplaced) {
  leave_stale_socket(path_);
  // Confirms that the leftover file is there and counts as ours, so that the claim below really
  // replaces something instead of finding the path empty.
  ASSERT_TRUE(is_own_socket(path_));
  auto listener = serve();
  ASSERT_NE(listener, nullptr);
  ASSERT_EQ(Guard::acquire(path_, encode_message("/w", {"p"})).kind, Kind::handed_off);
  EXPECT_EQ(inbox_.wait_for(1), (std::vector<HandOff>{{"/w", {"p"}}}));
}

TEST_F(GuardTest, StoppingRemovesTheSocketFileOnlyWhileItIsStillOurs) {
  auto listener = serve();
  ASSERT_NE(listener, nullptr);
  listener.reset();
  EXPECT_FALSE(identity_of(path_).has_value());

  listener = serve();
  ASSERT_NE(listener, nullptr);
  // Swaps the file while the listener still holds its socket. Removing by name alone would now
  // delete the other file, so stopping has to compare what is at the path with what it created.
  ASSERT_EQ(::unlink(path_.c_str()), 0);
  std::ofstream(path_) << "someone else's";
  listener.reset();
  std::ifstream kept(path_);
  std::string content;
  std::getline(kept, content);
  EXPECT_EQ(content, "someone else's");
}

TEST_F(GuardTest, FilesThatAreNotOurSocketLeaveTheGuardInactiveAndStayUntouched) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    bool needs_root;
  };
  const std::vector<Case> cases = {
      {"regular file", [](const std::string& path) { std::ofstream(path) << "data"; }, false},
      {"dangling symlink",
       [](const std::string& path) { ASSERT_EQ(::symlink("/nonexistent/x", path.c_str()), 0); }, false},
      {"symlink to a stale socket of ours",
       [](const std::string& path) {
         // The target alone would be replaceable, as the stale socket test shows, so this case
         // proves that the link itself is judged and not what it points to.
         leave_stale_socket(path + ".target");
         ASSERT_EQ(::symlink((path + ".target").c_str(), path.c_str()), 0);
       },
       false},
      {"stale socket of another user",
       [](const std::string& path) {
         leave_stale_socket(path);
         ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0);
       },
       true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Only root may give a file to another user, so without root this case is left out and the
    // others still run.
    if (test.needs_root && ::geteuid() != 0) continue;
    test.make(path_);
    // Even the dangling link must have an identity here, so the identity is that of the link and
    // not of its missing target.
    const auto before = identity_of(path_);
    ASSERT_TRUE(before.has_value());
    const GuardOutcome outcome = Guard::acquire(path_, "secret");
    EXPECT_EQ(outcome.kind, Kind::inactive);
    // The user learns why this launch runs on its own, and nothing of its arguments.
    ASSERT_TRUE(outcome.notice.has_value());
    EXPECT_NE(outcome.notice->find(path_), std::string::npos) << *outcome.notice;
    EXPECT_NE(outcome.notice->find("does not own"), std::string::npos) << *outcome.notice;
    EXPECT_EQ(outcome.notice->find("secret"), std::string::npos) << *outcome.notice;
    // An equal identity shows that the file was not removed and made anew, which a check for mere
    // existence would miss.
    EXPECT_EQ(identity_of(path_), before);
    ::unlink(path_.c_str());
    ::unlink((path_ + ".target").c_str());
  }
}

TEST_F(GuardTest, PathTooLongForASocketLeavesTheGuardInactive) {
  // The path has 5 + 120 + 8 = 133 characters, more than the 108 bytes a Linux socket address has
  // for it.
  const std::string path = "/tmp/" + std::string(120, 'x') + "_si.sock";
  const GuardOutcome outcome = Guard::acquire(path, "m");
  EXPECT_EQ(outcome.kind, Kind::inactive);
  EXPECT_FALSE(outcome.notice.has_value()) << "nobody else holds the path";
  EXPECT_FALSE(identity_of(path).has_value());
}

// Runs `child` in a forked process that has become the user nobody; returns its exit status.
class OtherUser {
 public:
  // The constructor does not wait for the child; the two sides meet through the pipe. The child
  // leaves by _exit, so it never runs the fixture's destructor, which would unlink the socket
  // under test, nor the rest of the test program.
  explicit OtherUser(const std::function<int(int report_fd)>& child) {
    std::array<int, 2> pipe_fds{};
    if (::pipe(pipe_fds.data()) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(pipe_fds[0]);
      // The group has to change first: once setuid has given up root, setgid would no longer be
      // allowed.
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(90);
      ::_exit(child(pipe_fds[1]));
    }
    ::close(pipe_fds[1]);
    report_ = pipe_fds[0];
  }
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;
  ~OtherUser() {
    // The child is awaited before the read end is closed, since writing a report to a pipe without
    // a reader would kill it with SIGPIPE.
    if (pid_ > 0 && !waited_) wait();
    if (report_ >= 0) ::close(report_);
  }

  // The next byte the child reported, or -1 when it reported nothing.
  [[nodiscard]] int next_report() const {
    // The parent has closed its own write end, so a child that ends without reporting turns this
    // read into an end of file, and the test gets -1 instead of hanging.
    unsigned char byte = 0;
    return ::read(report_, &byte, 1) == 1 ? byte : -1;
  }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int report_ = -1;
  bool waited_ = false;
};

TEST_F(GuardTest, ListenerOfAnotherUserIsNeverHandedAnything) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a process of another user needs root";
  const std::string path = path_;
  OtherUser stranger([&path](int report_fd) {
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    if (::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return 91;
    ::chmod(path.c_str(), 0777);
    if (::listen(listening, 4) != 0) return 92;
    // Sent only once the socket listens, so the test cannot try the path too early and find it
    // free.
    const unsigned char ready = 1;
    if (::write(report_fd, &ready, 1) != 1) return 93;
    const int client = ::accept(listening, nullptr, nullptr);
    if (client < 0) return 94;
    char buffer[256];
    ssize_t total = 0;
    // Reads until the client closes its end, so bytes that come late are counted too.
    for (ssize_t count = 0; (count = ::read(client, buffer, sizeof(buffer))) > 0;)
      total += count;
    // The cap keeps a large count from wrapping to a small one: 300 bytes would otherwise be
    // reported as 44, and 256 as 0, the very value the test hopes for.
    const auto received = static_cast<unsigned char>(std::min<ssize_t>(total, 255));
    if (::write(report_fd, &received, 1) != 1) return 95;
    ::unlink(path.c_str());
    return 0;
  });
  ASSERT_EQ(stranger.next_report(), 1);
  const GuardOutcome outcome =
      Guard::acquire(path_, encode_message("/w", {"p", "uxa://auth?code=SECRET123"}));
  EXPECT_EQ(outcome.kind, Kind::inactive);
  ASSERT_TRUE(outcome.notice.has_value());
  EXPECT_NE(outcome.notice->find("does not own"), std::string::npos) << *outcome.notice;
  EXPECT_EQ(outcome.notice->find("SECRET123"), std::string::npos) << *outcome.notice;
  // A 0 means that the guard connected and closed again without writing. A child that failed
  // earlier would give -1, so the two cannot be confused.
  EXPECT_EQ(stranger.next_report(), 0) << "bytes the other user's listener received";
  EXPECT_EQ(stranger.wait(), 0);
}

// The longest argument lists the kernel passes reach the running instance whole.
TEST_F(GuardTest, ArgumentListsPastOneMegabyteAreHandedOver) {
  auto listener = serve();
  ASSERT_NE(listener, nullptr);
  std::vector<std::string> arguments{"/usr/bin/app"};
  // Twelve arguments of 125,000 bytes make 1.5 million, while each stays below the 131,072 bytes
  // Linux usually allows a single argument. A letter of its own for each one makes swapped or cut
  // pieces visible.
  for (char letter = 'a'; letter < 'a' + 12; ++letter)
    arguments.emplace_back(125'000, letter);
  const GuardOutcome outcome = Guard::acquire(path_, encode_message("/w", arguments));
  ASSERT_EQ(outcome.kind, Kind::handed_off);
  EXPECT_EQ(inbox_.wait_for(1), (std::vector<HandOff>{{"/w", arguments}}));
}

TEST_F(GuardTest, AnAwaitedHandOffReturnsOnlyOnceTheInstanceHasReadIt) {
  GuardOutcome first = Guard::acquire(path_, "");
  ASSERT_EQ(first.kind, Kind::listening);
  // An instance still starting up: its socket queues connections, and nothing reads them.
  auto later = std::async(std::launch::async, [this] {
    // A minute is longer than both waits below together, so a hand-off that completes in time must
    // come from the reading and not from the limit running out. The call needs a thread of its own
    // because it blocks while this one starts the listener.
    return Guard::acquire(path_, "", std::chrono::milliseconds{60'000}).kind;
  });
  EXPECT_EQ(later.wait_for(std::chrono::milliseconds{300}), std::future_status::timeout);
  auto listener = Listener::start(std::move(*first.socket), inbox_.handler());
  ASSERT_TRUE(listener.has_value());
  ASSERT_EQ(later.wait_for(std::chrono::seconds{30}), std::future_status::ready);
  EXPECT_EQ(later.get(), Kind::handed_off);
  // The empty message is no launch: nothing reaches the application.
  EXPECT_TRUE(inbox_.settle().empty());
}

TEST_F(GuardTest, AnAwaitedHandOffGivesUpOnAnInstanceThatNeverReads) {
  GuardOutcome first = Guard::acquire(path_, "");
  ASSERT_EQ(first.kind, Kind::listening);
  const auto start = std::chrono::steady_clock::now();
  // Running out of time still counts as handed off, because the instance is alive and holds the
  // queued message. The next test covers the opposite, an instance that goes away.
  EXPECT_EQ(Guard::acquire(path_, "", std::chrono::milliseconds{200}).kind, Kind::handed_off);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds{200});
}

TEST_F(GuardTest, AnInstanceThatEndsBeforeReadingHasNotTakenTheLaunch) {
  // Each launch connects to an instance that is going away: its socket still queues the
  // connection, but it ends without reading. The launch must not count as handed off; a
  // full acquire then finds the path free and becomes the instance.
  const std::vector<std::pair<const char*, Kind>> cases = {{"hand-off only", Kind::inactive},
                                                           {"acquire", Kind::listening}};
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    GuardOutcome ending = Guard::acquire(path_, "");
    ASSERT_EQ(ending.kind, Kind::listening);
    // Both cases meet the same dying instance and differ in what follows: one call only hands off
    // and stays inactive, the other goes on to claim the path.
    const bool full = expected == Kind::listening;
    auto later = std::async(std::launch::async, [this, full] {
      const std::string message = encode_message("/w", {"p", "x"});
      return full ? Guard::acquire(path_, message) : Guard::hand_off_if_running(path_, message);
    });
    // The launch must already be waiting on its queued connection. Closing the socket sooner would
    // only test a path where nobody listens.
    ASSERT_EQ(later.wait_for(std::chrono::milliseconds{300}), std::future_status::timeout);
    ending.socket.reset();
    ASSERT_EQ(later.wait_for(std::chrono::seconds{30}), std::future_status::ready);
    GuardOutcome outcome = later.get();
    EXPECT_EQ(outcome.kind, expected);
    EXPECT_FALSE(outcome.notice.has_value());
  }
}

TEST_F(GuardTest, LaunchesDuringAnInstancesEndAreEitherDeliveredOrRunOnTheirOwn) {
  for (int round = 0; round < 20; ++round) {
    Inbox inbox;
    GuardOutcome first = Guard::acquire(path_, "");
    ASSERT_EQ(first.kind, Kind::listening);
    auto listener = Listener::start(std::move(*first.socket), inbox.handler());
    ASSERT_TRUE(listener.has_value());
    std::atomic<bool> ended = false;
    auto launches = std::async(std::launch::async, [this, &ended] {
      std::size_t handed_off = 0;
      // The flag normally ends the loop; the fixed count bounds it should the listener take long
      // to stop.
      for (int index = 0; !ended && index < 10'000; ++index) {
        const std::string message = encode_message("/w", {"p", std::to_string(index)});
        if (Guard::hand_off_if_running(path_, message).kind == Kind::handed_off) ++handed_off;
      }
      return handed_off;
    });
    // Lets some launches through first, so the end falls among hand-offs in progress. Twenty
    // rounds vary the moment it strikes.
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
    listener->reset();
    // Set only after the listener has gone, so launches keep coming during the whole shutdown.
    ended = true;
    // A message lost after a reported success would make the inbox smaller than the count, and one
    // delivered after a reported failure would make it larger. Either way a launch would vanish or
    // run twice.
    EXPECT_EQ(inbox.settle().size(), launches.get()) << "round " << round;
  }
}

TEST_F(GuardTest, AHandOffTheRunningInstanceRefusesIsReported) {
  auto listener = serve(Listener::Limits{.max_message_bytes = 1024});
  ASSERT_NE(listener, nullptr);
  // Far more than the socket buffers hold, so the refusal reaches the sender.
  const std::string message = encode_message("/w", {"p", std::string(std::size_t{8} << 20U, 's')});
  const GuardOutcome outcome = Guard::acquire(path_, message);
  EXPECT_EQ(outcome.kind, Kind::inactive);
  ASSERT_TRUE(outcome.notice.has_value());
  EXPECT_NE(outcome.notice->find("did not take this launch"), std::string::npos) << *outcome.notice;
  EXPECT_EQ(outcome.notice->find("sss"), std::string::npos);
}

TEST_F(GuardTest, ClientOfAnotherUserIsIgnored) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a process of another user needs root";
  auto listener = serve();
  ASSERT_NE(listener, nullptr);
  // Open the door the file mode normally shuts, to see the listener's own check.
  ASSERT_EQ(::chmod(path_.c_str(), 0777), 0);
  const std::string path = path_;
  OtherUser stranger([&path](int /*report_fd*/) {
    const Result<Descriptor> connection = connect_to(path, std::chrono::milliseconds(2000));
    if (!connection) return 91;
    // The send may already fail: the listener is free to shut the stranger out at once.
    static_cast<void>(posix::send_all(connection->get(), encode_message("/stranger", {"p"})));
    return 0;
  });
  // Waiting for the stranger to finish puts its attempt ahead of our own launch.
  EXPECT_EQ(stranger.wait(), 0);
  ASSERT_EQ(Guard::acquire(path_, encode_message("/ours", {"p"})).kind, Kind::handed_off);
  inbox_.wait_for(1);
  // The wait above covers our own launch; settling then gives a wrongly accepted message from the
  // stranger time to appear.
  EXPECT_EQ(inbox_.settle(), (std::vector<HandOff>{{"/ours", {"p"}}}));
}

TEST_F(GuardTest, SecondProcessHandsOffItsFolderAndArgumentsAndExitsZero) {
  auto listener = serve();
  ASSERT_NE(listener, nullptr);
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::vector<std::string> arguments = {SI_HELPER_PATH, path_,         "uxa://auth?code=abcdefgh",
                                              "a file.txt",   "caf\xC3\xA9", "bad\xFF"};
  // The helper returns 0 for a completed hand-off and sends its whole argument list, which is why
  // the program and the socket path are expected in the inbox too.
  EXPECT_EQ(launch_helper(folder.path(), arguments), 0);

  std::vector<std::string> expected_arguments = arguments;
  // The kernel passes the byte FF on unchanged, but it is not valid UTF-8, so the message carries
  // U+FFFD in its place. The folder's name and the other arguments are valid and arrive as they
  // were.
  expected_arguments.back() = "bad\xEF\xBF\xBD";
  const std::vector<HandOff> expected = {{folder.path(), expected_arguments}};
  EXPECT_EQ(inbox_.wait_for(1), expected);
}

TEST_F(GuardTest, SecondProcessWithoutARunningInstanceBecomesIt) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  // The helper returns 10 when it became the listening instance itself.
  EXPECT_EQ(launch_helper(folder.path(), {SI_HELPER_PATH, path_}), 10);
  // Its orderly exit took the socket file away again.
  EXPECT_FALSE(identity_of(path_).has_value());
  EXPECT_NE(serve(), nullptr);
}

}  // namespace
}  // namespace shell::single_instance
