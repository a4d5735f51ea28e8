#pragma once

// The state behind every AppHandle: configuration, facilities, the backend, the window
// registry and the tray handlers. One Core exists per built application; the App owns it
// and handles only refer to it, so the callables it keeps cannot keep it alive.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"
#include "shell/menu.hpp"
#include "shell/platform.hpp"
#include "url/url.hpp"
#include "window_entry.hpp"

namespace shell::detail {

class Core final : public platform::DesktopEvents, public std::enable_shared_from_this<Core> {
 public:
  Core(Config config, LaunchContext launch, std::vector<std::unique_ptr<Facility>> facilities,
       SetupStep setup, WindowEventHandler window_event_handler);
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;
  ~Core() override;

  // The core behind a handle whose application is alive; ends the process otherwise. The
  // reference holds while the App that owns the core does.
  static Core& of(const AppHandle& app);
  static Window window_for(std::shared_ptr<WindowEntry> entry) { return Window(std::move(entry)); }
  [[nodiscard]] AppHandle handle() { return AppHandle(weak_from_this()); }

  // Assembly, in the order AppBuilder::build runs it.
  Status assemble_facilities();
  Status attach_platform(std::unique_ptr<platform::Platform> platform);

  int run(RunEventHandler handler);

  [[nodiscard]] const Config& config() const { return config_; }
  [[nodiscard]] const LaunchContext& launch() const { return launch_; }
  [[nodiscard]] platform::Platform& platform() const { return *platform_; }
  [[nodiscard]] std::span<Facility* const> facilities() const { return facility_pointers_; }
  [[nodiscard]] bool on_main_thread() const { return platform_->is_main_thread(); }

  // Main thread or not: posted so the exit sequence always runs from the loop, once.
  void request_exit(int code);
  void post(std::function<void()> task);

  [[nodiscard]] std::optional<Window> find_window(std::string_view label) const;
  Result<Window> create_window(platform::WindowSpec spec, std::vector<std::string> top_frame_scripts,
                               NavigationHook hook);

  // A window the backend is closing leaves the registry; its native object is released
  // from the loop, after the backend's close callback has returned.
  void forget_window(const std::shared_ptr<WindowEntry>& entry);

  Status add_tray(const platform::TraySpec& spec, MenuEventHandler handler);

  // Called by a window's events object.
  void deliver_window_event(const Window& window, WindowEvent& event);
  platform::PageReply handle_page_message(const std::string& window_label,
                                          const platform::PageMessage& message);

  // DesktopEvents.
  void started() override;
  void reopen_requested() override;
  void exit_requested(int code) override;
  void menu_item_chosen(std::string_view tray_id, std::string_view item_id) override;
  void shortcut(const Shortcut& shortcut, ShortcutState state) override;

 private:
  struct ParsedGrant {
    const Grant* grant = nullptr;
    std::optional<url::Origin> origin;  // nothing when origin_of does not parse
  };
  struct Tray {
    std::unique_ptr<platform::NativeTray> native;
    MenuEventHandler handler;
  };

  void run_setup_step(const AppHandle& app);
  void run_exit_sequence(int code);
  void notify_run_handler(RunEvent event);
  [[nodiscard]] bool granted(const std::string& window_label, const platform::PageMessage& message,
                             std::string_view command, const std::optional<std::string>& url) const;

  // Declared first so that it is destroyed after every native object it made.
  std::unique_ptr<platform::Platform> platform_;
  Config config_;
  LaunchContext launch_;
  std::vector<std::unique_ptr<Facility>> facilities_;
  std::vector<Facility*> facility_pointers_;
  SetupStep setup_;
  WindowEventHandler window_event_handler_;
  RunEventHandler run_handler_;
  std::vector<ParsedGrant> grants_;
  bool exiting_ = false;  // main thread only

  mutable std::mutex windows_mutex_;  // guards windows_
  std::map<std::string, std::shared_ptr<WindowEntry>, std::less<>> windows_;
  std::map<std::string, Tray, std::less<>> trays_;  // main thread only
};

}  // namespace shell::detail
