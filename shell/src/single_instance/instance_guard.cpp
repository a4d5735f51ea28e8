#include "instance_guard.hpp"

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "posix/io.hpp"

namespace shell::single_instance {

namespace {

// Two first launches can race for the path; the loser finds the winner listening on its
// next try, so a few attempts are plenty.
constexpr int kAttempts = 3;

GuardOutcome outcome(GuardOutcome::Kind kind) {
  return GuardOutcome{kind, std::nullopt, std::nullopt};
}

GuardOutcome inactive_because(std::string notice) {
  return GuardOutcome{GuardOutcome::Kind::inactive, std::nullopt, "single instance: " + std::move(notice)};
}

GuardOutcome taken_by_someone_else(const std::string& path) {
  return inactive_because(path + " holds something this user does not own; this launch runs on its own");
}

// The listener closes a connection once it has read the message to its end; until then the
// connection gives nothing to read. An instance that goes away first, with the message still
// unread in its queue, resets the connection instead: false then, since nobody took it. A
// wait that runs out counts as taken, the message staying queued for an instance that is
// slow to serve.
bool wait_until_read(int fd, std::chrono::milliseconds bound) {
  if (::shutdown(fd, SHUT_WR) != 0) return errno != ECONNRESET && errno != ENOTCONN;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (true) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd watched{fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    if (ready < 0) return true;
    std::array<char, 64> unexpected{};
    const ssize_t got = ::recv(fd, unexpected.data(), unexpected.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) return true;
    if (got < 0) return errno != ECONNRESET;
  }
}

// Nothing when the instance went away before reading the message: the launch is not lost
// then, it tries again.
std::optional<GuardOutcome> hand_off(const Descriptor& connection, const std::string& path,
                                     std::string_view message,
                                     std::optional<std::chrono::milliseconds> await_reading) {
  // Arguments can carry a secret: check who listens before writing a byte.
  if (peer_uid(connection.get()) != ::geteuid()) return taken_by_someone_else(path);
  if (Status sent = posix::send_all(connection.get(), message); !sent) {
    return inactive_because("the running instance did not take this launch (" + sent.error().description +
                            "); it runs on its own");
  }
  if (!wait_until_read(connection.get(), await_reading.value_or(Guard::kSendTimeout))) return std::nullopt;
  return outcome(GuardOutcome::Kind::handed_off);
}

}  // namespace

GuardOutcome Guard::acquire(const std::string& path, std::string_view message,
                            std::optional<std::chrono::milliseconds> await_reading) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Result<Descriptor> connection = connect_to(path, kSendTimeout);
    if (connection) {
      if (std::optional<GuardOutcome> handed = hand_off(*connection, path, message, await_reading)) {
        return std::move(*handed);
      }
      continue;
    }
    const int refused = connection.error().system_code.value_or(0);
    if (refused != ENOENT && refused != ECONNREFUSED) break;

    // A file nobody accepts on is removed only when it is a socket of ours left by an
    // earlier run; anything else at the path belongs to someone else and stays.
    if (identity_of(path)) {
      if (!is_own_socket(path)) break;
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) break;
    }
    Result<PublishedSocket> published = publish_listener(path);
    if (published) return GuardOutcome{GuardOutcome::Kind::listening, std::move(published).value()};
    if (published.error().system_code != EEXIST) break;
  }
  if (identity_of(path) && !is_own_socket(path)) return taken_by_someone_else(path);
  return outcome(GuardOutcome::Kind::inactive);
}

GuardOutcome Guard::hand_off_if_running(const std::string& path, std::string_view message) {
  Result<Descriptor> connection = connect_to(path, kSendTimeout);
  if (!connection) return outcome(GuardOutcome::Kind::inactive);
  std::optional<GuardOutcome> handed = hand_off(*connection, path, message, std::nullopt);
  if (!handed || handed->kind != GuardOutcome::Kind::handed_off) return outcome(GuardOutcome::Kind::inactive);
  return std::move(*handed);
}

}  // namespace shell::single_instance
