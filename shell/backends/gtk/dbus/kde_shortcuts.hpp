#pragma once

// System-wide shortcuts through KDE's own shortcut service, which KWin runs on the session
// bus: the desktop holds the key itself for Wayland and X11 clients alike, lists the shortcut
// under the application in its settings, and lets the user give it another key there, which
// counts at once and from then on. Where the combination serves another action already, the
// service gives none; the user's choice of another one still reaches the application.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "dbus/session_bus.hpp"
#include "platform/owned.hpp"
#include "shell/platform.hpp"
#include "shell/result.hpp"
#include "shell/shortcut.hpp"

namespace shell::gtk {

// Whether the session is KDE's (XDG_CURRENT_DESKTOP names it): elsewhere the service may run
// all the same, started by a KDE program, but without KWin it gets no keys under Wayland.
bool kde_session();

class KdeShortcuts {
 public:
  using Fired = std::function<void(const Shortcut&, ShortcutState)>;
  // Nothing where the session has no such service or it fails; else the service's word.
  using Done = std::function<void(std::optional<Status>)>;

  // Under `component`, the application's name in the desktop's settings. `bus` has its
  // connection already.
  KdeShortcuts(std::shared_ptr<SessionBus> bus, std::string component, Fired fired);
  ~KdeShortcuts();
  KdeShortcuts(const KdeShortcuts&) = delete;
  KdeShortcuts& operator=(const KdeShortcuts&) = delete;

  void bind(const platform::ShortcutSpec& spec, Done done);

 private:
  struct Bound {
    std::string action;
    Shortcut shortcut;
  };

  void call(const char* method, GVariant* parameters, const GVariantType* reply_type,
            SessionBus::Reply reply);
  void deliver(GVariant* parameters, ShortcutState state) const;

  std::shared_ptr<SessionBus> bus_;
  OwnedObject<GCancellable> cancellable_;
  std::string component_;
  Fired fired_;
  std::vector<Bound> bound_;
  BusRegistration pressed_subscription_;
  BusRegistration released_subscription_;
};

}  // namespace shell::gtk
