#include "shell/early_hand_off.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bus_start.hpp"
#include "instance_guard.hpp"
#include "protocol.hpp"
#include "socket_place.hpp"

namespace shell {

void hand_off_to_running_instance(std::string_view identifier, int argc, const char* const* argv) {
  // Such a copy sends nothing of its own and waits until the instance has read that: the
  // single-instance facility does it, in full.
  if (single_instance::started_for_a_bus_request(static_cast<std::size_t>(std::max(argc, 0)))) return;
  std::vector<std::string> arguments;
  for (int index = 0; index < argc && argv[index] != nullptr; ++index)
    arguments.emplace_back(argv[index]);  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
  const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
  const std::string message =
      single_instance::encode_message(folder ? std::string(folder.get()) : std::string(), arguments);
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read while the process has one thread
  const std::string path = single_instance::instance_socket_path(identifier, std::getenv("XDG_RUNTIME_DIR"));
  if (single_instance::Guard::hand_off_if_running(path, message).kind !=
      single_instance::GuardOutcome::Kind::handed_off) {
    return;
  }
  (void)std::fflush(nullptr);
  ::_exit(0);
}

}  // namespace shell
