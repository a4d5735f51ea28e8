#pragma once

// System-wide shortcuts by whichever way the session offers: KDE's own shortcut service in
// KDE's sessions, then the desktop portal where there is one, an X11 key grab otherwise or
// where the portal did not bind the combination.

#include <functional>
#include <memory>

#include "dbus/kde_shortcuts.hpp"
#include "dbus/portal_shortcuts.hpp"
#include "dbus/session_bus.hpp"
#include "keys/x11_key_grab.hpp"
#include "shell/platform.hpp"
#include "shell/shortcut.hpp"

namespace shell::gtk {

class SystemShortcuts {
 public:
  using Fired = std::function<void(const Shortcut&, ShortcutState)>;

  SystemShortcuts(std::shared_ptr<SessionBus> bus, Fired fired);

  void register_shortcut(const platform::ShortcutSpec& spec, std::function<void(Status)> done);

 private:
  void register_elsewhere(const platform::ShortcutSpec& spec, std::function<void(Status)> done);
  Status grab_key(const platform::ShortcutSpec& spec);

  std::shared_ptr<SessionBus> bus_;
  Fired fired_;
  std::unique_ptr<KeyGrabber> key_grabber_;
  std::unique_ptr<KdeShortcuts> kde_shortcuts_;
  bool kde_connected_ = false;  // tried once; null after outside KDE or without a session bus
  std::unique_ptr<PortalShortcuts> portal_shortcuts_;
  bool portal_connected_ = false;  // tried once; null after when there is no session bus
};

}  // namespace shell::gtk
