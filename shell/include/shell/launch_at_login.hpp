#pragma once

// Starting the application at login: a per-user login item that runs the executable with
// extra arguments. The item is registered exactly when its file exists; nothing else is
// kept, so a file added or removed by someone else is seen at the next question.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/facility.hpp"

namespace shell {

class LaunchAtLogin final : public Facility {
 public:
  enum class Mechanism : std::uint8_t {
    launch_agent,   // macOS: ~/Library/LaunchAgents/NAME.plist
    xdg_autostart,  // freedesktop: $XDG_CONFIG_HOME (~/.config)/autostart/NAME.desktop
    native,         // the one of the platform the program is built for
  };
  struct Settings {
    Mechanism mechanism = Mechanism::native;
    std::vector<std::string> arguments;
    std::string name;  // empty: the product name; it names the file, so it holds no "/"
    // The name the package installs the program under in PATH. Where PATH leads that name
    // to the running executable, the login item runs it by that name, so that it keeps
    // working when the package moves its files and is skipped once the package is gone.
    std::string command;
  };

  explicit LaunchAtLogin(Settings settings);
  LaunchAtLogin(LaunchAtLogin&&) noexcept;
  ~LaunchAtLogin() override;

  static constexpr std::string_view kName = "launch-at-login";
  [[nodiscard]] std::string_view name() const override { return kName; }
  // Takes the executable's absolute, link-resolved path; fails without one, or when the
  // login item's name cannot name a file. An autostart entry of this item that runs a
  // program which no longer exists is written again for the running one, keeping what the
  // user chose for it in the session's settings.
  Status assemble(const AssemblyContext& context) override;

  // Whether the login item's file exists.
  [[nodiscard]] Result<bool> is_enabled() const;
  // Writes the login item's file whole, replacing any earlier one; a crash never leaves a
  // partial file. Fails when the executable does not exist at its absolute path.
  Status enable() const;
  // Removes the login item's file; succeeds when there is none.
  Status disable() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace shell
