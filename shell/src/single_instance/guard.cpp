#include "guard.hpp"

#include <cerrno>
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

GuardOutcome hand_off(const Descriptor& connection, const std::string& path, std::string_view message) {
  // Arguments can carry a secret: check who listens before writing a byte.
  if (peer_uid(connection.get()) != ::geteuid()) return taken_by_someone_else(path);
  if (Status sent = posix::send_all(connection.get(), message); !sent) {
    return inactive_because("the running instance did not take this launch (" + sent.error().description +
                            "); it runs on its own");
  }
  return outcome(GuardOutcome::Kind::handed_off);
}

}  // namespace

GuardOutcome Guard::acquire(const std::string& path, std::string_view message) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Result<Descriptor> connection = connect_to(path, kSendTimeout);
    if (connection) return hand_off(*connection, path, message);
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

}  // namespace shell::single_instance
