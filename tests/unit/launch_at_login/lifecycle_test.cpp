// Registering, unregistering and asking, for both writers: the file is the only state, the
// executable is checked before anything is written, and the modes follow the umask.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "login_item_fixture.hpp"
#include "shell/app.hpp"

namespace login_item_test {
namespace {

// Every test of this suite runs once for each of the two writers, and item_file follows the writer
// under test.
class Lifecycle : public LoginItemFixture, public ::testing::WithParamInterface<Mechanism> {
 protected:
  [[nodiscard]] std::filesystem::path item_file() const { return expected_file(GetParam()); }
};

TEST_P(Lifecycle, TheFileIsTheOnlyState) {
  const shell::LaunchAtLogin facility = assembled(GetParam(), make_executable("bin/uxa"));
  // The fallback of value_or is the opposite of the expected answer here and below, so an error
  // result fails the check instead of passing for a real answer.
  EXPECT_EQ(facility.is_enabled().value_or(true), false);
  EXPECT_TRUE(facility.disable()) << "nothing to remove is no failure";

  ASSERT_TRUE(facility.enable());
  EXPECT_TRUE(std::filesystem::is_regular_file(item_file()));
  EXPECT_EQ(facility.is_enabled().value_or(false), true);

  // A flag kept in memory would still say enabled after this removal; the answer has to come from
  // the disk each time.
  std::filesystem::remove(item_file());  // behind the facility's back
  EXPECT_EQ(facility.is_enabled().value_or(true), false);
  ASSERT_TRUE(facility.enable());
  EXPECT_EQ(facility.is_enabled().value_or(false), true);

  ASSERT_TRUE(facility.disable());
  EXPECT_FALSE(std::filesystem::exists(item_file()));
  EXPECT_EQ(facility.is_enabled().value_or(true), false);

  // The content plays no part: a foreign file under the item's name counts as enabled, and disable
  // removes it.
  write_file(item_file(), "written by someone else");
  EXPECT_EQ(facility.is_enabled().value_or(false), true);
  ASSERT_TRUE(facility.disable());
  EXPECT_FALSE(std::filesystem::exists(item_file()));
}

TEST_P(Lifecycle, EnableReplacesWhatIsThereWithoutWritingThroughALink) {
  const shell::LaunchAtLogin facility = assembled(GetParam(), make_executable("bin/uxa"));
  ASSERT_TRUE(facility.enable());
  const std::optional<std::string> fresh = read_file(item_file());
  ASSERT_TRUE(fresh);

  // Three times the fresh length, so that overwriting in place without truncating would be
  // noticed.
  write_file(item_file(), std::string(fresh->size() * 3, 'x'));
  ASSERT_TRUE(facility.enable());
  EXPECT_EQ(read_file(item_file()), fresh) << "an older, longer file must not leave a tail";

  const std::filesystem::path elsewhere = root() / "elsewhere";
  write_file(elsewhere, "keep");
  std::filesystem::remove(item_file());
  // With a link in the item's place, a writer that opened the path for writing would change
  // "elsewhere". symlink_status does not follow links, so the check below passes only if the link
  // itself gave way to a regular file.
  std::filesystem::create_symlink(elsewhere, item_file());
  ASSERT_TRUE(facility.enable());
  EXPECT_EQ(read_file(elsewhere), "keep");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(item_file())));
  EXPECT_EQ(read_file(item_file()), fresh);
}

// Two facilities share one executable and differ only in name. The other item must neither make
// the first one look enabled nor vanish when the first is disabled.
TEST_P(Lifecycle, OnlyTheNamedItemIsTouched) {
  const std::string executable = make_executable("bin/uxa");
  const shell::LaunchAtLogin product_named = assembled(GetParam(), executable);
  const shell::LaunchAtLogin other = assembled(GetParam(), executable, {"--au-demarrage"}, "Other");
  ASSERT_TRUE(other.enable());
  EXPECT_TRUE(std::filesystem::exists(expected_file(GetParam(), "Other")));
  EXPECT_EQ(product_named.is_enabled().value_or(true), false);
  ASSERT_TRUE(product_named.enable());
  ASSERT_TRUE(product_named.disable());
  EXPECT_EQ(other.is_enabled().value_or(false), true);
}

struct ExecutableCase {
  const char* label;
  const char* path;  // "@" stands for the temporary folder
};

// The item's folder must be absent after each refusal, which shows that the executable is checked
// before any folder is made. The loop uses EXPECT only, so a failed check still reaches the line
// that restores the working directory.
TEST_P(Lifecycle, EnableRefusesAnExecutableThatCannotBeRun) {
  const std::string existing = make_executable("bin/uxa");
  const std::string folder = root().string();
  const ExecutableCase cases[] = {
      {"missing", "@/bin/missing"},
      {"relative", "bin/uxa"},
      {"relative_dot", "./bin/uxa"},
      {"under_a_file", "@/bin/uxa/uxa"},
  };
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(root());  // so that the relative paths name the existing file
  for (const ExecutableCase& bad : cases) {
    std::string path = bad.path;
    if (path.starts_with("@")) path.replace(0, 1, folder);
    const shell::LaunchAtLogin facility = assembled(GetParam(), path);
    EXPECT_FALSE(facility.enable()) << bad.label;
    EXPECT_FALSE(std::filesystem::exists(item_file())) << bad.label;
    EXPECT_FALSE(std::filesystem::exists(item_file().parent_path())) << bad.label << ": nothing is made";
  }
  std::filesystem::current_path(previous);
  // The same file is accepted by its absolute path, so the relative cases were refused for their
  // form and not for the file.
  EXPECT_TRUE(assembled(GetParam(), existing).enable());
}

TEST_P(Lifecycle, EnableBeforeAssemblyFails) {
  // Built directly and never assembled, so it has a name but no executable path.
  const shell::LaunchAtLogin facility({GetParam(), {"--au-demarrage"}, "Uxa"});
  const shell::Status enabled = facility.enable();
  ASSERT_FALSE(enabled);
  EXPECT_EQ(enabled.error().description, "the executable's path is unknown");
  EXPECT_FALSE(std::filesystem::exists(item_file()));
}

TEST_P(Lifecycle, UnwritableTextIsRefused) {
  const std::string executable = make_executable("bin/uxa");
  // The explicit length of 8 keeps the zero byte and the text after it; without it the string
  // would end at "nul". The others hold a byte that is not valid UTF-8 and a control character.
  const std::vector<std::string> bad_arguments[] = {
      {"bad\xFFutf8"}, {std::string("nul\0byte", 8)}, {"bell\a"}};
  for (const std::vector<std::string>& arguments : bad_arguments) {
    EXPECT_FALSE(assembled(GetParam(), executable, arguments).enable());
    EXPECT_FALSE(std::filesystem::exists(item_file()));
  }
}

// One row of inputs to assemble. A name in the settings wins over the product's name, which serves
// only when the former is empty: "Autre" with "Uxa" gives the item "Autre".
struct AssemblyCase {
  const char* label;
  const char* executable;  // "@" stands for an existing executable
  const char* settings_name;
  const char* product_name;
  const char* expected_item;  // empty: assembly fails
};

TEST_P(Lifecycle, AssemblyTakesThePathAndTheName) {
  const std::string executable = make_executable("bin/uxa");
  const AssemblyCase cases[] = {
      {"product_name", "@", "", "Uxa", "Uxa"},
      {"own_name", "@", "Autre", "Uxa", "Autre"},
      {"no_path", "", "", "Uxa", ""},
      {"no_name", "@", "", "", ""},
      {"name_with_slash", "@", "../escape", "Uxa", ""},
      {"name_not_text", "@", "bad\n", "Uxa", ""},
  };
  for (const AssemblyCase& item : cases) {
    shell::LaunchAtLogin facility({GetParam(), {"--au-demarrage"}, item.settings_name});
    shell::Config config;
    config.product_name = item.product_name;
    shell::LaunchContext launch;
    launch.executable_path = std::string_view(item.executable) == "@" ? executable : item.executable;
    // Calls assemble directly, because its status is what the failing rows check.
    const shell::Status assembled_status = facility.assemble({config, launch});
    if (std::string_view(item.expected_item).empty()) {
      EXPECT_FALSE(assembled_status) << item.label;
      continue;
    }
    ASSERT_TRUE(assembled_status) << item.label;
    ASSERT_TRUE(facility.enable()) << item.label;
    EXPECT_TRUE(std::filesystem::exists(expected_file(GetParam(), item.expected_item))) << item.label;
    // Each accepted row removes its item again, so the folder must be empty after the loop;
    // anything left there would come from a wrongly named file.
    ASSERT_TRUE(facility.disable());
  }
  EXPECT_TRUE(folder_entries(item_file().parent_path()).empty());
}

// The path, name and mechanism must all travel with the move, since enable on the new object needs
// them.
TEST_P(Lifecycle, MovedFacilityKeepsItsState) {
  shell::LaunchAtLogin original = assembled(GetParam(), make_executable("bin/uxa"));
  const shell::LaunchAtLogin moved(std::move(original));
  ASSERT_TRUE(moved.enable());
  EXPECT_EQ(moved.is_enabled().value_or(false), true);
}

// The expected modes are 0666 for files and 0777 for folders, less the bits of the mask: 027
// leaves 0640 and 0750.
struct UmaskCase {
  mode_t umask;
  mode_t file_mode;
  mode_t folder_mode;
};

// Gives each combination a distinct test name. The mask is printed in decimal, so 022 ends in
// "_umask18" and 077 in "_umask63".
std::string umask_label(const ::testing::TestParamInfo<std::tuple<Mechanism, UmaskCase>>& info) {
  return mechanism_label({std::get<0>(info.param), info.index}) + "_umask" +
         std::to_string(std::get<1>(info.param).umask);
}

class LifecycleUmask : public LoginItemFixture,
                       public ::testing::WithParamInterface<std::tuple<Mechanism, UmaskCase>> {};

TEST_P(LifecycleUmask, ModesFollowTheFileCreationMask) {
  const auto& [mechanism, modes] = GetParam();
  const std::string executable = make_executable("bin/uxa");
  // The executable is made before the mask changes, so its own mode stays out of the test. The old
  // mask returns before the first assertion, because ASSERT_TRUE leaves the function and would
  // otherwise pass the changed mask on to later tests.
  const mode_t previous = umask(modes.umask);
  const shell::LaunchAtLogin facility = assembled(mechanism, executable);
  const shell::Status enabled = facility.enable();
  umask(previous);
  ASSERT_TRUE(enabled) << enabled.error().description;

  const std::filesystem::path file = expected_file(mechanism);
  EXPECT_EQ(permission_bits(file), modes.file_mode);
  EXPECT_EQ(permission_bits(file.parent_path()), modes.folder_mode);
  // The autostart writer has to create the configuration folder as well, and the mask applies to
  // that level too.
  if (mechanism == Mechanism::xdg_autostart) {
    EXPECT_EQ(permission_bits(config_home()), modes.folder_mode) << "a created parent";
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, Lifecycle,
                         ::testing::Values(Mechanism::launch_agent, Mechanism::xdg_autostart),
                         mechanism_label);
// Two writers times four masks give eight tests; the mask 0 shows that the writer takes away no
// bits by itself.
INSTANTIATE_TEST_SUITE_P(
    Writers, LifecycleUmask,
    ::testing::Combine(::testing::Values(Mechanism::launch_agent, Mechanism::xdg_autostart),
                       ::testing::Values(UmaskCase{022, 0644, 0755}, UmaskCase{077, 0600, 0700},
                                         UmaskCase{027, 0640, 0750}, UmaskCase{0, 0666, 0777})),
    umask_label);

class NativeMechanism : public LoginItemFixture {};

// Looks for both files, so a native writer that wrote the right item and the other one too would
// fail.
TEST_F(NativeMechanism, IsThePlatformsWriter) {
#ifdef __APPLE__
  const Mechanism platform = Mechanism::launch_agent;
  const Mechanism other = Mechanism::xdg_autostart;
#else
  const Mechanism platform = Mechanism::xdg_autostart;
  const Mechanism other = Mechanism::launch_agent;
#endif
  ASSERT_TRUE(assembled(Mechanism::native, make_executable("bin/uxa")).enable());
  EXPECT_TRUE(std::filesystem::exists(expected_file(platform)));
  EXPECT_FALSE(std::filesystem::exists(expected_file(other)));
}

}  // namespace
}  // namespace login_item_test
