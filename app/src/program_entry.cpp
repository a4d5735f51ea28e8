// The program module's one exported symbol, which the process entry resolves with dlsym;
// everything else in the module stays hidden.

#include <type_traits>

#include "lib/run.hpp"
#include "shell/program_module.hpp"

extern "C" __attribute__((visibility("default"))) int shell_program_main(int argc, const char* const* argv) {
  static_assert(std::is_same_v<decltype(&shell_program_main), shell::ProgramEntryFunction>);
  uxa::run(argc, argv);
}
