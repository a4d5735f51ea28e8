// A later launch through the process entry's hand-off, with the arguments it was given; the
// variable EARLY_HAND_OFF_IDENTIFIER names the application. The hand-off ends the process
// with status 0; returning means this launch has to run.

#include <cstdlib>

#include "shell/early_hand_off.hpp"

int main(int argc, char** argv) {
  const char* identifier = std::getenv("EARLY_HAND_OFF_IDENTIFIER");  // NOLINT(concurrency-mt-unsafe)
  if (identifier == nullptr) return 2;
  shell::hand_off_to_running_instance(identifier, argc, argv);
  return 10;
}
