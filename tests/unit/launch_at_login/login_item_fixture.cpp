/*
 * Sends HOME and XDG_CONFIG_HOME into a scratch folder before a test and puts the earlier values
 * back after it, so the paths a login item is looked up under belong to that test alone. A test
 * makes an executable, has a facility assembled for it, then compares what the facility wrote with
 * the path worked out from the same folders. The free functions read files, modes and folder
 * listings back, reporting a missing file as a value instead of failing the test.
 */
#include "login_item_fixture.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "shell/app.hpp"

namespace login_item_test {
namespace {

// Copies the value, since a later setenv may change the storage getenv points to. An unset
// variable gives nullopt, which stays distinct from one set to "".
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

void restore(const char* name, const std::optional<std::string>& value) {
  // A variable that was unset before the test is removed again; setting it to "" would leave a
  // different environment.
  if (value) {
    setenv(name, value->c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  } else {
    unsetenv(name);  // NOLINT(concurrency-mt-unsafe)
  }
}

}  // namespace

void LoginItemFixture::SetUp() {
  ASSERT_FALSE(root_.empty());
  // LaunchAgents and the configuration folder are not made here, so a test starts without them.
  std::filesystem::create_directories(home() / "Library");
  saved_home_ = environment("HOME");
  saved_config_home_ = environment("XDG_CONFIG_HOME");
  setenv("HOME", home().c_str(), 1);                    // NOLINT(concurrency-mt-unsafe)
  setenv("XDG_CONFIG_HOME", config_home().c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
}

void LoginItemFixture::TearDown() {
  restore("HOME", saved_home_);
  restore("XDG_CONFIG_HOME", saved_config_home_);
}

std::filesystem::path LoginItemFixture::expected_file(Mechanism mechanism, const std::string& name) const {
  return mechanism == Mechanism::launch_agent ? home() / "Library" / "LaunchAgents" / (name + ".plist")
                                              : config_home() / "autostart" / (name + ".desktop");
}

std::string LoginItemFixture::make_executable(const std::filesystem::path& relative) const {
  const std::filesystem::path path = root_ / relative;
  std::filesystem::create_directories(path.parent_path());
  write_file(path, "#!/bin/sh\n");
  // The stream creates the file without execute permission; this replaces the mode with 0700.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path.string();
}

shell::LaunchAtLogin LoginItemFixture::assembled(Mechanism mechanism, const std::string& executable,
                                                 std::vector<std::string> arguments, std::string name,
                                                 std::string identifier) {
  shell::LaunchAtLogin facility({mechanism, std::move(arguments), std::move(name)});
  shell::Config config;
  config.product_name = "Uxa";
  config.identifier = std::move(identifier);
  shell::LaunchContext launch;
  launch.executable_path = executable;
  const shell::Status assembled = facility.assemble({config, launch});
  // EXPECT, because ASSERT needs a function returning void: a failure is recorded and the facility
  // still goes back to the caller.
  EXPECT_TRUE(assembled) << assembled.error().description;
  return facility;
}

std::string mechanism_label(const ::testing::TestParamInfo<Mechanism>& info) {
  return info.param == Mechanism::launch_agent ? "launch_agent" : "xdg_autostart";
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives nullopt, while an empty one gives "".
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

mode_t permission_bits(const std::filesystem::path& path) {
  struct stat found {};
  // lstat describes a symbolic link itself, not its target. The failure value cannot be mistaken
  // for a mode, as the mask below drops the file type: 0100644 becomes 0644.
  if (lstat(path.c_str(), &found) != 0) return static_cast<mode_t>(-1);
  return found.st_mode & 07777U;
}

std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  // With an error code, a missing folder yields an empty range instead of throwing. Directory
  // order is unspecified, hence the sort.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace login_item_test
