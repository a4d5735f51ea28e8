#pragma once

// Menu items, menus and tray icons of the simulated desktop. An item's record is shared by
// its handle and every menu that lists it, so a check mark set through the handle shows in
// the tray's menu at once.

#include <memory>
#include <vector>

#include "desktop_state.hpp"
#include "shell/platform.hpp"

namespace shell::sim::detail {

class SimMenuItem final : public platform::NativeMenuItem {
 public:
  SimMenuItem(DesktopState& desktop, std::shared_ptr<MenuItemRecord> record)
      : desktop_(desktop), record_(std::move(record)) {}

  [[nodiscard]] const platform::MenuItemSpec& spec() const override { return record_->spec; }
  Status set_checked(bool checked) override;
  Result<bool> is_checked() override;

  [[nodiscard]] const std::shared_ptr<MenuItemRecord>& record() const { return record_; }

 private:
  DesktopState& desktop_;
  std::shared_ptr<MenuItemRecord> record_;
};

class SimMenu final : public platform::NativeMenu {
 public:
  explicit SimMenu(std::vector<std::shared_ptr<MenuItemRecord>> items) : items_(std::move(items)) {}
  [[nodiscard]] const std::vector<std::shared_ptr<MenuItemRecord>>& items() const { return items_; }

 private:
  std::vector<std::shared_ptr<MenuItemRecord>> items_;
};

class SimTray final : public platform::NativeTray {
 public:
  explicit SimTray(TrayRecord& record) : record_(record) {}
  ~SimTray() override { record_.destroyed = true; }
  SimTray(const SimTray&) = delete;
  SimTray& operator=(const SimTray&) = delete;
  SimTray(SimTray&&) = delete;
  SimTray& operator=(SimTray&&) = delete;

 private:
  TrayRecord& record_;
};

}  // namespace shell::sim::detail
