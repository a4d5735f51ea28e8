/*
 * Runs GTK's main loop and turns termination signals, shortcuts and tray choices into calls on the
 * DesktopEvents object given to run(). That pointer is set only while run() is going, so the
 * callbacks that use it test it first. Web sessions and local schemes may arrive in either order,
 * because schemes are kept here and served again on a session's context. A token that comes with a
 * tray choice or a launch is held in the shared pending activation just while its handler runs.
 */
#include "seam/gtk_platform.hpp"

#include <csignal>
#include <utility>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "dbus/menu_items.hpp"
#include "dbus/tray_icon.hpp"
#include "platform/default_handler.hpp"
#include "process/exception_wall.hpp"
#include "window/gtk_window.hpp"
#include "window/monitors.hpp"

namespace shell::gtk {

// bus_ is declared before shortcuts_, so it already exists when shortcuts_ is built with it; keep
// that order in the class.
GtkPlatform::GtkPlatform()
    : main_thread_(std::this_thread::get_id()),
      shortcuts_(bus_, [this](const Shortcut& shortcut, ShortcutState state) {
        if (events_ != nullptr) {
          events_->shortcut(shortcut, state);
        }
      }) {
  // A service manager or a terminal asks the process to stop with these; the shell decides
  // how to end (saving state first), so they become exit requests instead of killing us.
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    // GLib dispatches these from the main loop, not inside the signal handler itself, so the
    // callback may run ordinary code.
    signal_sources_.push_back(attach_source(g_unix_signal_source_new(signal_number), G_PRIORITY_DEFAULT,
                                            &GtkPlatform::on_termination_signal, this));
  }
}

int GtkPlatform::run(platform::DesktopEvents& events) {
  events_ = &events;
  // A code left by an earlier run must not be returned by this one.
  exit_code_ = 0;
  running_ = true;
  // started() runs from inside the loop, so whatever it does (quit included) finds the
  // loop already running.
  g_idle_add_full(G_PRIORITY_HIGH, &GtkPlatform::announce_start, this, nullptr);
  gtk_main();
  running_ = false;
  events_ = nullptr;
  return exit_code_;
}

// Of several calls during one run, the last code is the one run() returns. GTK's quit call needs a
// loop to end, hence the checks.
void GtkPlatform::quit(int code) {
  exit_code_ = code;
  if (running_ && gtk_main_level() > 0) {
    gtk_main_quit();
  }
}

void GtkPlatform::post(std::function<void()> task) {
  posted_.post(std::move(task));
}

bool GtkPlatform::is_main_thread() const {
  return std::this_thread::get_id() == main_thread_;
}

gboolean GtkPlatform::announce_start(gpointer self) {
  auto* platform = static_cast<GtkPlatform*>(self);
  if (platform->events_ != nullptr) {
    call_guarded("the start handler", [&] { platform->events_->started(); });
  }
  return G_SOURCE_REMOVE;
}

gboolean GtkPlatform::on_termination_signal(gpointer self) {
  auto* platform = static_cast<GtkPlatform*>(self);
  if (platform->events_ != nullptr) {
    call_guarded("the exit request handler", [&] { platform->events_->exit_requested(0); });
  } else {
    platform->quit(0);
  }
  // The source stays, so a second signal asks again if the first did not end the process.
  return G_SOURCE_CONTINUE;
}

Status GtkPlatform::set_web_session(platform::WebSession session) {
  Status cookie_problem;
  session_ = SessionContext::create(session, bus_, cookie_problem);
  // Schemes registered earlier were served on another context, and the new one knows nothing of
  // them. A cookie problem does not stop this: the session is in use even when that status is
  // returned.
  for (const auto& scheme : schemes_) {
    scheme->serve_on(session_->context());
  }
  return cookie_problem;
}

Status GtkPlatform::register_local_scheme(
    std::string scheme, std::function<platform::LocalResponse(std::string_view path)> serve) {
  std::unique_ptr<LocalScheme> registered =
      SHELL_TRY(LocalScheme::create(std::move(scheme), std::move(serve)));
  registered->serve_on(views_context());
  // Stored although it is already served, since set_web_session goes through this list for a new
  // context.
  schemes_.push_back(std::move(registered));
  return {};
}

WebKitWebContext* GtkPlatform::views_context() const {
  return session_ ? session_->context() : webkit_web_context_get_default();
}

Result<std::unique_ptr<platform::NativeWindow>> GtkPlatform::create_window(const platform::WindowSpec& spec,
                                                                           platform::WindowEvents& events) {
  // Without a session the window is given null here, not the default context that views_context()
  // returns.
  return GtkNativeWindow::create(spec, events, session_ ? session_->context() : nullptr, pending_activation_,
                                 bus_);
}

Result<std::vector<Monitor>> GtkPlatform::monitors() {
  return display_monitors();
}

Result<std::shared_ptr<platform::NativeMenuItem>> GtkPlatform::create_menu_item(
    const platform::MenuItemSpec& spec) {
  return DbusMenuItem::create(spec);
}

Result<std::shared_ptr<platform::NativeMenu>> GtkPlatform::create_menu(
    const std::vector<std::shared_ptr<platform::NativeMenuItem>>& items) {
  return DbusMenu::create(items);
}

Result<std::unique_ptr<platform::NativeTray>> GtkPlatform::create_tray(const platform::TraySpec& spec) {
  return TrayIcon::create(
      bus_, spec, [this](std::string_view tray_id, std::string_view item_id, std::string activation_token) {
        // A choice made outside run() is dropped together with its token.
        if (events_ == nullptr) {
          return;
        }
        pending_activation_->spend_during(std::move(activation_token),
                                          [&] { events_->menu_item_chosen(tray_id, item_id); });
      });
}

void GtkPlatform::register_shortcut(const platform::ShortcutSpec& spec, std::function<void(Status)> done) {
  shortcuts_.register_shortcut(spec, std::move(done));
}

Status GtkPlatform::offer_activation(std::string_view identifier,
                                     std::function<void(platform::ActivationRequest request)> activated) {
  // One offer per platform: the service is stored only when the offer succeeds, so a failed one
  // can be tried again.
  if (application_service_) {
    return make_error("the application is already offered to launchers");
  }
  application_service_ = SHELL_TRY(ApplicationService::offer(
      bus_, identifier,
      [pending = pending_activation_,
       activated = std::move(activated)](platform::ActivationRequest request) mutable {
        // Copied rather than moved out, because the handler receives the whole request, token
        // included.
        std::string token = request.activation_token;
        pending->spend_during(std::move(token), [&] {
          call_guarded("the activation handler", [&] { activated(std::move(request)); });
        });
      }));
  return {};
}

Status GtkPlatform::open_uri(std::string_view uri) {
  return open_with_default_handler(std::string(uri));
}

}  // namespace shell::gtk
