#pragma once

// A window with its web view on the simulated desktop. The handle outlives nothing: once
// the window is gone (closed by the user or by dropping the handle) every call fails.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "desktop_state.hpp"
#include "shell/platform.hpp"

namespace shell::sim::detail {

class SimWindow final : public platform::NativeWindow {
 public:
  SimWindow(DesktopState& desktop, std::uint64_t id, std::string label);
  ~SimWindow() override;
  SimWindow(const SimWindow&) = delete;
  SimWindow& operator=(const SimWindow&) = delete;
  SimWindow(SimWindow&&) = delete;
  SimWindow& operator=(SimWindow&&) = delete;

  Status show() override;
  Status hide() override;
  Status unminimize() override;
  Status minimize() override;
  Status set_focus() override;
  Status maximize() override;
  Status unmaximize() override;
  Status set_fullscreen(bool fullscreen) override;
  Status set_decorations(bool decorated) override;
  Status set_position(PhysicalPosition position) override;
  Status set_inner_size(PhysicalSize size) override;

  Result<bool> is_visible() override;
  Result<bool> is_focused() override;
  Result<bool> is_minimized() override;
  Result<bool> is_maximized() override;
  Result<bool> is_fullscreen() override;
  Result<bool> is_decorated() override;
  Result<bool> is_resizable() override;
  Result<PhysicalSize> inner_size() override;
  Result<PhysicalPosition> outer_position() override;
  Result<double> scale_factor() override;

  Status load_url(std::string_view url) override;
  Status evaluate_script(std::string_view script) override;

 private:
  // Logs the request, then hands the window to `apply` unless the request fails.
  Status command(std::string operation, std::string argument,
                 const std::function<void(WindowRecord&)>& apply);
  template <class T>
  Result<T> query(std::string operation, T Desktop::WindowState::*member);
  void spend_activation_token(WindowRecord& window);

  DesktopState& desktop_;
  std::uint64_t id_;
  std::string label_;
};

}  // namespace shell::sim::detail
