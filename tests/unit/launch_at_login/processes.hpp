#pragma once

// Running other programs and forked children from a test, so that each of them is waited
// for before the test ends.

#include <functional>
#include <string>
#include <vector>

namespace login_item_test {

struct ProgramRun {
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs `argv` (the program first, looked up in PATH) to its end.
ProgramRun run_program(const std::vector<std::string>& argv);

// Runs `body` in a forked child and returns its return value, or -1 when the child did not
// exit normally; for what must not touch the test process (privileges, limits, environment).
int run_in_child(const std::function<int()>& body);

}  // namespace login_item_test
