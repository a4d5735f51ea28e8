/*
 * Trims the context menu WebKit has built before it is shown. The signal handler flattens the menu
 * into a list of actions and separators, a function free of any widget decides which entries stay,
 * and the rest are removed from the menu. Submenus go through the same steps first, since whether
 * their parent entry stays depends on what is left in them.
 */
#include "page/context_menu.hpp"

#include <cstddef>

#include "platform/signals.hpp"

namespace shell::gtk {
namespace {

// Removes what does not stay, submenus included; true when nothing is left.
bool trim(WebKitContextMenu* menu) {
  // The two vectors grow together, one element each per menu item, so an index into the decision
  // names the same item. Removal waits until the walk is over, because it changes the list being
  // walked.
  std::vector<WebKitContextMenuItem*> items;
  std::vector<std::optional<WebKitContextMenuAction>> entries;
  for (GList* link = webkit_context_menu_get_items(menu); link != nullptr; link = link->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(link->data);
    items.push_back(item);
    if (webkit_context_menu_item_is_separator(item) != FALSE) {
      entries.emplace_back(std::nullopt);
      continue;
    }
    // The submenu is trimmed only if its own entry would stay; a rejected entry takes its submenu
    // along untouched.
    WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item);
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    // A submenu left empty goes with its entry.
    const bool emptied = submenu != nullptr && keeps_context_menu_action(action) && trim(submenu);
    // The custom action stands in for an emptied submenu because keeps_context_menu_action does
    // not list it, so the entry is dropped like any other rejected one.
    entries.emplace_back(emptied ? WEBKIT_CONTEXT_MENU_ACTION_CUSTOM : action);
  }
  const std::vector<bool> kept = kept_context_menu_entries(entries);
  bool any = false;
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (kept[index]) {
      any = true;
    } else {
      webkit_context_menu_remove(menu, items[index]);
    }
  }
  return !any;
}

gboolean on_context_menu(WebKitWebView* /*view*/, WebKitContextMenu* menu, GdkEvent* /*event*/,
                         WebKitHitTestResult* /*hit*/, gpointer /*data*/) {
  // TRUE tells WebKit that the signal was handled and no menu should appear; FALSE lets it show
  // the trimmed one.
  return trim(menu) ? TRUE : FALSE;  // nothing left: no menu at all
}

}  // namespace

// This is a list of what may stay, so an action must be added here before it can appear. The
// custom action has to remain outside it, as trim uses that value to drop emptied submenus.
bool keeps_context_menu_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:  // in this window, through the navigation hook
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
    case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE:
      return true;
    default:
      // New windows, downloads that skip the window's rules, the inspector, entries this
      // toolkit draws but never carries out (outline), and whatever WebKit adds later.
      return false;
  }
}

std::vector<bool> kept_context_menu_entries(
    const std::vector<std::optional<WebKitContextMenuAction>>& entries) {
  // Take back, separator, a rejected action, separator, copy, separator. Back stays, the separator
  // at 1 waits, the one at 3 is ignored because one is already waiting, and copy confirms both 1
  // and 4. The last separator is never confirmed, so 0, 1 and 4 stay.
  std::vector<bool> kept(entries.size(), false);
  bool after_kept_action = false;
  std::optional<std::size_t> waiting_separator;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    if (!entries[index]) {
      // A separator before the first kept action is not even remembered, so the menu cannot open
      // with one.
      if (after_kept_action && !waiting_separator) waiting_separator = index;
      continue;
    }
    if (!keeps_context_menu_action(*entries[index])) continue;
    if (waiting_separator) kept[*waiting_separator] = true;
    waiting_separator.reset();
    kept[index] = true;
    after_kept_action = true;
  }
  return kept;
}

void show_only_working_context_items(WebKitWebView* view) {
  connect_signal(view, "context-menu", &on_context_menu, nullptr);
}

}  // namespace shell::gtk
