// A program module that needs a function no library provides, as one built against another
// version of a library would.

extern "C" int function_nobody_defines();

extern "C" __attribute__((visibility("default"))) int shell_program_main(int /*argc*/,
                                                                         const char* const* /*argv*/) {
  return function_nobody_defines();
}
