#pragma once

// Remembers each window's geometry across runs in a per-user state file: loaded when the
// application is built, applied when a window is created, saved at the orderly exit.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/facility.hpp"

namespace shell {

enum class StateFlag : std::uint8_t {
  size = 1U << 0U,
  position = 1U << 1U,
  maximized = 1U << 2U,
  visible = 1U << 3U,
  decorations = 1U << 4U,
  fullscreen = 1U << 5U,
};

class WindowState final : public Facility {
 public:
  struct Settings {
    std::string file_name = ".window-state.json";
    std::uint8_t flags = 0x3F;  // StateFlag bits
    std::vector<std::string> denylist;          // labels never tracked
    std::vector<std::string> skip_initial_state;  // labels tracked but not restored
  };

  explicit WindowState(Settings settings);
  WindowState(WindowState&&) noexcept;
  ~WindowState() override;

  [[nodiscard]] std::string_view name() const override { return "window-state"; }
  Status assemble(const AssemblyContext& context) override;
  void window_created(const AppHandle& app, const Window& window) override;
  void window_event(const AppHandle& app, const Window& window, const WindowEvent& event) override;
  void exiting(const AppHandle& app) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace shell
