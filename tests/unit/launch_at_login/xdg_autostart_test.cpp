// The autostart entry: a valid desktop entry whose Exec line gives back exactly the
// program's path and arguments, whatever characters they hold.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "exec_line.hpp"
#include "login_item_fixture.hpp"
#include "processes.hpp"

namespace login_item_test {
namespace {

// The string escapes of a desktop entry's value undone.
std::string unescaped(const std::string& stored) {
  std::string out;
  for (std::size_t at = 0; at < stored.size(); ++at) {
    // Each backslash is consumed together with the character after it, so an escaped backslash
    // followed by "s" gives a backslash and an "s", not a space. A lone backslash at the very end
    // is kept as it is.
    if (stored[at] == '\\' && at + 1 < stored.size()) {
      const char next = stored[++at];
      out += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    } else {
      out += stored[at];
    }
  }
  return out;
}

// Inside single quotes the shell treats everything literally except the quote itself, which has to
// be written by closing the string, adding an escaped quote and opening it again: it's becomes
// 'it'\''s'.
std::string quoted_for_shell(const std::string& text) {
  std::string out = "'";
  for (const char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Polls for up to 500 times 10 ms, about five seconds, because the launched program may still be
// running when its launcher has returned. The file is returned as soon as it can be opened, so
// whoever writes it must make it appear complete.
std::optional<std::string> wait_for_file(const std::filesystem::path& path) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (std::optional<std::string> text = read_file(path)) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

template <class Case>
std::string label_of(const ::testing::TestParamInfo<Case>& info) {
  return info.param.label;
}

class XdgAutostart : public LoginItemFixture {
 protected:
  // Enables an entry for the executable and returns the text of its file, or nullopt when there is
  // none. A failed enable is only recorded here, so callers assert on the returned text before
  // using it.
  std::optional<std::string> written(const std::string& executable, std::vector<std::string> arguments) {
    const shell::LaunchAtLogin facility =
        assembled(Mechanism::xdg_autostart, executable, std::move(arguments));
    const shell::Status enabled = facility.enable();
    EXPECT_TRUE(enabled) << enabled.error().description;
    return read_file(expected_file(Mechanism::xdg_autostart));
  }
};

struct PlainEntryCase {
  const char* label;
  const char* identifier;
  // The whole line with its newline, or "" when the entry must have no Icon line, so it can be
  // spliced straight into the expected text.
  const char* icon_line;
};

class XdgAutostartPlain : public XdgAutostart, public ::testing::WithParamInterface<PlainEntryCase> {};

// The session's start-up settings show the entry with the application's themed icon, which
// is named after the identifier; without one there is no icon to name.
TEST_P(XdgAutostartPlain, WritesAPlainEntry) {
  const std::string executable = make_executable("bin/uxa");
  const shell::LaunchAtLogin facility =
      assembled(Mechanism::xdg_autostart, executable, {"--au-demarrage"}, {}, GetParam().identifier);
  ASSERT_TRUE(facility.enable());
  // The whole file is compared, so a reordered, missing or additional key fails too.
  EXPECT_EQ(read_file(expected_file(Mechanism::xdg_autostart)),
            std::string("[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Uxa\n") +
                GetParam().icon_line + "TryExec=" + executable + "\n" + "Exec=" + executable +
                " --au-demarrage\n"
                "Terminal=false\n"
                "Hidden=false\n"
                "X-GNOME-Autostart-enabled=true\n");
}

// In the backslash case the identifier is a\b, and the file must hold Icon=a\\b, because a
// backslash is escaped in a desktop entry's string value.
INSTANTIATE_TEST_SUITE_P(Identifiers, XdgAutostartPlain,
                         ::testing::Values(PlainEntryCase{"named", "fr.uxa.desktop", "Icon=fr.uxa.desktop\n"},
                                           PlainEntryCase{"backslash", "a\\b", "Icon=a\\\\b\n"},
                                           PlainEntryCase{"none", "", ""}),
                         label_of<PlainEntryCase>);

struct SpecialPath {
  const char* label;
  const char* folder;
};

class XdgAutostartQuoting : public XdgAutostart, public ::testing::WithParamInterface<SpecialPath> {};

TEST_P(XdgAutostartQuoting, EntryIsValidAndExecSplitsBackToTheArguments) {
  const std::string executable = make_executable(std::filesystem::path(GetParam().folder) / "uxa");
  // The special characters are tried both in the program's path and in an argument. The empty last
  // argument shows whether an empty word survives quoting instead of vanishing.
  const std::vector<std::string> arguments{"--au-demarrage", GetParam().folder, ""};
  const std::optional<std::string> text = written(executable, arguments);
  ASSERT_TRUE(text);

  const ProgramRun validation =
      run_program({"desktop-file-validate", expected_file(Mechanism::xdg_autostart).string()});
  EXPECT_EQ(validation.exit_code, 0) << validation.output;
  // The validator can print warnings and still exit with 0, so its output must be empty as well.
  EXPECT_EQ(validation.output, "") << *text;

  const std::optional<std::string> exec = entry_value(*text, "Exec");
  ASSERT_TRUE(exec) << *text;
  std::vector<std::string> expected{executable};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  std::optional<std::vector<std::string>> words = exec_arguments(*exec);
  ASSERT_TRUE(words) << *exec;
  // A program path with "%" is run through a shell (GLib could not read the entry else).
  if (executable.find('%') != std::string::npos) {
    // Guards the iterator arithmetic below, which needs at least three words.
    ASSERT_GE(words->size(), 3U) << *exec;
    // With sh -c, the first word after the script becomes $0 and the rest become "$@", so the
    // script replaces the shell with the program and its arguments unchanged. Removing these three
    // words leaves the same list as in the direct form.
    EXPECT_EQ(std::vector<std::string>(words->begin(), words->begin() + 3),
              (std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" \"$@\""}));
    words->erase(words->begin(), words->begin() + 3);
  }
  EXPECT_EQ(*words, expected) << *exec;
  // TryExec holds just the path, without the quoting of an Exec line, so undoing the string
  // escapes is enough to get it back.
  EXPECT_EQ(unescaped(entry_value(*text, "TryExec").value_or("")), executable);
}

// What GLib, which GNOME's session reads autostart entries with, starts for the entry: the
// program with exactly its arguments.
TEST_P(XdgAutostartQuoting, GLibStartsTheProgramWithTheArguments) {
  const std::filesystem::path folder = root() / GetParam().folder;
  const std::filesystem::path record = root() / "launched";
  // The folder is already absolute, and joining an absolute path onto the root gives that path
  // itself.
  const std::string executable = make_executable(folder / "uxa");
  // Replaces the stub's text while keeping its execute permission. The script ends each word with
  // a NUL, which no argument can contain, so spaces, tabs and empty words stay distinguishable. It
  // writes to a ".part" file and renames it at the end, so the polling reader cannot pick up a
  // half-written record.
  write_file(executable, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done > " +
                             quoted_for_shell(record.string() + ".part") + " && mv " +
                             quoted_for_shell(record.string() + ".part") + " " + quoted_for_shell(record) +
                             "\n");
  const std::vector<std::string> arguments{"--au-demarrage", GetParam().folder, ""};
  ASSERT_TRUE(written(executable, arguments));

  const ProgramRun launch = run_program({"gio", "launch", expected_file(Mechanism::xdg_autostart).string()});
  ASSERT_EQ(launch.exit_code, 0) << launch.output;
  const std::optional<std::string> seen = wait_for_file(record);
  ASSERT_TRUE(seen) << "the program did not run";
  // The NUL is added as a char; as the string literal "\0" it would append nothing. The first word
  // is $0, the path the script was started by.
  std::string expected = executable + '\0';
  for (const std::string& argument : arguments)
    expected += argument + '\0';
  EXPECT_EQ(*seen, expected);
}

// Each folder is a single path component, so none holds a slash. The "percent" and "everything"
// cases contain "%" and therefore take the shell form of the Exec line; the accents are spelled as
// UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Characters, XdgAutostartQuoting,
    ::testing::Values(SpecialPath{"space", "My Apps"}, SpecialPath{"tab", "a\tb"},
                      SpecialPath{"double_quote", "say \"hi\""}, SpecialPath{"single_quote", "it's"},
                      SpecialPath{"dollar", "$HOME"}, SpecialPath{"backtick", "`id`"},
                      SpecialPath{"backslash", "a\\b\\\\c"}, SpecialPath{"percent", "100%u"},
                      SpecialPath{"ampersand", "R&D"}, SpecialPath{"redirections", "a>b<c|d;e"},
                      SpecialPath{"globs", "*?~#(x)"}, SpecialPath{"accents", "\xC3\xA9t\xC3\xA9"},
                      SpecialPath{"everything", "\" ` $ \\ % & ' \\\""}),
    label_of<SpecialPath>);

TEST_F(XdgAutostart, EscapesTheName) {
  const std::string executable = make_executable("bin/uxa");
  const shell::LaunchAtLogin facility = assembled(Mechanism::xdg_autostart, executable, {}, "Back\\slash");
  ASSERT_TRUE(facility.enable());
  // The file name carries the name with its single backslash, while the Name value inside the file
  // has it doubled.
  const std::optional<std::string> text = read_file(expected_file(Mechanism::xdg_autostart, "Back\\slash"));
  ASSERT_TRUE(text);
  EXPECT_EQ(entry_value(*text, "Name"), "Back\\\\slash");
}

struct ConfigHomeCase {
  const char* label;
  // nullopt means the variable is unset, which is a different case from "".
  std::optional<std::string> config_home;  // relative to the temporary folder when it starts with "@"
  const char* expected_folder;             // relative to the temporary folder
};

class XdgAutostartLocation : public XdgAutostart, public ::testing::WithParamInterface<ConfigHomeCase> {};

// The configuration folder comes from XDG_CONFIG_HOME only when it is absolute; its missing
// parents are made.
TEST_P(XdgAutostartLocation, WritesUnderTheConfigurationFolder) {
  // Replaces the value that SetUp gave the variable, before the facility is assembled; TearDown
  // restores the one from before the test. The "@" marker is needed because the temporary folder
  // is not known when the cases are listed: "@a/b/c" becomes a/b/c under the root.
  const std::optional<std::string>& config_home = GetParam().config_home;
  if (!config_home) {
    unsetenv("XDG_CONFIG_HOME");  // NOLINT(concurrency-mt-unsafe)
  } else if (config_home->starts_with("@")) {
    setenv("XDG_CONFIG_HOME", (root() / config_home->substr(1)).c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  } else {
    setenv("XDG_CONFIG_HOME", config_home->c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  }
  const std::string executable = make_executable("bin/uxa");
  const shell::LaunchAtLogin facility = assembled(Mechanism::xdg_autostart, executable);
  ASSERT_TRUE(facility.enable());
  const std::filesystem::path file = root() / GetParam().expected_folder / "Uxa.desktop";
  EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
  // An error from the query counts as not enabled, and so fails the check.
  EXPECT_EQ(facility.is_enabled().value_or(false), true);
  ASSERT_TRUE(facility.disable());
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Unset, empty and relative values must all fall back to .config under HOME, which SetUp placed at
// "home" in the temporary folder.
INSTANTIATE_TEST_SUITE_P(Variables, XdgAutostartLocation,
                         ::testing::Values(ConfigHomeCase{"unset", std::nullopt, "home/.config/autostart"},
                                           ConfigHomeCase{"empty", "", "home/.config/autostart"},
                                           ConfigHomeCase{"relative", "relative/config",
                                                          "home/.config/autostart"},
                                           ConfigHomeCase{"absolute_and_deep", "@a/b/c", "a/b/c/autostart"}),
                         label_of<ConfigHomeCase>);

}  // namespace
}  // namespace login_item_test
