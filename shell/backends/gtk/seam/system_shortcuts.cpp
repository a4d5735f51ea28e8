#include "seam/system_shortcuts.hpp"

#include <optional>
#include <utility>

#include <gdk/gdkx.h>
// Xlib names a macro after the shell's status type.
#undef Status

#include "keys/nested_key_grab.hpp"
#include "keys/shortcut_spelling.hpp"
#include "platform/text_pattern.hpp"

namespace shell::gtk {

SystemShortcuts::SystemShortcuts(std::shared_ptr<SessionBus> bus, Fired fired)
    : bus_(std::move(bus)), fired_(std::move(fired)) {}

// KDE's own shortcut service comes first in KDE's sessions: KDE's portal in 5.27
// takes a shortcut without giving it a key and opens the settings, and the key grab of an
// X11 client only gets the keys while one of its windows has the focus.
void SystemShortcuts::register_shortcut(const platform::ShortcutSpec& spec,
                                        std::function<void(Status)> done) {
  if (!kde_connected_) {
    kde_connected_ = true;
    if (kde_session() && bus_->connection()) {
      kde_shortcuts_ = std::make_unique<KdeShortcuts>(
          bus_, g_get_prgname() != nullptr ? g_get_prgname() : "shell", fired_);
    }
  }
  if (!kde_shortcuts_) {
    register_elsewhere(spec, std::move(done));
    return;
  }
  kde_shortcuts_->bind(spec, [this, spec, done = std::move(done)](std::optional<Status> outcome) mutable {
    if (outcome) {
      done(std::move(*outcome));
    } else {
      register_elsewhere(spec, std::move(done));
    }
  });
}

// The desktop's portal comes next where the session offers it: it works on Wayland, and
// desktops that keep the combination for themselves let the user pick another there.
void SystemShortcuts::register_elsewhere(const platform::ShortcutSpec& spec,
                                         std::function<void(Status)> done) {
  if (!portal_connected_) {
    portal_connected_ = true;
    auto portal = PortalShortcuts::connect(bus_, fired_);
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

Status SystemShortcuts::grab_key(const platform::ShortcutSpec& spec) {
  // The server would grant the grab all the same; the user would wait for presses that
  // never come.
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default()) != FALSE &&
      key_grab_out_of_reach(session_environment())) {
    return make_error(ErrorKind::unavailable, filled(spec.texts.grab_out_of_reach,
                                                     {{"key", key_label(spec.shortcut, spec.texts.keys)}}));
  }
  if (!key_grabber_) {
    key_grabber_ = SHELL_TRY(KeyGrabber::create(fired_, spec.texts));
  }
  return key_grabber_->grab(spec.shortcut, spec.texts);
}

}  // namespace shell::gtk
