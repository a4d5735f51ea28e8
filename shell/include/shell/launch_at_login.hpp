#pragma once

// Starting the application at login: a per-user login item that runs the executable with
// extra arguments.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/facility.hpp"

namespace shell {

class LaunchAtLogin final : public Facility {
 public:
  enum class Mechanism : std::uint8_t {
    launch_agent,    // macOS: ~/Library/LaunchAgents/NAME.plist
    xdg_autostart,   // freedesktop: ~/.config/autostart/NAME.desktop
    native,          // the one of the platform the program is built for
  };
  struct Settings {
    Mechanism mechanism = Mechanism::native;
    std::vector<std::string> arguments;
    std::string name;  // empty: the product name
  };

  explicit LaunchAtLogin(Settings settings);
  LaunchAtLogin(LaunchAtLogin&&) noexcept;
  ~LaunchAtLogin() override;

  [[nodiscard]] std::string_view name() const override { return "launch-at-login"; }
  // Takes the executable's absolute, link-resolved path; fails without one.
  Status assemble(const AssemblyContext& context) override;

  [[nodiscard]] Result<bool> is_enabled() const;
  Status enable() const;
  Status disable() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace shell
