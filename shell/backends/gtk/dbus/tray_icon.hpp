#pragma once

// The platform's tray icon: a status notifier item whose exported menu reports the chosen
// entries back to the shell.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glib.h>

#include "dbus/menu_items.hpp"
#include "dbus/session_bus.hpp"
#include "dbus/status_notifier.hpp"
#include "platform/signals.hpp"
#include "shell/platform.hpp"

namespace shell::gtk {

class TrayIcon final : public platform::NativeTray {
 public:
  // `activation_token`: the host's token for the click, or empty.
  using Chosen =
      std::function<void(std::string_view tray_id, std::string_view item_id, std::string activation_token)>;

  static Result<std::unique_ptr<platform::NativeTray>> create(std::shared_ptr<SessionBus> bus,
                                                              const platform::TraySpec& spec, Chosen chosen);

  TrayIcon(std::string id, std::shared_ptr<DbusMenu> menu, Chosen chosen);
  ~TrayIcon() override = default;
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

 private:
  struct Binding {
    TrayIcon* tray;
    std::shared_ptr<DbusMenuItem> item;
    SignalHandlers signals;
  };

  static void on_item_activated(DbusmenuMenuitem* native, guint timestamp, gpointer binding);
  void choose(DbusMenuItem& item);

  std::string id_;
  std::shared_ptr<DbusMenu> menu_;
  Chosen chosen_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::unique_ptr<StatusNotifierItem> notifier_;
};

}  // namespace shell::gtk
