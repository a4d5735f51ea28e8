// Wall time of a second launch (spawn to exit status 0 while an instance runs) against a
// C++ program that only exits, spawned in turn so all see the same machine state. The same
// program linked with the C library alone is timed alongside, as a floor.
//
//   second_launch_bench [--runs N] [--executable PATH --identifier ID]
//
// Without --executable it launches the stand-in built beside it; with it, the real
// executable, whose identifier names the socket this program serves as the running instance
// (in the session's runtime folder when it has a private one, as the executable looks).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "instance_guard.hpp"
#include "listener.hpp"
#include "protocol.hpp"
#include "socket_place.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using shell::single_instance::Guard;
using shell::single_instance::GuardOutcome;

struct Options {
  int runs = 200;
  std::string executable;
  std::string identifier;
};

// Microseconds from spawn to exit, or a negative value when the exit status was not 0.
double time_launch(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  const Clock::time_point started = Clock::now();
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  const double elapsed = std::chrono::duration<double, std::micro>(Clock::now() - started).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

double percentile(std::vector<double> samples, double fraction) {
  std::sort(samples.begin(), samples.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
  return samples[index];
}

bool parse(int argc, char** argv, Options& options) {
  for (int index = 1; index + 1 < argc; index += 2) {
    const std::string_view flag = argv[index];
    if (flag == "--runs") {
      options.runs = std::atoi(argv[index + 1]);
    } else if (flag == "--executable") {
      options.executable = argv[index + 1];
    } else if (flag == "--identifier") {
      options.identifier = argv[index + 1];
    } else {
      return false;
    }
  }
  return (argc % 2) == 1 && options.runs > 0 && options.executable.empty() == options.identifier.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    (void)std::fprintf(stderr, "usage: %s [--runs N] [--executable PATH --identifier ID]\n", argv[0]);
    return 2;
  }
  const bool stand_in = options.executable.empty();
  const std::string identifier =
      stand_in ? "uxa-second-launch-bench." + std::to_string(::getpid()) : options.identifier;
  // Read before the listener's thread starts.
  const char* runtime_folder = std::getenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe)
  const std::string path = shell::single_instance::instance_socket_path(identifier, runtime_folder);
  if (shell::single_instance::connect_to(path, std::chrono::milliseconds(500))) {
    (void)std::fprintf(stderr, "an instance already listens at %s: quit it first\n", path.c_str());
    return 1;
  }
  GuardOutcome outcome = Guard::acquire(path, "");
  if (outcome.kind != GuardOutcome::Kind::listening) {
    (void)std::fprintf(stderr, "cannot listen at %s\n", path.c_str());
    return 1;
  }
  std::atomic<int> received{0};
  auto listener = shell::single_instance::Listener::start(
      std::move(*outcome.socket), [&received](const shell::single_instance::HandOff&) { ++received; });
  if (!listener) {
    (void)std::fprintf(stderr, "%s\n", listener.error().description.c_str());
    return 1;
  }

  const std::vector<std::string> bare = {BARE_EXIT_PATH};
  const std::vector<std::string> bare_c = {BARE_C_EXIT_PATH};
  const std::vector<std::string> second = stand_in ? std::vector<std::string>{LAUNCH_CLIENT_PATH, identifier}
                                                   : std::vector<std::string>{options.executable};
  // A few untimed rounds put both programs in the page cache. Their messages may still be on
  // their way through the listener when the last exits, and must not count as the timed ones.
  int warm_up_messages = 0;
  for (int warm_up = 0; warm_up < 5; ++warm_up) {
    time_launch(bare_c);
    time_launch(bare);
    if (time_launch(second) >= 0) ++warm_up_messages;
  }
  const Clock::time_point warm_up_limit = Clock::now() + std::chrono::seconds(5);
  while (received.load() < warm_up_messages && Clock::now() < warm_up_limit) {
    ::usleep(1000);
  }

  std::vector<double> bare_times;
  std::vector<double> bare_c_times;
  std::vector<double> second_times;
  int failures = 0;
  for (int run = 0; run < options.runs; ++run) {
    bare_c_times.push_back(time_launch(bare_c));
    bare_times.push_back(time_launch(bare));
    const double elapsed = time_launch(second);
    if (elapsed < 0) {
      ++failures;
    } else {
      second_times.push_back(elapsed);
    }
  }
  // The last messages may still be on their way through the listener.
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(5);
  while (received.load() - warm_up_messages < options.runs - failures && Clock::now() < limit) {
    ::usleep(1000);
  }
  if (second_times.empty()) {
    (void)std::fprintf(stderr, "no second launch exited with status 0\n");
    return 1;
  }

  const double bare_median = percentile(bare_times, 0.5);
  const double second_median = percentile(second_times, 0.5);
  const double ratio = second_median / bare_median;
  std::printf("second launch: %s\n",
              stand_in ? "stand-in (the process entry's hand-off alone)" : options.executable.c_str());
  std::printf("runs: %d, failed: %d, messages received: %d\n", options.runs, failures,
              received.load() - warm_up_messages);
  std::printf("bare, libc only   median %8.0f us  p90 %8.0f us  (reference only)\n",
              percentile(bare_c_times, 0.5), percentile(bare_c_times, 0.9));
  std::printf("bare C++ program  median %8.0f us  p90 %8.0f us\n", bare_median, percentile(bare_times, 0.9));
  std::printf("second launch     median %8.0f us  p90 %8.0f us\n", second_median,
              percentile(second_times, 0.9));
  constexpr double kTarget = 1.3;
  std::printf("ratio of medians %.2f (target at most %.2f): %s\n", ratio, kTarget,
              ratio <= kTarget ? "met" : "NOT met");
  return failures == 0 && received.load() - warm_up_messages == options.runs ? 0 : 1;
}
