// Failures of the file system: each one is returned, and none leaves a partial file, a
// temporary file, or damage to an item that was already there.

#include <csignal>
#include <cstdlib>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "login_item_fixture.hpp"
#include "processes.hpp"

namespace login_item_test {
namespace {

constexpr uid_t kUserWithoutEntry = 54321;
constexpr uid_t kNobody = 65534;

bool drop_privileges(uid_t user) {
  return setgid(user) == 0 && setuid(user) == 0;
}

class WriteFailure : public LoginItemFixture, public ::testing::WithParamInterface<Mechanism> {
 protected:
  [[nodiscard]] std::filesystem::path item_file() const { return expected_file(GetParam()); }
};

TEST_P(WriteFailure, FolderThatCannotBeMade) {
  const std::string executable = make_executable("bin/uxa");
  // A regular file where a folder above the item should be stops even the superuser.
  const std::filesystem::path blocker =
      GetParam() == Mechanism::launch_agent ? home() / "Library" : config_home();
  std::filesystem::remove_all(blocker);
  write_file(blocker, "not a folder");
  const shell::LaunchAtLogin facility = assembled(GetParam(), executable);
  EXPECT_FALSE(facility.enable());
  EXPECT_EQ(read_file(blocker), "not a folder");
  EXPECT_EQ(facility.is_enabled().value_or(true), false);
  EXPECT_TRUE(facility.disable());
}

TEST_P(WriteFailure, WriteCutShortKeepsTheEarlierFile) {
  const shell::LaunchAtLogin facility = assembled(GetParam(), make_executable("bin/uxa"), {"--au-demarrage"});
  ASSERT_TRUE(facility.enable());
  const std::optional<std::string> earlier = read_file(item_file());
  ASSERT_TRUE(earlier);

  const shell::LaunchAtLogin longer =
      assembled(GetParam(), make_executable("bin/uxa"), {std::string(4096, 'a')});
  const int child = run_in_child([&] {
    // Files may grow to a few bytes only: the write of the new text fails part-way.
    const rlimit limit{16, 16};
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    return longer.enable() ? 1 : 0;
  });
  EXPECT_EQ(child, 0);
  EXPECT_EQ(read_file(item_file()), earlier);
  EXPECT_EQ(folder_entries(item_file().parent_path()),
            std::vector<std::string>{item_file().filename().string()});
}

TEST_P(WriteFailure, TargetThatCannotBeReplaced) {
  const shell::LaunchAtLogin facility = assembled(GetParam(), make_executable("bin/uxa"));
  std::filesystem::create_directories(item_file() / "inside");
  EXPECT_FALSE(facility.enable());
  EXPECT_EQ(folder_entries(item_file().parent_path()),
            std::vector<std::string>{item_file().filename().string()});
  EXPECT_FALSE(facility.disable()) << "a folder in the item's place is not removed";
}

TEST_P(WriteFailure, ReadOnlyFolderForAnOrdinaryUser) {
  const std::string executable = make_executable("bin/uxa");
  const shell::LaunchAtLogin facility = assembled(GetParam(), executable);
  std::filesystem::create_directories(item_file().parent_path());
  // Everything on the way is open to all users; only the item's folder refuses writes.
  for (std::filesystem::path folder = item_file().parent_path(); folder != root().parent_path();
       folder = folder.parent_path()) {
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
  }
  std::filesystem::permissions(item_file().parent_path(), std::filesystem::perms(0555));
  const bool privileged = geteuid() == 0;
  const int child = run_in_child([&] {
    if (privileged && !drop_privileges(kNobody)) return 2;
    return facility.enable() ? 1 : 0;
  });
  EXPECT_EQ(child, 0);
  EXPECT_TRUE(folder_entries(item_file().parent_path()).empty());
  std::filesystem::permissions(item_file().parent_path(), std::filesystem::perms(0755));
}

// Without HOME and without an entry in the password database, the item has no place; an
// absolute XDG_CONFIG_HOME is enough for the autostart entry.
TEST_P(WriteFailure, HomeThatCannotBeDetermined) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to become a user unknown to the password database";
  const bool known = getpwuid(kUserWithoutEntry) != nullptr;  // NOLINT(concurrency-mt-unsafe)
  if (known) GTEST_SKIP() << "the test's user id has an entry here";
  const shell::LaunchAtLogin facility = assembled(GetParam(), make_executable("bin/uxa"));
  std::filesystem::permissions(root(), std::filesystem::perms(0755));  // open to the unknown user
  struct HomeCase {
    const char* home;  // null: unset
    bool config_home_set;
  };
  const HomeCase cases[] = {{nullptr, false}, {"relative/home", false}, {"", false}, {nullptr, true}};
  for (const HomeCase& home_case : cases) {
    const bool expect_place = GetParam() == Mechanism::xdg_autostart && home_case.config_home_set;
    const int child = run_in_child([&] {
      // NOLINTBEGIN(concurrency-mt-unsafe)
      if (home_case.home == nullptr) {
        unsetenv("HOME");
      } else {
        setenv("HOME", home_case.home, 1);
      }
      if (!home_case.config_home_set) unsetenv("XDG_CONFIG_HOME");
      // NOLINTEND(concurrency-mt-unsafe)
      if (!drop_privileges(kUserWithoutEntry)) return 2;
      const shell::Result<bool> enabled = facility.is_enabled();
      if (expect_place) return enabled && !*enabled ? 0 : 1;
      return !enabled && !facility.enable() && !facility.disable() ? 0 : 1;
    });
    EXPECT_EQ(child, 0) << (home_case.home == nullptr ? "unset" : home_case.home)
                        << home_case.config_home_set;
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, WriteFailure,
                         ::testing::Values(Mechanism::launch_agent, Mechanism::xdg_autostart),
                         mechanism_label);

}  // namespace
}  // namespace login_item_test
