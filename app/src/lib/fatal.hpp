#pragma once

#include <string_view>

namespace uxa {

// What the user reads first when the program cannot start.
inline constexpr std::string_view kStartFailed = "démarrage d'Uxa impossible";

// Start-up failures cannot be recovered from: the message, ": " and the description go to
// standard error as one line, and the process aborts.
[[noreturn]] void fail_fatally(std::string_view message, std::string_view description);

// The same for a broken invariant, with the message alone.
[[noreturn]] void fail_fatally(std::string_view message);

}  // namespace uxa
