// A later launch through the process entry's hand-off: argv[1] names the application. The
// hand-off ends the process with status 0; returning means there was nobody to hand to.

#include "shell/early_hand_off.hpp"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  shell::hand_off_to_running_instance(argv[1], argc, argv);
  return 10;
}
