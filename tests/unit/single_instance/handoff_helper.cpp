// A later launch as the tests see it: hands its real working folder and arguments to the
// instance at argv[1] and reports what the guard decided through its exit status.

#include <string>
#include <unistd.h>
#include <vector>

#include "instance_guard.hpp"
#include "protocol.hpp"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::vector<char> folder(4096);
  if (::getcwd(folder.data(), folder.size()) == nullptr) return 3;
  const std::vector<std::string> arguments(argv, argv + argc);
  using shell::single_instance::Guard;
  using shell::single_instance::GuardOutcome;
  const GuardOutcome outcome =
      Guard::acquire(argv[1], shell::single_instance::encode_message(folder.data(), arguments));
  switch (outcome.kind) {
    case GuardOutcome::Kind::handed_off:
      return 0;
    case GuardOutcome::Kind::listening:
      return 10;
    case GuardOutcome::Kind::inactive:
      return 11;
  }
  return 12;
}
