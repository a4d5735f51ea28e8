#pragma once

// The application as the shell assembles it: the builder that registers facilities and
// handlers, the built application that runs the event loop, and the handle every callback
// receives.

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config.hpp"
#include "shell/facility.hpp"
#include "shell/geometry.hpp"
#include "shell/platform.hpp"
#include "shell/result.hpp"
#include "shell/window.hpp"

namespace shell {

namespace detail {
class Core;
}

// The scheme under which Config::packaged_pages are served; their origin is kLocalOrigin,
// never the hosted application's.
inline constexpr std::string_view kLocalScheme = "app-local";
inline constexpr std::string_view kLocalOrigin = "app-local://localhost";

// What the operating system told this process about its start.
struct LaunchContext {
  std::vector<std::string> arguments;  // as passed, the program path first
  std::string working_directory;
  std::string executable_path;  // absolute, every link resolved; empty when unknown

  // This process, from the arguments its entry point received.
  static LaunchContext of_process(int argc, const char* const* argv);
};

struct RunEvent {
  enum class Kind : std::uint8_t { ready, reopen, exit_requested, exit };
  Kind kind = Kind::ready;
  int exit_code = 0;
};

// A cheap, copyable handle to the running application. Usable from any thread for
// get_window, exit and post; everything else belongs to the main thread. A handle refers to
// the application without keeping it alive: only the built App owns it, so the handles that
// the shell's own callables hold make no cycle. Once the application has gone, get_window
// finds nothing, exit and post do nothing, and the other calls end the process.
class AppHandle {
 public:
  [[nodiscard]] std::optional<Window> get_window(std::string_view label) const;
  // Runs the orderly exit sequence and ends the event loop with `code`.
  void exit(int code) const;
  void post(std::function<void()> task) const;

  [[nodiscard]] const Config& config() const;
  [[nodiscard]] const LaunchContext& launch_context() const;
  [[nodiscard]] Result<std::vector<Monitor>> monitors() const;
  [[nodiscard]] platform::Platform& platform() const;

  // The registered facility of type F. AppBuilder::require makes its presence a condition of
  // the build, for the facilities the application's code reaches; asking for one that is
  // missing all the same is a fault of the program, which ends it with F's name.
  template <class F>
  requires std::derived_from<F, Facility>
  [[nodiscard]] F& facility() const {
    if (F* found = find_facility<F>()) return *found;
    missing_facility(F::kName);
  }
  // The same, or null: for a facility that works with another one when it is there.
  template <class F>
  requires std::derived_from<F, Facility>
  [[nodiscard]] F* find_facility() const {
    for (Facility* candidate : facilities()) {
      if (auto* found = dynamic_cast<F*>(candidate)) return found;
    }
    return nullptr;
  }

 private:
  friend class detail::Core;
  friend class App;
  explicit AppHandle(std::weak_ptr<detail::Core> core) : core_(std::move(core)) {}
  [[nodiscard]] std::span<Facility* const> facilities() const;
  [[noreturn]] static void missing_facility(std::string_view name);
  std::weak_ptr<detail::Core> core_;
};

using SetupStep = std::function<Status(const AppHandle& app)>;
using WindowEventHandler = std::function<void(const Window& window, WindowEvent& event)>;
using RunEventHandler = std::function<void(const AppHandle& app, const RunEvent& event)>;
using PlatformLoader = std::function<Result<std::unique_ptr<platform::Platform>>()>;

// Loads the desktop backend module that the build names, from beside the link-resolved
// executable.
PlatformLoader desktop_platform();

class App {
 public:
  // Runs the event loop with `handler` and ends the process with the loop's exit code.
  [[noreturn]] void run(RunEventHandler handler) &&;
  // The same, returning the exit code instead of ending the process.
  int run_until_exit(RunEventHandler handler) &&;
  [[nodiscard]] const AppHandle& handle() const { return handle_; }

 private:
  friend class AppBuilder;
  explicit App(std::shared_ptr<detail::Core> core);
  std::shared_ptr<detail::Core> core_;  // the one owner; the application ends with this object
  AppHandle handle_;
};

class AppBuilder {
 public:
  AppBuilder(PlatformLoader loader, LaunchContext launch);

  // Facilities are assembled and started in the order they are registered.
  AppBuilder& register_facility(std::unique_ptr<Facility> facility);
  template <class F>
  requires std::derived_from<F, Facility> AppBuilder& register_facility(F facility) {
    return register_facility(std::unique_ptr<Facility>(std::make_unique<F>(std::move(facility))));
  }
  // The build fails unless a facility of type F has been registered.
  template <class F>
  requires std::derived_from<F, Facility> AppBuilder& require() {
    required_.push_back(Requirement{
        F::kName, [](const Facility& facility) { return dynamic_cast<const F*>(&facility) != nullptr; }});
    return *this;
  }
  // Runs once when the loop has started; an error is written to standard error and aborts.
  AppBuilder& setup(SetupStep step);
  AppBuilder& on_window_event(WindowEventHandler handler);

  // Checks the required facilities, assembles them all, then loads the backend.
  Result<App> build(Config config) &&;

 private:
  struct Requirement {
    std::string_view name;
    bool (*is)(const Facility& facility);
  };

  PlatformLoader loader_;
  LaunchContext launch_;
  std::vector<std::unique_ptr<Facility>> facilities_;
  std::vector<Requirement> required_;
  SetupStep setup_;
  WindowEventHandler window_event_handler_;
};

}  // namespace shell
