// Which program the autostart entry runs: the installed command where PATH leads it to the
// running executable, and an entry left pointing at a program that is gone written again.

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "exec_line.hpp"
#include "login_item_fixture.hpp"
#include "shell/app.hpp"

namespace login_item_test {
namespace {

// Gives each test an installed executable and an empty usr/bin under the temporary folder, and a
// PATH it may change freely. PATH belongs to the whole process, so it is saved before the test and
// put back afterwards.
class AutostartProgram : public LoginItemFixture {
 protected:
  void SetUp() override {
    LoginItemFixture::SetUp();
    const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe)
    // getenv() returns null for an unset variable, and a std::string cannot be built from null.
    // The text is copied because a later setenv() may invalidate the pointer.
    saved_path_ = path != nullptr ? path : "";
    installed_ = make_executable("usr/lib/uxa-desktop/uxa-desktop");
    std::filesystem::create_directories(root() / "usr/bin");
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    LoginItemFixture::TearDown();
  }

  // The 1 makes setenv() replace the value already there.
  static void set_path(const std::string& value) {
    setenv("PATH", value.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  }

  // Builds the facility and assembles it as if `executable` were the running program. Assembling
  // is also the moment a stale entry is repaired, so the repair tests call this and nothing more.
  // PATH and any existing entry must therefore be in place beforehand.
  static shell::LaunchAtLogin facility_for(const std::string& executable) {
    shell::LaunchAtLogin facility({Mechanism::xdg_autostart, {"--au-demarrage"}, {}, "uxa-desktop"});
    shell::Config config;
    config.product_name = "Uxa";
    config.identifier = "fr.uxa.desktop";
    shell::LaunchContext launch;
    launch.executable_path = executable;
    const shell::Status assembled = facility.assemble({config, launch});
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value and
    // this function has to return the facility.
    EXPECT_TRUE(assembled) << assembled.error().description;
    return facility;
  }

  // Reads the entry from disk on each call, so it shows what the last step left there.
  [[nodiscard]] std::optional<std::string> entry() const {
    return read_file(expected_file(Mechanism::xdg_autostart));
  }

  [[nodiscard]] std::string installed() const { return installed_; }

 private:
  std::string saved_path_;
  std::string installed_;
};

// The name is used only when a folder in PATH holds a link that resolves to the running
// executable. In installed_link the search passes over /nowhere and finds it in the second folder.
// A link to another copy does not count, nor does a relative folder in PATH; the entry then gets
// the absolute path.
struct CommandCase {
  const char* label;
  const char* link_target;  // what usr/bin/uxa-desktop links to, under the temporary folder; none if empty
  const char* path;         // PATH, with "@" standing for the temporary folder
  bool by_name;             // the entry runs "uxa-desktop" rather than the absolute path
};

class AutostartCommand : public AutostartProgram, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(AutostartCommand, RunsTheInstalledCommandOnlyWhereItLeadsHere) {
  if (*GetParam().link_target != '\0') {
    const std::filesystem::path target = root() / GetParam().link_target;
    // The installed program exists since SetUp(); the other copy has to be made, so that its link
    // leads to a real executable and is turned down for being a different one.
    if (!std::filesystem::exists(target)) make_executable(GetParam().link_target);
    std::filesystem::create_symlink(target, root() / "usr/bin/uxa-desktop");
  }
  std::string path = GetParam().path;
  // Each search starts again from the beginning, which relies on the temporary folder's own path
  // containing no "@".
  for (std::size_t at = path.find('@'); at != std::string::npos; at = path.find('@'))
    path.replace(at, 1, root().string());
  set_path(path);

  // PATH is already set at this point, because the choice between name and path depends on it.
  ASSERT_TRUE(facility_for(installed()).enable());
  const std::optional<std::string> text = entry();
  ASSERT_TRUE(text);
  const std::string program = GetParam().by_name ? "uxa-desktop" : installed();
  // TryExec and the first word of Exec must name the same program: a desktop skips an entry whose
  // TryExec cannot be found.
  EXPECT_EQ(entry_value(*text, "TryExec"), program) << *text;
  EXPECT_EQ(exec_arguments(entry_value(*text, "Exec").value_or("")),
            (std::vector<std::string>{program, "--au-demarrage"}))
      << *text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paths, AutostartCommand, ::testing::Values(
    CommandCase{"installed_link", "usr/lib/uxa-desktop/uxa-desktop", "/nowhere:@/usr/bin", true},
    CommandCase{"link_to_another_copy", "opt/other/uxa-desktop", "@/usr/bin", false},
    CommandCase{"not_in_path", "usr/lib/uxa-desktop/uxa-desktop", "/usr/bin:/bin", false},
    CommandCase{"no_command_installed", "", "@/usr/bin", false},
    CommandCase{"relative_folder_ignored", "usr/lib/uxa-desktop/uxa-desktop", "usr/bin", false}),
    [](const ::testing::TestParamInfo<CommandCase>& param_info) { return std::string(param_info.param.label); });
// clang-format on

struct StaleCase {
  // The last two fields matter only for rewritten rows; the others are compared whole with the
  // text they started from.
  const char* label;
  std::string entry;  // "@" stands for the temporary folder
  bool rewritten;
  const char* hidden;   // the Hidden value the entry has afterwards
  const char* enabled;  // its X-GNOME-Autostart-enabled value afterwards
};

class AutostartRepair : public AutostartProgram, public ::testing::WithParamInterface<StaleCase> {};

// An entry is stale when the program it names is gone, whether given by path, quoted path or bare
// name. In gone_quoted_with_percent, %% stands for one percent sign, so the program sought is in a
// folder named "gone 100%". TryExec has the say over Exec: /bin/true does not save an entry whose
// TryExec is missing. Keys of another group are ignored, and an entry naming no program is left
// alone.
TEST_P(AutostartRepair, WritesAStaleEntryAgainKeepingTheUsersChoice) {
  make_executable("opt/other/uxa");
  // usr/bin is empty in this test, so the bare name uxa-desktop in gone_command_name leads
  // nowhere.
  set_path((root() / "usr/bin").string());
  std::string before = GetParam().entry;
  for (std::size_t at = before.find('@'); at != std::string::npos; at = before.find('@'))
    before.replace(at, 1, root().string());
  std::filesystem::create_directories(expected_file(Mechanism::xdg_autostart).parent_path());
  write_file(expected_file(Mechanism::xdg_autostart), before);

  // enable() is not called; assembling alone must bring the entry up to date.
  const shell::LaunchAtLogin facility = facility_for(installed());
  const std::optional<std::string> after = entry();
  ASSERT_TRUE(after);
  if (!GetParam().rewritten) {
    // The whole text is compared, so even a harmless reformatting of a valid entry would fail.
    EXPECT_EQ(*after, before);
    return;
  }
  EXPECT_EQ(exec_arguments(entry_value(*after, "Exec").value_or("")),
            (std::vector<std::string>{installed(), "--au-demarrage"}))
      << *after;
  EXPECT_EQ(entry_value(*after, "TryExec"), installed());
  // A value the old entry had is kept, and a missing one gets its default: hidden_by_the_user
  // keeps Hidden=true and gains an enabled value of true, while turned_off_in_the_session keeps
  // its false.
  EXPECT_EQ(entry_value(*after, "Hidden"), GetParam().hidden);
  EXPECT_EQ(entry_value(*after, "X-GNOME-Autostart-enabled"), GetParam().enabled);
  // This holds for every rewritten row, including the hidden one and the one turned off in the
  // session. An error counts as false and fails the test.
  EXPECT_TRUE(facility.is_enabled().value_or(false));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Entries, AutostartRepair, ::testing::Values(
    StaleCase{"gone_without_try_exec",
              "[Desktop Entry]\nType=Application\nName=Uxa\nExec=@/gone/uxa-desktop --au-demarrage\n"
              "Hidden=false\nX-GNOME-Autostart-enabled=true\n", true, "false", "true"},
    StaleCase{"gone_quoted_with_percent",
              "[Desktop Entry]\nExec=\"@/gone 100%%/uxa\" --au-demarrage\n", true, "false", "true"},
    StaleCase{"gone_try_exec", "[Desktop Entry]\nTryExec=@/gone/uxa\nExec=/bin/true\n", true, "false", "true"},
    StaleCase{"gone_command_name", "[Desktop Entry]\nTryExec=uxa-desktop\nExec=uxa-desktop --au-demarrage\n",
              true, "false", "true"},
    StaleCase{"turned_off_in_the_session",
              "[Desktop Entry]\nExec=@/gone/uxa --au-demarrage\nX-GNOME-Autostart-enabled=false\n",
              true, "false", "false"},
    StaleCase{"hidden_by_the_user", "[Desktop Entry]\nExec=@/gone/uxa\nHidden=true\n", true, "true", "true"},
    StaleCase{"another_copy_still_there", "[Desktop Entry]\nTryExec=@/opt/other/uxa\nExec=@/opt/other/uxa\n",
              false, "", ""},
    StaleCase{"program_of_another_group_ignored",
              "[Desktop Entry]\nExec=@/opt/other/uxa\n[Desktop Action x]\nTryExec=@/gone/uxa\n", false, "", ""},
    StaleCase{"names_no_program", "[Desktop Entry]\nName=Uxa\n", false, "", ""}),
    [](const ::testing::TestParamInfo<StaleCase>& param_info) { return std::string(param_info.param.label); });
// clang-format on

TEST_F(AutostartProgram, AMissingEntryIsNotCreated) {
  // Repair needs an existing entry: without one, assembling must not turn launch at login on by
  // itself.
  const shell::LaunchAtLogin facility = facility_for(installed());
  EXPECT_FALSE(std::filesystem::exists(expected_file(Mechanism::xdg_autostart)));
  // The fallback is true so that an error fails the test instead of passing for "not enabled".
  EXPECT_EQ(facility.is_enabled().value_or(true), false);
}

}  // namespace
}  // namespace login_item_test
