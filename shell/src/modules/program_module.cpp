/*
 * Loads the module, finds its entry symbol and returns what the entry returns for the given
 * arguments; a failed load or lookup ends before the entry is called.
 */
#include "shell/program_module.hpp"

#include "modules/module_beside_executable.hpp"

namespace shell {

Result<int> run_program_module(std::string_view file_name, int argc, const char* const* argv) {
  constexpr std::string_view kWhat = "the program module";
  const modules::LoadedModule module = SHELL_TRY(modules::load_beside_executable(kWhat, file_name));
  void* entry = SHELL_TRY(modules::find_symbol(kWhat, module, kProgramEntrySymbol));
  return reinterpret_cast<ProgramEntryFunction>(entry)(argc, argv);  // NOLINT: dlsym's contract
}

}  // namespace shell
