/*
 * Wraps libdbusmenu items as the platform's menu items and menus. Each wrapper owns its native
 * object and lends it out as a plain pointer, and a menu shares ownership of its items for as long
 * as it lives.
 */
#pragma once

// Menu entries as exported menu items: the tray's menu is drawn by the desktop's tray host
// from what these items publish over D-Bus.

#include <libdbusmenu-glib/menuitem.h>
#include <memory>
#include <vector>

#include "platform/owned.hpp"
#include "shell/platform.hpp"

namespace shell::gtk {

class DbusMenuItem final : public platform::NativeMenuItem {
 public:
  static Result<std::shared_ptr<platform::NativeMenuItem>> create(const platform::MenuItemSpec& spec);

  explicit DbusMenuItem(platform::MenuItemSpec spec);
  DbusMenuItem(const DbusMenuItem&) = delete;
  DbusMenuItem& operator=(const DbusMenuItem&) = delete;

  [[nodiscard]] const platform::MenuItemSpec& spec() const override { return spec_; }
  Status set_checked(bool checked) override;
  // Answers from the stored spec, without asking the native item.
  Result<bool> is_checked() override { return spec_.checked; }

  // Borrowed: valid while this object lives, unless the receiver takes its own reference.
  [[nodiscard]] DbusmenuMenuitem* native() const { return item_.get(); }

 private:
  // Kept current by set_checked(), so it is more than the creation-time input.
  platform::MenuItemSpec spec_;
  OwnedObject<DbusmenuMenuitem> item_;
};

class DbusMenu final : public platform::NativeMenu {
 public:
  static Result<std::shared_ptr<platform::NativeMenu>> create(
      const std::vector<std::shared_ptr<platform::NativeMenuItem>>& items);

  explicit DbusMenu(std::vector<std::shared_ptr<DbusMenuItem>> items);
  ~DbusMenu() override;
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  [[nodiscard]] DbusmenuMenuitem* root() const { return root_.get(); }
  [[nodiscard]] const std::vector<std::shared_ptr<DbusMenuItem>>& items() const { return items_; }

 private:
  // In menu order; the destructor needs them to detach each native item from the root.
  std::vector<std::shared_ptr<DbusMenuItem>> items_;
  OwnedObject<DbusmenuMenuitem> root_;
};

}  // namespace shell::gtk
