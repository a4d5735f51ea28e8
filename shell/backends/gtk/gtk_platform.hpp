#pragma once

// The GTK implementation of the platform seam: the main loop, the queue of work posted from
// other threads, and the factories of windows, menus, the tray and key grabs.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>

#include "application_service.hpp"
#include "key_grabber.hpp"
#include "local_scheme.hpp"
#include "pending_activation.hpp"
#include "portal_shortcuts.hpp"
#include "session_context.hpp"
#include "shell/platform.hpp"

namespace shell::gtk {

class GtkPlatform final : public platform::Platform {
 public:
  GtkPlatform();
  ~GtkPlatform() override;
  GtkPlatform(const GtkPlatform&) = delete;
  GtkPlatform& operator=(const GtkPlatform&) = delete;

  int run(platform::DesktopEvents& events) override;
  void quit(int code) override;
  void post(std::function<void()> task) override;
  [[nodiscard]] bool is_main_thread() const override;

  Status set_web_session(platform::WebSession session) override;
  Status register_local_scheme(std::string scheme,
                               std::function<platform::LocalResponse(std::string_view path)> serve) override;
  Result<std::unique_ptr<platform::NativeWindow>> create_window(const platform::WindowSpec& spec,
                                                                platform::WindowEvents& events) override;
  Result<std::vector<Monitor>> monitors() override;
  Result<std::shared_ptr<platform::NativeMenuItem>> create_menu_item(
      const platform::MenuItemSpec& spec) override;
  Result<std::shared_ptr<platform::NativeMenu>> create_menu(
      const std::vector<std::shared_ptr<platform::NativeMenuItem>>& items) override;
  Result<std::unique_ptr<platform::NativeTray>> create_tray(const platform::TraySpec& spec) override;
  void register_shortcut(const platform::ShortcutSpec& spec, std::function<void(Status)> done) override;
  Status open_uri(std::string_view uri) override;
  Status offer_activation(std::string_view identifier,
                          std::function<void(platform::ActivationRequest request)> activated) override;

 private:
  static gboolean drain_posted(gpointer self);
  static gboolean announce_start(gpointer self);
  static gboolean on_termination_signal(gpointer self);
  void run_posted_tasks();
  void shortcut_fired(const Shortcut& shortcut, ShortcutState state);
  Status grab_key(const platform::ShortcutSpec& spec);
  // The session's context once the shell has set one, WebKit's default before; every web
  // view is made on it, so the local schemes are served there.
  [[nodiscard]] WebKitWebContext* views_context() const;

  std::thread::id main_thread_;
  platform::DesktopEvents* events_ = nullptr;
  int exit_code_ = 0;
  bool running_ = false;

  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  guint drain_source_ = 0;  // guarded by posted_mutex_

  std::vector<guint> signal_sources_;
  std::vector<std::unique_ptr<LocalScheme>> schemes_;
  std::unique_ptr<KeyGrabber> key_grabber_;
  std::unique_ptr<SessionContext> session_;  // null until the shell hands its session over
  // Shared with the windows, which spend its token when they come forward.
  std::shared_ptr<PendingActivation> pending_activation_ = std::make_shared<PendingActivation>();
  std::unique_ptr<ApplicationService> application_service_;
  std::unique_ptr<PortalShortcuts> portal_shortcuts_;
  bool portal_connected_ = false;  // tried once; null after when there is no session bus
};

}  // namespace shell::gtk
