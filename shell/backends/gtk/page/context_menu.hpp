#pragma once

// The page's context menu, with only what works in a window that is the only one: no entry
// that opens a second window, none that fetches an address past the navigation hook and the
// window's download rules, no inspector, no spelling panel that GTK does not have.

#include <optional>
#include <vector>

#include <webkit2/webkit2.h>

namespace shell::gtk {

bool keeps_context_menu_action(WebKitContextMenuAction action);

// Which of a menu's entries, in order, stay: each is an action, or nothing for a separator.
// The kept actions stay, and one separator between two of them where the menu had any.
std::vector<bool> kept_context_menu_entries(
    const std::vector<std::optional<WebKitContextMenuAction>>& entries);

// Trims each menu WebKit is about to show over the page in `view`.
void show_only_working_context_items(WebKitWebView* view);

}  // namespace shell::gtk
