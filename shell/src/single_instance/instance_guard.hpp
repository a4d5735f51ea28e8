#pragma once

// The decision a starting process makes: hand its message to the running instance, become
// the running instance, or run without the guard when the path cannot be trusted.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "local_socket.hpp"

namespace shell::single_instance {

struct GuardOutcome {
  enum class Kind : std::uint8_t { handed_off, listening, inactive };
  Kind kind = Kind::inactive;
  std::optional<PublishedSocket> socket;  // set when listening
  // For the user, when the guard is inactive for a reason they can act on: something of
  // another user at the path, or a running instance that did not take the message. Never
  // holds anything of the message.
  std::optional<std::string> notice;
};

class Guard {
 public:
  // How long a later launch waits for a running instance that does not take its message.
  static constexpr std::chrono::milliseconds kSendTimeout{2000};

  // A hand-off returns once the running instance has read the message to its end and closed
  // the connection, or after `await_reading` (kSendTimeout without it) at most. An instance
  // that ends before it reads the message has not taken the launch, which then tries again
  // and so finds the path free.
  static GuardOutcome acquire(const std::string& path, std::string_view message,
                              std::optional<std::chrono::milliseconds> await_reading = std::nullopt);

  // Only the first half of acquire: hands the message to an instance of this user that
  // listens at `path`, and otherwise leaves the path as it is (inactive, without a notice);
  // acquire, run later, decides the rest.
  static GuardOutcome hand_off_if_running(const std::string& path, std::string_view message);
};

}  // namespace shell::single_instance
