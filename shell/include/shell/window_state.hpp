#pragma once

// Remembers each window's geometry across runs in a per-user state file: loaded when the
// application is built, applied when a window is created, followed while it runs, saved at
// the orderly exit. A process that ends any other way writes nothing, and the save replaces
// the file whole, so the file always holds the last orderly exit's records.
//
// The file: $XDG_STATE_HOME (default ~/.local/state)/IDENTIFIER/FILE_NAME on freedesktop
// systems, ~/Library/Application Support/IDENTIFIER/FILE_NAME on macOS. A file that is
// missing or unusable in any way is ignored as a whole, silently. Sizes and positions are
// physical pixels.

#include <cstdint>
#include <initializer_list>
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
  visible = 1U << 3U,  // off: the facility never shows or hides a window
  decorations = 1U << 4U,
  fullscreen = 1U << 5U,
};

// The bits of Settings::flags for a set of properties.
constexpr std::uint8_t state_flags(std::initializer_list<StateFlag> flags) {
  std::uint8_t bits = 0;
  for (const StateFlag flag : flags)
    bits = static_cast<std::uint8_t>(bits | static_cast<std::uint8_t>(flag));
  return bits;
}

class WindowState final : public Facility {
 public:
  struct Settings {
    std::string file_name = ".window-state.json";
    std::uint8_t flags = 0x3F;          // StateFlag bits: the properties restored when a window is created
    std::vector<std::string> denylist;  // labels never tracked
    std::vector<std::string> skip_initial_state;  // labels tracked but not restored
  };

  explicit WindowState(Settings settings);
  WindowState(WindowState&& other) noexcept;
  ~WindowState() override;

  static constexpr std::string_view kName = "window-state";
  [[nodiscard]] std::string_view name() const override { return kName; }
  // Loads the records; never fails, a file that cannot be used counts as no file.
  Status assemble(const AssemblyContext& context) override;
  void window_created(const AppHandle& app, const Window& window) override;
  void window_event(const AppHandle& app, const Window& window, const WindowEvent& event) override;
  void exiting(const AppHandle& app) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace shell
