/*
 * Turns descriptions of menus and tray icons into native objects. Each kind of entry fills a
 * MenuItemSpec and sends it through create_item, which reaches the backend by way of the
 * application's Core. Identifiers and check marks are read back from the native item. Entries must
 * exist before the menu that lists them, and the menu before the tray that shows it; the tray
 * builder only collects settings until build hands them to the Core.
 */
#include "shell/menu.hpp"

#include <utility>

#include "core.hpp"
#include "shell/shortcut.hpp"

namespace shell {

namespace {

using detail::Core;

Result<std::shared_ptr<platform::NativeMenuItem>> create_item(const AppHandle& app,
                                                              const platform::MenuItemSpec& spec) {
  // Core::of ends the process when the application is gone, so only the wrong thread and a backend
  // failure come back as errors.
  Core& core = Core::of(app);
  if (!core.on_main_thread()) return make_error("menu entries are created on the main thread");
  return core.platform().create_menu_item(spec);
}

// Text the shell cannot read leaves the item without an accelerator; it is not an error.
std::optional<Shortcut> accelerator_of(std::optional<std::string_view> text) {
  // An absent accelerator and an unreadable one both end up as nothing, so a caller that must tell
  // them apart has to call parse_accelerator itself.
  return text ? parse_accelerator(*text) : std::nullopt;
}

}  // namespace

Result<MenuItem> MenuItem::create(const AppHandle& app, std::string id, std::string label, bool enabled,
                                  std::optional<std::string_view> accelerator) {
  platform::MenuItemSpec spec;
  spec.kind = platform::MenuItemSpec::Kind::normal;
  spec.id = std::move(id);
  spec.label = std::move(label);
  spec.enabled = enabled;
  spec.accelerator = accelerator_of(accelerator);
  return MenuItem(SHELL_TRY(create_item(app, spec)));
}

const std::string& MenuItem::id() const {
  // The reference points at the native item's own spec, so it must not be kept longer than the
  // item.
  return native_->spec().id;
}

Result<CheckMenuItem> CheckMenuItem::create(const AppHandle& app, std::string id, std::string label,
                                            bool enabled, bool checked,
                                            std::optional<std::string_view> accelerator) {
  platform::MenuItemSpec spec;
  spec.kind = platform::MenuItemSpec::Kind::check;
  spec.id = std::move(id);
  spec.label = std::move(label);
  spec.enabled = enabled;
  spec.checked = checked;
  spec.accelerator = accelerator_of(accelerator);
  return CheckMenuItem(SHELL_TRY(create_item(app, spec)));
}

const std::string& CheckMenuItem::id() const {
  return native_->spec().id;
}

Status CheckMenuItem::set_checked(bool checked) const {
  return native_->set_checked(checked);
}

Result<bool> CheckMenuItem::is_checked() const {
  return native_->is_checked();
}

Result<Separator> Separator::create(const AppHandle& app) {
  platform::MenuItemSpec spec;
  // Only the kind is set; identifier and label keep their defaults, so a separator has no
  // identifier to recognise it by in a menu event handler.
  spec.kind = platform::MenuItemSpec::Kind::separator;
  return Separator(SHELL_TRY(create_item(app, spec)));
}

Result<Menu> Menu::with_items(const AppHandle& app, const std::vector<MenuEntry>& entries) {
  Core& core = Core::of(app);
  if (!core.on_main_thread()) return make_error("menus are created on the main thread");
  std::vector<std::shared_ptr<platform::NativeMenuItem>> items;
  items.reserve(entries.size());
  for (const MenuEntry& entry : entries) {
    // The generic lambda is compiled for each alternative of MenuEntry, so a new kind of entry
    // needs a native() that converts to the same shared pointer. The order of entries is the order
    // passed to the backend.
    items.push_back(std::visit([](const auto& item) { return item.native(); }, entry));
  }
  return Menu(SHELL_TRY(core.platform().create_menu(items)));
}

TrayIconBuilder::TrayIconBuilder(std::string id) : id_(std::move(id)) {}

TrayIconBuilder& TrayIconBuilder::tooltip(std::string tooltip) {
  tooltip_ = std::move(tooltip);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::menu(Menu menu) {
  menu_ = std::move(menu);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::show_menu_on_left_click(bool show) {
  menu_on_left_click_ = show;
  return *this;
}

TrayIconBuilder& TrayIconBuilder::on_menu_event(MenuEventHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::icon(Image image) {
  icon_ = image;
  return *this;
}

TrayIconBuilder& TrayIconBuilder::icon_name(std::string name) {
  icon_name_ = std::move(name);
  return *this;
}

// Settings are copied out of the builder, not moved, so it keeps its values after the call. The
// handler travels beside the spec because the Core, not the backend, runs it when a menu item is
// chosen.
Status TrayIconBuilder::build(const AppHandle& app) {
  platform::TraySpec spec;
  spec.id = id_;
  spec.tooltip = tooltip_;
  spec.icon = icon_;
  spec.icon_name = icon_name_;
  spec.menu_on_left_click = menu_on_left_click_;
  // Without a menu the spec keeps its default.
  if (menu_) spec.menu = menu_->native();
  return Core::of(app).add_tray(spec, handler_);
}

}  // namespace shell
