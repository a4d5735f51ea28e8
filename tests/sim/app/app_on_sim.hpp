#pragma once

// The real application start-up on the simulated desktop, in a home folder of its own and
// with an identifier of its own, so that runs never meet each other or a running copy.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/app.hpp"
#include "shell/sim/desktop.hpp"

namespace uxa::testing {

class AppOnSim : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the application with the program path and `arguments`, until the script ends.
  int run(std::vector<std::string> arguments = {}) { return run_on_desktop(desk, std::move(arguments)); }
  int run_on_desktop(shell::sim::Desktop& desktop, std::vector<std::string> arguments);

  // The main window and the tray as the script left them: the shell lets go of both once
  // the loop has ended. Null when the run ended before the script did.
  [[nodiscard]] const shell::sim::Desktop::WindowState* main_window(const shell::sim::Desktop& desktop) const;
  [[nodiscard]] const shell::sim::Desktop::WindowState* main_window() const { return main_window(desk); }
  [[nodiscard]] const shell::sim::Desktop::TrayState* tray() const;

  // The instance socket of this run's identifier.
  [[nodiscard]] std::string socket_path() const;
  [[nodiscard]] std::filesystem::path autostart_entry() const;
  [[nodiscard]] std::filesystem::path window_state_file() const;

  // Index of the first command line holding every one of `words`, or -1.
  [[nodiscard]] long index_of(std::initializer_list<std::string_view> words) const;
  [[nodiscard]] long count_of(std::initializer_list<std::string_view> words) const;

  shell::sim::Desktop desk;
  std::map<const shell::sim::Desktop*, shell::sim::Desktop::WindowState> windows_at_end_;
  std::optional<shell::sim::Desktop::TrayState> tray_at_end_;
  std::filesystem::path home;
  std::string identifier;
};

// The shortcut the application toggles its window with.
shell::Shortcut alt_space();

}  // namespace uxa::testing
