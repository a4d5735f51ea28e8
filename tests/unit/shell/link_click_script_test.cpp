// The link-click interception script under node with a small fake DOM: its decision rules
// are exercised nowhere else before the end-to-end tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "shell/url_launcher.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX gives no header for it

namespace shell {
namespace {

// A node on PATH, or nothing.
std::optional<std::filesystem::path> find_node() {
  const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): read before any thread starts
  if (path == nullptr) return std::nullopt;
  std::string_view rest = path;
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / "node";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    rest = rest.substr(colon + 1);
  }
  return std::nullopt;
}

// Runs `program` with `arguments` directly (no shell) and returns its exit status.
int run_program(const std::filesystem::path& program, std::vector<std::string> arguments) {
  std::vector<char*> argv;
  std::string name = program.string();
  argv.push_back(name.data());
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LinkClickScript : public ::testing::Test {
 protected:
  void SetUp() override {
    node_ = find_node();
    if (!node_) GTEST_SKIP() << "node is not on PATH";
    folder_ = std::filesystem::temp_directory_path() / ("link-click-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    script_ = folder_ / "link_click.js";
    std::ofstream(script_) << UrlLauncher::link_click_script();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::optional<std::filesystem::path> node_;
  std::filesystem::path folder_;
  std::filesystem::path script_;
};

TEST_F(LinkClickScript, IsValidJavaScript) {
  EXPECT_EQ(run_program(*node_, {"--check", script_.string()}), 0);
}

TEST_F(LinkClickScript, FollowsTheDecisionRulesInAFakePage) {
  EXPECT_EQ(run_program(*node_, {LINK_CLICK_HARNESS, script_.string()}), 0)
      << "the failing cases are listed on standard error above";
}

}  // namespace
}  // namespace shell
