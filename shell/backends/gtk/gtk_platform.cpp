#include "gtk_platform.hpp"

#include <csignal>
#include <utility>

#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
// Xlib names a macro after the shell's status type.
#undef Status

#include "default_handler.hpp"
#include "gtk_window.hpp"
#include "guarded.hpp"
#include "menu_items.hpp"
#include "nested_key_grab.hpp"
#include "tray.hpp"

namespace shell::gtk {

GtkPlatform::GtkPlatform() : main_thread_(std::this_thread::get_id()) {
  // A service manager or a terminal asks the process to stop with these; the shell decides
  // how to end (saving state first), so they become exit requests instead of killing us.
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    signal_sources_.push_back(g_unix_signal_add(signal_number, &GtkPlatform::on_termination_signal, this));
  }
}

GtkPlatform::~GtkPlatform() {
  for (const guint source : signal_sources_) {
    g_source_remove(source);
  }
  const std::scoped_lock lock(posted_mutex_);
  if (drain_source_ != 0) {
    g_source_remove(drain_source_);
  }
}

int GtkPlatform::run(platform::DesktopEvents& events) {
  events_ = &events;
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

void GtkPlatform::quit(int code) {
  exit_code_ = code;
  if (running_ && gtk_main_level() > 0) {
    gtk_main_quit();
  }
}

void GtkPlatform::post(std::function<void()> task) {
  const std::scoped_lock lock(posted_mutex_);
  posted_.push_back(std::move(task));
  // One wake-up per batch: later posts join the queue the pending wake-up will drain.
  if (drain_source_ == 0) {
    drain_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &GtkPlatform::drain_posted, this, nullptr);
  }
}

bool GtkPlatform::is_main_thread() const {
  return std::this_thread::get_id() == main_thread_;
}

gboolean GtkPlatform::drain_posted(gpointer self) {
  static_cast<GtkPlatform*>(self)->run_posted_tasks();
  return G_SOURCE_REMOVE;
}

void GtkPlatform::run_posted_tasks() {
  std::deque<std::function<void()>> batch;
  {
    const std::scoped_lock lock(posted_mutex_);
    batch.swap(posted_);
    drain_source_ = 0;
  }
  for (auto& task : batch) {
    call_guarded("a posted task", task);
  }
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
  return G_SOURCE_CONTINUE;
}

Status GtkPlatform::set_web_session(platform::WebSession session) {
  Status cookie_problem;
  session_ = SessionContext::create(session, cookie_problem);
  for (const auto& scheme : schemes_) {
    scheme->serve_on(session_->context());
  }
  return cookie_problem;
}

Status GtkPlatform::register_local_scheme(
    std::string scheme, std::function<platform::LocalResponse(std::string_view path)> serve) {
  auto registered = LocalScheme::create(std::move(scheme), std::move(serve));
  if (!registered) {
    return registered.error();
  }
  registered.value()->serve_on(views_context());
  schemes_.push_back(std::move(registered.value()));
  return {};
}

WebKitWebContext* GtkPlatform::views_context() const {
  return session_ ? session_->context() : webkit_web_context_get_default();
}

Result<std::unique_ptr<platform::NativeWindow>> GtkPlatform::create_window(const platform::WindowSpec& spec,
                                                                           platform::WindowEvents& events) {
  return GtkNativeWindow::create(spec, events, session_ ? session_->context() : nullptr, pending_activation_);
}

Result<std::vector<Monitor>> GtkPlatform::monitors() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) {
    return make_error(ErrorKind::unavailable, "no display is open");
  }
  std::vector<Monitor> result;
  const int count = gdk_display_get_n_monitors(display);
  for (int index = 0; index < count; ++index) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, index);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    GdkRectangle work{};
    gdk_monitor_get_workarea(monitor, &work);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    Monitor entry;
    entry.name = model != nullptr ? model : "monitor " + std::to_string(index);
    entry.position = PhysicalPosition{area.x * scale, area.y * scale};
    entry.size = PhysicalSize{static_cast<std::uint32_t>(area.width * scale),
                              static_cast<std::uint32_t>(area.height * scale)};
    entry.scale_factor = scale;
    entry.work_position = PhysicalPosition{work.x * scale, work.y * scale};
    entry.work_size = PhysicalSize{static_cast<std::uint32_t>(work.width * scale),
                                   static_cast<std::uint32_t>(work.height * scale)};
    result.push_back(std::move(entry));
  }
  return result;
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
  return Tray::create(
      spec, [this](std::string_view tray_id, std::string_view item_id, std::string activation_token) {
        if (events_ == nullptr) {
          return;
        }
        pending_activation_->keep(std::move(activation_token));
        events_->menu_item_chosen(tray_id, item_id);
        // A choice that brought nothing forward leaves no token for an unrelated request.
        static_cast<void>(pending_activation_->take());
      });
}

void GtkPlatform::shortcut_fired(const Shortcut& shortcut, ShortcutState state) {
  if (events_ != nullptr) {
    events_->shortcut(shortcut, state);
  }
}

// The desktop's portal comes first where the session offers it: it works on Wayland, and
// desktops that keep the combination for themselves let the user pick another there.
void GtkPlatform::register_shortcut(const platform::ShortcutSpec& spec, std::function<void(Status)> done) {
  if (!portal_connected_) {
    portal_connected_ = true;
    auto portal = PortalShortcuts::connect(
        [this](const Shortcut& fired, ShortcutState state) { shortcut_fired(fired, state); });
    if (portal) {
      portal_shortcuts_ = std::move(portal.value());
    }
  }
  if (!portal_shortcuts_) {
    done(grab_key(spec));
    return;
  }
  portal_shortcuts_->when_known([this, spec, done = std::move(done)](bool offered) mutable {
    if (offered) {
      // A portal that refuses or fails is not the last word where X11 is there: the key
      // grab may still get the combination, and only its failure is then worth telling.
      portal_shortcuts_->bind(spec, [this, spec, done = std::move(done)](Status bound) {
        if (!bound && GDK_IS_X11_DISPLAY(gdk_display_get_default()) != FALSE) {
          bound = grab_key(spec);
        }
        done(std::move(bound));
      });
    } else {
      done(grab_key(spec));
    }
  });
}

Status GtkPlatform::grab_key(const platform::ShortcutSpec& spec) {
  // The server would grant the grab all the same; the user would wait for presses that
  // never come.
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default()) != FALSE &&
      key_grab_out_of_reach(session_environment())) {
    return make_error(ErrorKind::unavailable,
                      spec.grab_out_of_reach.empty()
                          ? "the compositor of this Wayland session keeps the keys from its X11 clients"
                          : spec.grab_out_of_reach);
  }
  if (!key_grabber_) {
    auto grabber = KeyGrabber::create(
        [this](const Shortcut& fired, ShortcutState state) { shortcut_fired(fired, state); });
    if (!grabber) {
      return grabber.error();
    }
    key_grabber_ = std::move(grabber.value());
  }
  return key_grabber_->grab(spec.shortcut);
}

Status GtkPlatform::offer_activation(std::string_view identifier,
                                     std::function<void(platform::ActivationRequest request)> activated) {
  if (application_service_) {
    return make_error("the application is already offered to launchers");
  }
  auto service =
      ApplicationService::offer(identifier, [pending = pending_activation_, activated = std::move(activated)](
                                                platform::ActivationRequest request) mutable {
        pending->keep(request.activation_token);
        call_guarded("the activation handler", [&] { activated(std::move(request)); });
        // A request that brought nothing forward leaves no token for an unrelated one.
        static_cast<void>(pending->take());
      });
  if (!service) {
    return service.error();
  }
  application_service_ = std::move(service.value());
  return {};
}

Status GtkPlatform::open_uri(std::string_view uri) {
  return open_with_default_handler(std::string(uri));
}

}  // namespace shell::gtk
