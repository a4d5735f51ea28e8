#include "seam/system_shortcuts.hpp"

#include <utility>

#include <gdk/gdkx.h>
// Xlib names a macro after the shell's status type.
#undef Status

namespace shell::gtk {

SystemShortcuts::SystemShortcuts(std::shared_ptr<SessionBus> bus, Fired fired)
    : bus_(std::move(bus)), fired_(std::move(fired)) {}

// The desktop's portal comes first where the session offers it: it works on Wayland, and
// desktops that keep the combination for themselves let the user pick another there.
void SystemShortcuts::register_shortcut(const platform::ShortcutSpec& spec,
                                        std::function<void(Status)> done) {
  if (!portal_connected_) {
    portal_connected_ = true;
    auto portal = PortalShortcuts::connect(bus_, fired_);
    if (portal) {
      portal_shortcuts_ = std::move(portal.value());
    }
  }
  if (!portal_shortcuts_) {
    done(grab_key(spec.shortcut));
    return;
  }
  portal_shortcuts_->when_known([this, spec, done = std::move(done)](bool offered) mutable {
    if (offered) {
      // A portal that refuses or fails is not the last word where X11 is there: the key
      // grab may still get the combination, and only its failure is then worth telling.
      portal_shortcuts_->bind(spec, [this, shortcut = spec.shortcut, done = std::move(done)](Status bound) {
        if (!bound && GDK_IS_X11_DISPLAY(gdk_display_get_default()) != FALSE) {
          bound = grab_key(shortcut);
        }
        done(std::move(bound));
      });
    } else {
      done(grab_key(spec.shortcut));
    }
  });
}

Status SystemShortcuts::grab_key(const Shortcut& shortcut) {
  if (!key_grabber_) {
    key_grabber_ = SHELL_TRY(KeyGrabber::create(fired_));
  }
  return key_grabber_->grab(shortcut);
}

}  // namespace shell::gtk
