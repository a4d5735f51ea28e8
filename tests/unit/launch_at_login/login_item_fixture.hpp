#pragma once

// A fresh home folder per test: HOME and XDG_CONFIG_HOME point into a temporary folder that
// is removed afterwards, and helpers to make executables there and read what was written.

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.hpp"
#include "shell/launch_at_login.hpp"

namespace login_item_test {

using Mechanism = shell::LaunchAtLogin::Mechanism;

class LoginItemFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::filesystem::path home() const { return root_ / "home"; }
  [[nodiscard]] std::filesystem::path config_home() const { return root_ / "config"; }
  // Where the login item of `name` is expected, worked out here from the folder layout.
  [[nodiscard]] std::filesystem::path expected_file(Mechanism mechanism,
                                                    const std::string& name = "Uxa") const;

  // An executable file at `relative` under the temporary folder; returns its absolute path.
  std::string make_executable(const std::filesystem::path& relative) const;

  // A facility assembled for `executable` with the product name "Uxa" and the application
  // identifier `identifier`.
  static shell::LaunchAtLogin assembled(Mechanism mechanism, const std::string& executable,
                                        std::vector<std::string> arguments = {"--au-demarrage"},
                                        std::string name = {}, std::string identifier = "fr.uxa.desktop");

 private:
  test_support::ScratchFolder scratch_{"login-item-"};
  std::filesystem::path root_{scratch_.path()};
  std::optional<std::string> saved_home_;
  std::optional<std::string> saved_config_home_;
};

// Names the instances of a test for each writer.
std::string mechanism_label(const ::testing::TestParamInfo<Mechanism>& info);

std::optional<std::string> read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);
mode_t permission_bits(const std::filesystem::path& path);
// The names in `folder`, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

}  // namespace login_item_test
