/*
 * Joins a menu and a status notifier item into one tray icon. Activating a menu entry reaches
 * on_item_activated with its Binding, and choose then updates a check mark, takes the click's
 * token from the notifier and calls the chosen handler.
 */
#include "dbus/tray_icon.hpp"

#include <utility>

#include "platform/signals.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {

Result<std::unique_ptr<platform::NativeTray>> TrayIcon::create(std::shared_ptr<SessionBus> bus,
                                                               const platform::TraySpec& spec,
                                                               Chosen chosen) {
  std::shared_ptr<DbusMenu> menu;
  if (spec.menu) {
    // No menu at all is allowed and gives a tray without one; a menu of another implementation
    // fails the cast and is an error.
    menu = std::dynamic_pointer_cast<DbusMenu>(spec.menu);
    if (!menu) {
      return make_error("a tray can only show a menu this desktop created");
    }
  }
  auto tray = std::make_unique<TrayIcon>(spec.id, std::move(menu), std::move(chosen));
  // The menu has been moved into the tray by now, so its root is read through tray->menu_.
  const StatusNotifierSpec notifier_spec{spec.id,
                                         spec.tooltip,
                                         spec.icon ? &*spec.icon : nullptr,
                                         spec.icon_name,
                                         spec.menu_on_left_click,
                                         tray->menu_ ? tray->menu_->root() : nullptr};
  tray->notifier_ = SHELL_TRY(StatusNotifierItem::create(std::move(bus), notifier_spec));
  return std::unique_ptr<platform::NativeTray>(std::move(tray));
}

TrayIcon::TrayIcon(std::string id, std::shared_ptr<DbusMenu> menu, Chosen chosen)
    : id_(std::move(id)), menu_(std::move(menu)), chosen_(std::move(chosen)) {
  if (!menu_) {
    return;
  }
  for (const auto& item : menu_->items()) {
    if (item->spec().kind == platform::MenuItemSpec::Kind::separator) {
      continue;
    }
    // Each Binding has its own heap allocation because the signal keeps its address, which must
    // not change when bindings_ grows.
    auto binding = std::make_unique<Binding>(Binding{this, item, SignalHandlers(item->native())});
    binding->signals.connect(DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, &TrayIcon::on_item_activated,
                             binding.get());
    bindings_.push_back(std::move(binding));
  }
}

void TrayIcon::on_item_activated(DbusmenuMenuitem* /*native*/, guint /*timestamp*/, gpointer binding) {
  const auto* bound = static_cast<const Binding*>(binding);
  bound->tray->choose(*bound->item);
}

void TrayIcon::choose(DbusMenuItem& item) {
  // Returns before the mark flips or the token is used up.
  if (!item.spec().enabled) {
    return;
  }
  // As a menu does, a chosen check item flips its mark before anyone hears of the choice.
  if (item.spec().kind == platform::MenuItemSpec::Kind::check) {
    static_cast<void>(item.set_checked(!item.spec().checked));
  }
  // Taking the token clears it, so a second choice cannot reuse it. notifier_ is null until create
  // has finished.
  std::string token = notifier_ ? notifier_->take_activation_token() : std::string();
  call_guarded("the menu handler", [&] { chosen_(id_, item.spec().id, std::move(token)); });
}

}  // namespace shell::gtk
