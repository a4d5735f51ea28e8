/*
 * Carries out the shell's platform calls on a DesktopState. An operation that can fail logs its
 * request first, where an injected failure may end it, then checks the desktop's own rules, and
 * only then changes state. That order matters because fail_last marks the newest log entry. Window
 * and tray records stay in DesktopState, and the handles returned here refer back to them.
 */
#include "sim_platform.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "sim_menu.hpp"
#include "sim_window.hpp"

namespace shell::sim::detail {
namespace {

// Rounds to the nearest pixel, halves upward: 333 at scale 1.5 is 499.5 and becomes 500. Negative
// sizes become 0 before the unsigned cast.
std::uint32_t to_physical(double logical, double scale) {
  return static_cast<std::uint32_t>(std::llround(std::max(0.0, logical * scale)));
}

PhysicalSize to_physical(LogicalSize size, double scale) {
  return {to_physical(size.width, scale), to_physical(size.height, scale)};
}

// New windows open centred in the primary monitor's work area, never above or left of it.
PhysicalPosition centred(const Monitor& monitor, PhysicalSize size) {
  // The comparison keeps the unsigned subtraction from wrapping: 1920 of room and an extent of 800
  // give 560, while an extent of 2000 gives 0.
  const auto offset = [](std::uint32_t room, std::uint32_t extent) {
    return room > extent ? static_cast<std::int32_t>((room - extent) / 2) : 0;
  };
  // A work area with an empty side counts as not given, and the whole monitor is used.
  const bool panelled = monitor.work_size.width > 0 && monitor.work_size.height > 0;
  const PhysicalPosition corner = panelled ? monitor.work_position : monitor.position;
  const PhysicalSize room = panelled ? monitor.work_size : monitor.size;
  return {corner.x + offset(room.width, size.width), corner.y + offset(room.height, size.height)};
}

class SimPlatform final : public platform::Platform {
 public:
  SimPlatform(DesktopState& desktop, int script_ended) : desktop_(desktop), script_ended_(script_ended) {}

  int run(platform::DesktopEvents& events) override {
    desktop_.events = &events;
    // Returns the code given to quit, or script_ended_ when tasks and steps run out. In the latter
    // case exit_code is not set.
    const int code = desktop_.loop.run([&events] { events.started(); }, script_ended_);
    desktop_.events = nullptr;
    return code;
  }

  void quit(int code) override {
    (void)desktop_.request({}, "quit", std::to_string(code));
    // An injected failure only marks the log entry; the loop is told to quit regardless.
    desktop_.exit_code = code;
    desktop_.loop.quit(code);
  }

  void post(std::function<void()> task) override { desktop_.loop.post(std::move(task)); }

  [[nodiscard]] bool is_main_thread() const override { return desktop_.loop.is_loop_thread(); }

  // The folders name a per-run identifier in tests, so the log leaves them out.
  Status set_web_session(platform::WebSession session) override {
    Status status = desktop_.request({}, "set_web_session");
    if (status) desktop_.web_session = std::move(session);
    return status;
  }

  Status register_local_scheme(std::string scheme,
                               std::function<platform::LocalResponse(std::string_view path)> serve) override {
    // The scheme is both the logged argument and the subject a failure rule can match. Records
    // outlive their windows, so the next check also refuses a scheme after a window that has since
    // been destroyed.
    SHELL_TRY(desktop_.request({}, "register_local_scheme", scheme, scheme));
    // Web views only learn of schemes registered before the first of them exists.
    if (!desktop_.windows.empty()) return desktop_.fail_last("the scheme " + scheme + " came after a window");
    if (desktop_.local_schemes.contains(scheme)) {
      return desktop_.fail_last("the scheme " + scheme + " is already registered");
    }
    desktop_.local_schemes.emplace(std::move(scheme), std::move(serve));
    return {};
  }

  Result<std::unique_ptr<platform::NativeWindow>> create_window(const platform::WindowSpec& spec,
                                                                platform::WindowEvents& events) override {
    SHELL_TRY(desktop_.request({}, "create_window", spec.label, spec.label));
    if (desktop_.live_window(spec.label) != nullptr) {
      return desktop_.fail_last("a window labelled " + spec.label + " already exists");
    }

    auto record = std::make_unique<WindowRecord>();
    // Ids only count up, so a handle that holds one can never reach a later window that reuses the
    // label.
    record->id = desktop_.next_window_id++;
    record->events = &events;
    Desktop::WindowState& state = record->state;
    state.spec = spec;
    state.decorated = spec.decorated;
    state.resizable = spec.resizable;
    // Without monitors a window gets scale 1.0 and lands at 0,0, since a room of zero leaves no
    // offset.
    const Monitor fallback{"", {0, 0}, {0, 0}, 1.0};
    const Monitor& monitor = desktop_.monitors.empty() ? fallback : desktop_.monitors.front();
    state.scale_factor = monitor.scale_factor;
    state.inner_size = to_physical(spec.inner_size, monitor.scale_factor);
    // The minimum is applied before centring, which needs the final size. At scale 1.5, a width of
    // 300 with a minimum of 400 goes from 450 to 600.
    if (spec.min_inner_size) {
      state.min_inner_size = to_physical(*spec.min_inner_size, monitor.scale_factor);
      state.inner_size.width = std::max(state.inner_size.width, state.min_inner_size->width);
      state.inner_size.height = std::max(state.inner_size.height, state.min_inner_size->height);
    }
    state.position = centred(monitor, state.inner_size);

    // The record sits on the heap, so this reference survives the move into the vector and the
    // vector's later growth. Adding it before the first load lets the hook find the window by
    // label.
    WindowRecord& window = *record;
    desktop_.windows.push_back(std::move(record));
    // The view starts loading at once, and like a real one asks the hook about that first
    // load; a window built visible comes on screen after that.
    if (!spec.url.empty()) desktop_.navigate(window, platform::Navigation{spec.url});
    // The hook may have destroyed the window during that load. It is then never shown, yet the
    // caller still receives a handle.
    if (spec.visible && !window.destroyed) desktop_.show(window);
    return std::unique_ptr<platform::NativeWindow>(
        std::make_unique<SimWindow>(desktop_, window.id, spec.label));
  }

  Result<std::vector<Monitor>> monitors() override {
    SHELL_TRY(desktop_.request({}, "monitors"));
    return desktop_.monitors;
  }

  Result<std::shared_ptr<platform::NativeMenuItem>> create_menu_item(
      const platform::MenuItemSpec& spec) override {
    SHELL_TRY(desktop_.request({}, "create_menu_item", spec.id, spec.id));
    auto record = std::make_shared<MenuItemRecord>(MenuItemRecord{spec});
    return std::shared_ptr<platform::NativeMenuItem>(
        std::make_shared<SimMenuItem>(desktop_, std::move(record)));
  }

  Result<std::shared_ptr<platform::NativeMenu>> create_menu(
      const std::vector<std::shared_ptr<platform::NativeMenuItem>>& items) override {
    // Foreign items are passed over, not refused at once, so that the request is logged before
    // fail_last marks it. The listing names only this desktop's items, for example "open,-,quit"
    // with a separator that has no id.
    std::vector<std::shared_ptr<MenuItemRecord>> records;
    std::string listing;
    bool foreign = false;
    for (const auto& item : items) {
      const auto* own = dynamic_cast<const SimMenuItem*>(item.get());
      if (own == nullptr) {
        foreign = true;
        continue;
      }
      // Shares the record instead of copying it, so later changes to the check mark reach this
      // menu.
      records.push_back(own->record());
      const platform::MenuItemSpec& spec = own->spec();
      if (!listing.empty()) listing += ",";
      listing += spec.kind == platform::MenuItemSpec::Kind::separator && spec.id.empty() ? "-" : spec.id;
    }
    SHELL_TRY(desktop_.request({}, "create_menu", listing, {}));
    if (foreign) return desktop_.fail_last("a menu item does not belong to this desktop");
    return std::shared_ptr<platform::NativeMenu>(std::make_shared<SimMenu>(std::move(records)));
  }

  Result<std::unique_ptr<platform::NativeTray>> create_tray(const platform::TraySpec& spec) override {
    SHELL_TRY(desktop_.request({}, "create_tray", spec.id, spec.id));
    if (desktop_.live_tray(spec.id) != nullptr) {
      return desktop_.fail_last("a tray icon " + spec.id + " already exists");
    }
    const auto* menu = dynamic_cast<const SimMenu*>(spec.menu.get());
    // The cast gives null both for no menu and for a foreign one; only the second is an error.
    if (spec.menu && menu == nullptr)
      return desktop_.fail_last("the tray's menu does not belong to this desktop");

    auto record = std::make_unique<TrayRecord>();
    record->spec = spec;
    if (menu != nullptr) record->items = menu->items();
    // The handle keeps a reference to this heap record and sets its destroyed flag when it goes
    // away, which frees the id for another tray icon.
    TrayRecord& tray = *record;
    desktop_.trays.push_back(std::move(record));
    return std::unique_ptr<platform::NativeTray>(std::make_unique<SimTray>(tray));
  }

  // A refusal is answered at once, even while answers come late; only a request that would succeed
  // is put off. A delayed shortcut is not yet in shortcuts, so the duplicate check does not see
  // it. Every request is recorded in shortcut_requests, refused or not.
  void register_shortcut(const platform::ShortcutSpec& spec, std::function<void(Status)> done) override {
    const std::string text = shortcut_text(spec.shortcut);
    Status status = desktop_.request({}, "register_shortcut", text, text);
    desktop_.shortcut_requests.push_back(spec);
    if (status && std::find(desktop_.shortcuts.begin(), desktop_.shortcuts.end(), spec.shortcut) !=
                      desktop_.shortcuts.end()) {
      status = desktop_.fail_last(text + " is already registered");
    }
    if (status && desktop_.answer_shortcuts_later) {
      desktop_.unanswered_shortcuts.emplace_back(spec.shortcut, std::move(done));
      return;
    }
    if (status) desktop_.shortcuts.push_back(spec.shortcut);
    done(status);
  }

  Status offer_activation(std::string_view identifier,
                          std::function<void(platform::ActivationRequest request)> activated) override {
    std::string text(identifier);
    // The identifier stays out of the logged argument but still serves as the subject for failure
    // rules.
    SHELL_TRY(desktop_.request({}, "offer_activation", {}, text));
    desktop_.activated = std::move(activated);
    return {};
  }

  Status open_uri(std::string_view uri) override {
    std::string text(uri);
    SHELL_TRY(desktop_.request({}, "open_uri", text, text));
    desktop_.opened_uris.push_back(std::move(text));
    return {};
  }

 private:
  DesktopState& desktop_;
  int script_ended_;
};

}  // namespace

// The platform keeps a reference, so the desktop state must outlive it.
std::unique_ptr<platform::Platform> make_sim_platform(DesktopState& desktop, int script_ended) {
  return std::make_unique<SimPlatform>(desktop, script_ended);
}

}  // namespace shell::sim::detail
