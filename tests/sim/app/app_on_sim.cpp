#include "app_on_sim.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "run.hpp"
#include "shell/single_instance.hpp"
#include "shortcut.hpp"

namespace uxa::testing {

namespace {

std::string unique_suffix() {
  static int counter = 0;
  return std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

}  // namespace

void AppOnSim::SetUp() {
  const std::string suffix = unique_suffix();
  identifier = "fr.uxa.desktop.simtest-" + suffix;
  home = std::filesystem::temp_directory_path() / ("uxa-sim-home-" + suffix);
  std::filesystem::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);                                  // NOLINT(concurrency-mt-unsafe)
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);         // NOLINT(concurrency-mt-unsafe)
  ::setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);     // NOLINT(concurrency-mt-unsafe)
}

void AppOnSim::TearDown() {
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  std::filesystem::remove(socket_path(), ignored);
}

int AppOnSim::run_on_desktop(shell::sim::Desktop& desktop, std::vector<std::string> arguments) {
  shell::LaunchContext launch;
  launch.arguments.emplace_back("/opt/uxa/uxa-desktop");
  for (auto& argument : arguments) launch.arguments.push_back(std::move(argument));
  launch.working_directory = home.string();
  launch.executable_path = std::filesystem::canonical("/proc/self/exe").string();
  return run_on(desktop.loader(), std::move(launch), identifier);
}

std::string AppOnSim::socket_path() const { return shell::SingleInstance::socket_path(identifier); }

std::filesystem::path AppOnSim::autostart_entry() const { return home / ".config/autostart/Uxa.desktop"; }

std::filesystem::path AppOnSim::window_state_file() const {
  return home / ".local/state" / identifier / ".window-state.json";
}

namespace {

bool holds_all(const std::string& line, std::initializer_list<std::string_view> words) {
  return std::ranges::all_of(words, [&](std::string_view word) { return line.find(word) != std::string::npos; });
}

}  // namespace

long AppOnSim::index_of(std::initializer_list<std::string_view> words) const {
  const auto lines = desk.command_lines();
  const auto found = std::ranges::find_if(lines, [&](const std::string& line) { return holds_all(line, words); });
  return found == lines.end() ? -1 : static_cast<long>(found - lines.begin());
}

long AppOnSim::count_of(std::initializer_list<std::string_view> words) const {
  const auto lines = desk.command_lines();
  return std::ranges::count_if(lines, [&](const std::string& line) { return holds_all(line, words); });
}

shell::Shortcut alt_space() { return kToggleShortcut; }

}  // namespace uxa::testing
