/*
 * Checks how a state file's path is put together from a base folder, an application id and a file
 * name, under the XDG rules and the macOS rule. The two rule functions take their folders as
 * arguments, so most cases leave the environment alone; only the last test changes real variables,
 * and it puts them back. A nullopt result means that no path may be used.
 */
#include "state_file_path.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace shell::window_state {
namespace {

constexpr const char* kId = "fr.example.app";
constexpr const char* kFile = ".window-state.json";

// One row of the table: the two folders handed to the function and the path wanted, where nullopt
// demands that no path is returned.
struct XdgCase {
  const char* name;
  const char* state_home;
  const char* home;
  std::optional<std::string> expected;
};

class XdgStatePath : public ::testing::TestWithParam<XdgCase> {};

TEST_P(XdgStatePath, FollowsTheBaseFolderRules) {
  const XdgCase& c = GetParam();
  const auto path = xdg_state_file_path(c.state_home, c.home, kId, kFile);
  if (c.expected) {
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->string(), *c.expected);
  } else {
    // The message is evaluated only when the comparison fails, and then path holds a value, so the
    // dereference does not meet an empty optional.
    EXPECT_EQ(path, std::nullopt) << path->string();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, XdgStatePath,
    ::testing::Values(
        XdgCase{"state_home_set", "/var/st", "/home/u", "/var/st/fr.example.app/.window-state.json"},
        XdgCase{"state_home_set_without_home", "/var/st", "", "/var/st/fr.example.app/.window-state.json"},
        XdgCase{"state_home_unset", "", "/home/u", "/home/u/.local/state/fr.example.app/.window-state.json"},
        // Relative base folders are to be ignored: they would depend on the working folder.
        XdgCase{"state_home_relative", "st", "/home/u",
                "/home/u/.local/state/fr.example.app/.window-state.json"},
        XdgCase{"no_home", "", "", std::nullopt}, XdgCase{"home_relative", "", "u", std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(MacosStatePath, IsInsideApplicationSupport) {
  const auto path = macos_state_file_path("/Users/u", kId, kFile);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->string(), "/Users/u/Library/Application Support/fr.example.app/.window-state.json");
  EXPECT_EQ(macos_state_file_path("", kId, kFile), std::nullopt);
}

TEST(StatePath, RefusesNamesThatLeaveTheirFolder) {
  // Each name is tried both as the id and as the file name while the base folders are valid, so
  // the refusal has to come from the name itself.
  for (const char* bad : {"", ".", "..", "a/b", "../x", "/abs"}) {
    EXPECT_EQ(xdg_state_file_path("/s", "/h", bad, kFile), std::nullopt) << bad;
    EXPECT_EQ(xdg_state_file_path("/s", "/h", kId, bad), std::nullopt) << bad;
    EXPECT_EQ(macos_state_file_path("/h", bad, kFile), std::nullopt) << bad;
  }
}

// The process-wide lookup takes the platform's rule from the environment.
TEST(StatePath, ReadsTheEnvironment) {
  // NOLINTBEGIN(concurrency-mt-unsafe): the test runs on one thread
  const auto saved = [](const char* name) {
    // The value is copied because a later setenv may invalidate the pointer from getenv. Null
    // becomes nullopt, which keeps an unset variable apart from an empty one when it is restored.
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
  };
  const std::optional<std::string> state = saved("XDG_STATE_HOME");
  const std::optional<std::string> home = saved("HOME");

  ::setenv("HOME", "/tmp/home-of-test", 1);
  ::setenv("XDG_STATE_HOME", "/tmp/state-of-test", 1);
  const auto with_state = state_file_path(kId, kFile);
  ::unsetenv("XDG_STATE_HOME");
  const auto without_state = state_file_path(kId, kFile);

  // Restoring comes before the ASSERT lines, since a failed ASSERT leaves the test at once and
  // later tests would see the changed variables. XDG_STATE_HOME is already unset here, so only
  // HOME needs a branch for having been absent.
  if (state) ::setenv("XDG_STATE_HOME", state->c_str(), 1);
  if (home) ::setenv("HOME", home->c_str(), 1);
  if (!home) ::unsetenv("HOME");
  // NOLINTEND(concurrency-mt-unsafe)

  ASSERT_TRUE(with_state.has_value());
  ASSERT_TRUE(without_state.has_value());
#if defined(__APPLE__)
  EXPECT_EQ(with_state->string(),
            "/tmp/home-of-test/Library/Application Support/fr.example.app/.window-state.json");
  // XDG_STATE_HOME plays no part on macOS, so removing it must not change the path.
  EXPECT_EQ(*without_state, *with_state);
#else
  EXPECT_EQ(with_state->string(), "/tmp/state-of-test/fr.example.app/.window-state.json");
  EXPECT_EQ(without_state->string(), "/tmp/home-of-test/.local/state/fr.example.app/.window-state.json");
#endif
}

}  // namespace
}  // namespace shell::window_state
