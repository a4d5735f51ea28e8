// A program module whose exit status tells which arguments it was given.

#include <string_view>
#include <type_traits>

#include "shell/program_module.hpp"

extern "C" __attribute__((visibility("default"))) int shell_program_main(int argc, const char* const* argv) {
  static_assert(std::is_same_v<decltype(&shell_program_main), shell::ProgramEntryFunction>);
  const bool as_sent =
      argc == 2 && std::string_view(argv[0]) == "/opt/app" && std::string_view(argv[1]) == "deux";
  return as_sent ? 42 : 1;
}
