/*
 * Runs the application between the desktop backend and its facilities. The backend reports start,
 * exit, menu choices and shortcuts to the core, which passes them on to the facilities, in
 * registration order, or to the application's handlers. Those calls go through call_guarded, so
 * that one that throws does not keep the others from their turn. Facilities are assembled first,
 * then the platform is attached, then the loop runs; posting, windows and trays need the attached
 * platform.
 */
#include "core.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "geometry_rules.hpp"
#include "local_pages.hpp"
#include "process/exception_wall.hpp"
#include "web_session.hpp"

namespace shell::detail {

Core::Core(Config config, LaunchContext launch, std::vector<std::unique_ptr<Facility>> facilities,
           SetupStep setup, WindowEventHandler window_event_handler)
    : config_(std::move(config)),
      launch_(std::move(launch)),
      facilities_(std::move(facilities)),
      setup_(std::move(setup)),
      window_event_handler_(std::move(window_event_handler)) {
  // Plain pointers into facilities_, in registration order; the hooks below loop over them, so
  // whoever registers first is called first.
  facility_pointers_.reserve(facilities_.size());
  for (const auto& facility : facilities_)
    facility_pointers_.push_back(facility.get());
  // Parsed once: a grant is checked on every page message.
  grants_.reserve(config_.grants.size());
  // Each entry keeps the address of its grant inside config_, so that list must not change
  // afterwards. An origin that does not parse leaves an empty optional rather than dropping the
  // entry.
  for (const Grant& grant : config_.grants) {
    auto parsed = url::parse(grant.origin_of);
    grants_.push_back(
        ParsedGrant{&grant, parsed ? std::optional<url::Origin>(parsed->origin()) : std::nullopt});
  }
}

Core::~Core() {
  // Window handles may outlive the application; their native windows must not outlive the
  // backend that made them.
  const std::scoped_lock lock(windows_mutex_);
  // Clearing the map would not be enough, since a Window handle shares its entry and would keep
  // the native window alive with it.
  for (auto& [label, entry] : windows_)
    entry->native.reset();
  windows_.clear();
  trays_.clear();
}

Status Core::assemble_facilities() {
  const AssemblyContext context{config_, launch_};
  for (Facility* facility : facility_pointers_) {
    Status status = call_guarded("assembling a facility", Status(make_error("the facility threw")),
                                 [&] { return facility->assemble(context); });
    // The first failure ends the loop, and the facilities after it are not assembled; the name is
    // added because the error's own text may not say whose it is.
    if (!status) return std::move(status).error().with_context(facility->name());
  }
  return {};
}

Status Core::attach_platform(std::unique_ptr<platform::Platform> platform) {
  platform_ = std::move(platform);
  // Without a cookie store the user signs in again at every start, which is worth one line;
  // the application runs on with cookies in memory.
  const Status web_session = platform_->set_web_session(web_data::web_session_for(config_));
  if (!web_session) {
    static_cast<void>(std::fprintf(stderr, "cookies are kept in memory only for this run: %s\n",
                                   web_session.error().description.c_str()));
    static_cast<void>(std::fflush(stderr));
  }
  // The platform belongs to the core, so a handler that owned the core would close a circle and
  // neither would be freed. Once the core is gone, the page is simply not found.
  std::weak_ptr<Core> weak = weak_from_this();
  return platform_->register_local_scheme(std::string(kLocalScheme), [weak](std::string_view path) {
    const std::shared_ptr<Core> core = weak.lock();
    if (!core) return not_found_response();
    return call_guarded("serving a local page", server_error_response(),
                        [&] { return serve_local_page(core->config_.packaged_pages, path); });
  });
}

// Turns a handle into its core, for callers that cannot report a missing one. The shared pointer
// ends with this call, so the reference holds only while another owner keeps the core.
Core& Core::of(const AppHandle& app) {
  const std::shared_ptr<Core> core = app.core_.lock();
  if (!core) {
    static_cast<void>(
        std::fprintf(stderr, "shell: an application handle was used after its application ended\n"));
    static_cast<void>(std::fflush(stderr));
    std::abort();
  }
  return *core;
}

int Core::run(RunEventHandler handler) {
  run_handler_ = std::move(handler);
  return platform_->run(*this);
}

void Core::post(std::function<void()> task) {
  platform_->post(std::move(task));
}

void Core::request_exit(int code) {
  // Posted even from the main thread, so the sequence does not begin inside the caller's own code.
  // The weak pointer makes a task that outlives the core do nothing.
  std::weak_ptr<Core> weak = weak_from_this();
  platform_->post([weak, code] {
    if (const std::shared_ptr<Core> core = weak.lock()) core->run_exit_sequence(code);
  });
}

void Core::notify_run_handler(RunEvent event) {
  if (!run_handler_) return;
  const AppHandle app = handle();
  call_guarded("the run-event handler", [&] { run_handler_(app, event); });
}

void Core::run_exit_sequence(int code) {
  // The first request wins: if 0 starts the sequence, a later request with 3 returns here, so the
  // facilities are told once and quit gets 0.
  if (exiting_) return;
  exiting_ = true;
  notify_run_handler(RunEvent{RunEvent::Kind::exit_requested, code});
  const AppHandle app = handle();
  for (Facility* facility : facility_pointers_) {
    call_guarded("a facility's exit", [&] { facility->exiting(app); });
  }
  notify_run_handler(RunEvent{RunEvent::Kind::exit, code});
  platform_->quit(code);
}

void Core::started() {
  const AppHandle app = handle();
  notify_run_handler(RunEvent{RunEvent::Kind::ready, 0});
  run_setup_step(app);
  // After the set-up step, so that the pages of its windows start loading first. What a
  // facility starts here (the listener for later launches, the offer to launchers) hands
  // its events to the loop, which dispatches none of them before this returns anyway.
  for (Facility* facility : facility_pointers_) {
    call_guarded("starting a facility", [&] { facility->start(app); });
  }
}

void Core::run_setup_step(const AppHandle& app) {
  if (!setup_) return;
  const Status status =
      call_guarded("the set-up step", Status(make_error("the set-up step threw an exception")),
                   [&] { return setup_(app); });
  // An error and an exception both end in abort, which skips the exit sequence, so no facility
  // gets its exiting call.
  if (!status) {
    static_cast<void>(
        std::fprintf(stderr, "application set-up failed: %s\n", status.error().description.c_str()));
    static_cast<void>(std::fflush(stderr));
    std::abort();
  }
}

void Core::reopen_requested() {
  notify_run_handler(RunEvent{RunEvent::Kind::reopen, 0});
}

void Core::exit_requested(int code) {
  run_exit_sequence(code);
}

void Core::menu_item_chosen(std::string_view tray_id, std::string_view item_id) {
  const auto found = trays_.find(tray_id);
  if (found == trays_.end() || !found->second.handler) return;
  const AppHandle app = handle();
  call_guarded("a menu-event handler", [&] { found->second.handler(app, item_id); });
}

void Core::shortcut(const Shortcut& shortcut, ShortcutState state) {
  const AppHandle app = handle();
  for (Facility* facility : facility_pointers_) {
    call_guarded("a shortcut handler", [&] { facility->shortcut_event(app, shortcut, state); });
  }
}

std::optional<Window> Core::find_window(std::string_view label) const {
  const std::scoped_lock lock(windows_mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return std::nullopt;
  return window_for(found->second);
}

namespace {

// A size made for a larger screen would put the title bar or the bottom edge of a new window
// out of reach: it opens no larger than the work area of the first monitor, where the
// system places new windows, though never below its minimum size.
void fit_to_work_area(platform::WindowSpec& spec, const std::vector<Monitor>& monitors) {
  if (monitors.empty()) return;
  const Monitor& monitor = monitors.front();
  const double scale = monitor.scale_factor > 0 ? monitor.scale_factor : 1.0;
  const auto physical = [scale](LogicalSize size) {
    const auto side = [scale](double logical) {
      // A negative length would not survive the cast to unsigned, so it becomes 0; 800 logical at
      // a scale of 1.25 gives 1000 physical.
      return static_cast<std::uint32_t>(std::llround(std::max(0.0, logical * scale)));
    };
    return PhysicalSize{side(size.width), side(size.height)};
  };
  const PhysicalSize size = physical(spec.inner_size);
  const PhysicalSize minimum = spec.min_inner_size ? physical(*spec.min_inner_size) : PhysicalSize{};
  const window_state::Placement kept = window_state::keep_within_work_area(
      window_state::Placement{monitor.position, size}, {}, minimum, monitor);
  // Only a side that shrank is written back: at scale 2, a height of 900 is 1800 physical, and if
  // 1600 is kept it becomes 800. An untouched side keeps its exact value, which rounding to whole
  // pixels and back could change.
  if (kept.size.width < size.width) spec.inner_size.width = kept.size.width / scale;
  if (kept.size.height < size.height) spec.inner_size.height = kept.size.height / scale;
}

}  // namespace

Result<Window> Core::create_window(platform::WindowSpec spec, std::vector<std::string> top_frame_scripts,
                                   NavigationHook hook) {
  if (!on_main_thread()) return make_error("windows are created on the main thread");
  if (find_window(spec.label)) return make_error("a window labelled \"" + spec.label + "\" already exists");

  for (std::string& script : top_frame_scripts) {
    spec.user_scripts.push_back(
        platform::UserScript{std::move(script), true, platform::UserScript::World::page});
  }
  for (Facility* facility : facility_pointers_) {
    std::vector<platform::UserScript> scripts = facility->user_scripts();
    for (auto& script : scripts)
      spec.user_scripts.push_back(std::move(script));
  }

  if (Result<std::vector<Monitor>> monitors = platform_->monitors()) fit_to_work_area(spec, *monitors);

  // The backend may call the events object while it creates the window (the first
  // navigation), so the entry exists before the native window does.
  auto entry = std::make_shared<WindowEntry>(spec.label, weak_from_this(), std::move(hook));
  // On failure this returns before the map is touched, so the label stays free for another try.
  entry->native = SHELL_TRY(platform_->create_window(spec, *entry));
  {
    // The lock covers only the insertion: the facilities called below may look up windows, which
    // takes the same mutex.
    const std::scoped_lock lock(windows_mutex_);
    windows_.emplace(entry->label, entry);
  }

  const Window window = window_for(entry);
  const AppHandle app = handle();
  for (Facility* facility : facility_pointers_) {
    call_guarded("a facility's window set-up", [&] { facility->window_created(app, window); });
  }
  return window;
}

void Core::forget_window(const std::shared_ptr<WindowEntry>& entry) {
  {
    const std::scoped_lock lock(windows_mutex_);
    const auto found = windows_.find(entry->label);
    // The comparison protects a newer window that has taken the same label.
    if (found != windows_.end() && found->second == entry) windows_.erase(found);
  }
  // The native window goes in a later loop task, not within this call; the captured entry stays
  // alive until then, while its label is free at once.
  platform_->post([entry] { entry->native.reset(); });
}

Status Core::add_tray(const platform::TraySpec& spec, MenuEventHandler handler) {
  if (!on_main_thread()) return make_error("tray icons are created on the main thread");
  if (trays_.contains(spec.id))
    return make_error("a tray icon with the id \"" + spec.id + "\" already exists");
  trays_.emplace(spec.id, Tray{SHELL_TRY(platform_->create_tray(spec)), std::move(handler)});
  return {};
}

void Core::deliver_window_event(const Window& window, WindowEvent& event) {
  const AppHandle app = handle();
  // Facilities come first and see the event as const; only the handler after them can prevent a
  // close, so they cannot know yet whether it will go ahead.
  for (Facility* facility : facility_pointers_) {
    call_guarded("a facility's window event", [&] { facility->window_event(app, window, event); });
  }
  if (window_event_handler_) {
    call_guarded("the window-event handler", [&] { window_event_handler_(window, event); });
  }
}

}  // namespace shell::detail
