/*
 * Runs the real application against a simulated desktop, with a fresh home folder and identifier
 * for each test. SetUp points the environment at that folder, run_on_desktop() starts the
 * application and saves the window and tray as the script's last step, and the remaining helpers
 * read those copies or search the recorded command lines. Steps have to be added to the desktop
 * before the run, and the saved state is there only after it.
 */
#include "app_on_sim.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "lib/run.hpp"
#include "lib/toggle_shortcut.hpp"
#include "shell/single_instance.hpp"

namespace uxa::testing {

namespace {

// The test binary's token (see main.cpp) and the test's name: a death test's child, which
// runs the test again in a process of its own, gets the same identifier as its parent, so
// the parent cleans up what the child left.
std::string unique_suffix() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  // Hashed, since a socket path has little room.
  const char* token =
      std::getenv("UXA_SIM_TEST_TOKEN");  // NOLINT(concurrency-mt-unsafe): set before any test
  // The remainder keeps the hash to ten digits at most. Without the token variable the prefix is
  // "0", so two test processes running at once would share identifiers.
  return std::string(token != nullptr ? token : "0") + "-" +
         std::to_string(std::hash<std::string>{}(name) % 1000000007U);
}

}  // namespace

// Runs before the application starts, so that the paths it derives from these variables fall
// inside the test's own folder.
void AppOnSim::SetUp() {
  const std::string suffix = unique_suffix();
  identifier = "fr.uxa.desktop.simtest-" + suffix;
  home = std::filesystem::temp_directory_path() / ("uxa-sim-home-" + suffix);
  std::filesystem::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);                               // NOLINT(concurrency-mt-unsafe)
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);      // NOLINT(concurrency-mt-unsafe)
  ::setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
}

void AppOnSim::TearDown() {
  // The error_code overloads do not throw, so a socket or folder that is already gone does not
  // fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  std::filesystem::remove(socket_path(), ignored);
}

int AppOnSim::run_on_desktop(shell::sim::Desktop& desktop, std::vector<std::string> arguments) {
  shell::LaunchContext launch;
  launch.arguments.emplace_back("/opt/uxa/uxa-desktop");
  for (auto& argument : arguments)
    launch.arguments.push_back(std::move(argument));
  launch.working_directory = home.string();
  launch.executable_path = std::filesystem::canonical("/proc/self/exe").string();
  // Added after the test's own steps, so it sees what they left. It stores copies, keyed by the
  // desktop's address, so that tests with two desktops keep both windows apart.
  desktop.then([this](shell::sim::Desktop& d) {
    if (const auto* window = d.window("main")) windows_at_end_.insert_or_assign(&d, *window);
    if (const auto* icon = d.tray("uxa")) tray_at_end_ = *icon;
  });
  return run_on(desktop.loader(), std::move(launch), identifier);
}

const shell::sim::Desktop::WindowState* AppOnSim::main_window(const shell::sim::Desktop& desktop) const {
  const auto found = windows_at_end_.find(&desktop);
  return found == windows_at_end_.end() ? nullptr : &found->second;
}

const shell::sim::Desktop::TrayState* AppOnSim::tray() const {
  return tray_at_end_ ? &*tray_at_end_ : nullptr;
}

std::string AppOnSim::socket_path() const {
  return shell::SingleInstance::socket_path(identifier);
}

std::filesystem::path AppOnSim::autostart_entry() const {
  return home / ".config/autostart/Uxa.desktop";
}

std::filesystem::path AppOnSim::window_state_file() const {
  return home / ".local/state" / identifier / ".window-state.json";
}

namespace {

// Each word may appear anywhere in the line and in any order, also as part of a longer word.
bool holds_all(const std::string& line, std::initializer_list<std::string_view> words) {
  return std::ranges::all_of(words,
                             [&](std::string_view word) { return line.find(word) != std::string::npos; });
}

}  // namespace

long AppOnSim::index_of(std::initializer_list<std::string_view> words) const {
  const auto lines = desk.command_lines();
  const auto found =
      std::ranges::find_if(lines, [&](const std::string& line) { return holds_all(line, words); });
  // The -1 for no match is smaller than any real index, so a test that compares two positions must
  // also establish that the earlier line exists.
  return found == lines.end() ? -1 : static_cast<long>(found - lines.begin());
}

long AppOnSim::count_of(std::initializer_list<std::string_view> words) const {
  const auto lines = desk.command_lines();
  return std::ranges::count_if(lines, [&](const std::string& line) { return holds_all(line, words); });
}

shell::Shortcut alt_space() {
  return kToggleShortcut;
}

}  // namespace uxa::testing
