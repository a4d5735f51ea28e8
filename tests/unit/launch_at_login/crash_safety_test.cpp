// A writer killed at any moment leaves the item whole or absent, never cut short or mixed,
// and the next write clears away the temporary files of writers that died.

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "login_item_fixture.hpp"

namespace login_item_test {
namespace {

class CrashSafety : public LoginItemFixture, public ::testing::WithParamInterface<Mechanism> {};

TEST_P(CrashSafety, KilledWriterLeavesTheWholeFileOrNone) {
  // A long text takes several steps to write, so kills land in the middle of writes.
  const std::vector<std::string> arguments(32, std::string(2048, 'x'));
  const shell::LaunchAtLogin facility = assembled(GetParam(), make_executable("bin/uxa"), arguments);
  const std::filesystem::path file = expected_file(GetParam());
  ASSERT_TRUE(facility.enable());
  const std::optional<std::string> whole = read_file(file);
  ASSERT_TRUE(whole);

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 4000);
  int seen_absent = 0;
  for (int round = 0; round < 150; ++round) {
    ASSERT_TRUE(facility.disable());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        if (!facility.enable()) _exit(1);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed before it was killed";

    const std::optional<std::string> left = read_file(file);
    if (!left) {
      ++seen_absent;
      continue;
    }
    ASSERT_EQ(left->size(), whole->size()) << "round " << round;
    ASSERT_EQ(*left, *whole) << "round " << round;
  }
  RecordProperty("rounds_killed_before_the_first_write", seen_absent);

  ASSERT_TRUE(facility.enable());
  EXPECT_EQ(folder_entries(file.parent_path()), std::vector<std::string>{file.filename().string()})
      << "temporary files of killed writers are left over";
}

INSTANTIATE_TEST_SUITE_P(Writers, CrashSafety,
                         ::testing::Values(Mechanism::launch_agent, Mechanism::xdg_autostart),
                         mechanism_label);

}  // namespace
}  // namespace login_item_test
