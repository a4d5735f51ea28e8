#include "shell/app.hpp"

#include <cstdlib>
#include <utility>

#include "core.hpp"

namespace shell {

using detail::Core;

std::optional<Window> AppHandle::get_window(std::string_view label) const {
  return core_->find_window(label);
}

void AppHandle::exit(int code) const {
  core_->request_exit(code);
}

void AppHandle::post(std::function<void()> task) const {
  core_->post(std::move(task));
}

const Config& AppHandle::config() const {
  return core_->config();
}

const LaunchContext& AppHandle::launch_context() const {
  return core_->launch();
}

Result<std::vector<Monitor>> AppHandle::monitors() const {
  if (!core_->on_main_thread()) return make_error("monitors are listed on the main thread only");
  return core_->platform().monitors();
}

platform::Platform& AppHandle::platform() const {
  return core_->platform();
}

std::span<Facility* const> AppHandle::facilities() const {
  return core_->facilities();
}

void App::run(RunEventHandler handler) && {
  const int code = std::move(*this).run_until_exit(std::move(handler));
  std::exit(code);  // NOLINT(concurrency-mt-unsafe): the loop has ended; no other thread exits
}

int App::run_until_exit(RunEventHandler handler) && {
  return Core::of(handle_).run(std::move(handler));
}

AppBuilder::AppBuilder(PlatformLoader loader, LaunchContext launch)
    : loader_(std::move(loader)), launch_(std::move(launch)) {}

AppBuilder& AppBuilder::plugin(std::unique_ptr<Facility> facility) {
  facilities_.push_back(std::move(facility));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

AppBuilder& AppBuilder::on_window_event(WindowEventHandler handler) {
  window_event_handler_ = std::move(handler);
  return *this;
}

Result<App> AppBuilder::build(Config config) && {
  auto core = std::make_shared<Core>(std::move(config), std::move(launch_), std::move(facilities_),
                                     std::move(setup_), std::move(window_event_handler_));
  // Facilities first: the single-instance guard may end a second launch here, before any
  // toolkit is loaded.
  if (Status assembled = core->assemble_facilities(); !assembled) return assembled.error();
  if (!loader_) return make_error("no desktop backend was given");
  auto platform = loader_();
  if (!platform) return platform.error();
  if (!*platform) return make_error("the desktop backend gave no platform");
  if (Status attached = core->attach_platform(std::move(platform).value()); !attached)
    return attached.error();
  return App(Core::handle_for(std::move(core)));
}

}  // namespace shell
