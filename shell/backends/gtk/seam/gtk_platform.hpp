#pragma once

// The GTK implementation of the platform seam, which puts the backend's rooms together and
// hands each request to the one that does it: the main loop and the work posted from other
// threads stay here, the web session and local schemes go to page/, windows and monitors to
// window/, menus, the tray and the application service to dbus/, system-wide shortcuts to
// the portal in dbus/ or the key grab in keys/. What the rooms share (the one session-bus
// connection, the activation token of the request being handled) is made here and lent to
// each.

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>

#include "dbus/application_service.hpp"
#include "dbus/session_bus.hpp"
#include "page/local_scheme.hpp"
#include "page/session_context.hpp"
#include "platform/pending_activation.hpp"
#include "platform/sources.hpp"
#include "seam/posted_tasks.hpp"
#include "seam/system_shortcuts.hpp"
#include "shell/platform.hpp"

namespace shell::gtk {

class GtkPlatform final : public platform::Platform {
 public:
  GtkPlatform();
  ~GtkPlatform() override = default;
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
  static gboolean announce_start(gpointer self);
  static gboolean on_termination_signal(gpointer self);
  // The session's context once the shell has set one, WebKit's default before; every web
  // view is made on it, so the local schemes are served there.
  [[nodiscard]] WebKitWebContext* views_context() const;

  std::thread::id main_thread_;
  platform::DesktopEvents* events_ = nullptr;
  int exit_code_ = 0;
  bool running_ = false;
  std::vector<OwnedSource> signal_sources_;
  PostedTasks posted_;

  // Lent to every endpoint, which keeps it for as long as it lives.
  std::shared_ptr<SessionBus> bus_ = std::make_shared<SessionBus>();
  // Shared with the windows, which spend its token when they come forward.
  std::shared_ptr<PendingActivation> pending_activation_ = std::make_shared<PendingActivation>();

  std::vector<std::unique_ptr<LocalScheme>> schemes_;
  std::unique_ptr<SessionContext> session_;  // null until the shell hands its session over
  SystemShortcuts shortcuts_;
  std::unique_ptr<ApplicationService> application_service_;
};

}  // namespace shell::gtk
