// A stand-in for the product's executable: the same process entry, handing the launch to the
// instance of the application that argv[1] names, without the product's build around it.

#include "shell/early_hand_off.hpp"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  shell::hand_off_to_running_instance(argv[1], argc, argv);
  return 1;
}
