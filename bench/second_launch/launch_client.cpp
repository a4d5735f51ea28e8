// A stand-in for the product's executable up to its guard: it links what that executable
// links before the toolkit is loaded and hands off exactly as the guard does there.

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "guard.hpp"
#include "protocol.hpp"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::vector<char> folder(4096);
  if (::getcwd(folder.data(), folder.size()) == nullptr) return 3;
  const std::vector<std::string> arguments(argv, argv + argc);
  using shell::single_instance::GuardOutcome;
  const GuardOutcome outcome = shell::single_instance::Guard::acquire(
      argv[1], shell::single_instance::encode_message(folder.data(), arguments));
  if (outcome.kind != GuardOutcome::Kind::handed_off) return 1;
  (void)std::fflush(nullptr);
  ::_exit(0);
}
