#pragma once

// The extension point for the shell's facilities (single instance, deep links, URL
// launcher, launch at login, window state, global shortcuts). A facility is registered with
// the application builder; the shell calls it at fixed moments of the application's life.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config.hpp"
#include "shell/platform.hpp"
#include "shell/result.hpp"

namespace shell {

class AppHandle;
class Window;
class WindowEvent;
struct LaunchContext;

struct AssemblyContext {
  const Config& config;
  const LaunchContext& launch;
};

class Facility {
 public:
  Facility() = default;
  Facility(const Facility&) = delete;
  Facility& operator=(const Facility&) = delete;
  // Facilities are handed to the builder by value, so they can be moved before assembly.
  Facility(Facility&&) noexcept = default;
  Facility& operator=(Facility&&) = delete;
  virtual ~Facility() = default;

  [[nodiscard]] virtual std::string_view name() const = 0;

  // In registration order while the application is built, before any toolkit is loaded.
  // An error fails the build.
  virtual Status assemble(const AssemblyContext& /*context*/) { return {}; }

  // In registration order once the event loop has started, after the set-up step, so that
  // the windows it creates start loading first.
  virtual void start(const AppHandle& /*app*/) {}

  // Scripts added to every web view the shell creates.
  [[nodiscard]] virtual std::vector<platform::UserScript> user_scripts() const { return {}; }

  virtual void window_created(const AppHandle& /*app*/, const Window& /*window*/) {}
  virtual void window_event(const AppHandle& /*app*/, const Window& /*window*/,
                            const WindowEvent& /*event*/) {}

  // A page command that the permission table has already let through. Returns nothing when
  // the command is not this facility's.
  virtual std::optional<Status> page_command(const AppHandle& /*app*/, std::string_view /*command*/,
                                             std::string_view /*url*/) {
    return std::nullopt;
  }

  // Each press and release of a system-wide shortcut, in registration order.
  virtual void shortcut_event(const AppHandle& /*app*/, const Shortcut& /*shortcut*/,
                              ShortcutState /*state*/) {}

  // The orderly exit, before the event loop ends.
  virtual void exiting(const AppHandle& /*app*/) {}
};

}  // namespace shell
