// The process entry holds only what a launch needs to hand itself to the running instance.
// The rest of the program, with every library it links, is a module beside the executable,
// loaded once this launch knows it has to run.

#include "lib/fatal.hpp"
#include "shell/early_hand_off.hpp"
#include "shell/program_module.hpp"
#include "uxa/product_constants.hpp"

int main(int argc, char** argv) {
  shell::hand_off_to_running_instance(uxa::kIdentifier, argc, argv);
  const shell::Result<int> status = shell::run_program_module(UXA_PROGRAM_MODULE, argc, argv);
  if (!status) uxa::fail_fatally(uxa::kStartFailed, status.error().description);
  return *status;
}
