/*
 * Reads and writes the check mark in the item's shared record, logging each request first under
 * the item's id; an item of another kind refuses to be set.
 */
#include "sim_menu.hpp"

namespace shell::sim::detail {

Status SimMenuItem::set_checked(bool checked) {
  SHELL_TRY(desktop_.request(record_->spec.id, "set_checked", checked ? "true" : "false"));
  if (record_->spec.kind != platform::MenuItemSpec::Kind::check) {
    return desktop_.fail_last("the menu item " + record_->spec.id + " has no check mark");
  }
  record_->spec.checked = checked;
  return {};
}

Result<bool> SimMenuItem::is_checked() {
  SHELL_TRY(desktop_.request(record_->spec.id, "is_checked"));
  return record_->spec.checked;
}

}  // namespace shell::sim::detail
