#include "guard.hpp"

#include <cerrno>
#include <unistd.h>

namespace shell::single_instance {

namespace {

// Two first launches can race for the path; the loser finds the winner listening on its
// next try, so a few attempts are plenty.
constexpr int kAttempts = 3;

GuardOutcome outcome(GuardOutcome::Kind kind) {
  return GuardOutcome{kind, std::nullopt};
}

GuardOutcome hand_off(const UniqueFd& connection, std::string_view message) {
  // Arguments can carry a secret: check who listens before writing a byte.
  if (peer_uid(connection.get()) != ::geteuid()) return outcome(GuardOutcome::Kind::inactive);
  if (!send_all(connection.get(), message)) return outcome(GuardOutcome::Kind::inactive);
  return outcome(GuardOutcome::Kind::handed_off);
}

}  // namespace

GuardOutcome Guard::acquire(const std::string& path, std::string_view message) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Connection connection = connect_to(path, kSendTimeout);
    if (connection.fd.valid()) return hand_off(connection.fd, message);
    if (connection.error != ENOENT && connection.error != ECONNREFUSED) break;

    // A file nobody accepts on is removed only when it is a socket of ours left by an
    // earlier run; anything else at the path belongs to someone else and stays.
    if (identity_of(path)) {
      if (!is_own_socket(path)) break;
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) break;
    }
    Publication publication = publish_listener(path);
    if (publication.socket) return GuardOutcome{GuardOutcome::Kind::listening, std::move(publication.socket)};
    if (publication.error != EEXIST) break;
  }
  return outcome(GuardOutcome::Kind::inactive);
}

}  // namespace shell::single_instance
