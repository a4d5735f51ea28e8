/*
 * Loads small modules through run_program_module and checks both outcomes: the entry's exit
 * status, or an error that names the module file and the reason.
 */
#include "shell/program_module.hpp"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace shell {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// Ends with a null pointer as an argv does; the count of 2 passed along with it leaves that out.
const std::array<const char*, 3> kArguments{"/opt/app", "deux", nullptr};

std::string beside_this_binary(const std::string& file_name) {
  // Resolves the link to the running test binary, giving the absolute path that the error texts
  // must contain.
  return (std::filesystem::canonical("/proc/self/exe").parent_path() / file_name).string();
}

TEST(ProgramModule, RunsTheEntryWithTheArgumentsAndGivesItsExitStatus) {
  const Result<int> status = run_program_module(PROGRAM_FIXTURE, 2, kArguments.data());
  ASSERT_TRUE(status.has_value()) << status.error().description;
  // The fixture returns 42 only when the count and both strings match, and 1 otherwise, so this
  // also proves the arguments arrived.
  EXPECT_EQ(*status, 42);
}

TEST(ProgramModule, AModuleThatCannotRunIsAnErrorSayingWhichAndWhy) {
  struct Case {
    const char* what;
    std::string file_name;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no such file", "no-such-module.so", "cannot load the program module"},
      {"no entry", WITHOUT_ENTRY, "has no shell_program_main"},
      // Test builds bind every symbol at load, so this fails before any of the module runs.
      {"a symbol nobody provides", NEEDING_A_MISSING_SYMBOL, "undefined symbol: function_nobody_defines"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const Result<int> status = run_program_module(test.file_name, 2, kArguments.data());
    ASSERT_FALSE(status.has_value());
    EXPECT_THAT(status.error().description,
                AllOf(HasSubstr(test.reason), HasSubstr(beside_this_binary(test.file_name))));
  }
}

}  // namespace
}  // namespace shell
