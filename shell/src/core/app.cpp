/*
 * Builds the application and gives the rest of the program a handle to it. The builder collects
 * facilities and handlers; build() then checks the requirements, creates the core, assembles the
 * facilities and attaches the desktop backend, in that order, stopping at the first error. Running
 * the resulting App enters the core's event loop. Handles hold the core weakly, so each use must
 * first find out whether the application still exists.
 */
#include "shell/app.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "core.hpp"

namespace shell {

using detail::Core;

std::optional<Window> AppHandle::get_window(std::string_view label) const {
  const std::shared_ptr<Core> core = core_.lock();
  if (!core) return std::nullopt;
  return core->find_window(label);
}

void AppHandle::exit(int code) const {
  if (const std::shared_ptr<Core> core = core_.lock()) core->request_exit(code);
}

void AppHandle::post(std::function<void()> task) const {
  if (const std::shared_ptr<Core> core = core_.lock()) core->post(std::move(task));
}

// Has no way to report an ended application, so Core::of aborts the process instead of returning;
// the reference belongs to the core and must not be kept beyond it.
const Config& AppHandle::config() const {
  return Core::of(*this).config();
}

const LaunchContext& AppHandle::launch_context() const {
  return Core::of(*this).launch();
}

Result<std::vector<Monitor>> AppHandle::monitors() const {
  const std::shared_ptr<Core> core = core_.lock();
  if (!core) return make_error("the application has ended");
  if (!core->on_main_thread()) return make_error("monitors are listed on the main thread only");
  return core->platform().monitors();
}

platform::Platform& AppHandle::platform() const {
  return Core::of(*this).platform();
}

std::span<Facility* const> AppHandle::facilities() const {
  return Core::of(*this).facilities();
}

void AppHandle::missing_facility(std::string_view name) {
  // A string_view need not end in a zero byte, which %s relies on, hence the copy.
  const std::string text(name);
  static_cast<void>(
      std::fprintf(stderr, "shell: the %s facility was asked for but not registered\n", text.c_str()));
  static_cast<void>(std::fflush(stderr));
  std::abort();
}

// The handle comes from the member, as the parameter is already moved from; core_ must therefore
// stay declared before handle_.
App::App(std::shared_ptr<Core> core) : core_(std::move(core)), handle_(core_->handle()) {}

// std::exit does not unwind the stack, so destructors of the callers' local objects do not run;
// run_until_exit returns the code instead, for a caller that needs them.
void App::run(RunEventHandler handler) && {
  const int code = std::move(*this).run_until_exit(std::move(handler));
  std::exit(code);  // NOLINT(concurrency-mt-unsafe): the loop has ended; no other thread exits
}

int App::run_until_exit(RunEventHandler handler) && {
  return core_->run(std::move(handler));
}

AppBuilder::AppBuilder(PlatformLoader loader, LaunchContext launch)
    : loader_(std::move(loader)), launch_(std::move(launch)) {}

AppBuilder& AppBuilder::register_facility(std::unique_ptr<Facility> facility) {
  facilities_.push_back(std::move(facility));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupStep step) {
  // A second call replaces the first step; steps do not add up.
  setup_ = std::move(step);
  return *this;
}

AppBuilder& AppBuilder::on_window_event(WindowEventHandler handler) {
  window_event_handler_ = std::move(handler);
  return *this;
}

Result<App> AppBuilder::build(Config config) && {
  // Checked before anything is assembled: a missing facility is the program's fault, and no
  // second launch should hand off to an instance that is bound to fail.
  for (const Requirement& required : required_) {
    const bool registered = std::ranges::any_of(
        facilities_, [&](const std::unique_ptr<Facility>& facility) { return required.is(*facility); });
    if (!registered) return make_error("the " + std::string(required.name) + " facility is not registered");
  }
  auto core = std::make_shared<Core>(std::move(config), std::move(launch_), std::move(facilities_),
                                     std::move(setup_), std::move(window_event_handler_));
  // Facilities first: the single-instance guard may end a second launch here, before any
  // toolkit is loaded.
  SHELL_TRY(core->assemble_facilities());
  if (!loader_) return make_error("no desktop backend was given");
  std::unique_ptr<platform::Platform> platform = SHELL_TRY(loader_());
  if (!platform) return make_error("the desktop backend gave no platform");
  SHELL_TRY(core->attach_platform(std::move(platform)));
  return App(std::move(core));
}

}  // namespace shell
