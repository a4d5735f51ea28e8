#pragma once

// Menu entries and the tray icon. Entries are native objects created on the main thread;
// a check item's handle can be kept to change its mark later.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/config.hpp"
#include "shell/result.hpp"

namespace shell {

class AppHandle;
namespace platform {
class NativeMenuItem;
class NativeMenu;
}  // namespace platform

class MenuItem {
 public:
  // `accelerator` is accelerator text ("Alt+Space"); text the shell cannot read leaves the
  // item without one.
  static Result<MenuItem> create(const AppHandle& app, std::string id, std::string label, bool enabled,
                                 std::optional<std::string_view> accelerator);
  [[nodiscard]] const std::string& id() const;
  [[nodiscard]] std::shared_ptr<platform::NativeMenuItem> native() const { return native_; }

 private:
  explicit MenuItem(std::shared_ptr<platform::NativeMenuItem> native) : native_(std::move(native)) {}
  std::shared_ptr<platform::NativeMenuItem> native_;
};

class CheckMenuItem {
 public:
  static Result<CheckMenuItem> create(const AppHandle& app, std::string id, std::string label, bool enabled,
                                      bool checked, std::optional<std::string_view> accelerator);
  [[nodiscard]] const std::string& id() const;
  Status set_checked(bool checked) const;
  [[nodiscard]] Result<bool> is_checked() const;
  [[nodiscard]] std::shared_ptr<platform::NativeMenuItem> native() const { return native_; }

 private:
  explicit CheckMenuItem(std::shared_ptr<platform::NativeMenuItem> native) : native_(std::move(native)) {}
  std::shared_ptr<platform::NativeMenuItem> native_;
};

class Separator {
 public:
  static Result<Separator> create(const AppHandle& app);
  [[nodiscard]] std::shared_ptr<platform::NativeMenuItem> native() const { return native_; }

 private:
  explicit Separator(std::shared_ptr<platform::NativeMenuItem> native) : native_(std::move(native)) {}
  std::shared_ptr<platform::NativeMenuItem> native_;
};

using MenuEntry = std::variant<MenuItem, CheckMenuItem, Separator>;

class Menu {
 public:
  static Result<Menu> with_items(const AppHandle& app, const std::vector<MenuEntry>& entries);
  [[nodiscard]] std::shared_ptr<platform::NativeMenu> native() const { return native_; }

 private:
  explicit Menu(std::shared_ptr<platform::NativeMenu> native) : native_(std::move(native)) {}
  std::shared_ptr<platform::NativeMenu> native_;
};

// Called on the main thread with the identifier of the chosen item.
using MenuEventHandler = std::function<void(const AppHandle& app, std::string_view item_id)>;

// The built icon stays in the tray until the process ends, whether or not its handle is kept.
class TrayIconBuilder {
 public:
  explicit TrayIconBuilder(std::string id);
  TrayIconBuilder& tooltip(std::string tooltip);
  TrayIconBuilder& menu(Menu menu);
  TrayIconBuilder& show_menu_on_left_click(bool show);
  TrayIconBuilder& on_menu_event(MenuEventHandler handler);
  TrayIconBuilder& icon(Image image);
  TrayIconBuilder& icon_name(std::string name);
  Status build(const AppHandle& app);

 private:
  std::string id_;
  std::string tooltip_;
  std::optional<Menu> menu_;
  bool menu_on_left_click_ = false;
  MenuEventHandler handler_;
  std::optional<Image> icon_;
  std::string icon_name_;
};

}  // namespace shell
