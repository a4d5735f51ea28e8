/*
 * Builds libdbusmenu items from menu specs and hangs them under a root item in the order given.
 * The spec is turned into item properties once, at construction; afterwards the code here changes
 * only the check mark, which it writes to both the spec and the published item. The create()
 * functions make all the checks and return errors, so the constructors take their input as valid.
 */
#include "dbus/menu_items.hpp"

#include <algorithm>
#include <libdbusmenu-glib/menuitem.h>
#include <string>
#include <utility>

#include "keys/keysyms.hpp"

namespace shell::gtk {
namespace {

using platform::MenuItemSpec;

// The property holds a list of combinations, each a list of key names. This gives a list of one:
// the parts "A" and "B" become [["A", "B"]].
GVariant* shortcut_variant(const Shortcut& shortcut) {
  GVariantBuilder combination;
  g_variant_builder_init(&combination, G_VARIANT_TYPE("as"));
  for (const std::string& part : menu_shortcut_parts(shortcut)) {
    g_variant_builder_add(&combination, "s", part.c_str());
  }
  GVariantBuilder combinations;
  g_variant_builder_init(&combinations, G_VARIANT_TYPE("aas"));
  g_variant_builder_add_value(&combinations, g_variant_builder_end(&combination));
  return g_variant_builder_end(&combinations);
}

}  // namespace

// A separator may come without an identifier; any other kind is refused when its identifier is
// empty.
Result<std::shared_ptr<platform::NativeMenuItem>> DbusMenuItem::create(const MenuItemSpec& spec) {
  if (spec.kind != MenuItemSpec::Kind::separator && spec.id.empty()) {
    return make_error("a menu item needs an identifier");
  }
  return std::shared_ptr<platform::NativeMenuItem>(std::make_shared<DbusMenuItem>(spec));
}

DbusMenuItem::DbusMenuItem(MenuItemSpec spec) : spec_(std::move(spec)), item_(dbusmenu_menuitem_new()) {
  // A separator publishes its type and nothing else, so any label, accelerator or check state in
  // its spec has no effect.
  if (spec_.kind == MenuItemSpec::Kind::separator) {
    dbusmenu_menuitem_property_set(item_.get(), DBUSMENU_MENUITEM_PROP_TYPE, "separator");
    return;
  }
  dbusmenu_menuitem_property_set(item_.get(), DBUSMENU_MENUITEM_PROP_LABEL, spec_.label.c_str());
  dbusmenu_menuitem_property_set_bool(item_.get(), DBUSMENU_MENUITEM_PROP_ENABLED,
                                      spec_.enabled ? TRUE : FALSE);
  if (spec_.accelerator) {
    dbusmenu_menuitem_property_set_variant(item_.get(), DBUSMENU_MENUITEM_PROP_SHORTCUT,
                                           shortcut_variant(*spec_.accelerator));
  }
  if (spec_.kind == MenuItemSpec::Kind::check) {
    dbusmenu_menuitem_property_set(item_.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                   DBUSMENU_MENUITEM_TOGGLE_CHECK);
    // The first state takes the same path as later changes. The result can be dropped because the
    // only error is for items that are not check items.
    static_cast<void>(set_checked(spec_.checked));
  }
}

Status DbusMenuItem::set_checked(bool checked) {
  if (spec_.kind != MenuItemSpec::Kind::check) {
    return make_error("only a check item has a check mark");
  }
  // is_checked() reads the spec and the desktop reads the property, so both must change together.
  spec_.checked = checked;
  dbusmenu_menuitem_property_set_int(
      item_.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
      checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
  return {};
}

Result<std::shared_ptr<platform::NativeMenu>> DbusMenu::create(
    const std::vector<std::shared_ptr<platform::NativeMenuItem>>& items) {
  std::vector<std::shared_ptr<DbusMenuItem>> own;
  for (const auto& item : items) {
    auto exported = std::dynamic_pointer_cast<DbusMenuItem>(item);
    if (!exported) {
      return make_error("a menu can only hold items this desktop created");
    }
    // Two checks are needed because items get their parent only in the constructor. An item from
    // an existing menu has a parent already, while for {a, a} the second one still has none and is
    // found only in `own`. An error leaves every item unattached.
    if (dbusmenu_menuitem_get_parent(exported->native()) != nullptr ||
        std::find(own.begin(), own.end(), exported) != own.end()) {
      return make_error("the menu item \"" + exported->spec().id + "\" is already in a menu");
    }
    own.push_back(std::move(exported));
  }
  return std::shared_ptr<platform::NativeMenu>(std::make_shared<DbusMenu>(std::move(own)));
}

DbusMenu::DbusMenu(std::vector<std::shared_ptr<DbusMenuItem>> items)
    : items_(std::move(items)), root_(dbusmenu_menuitem_new()) {
  for (const auto& item : items_) {
    dbusmenu_menuitem_child_append(root_.get(), item->native());
  }
}

// Items can outlive the menu through other owners. They are detached here because create() turns
// away an item that still has a parent.
DbusMenu::~DbusMenu() {
  for (const auto& item : items_) {
    dbusmenu_menuitem_child_delete(root_.get(), item->native());
  }
}

}  // namespace shell::gtk
