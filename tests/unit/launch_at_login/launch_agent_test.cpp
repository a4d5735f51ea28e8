// The launch agent's property list: its exact text, its escaping, and that a real
// property-list reader finds in it what the system will run.

#include <gtest/gtest.h>

#include "login_item_fixture.hpp"
#include "processes.hpp"

namespace login_item_test {
namespace {

class LaunchAgent : public LoginItemFixture {
 protected:
  // Enables an item with one fixed argument and returns the text of its file. An empty name goes
  // to assembled unchanged while the file is looked up as "Uxa", so callers that pass no name also
  // rely on that being the resulting name. The error is read only when enabling failed, since
  // gtest evaluates the streamed message on failure alone.
  std::optional<std::string> written(const std::string& executable, const std::string& name = {}) {
    const shell::LaunchAtLogin facility =
        assembled(Mechanism::launch_agent, executable, {"--au-demarrage"}, name);
    const shell::Status enabled = facility.enable();
    EXPECT_TRUE(enabled) << enabled.error().description;
    return read_file(expected_file(Mechanism::launch_agent, name.empty() ? "Uxa" : name));
  }
};

TEST_F(LaunchAgent, WritesTheFourteenLinesExactly) {
  const std::string executable = make_executable("Applications/Uxa.app/Contents/MacOS/Uxa");
  // The comparison covers every byte, indentation included. No line break follows the closing
  // plist tag, so a writer that ended its text with one would fail here.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n"
      "  <dict>\n"
      "  <key>Label</key>\n"
      "  <string>Uxa</string>\n"
      "  <key>AssociatedBundleIdentifiers</key>\n"
      "  <array></array>\n"
      "  <key>ProgramArguments</key>\n"
      "  <array><string>" +
      executable +
      "</string><string>--au-demarrage</string></array>\n"
      "  <key>RunAtLoad</key>\n"
      "  <true/>\n"
      "  </dict>\n"
      "</plist>";
  EXPECT_EQ(written(executable), expected);
}

TEST_F(LaunchAgent, EscapesOnlyTheMarkupCharactersOfNameAndArguments) {
  // Mixes the three characters that must become entities with quotes and a two-byte UTF-8 letter,
  // which must come through unchanged.
  const std::string executable = make_executable("R&D <v2> \"q\" 'a' \xC3\xA9/app");
  const std::optional<std::string> text = written(executable, "A&B<C>");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("  <string>A&amp;B&lt;C&gt;</string>\n"), std::string::npos) << *text;
  const std::string escaped_path = root().string() + "/R&amp;D &lt;v2&gt; \"q\" 'a' \xC3\xA9/app";
  EXPECT_NE(
      text->find("  <array><string>" + escaped_path + "</string><string>--au-demarrage</string></array>\n"),
      std::string::npos)
      << *text;
  // Escaping belongs to the text alone: the file name carries the name as given.
  EXPECT_TRUE(std::filesystem::exists(home() / "Library/LaunchAgents/A&B<C>.plist"));
}

// A property-list reader sees the unescaped values, under exactly the four keys.
class LaunchAgentReadBack : public LaunchAgent, public ::testing::WithParamInterface<const char*> {};

TEST_P(LaunchAgentReadBack, ReaderFindsWhatTheSystemWillRun) {
  const std::string executable = make_executable(GetParam());
  ASSERT_TRUE(written(executable));
  // The "is True" test tells a real boolean from a string or a number that merely looks true. The
  // file's path travels as an argument, so the script needs no quoting of its own.
  const char* script =
      "import plistlib, sys\n"
      "with open(sys.argv[1], 'rb') as f: d = plistlib.load(f)\n"
      "print(sorted(d.keys()))\n"
      "print(d['Label']); print(d['RunAtLoad'] is True); print(d['AssociatedBundleIdentifiers'])\n"
      "for a in d['ProgramArguments']: print(a)\n";
  const ProgramRun run =
      run_program({"/usr/bin/python3", "-c", script, expected_file(Mechanism::launch_agent).string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output,
            "['AssociatedBundleIdentifiers', 'Label', 'ProgramArguments', 'RunAtLoad']\n"
            "Uxa\nTrue\n[]\n" +
                executable + "\n--au-demarrage\n");
}

// The last path already looks escaped. Its ampersand has to be escaped again, to "&amp;amp;", or
// the reader would give back "&/Uxa" instead of the real path.
INSTANTIATE_TEST_SUITE_P(Paths, LaunchAgentReadBack,
                         ::testing::Values("Applications/Uxa.app/Contents/MacOS/Uxa", "Fish & Chips/Uxa",
                                           "a<b>c/U&x;a", "&amp;/Uxa"));

TEST_F(LaunchAgent, CreatesTheLaunchAgentsFolderButNotTheLibrary) {
  const std::string executable = make_executable("bin/uxa");
  EXPECT_TRUE(written(executable));

  // Removes the item together with its parents, so the next enable has no Library to build on and
  // must fail without making one.
  std::filesystem::remove_all(home() / "Library");
  const shell::LaunchAtLogin facility = assembled(Mechanism::launch_agent, executable);
  EXPECT_FALSE(facility.enable());
  EXPECT_FALSE(std::filesystem::exists(home() / "Library"));
}

}  // namespace
}  // namespace login_item_test
