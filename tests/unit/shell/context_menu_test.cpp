// What the Linux backend leaves in a page's context menu: the entries that work in the one
// window, with the separators tidied around what was taken out.

#include "page/context_menu.hpp"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

struct ActionCase {
  WebKitContextMenuAction action;
  bool kept;
};

TEST(ContextMenu, KeepsWhatWorksInTheOneWindowAndDropsTheRest) {
  // Entries that open another window or save to disk are dropped, while opening a link in place
  // and copying addresses are kept. The inspector, the outline style, custom entries and the empty
  // action go too. A new WebKit action needs a row here as well as a decision in the filter.
  const std::vector<ActionCase> cases{
      {WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, true},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, false},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, true},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, false},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, true},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, true},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, true},
      {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, true},
      {WEBKIT_CONTEXT_MENU_ACTION_STOP, true},
      {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, true},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY, true},
      {WEBKIT_CONTEXT_MENU_ACTION_CUT, true},
      {WEBKIT_CONTEXT_MENU_ACTION_PASTE, true},
      {WEBKIT_CONTEXT_MENU_ACTION_DELETE, true},
      {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, true},
      {WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, true},
      {WEBKIT_CONTEXT_MENU_ACTION_UNICODE, true},
      {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, true},
      {WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND, true},
      {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, true},
      {WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, true},
      {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR, true},
      {WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU, true},
      {WEBKIT_CONTEXT_MENU_ACTION_BOLD, true},
      {WEBKIT_CONTEXT_MENU_ACTION_ITALIC, true},
      {WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE, true},
      {WEBKIT_CONTEXT_MENU_ACTION_OUTLINE, false},
      {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW, false},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD, true},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD, true},
      {WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS, true},
      {WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP, true},
      {WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN, true},
      {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY, true},
      {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE, true},
      {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE, true},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK, false},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK, false},
      {WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, true},
      {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, true},
      {WEBKIT_CONTEXT_MENU_ACTION_CUSTOM, false},
      // An action a later WebKit adds is left out until someone looks at what it does.
      {static_cast<WebKitContextMenuAction>(WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT + 1), false},
  };
  // Each row is checked even after one fails. The action is printed as its number, to be looked up
  // in WebKit's enumeration.
  for (const ActionCase& c : cases) {
    EXPECT_EQ(keeps_context_menu_action(c.action), c.kept) << "action " << static_cast<int>(c.action);
  }
}

using Entry = std::optional<WebKitContextMenuAction>;
// A separator has no action, so it is told apart from a dropped entry by being empty. Whether it
// stays depends on its neighbours alone.
constexpr Entry kSeparator = std::nullopt;
// Of the names below, kOpen, kCopyLink and kReload are kept by the action table above; kNewWindow,
// kDownload and kInspect are dropped. The expected flags follow from that.
constexpr Entry kOpen = WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK;
constexpr Entry kNewWindow = WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW;
constexpr Entry kDownload = WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK;
constexpr Entry kCopyLink = WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD;
constexpr Entry kReload = WEBKIT_CONTEXT_MENU_ACTION_RELOAD;
constexpr Entry kInspect = WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT;

struct MenuCase {
  const char* name;
  std::vector<Entry> entries;
  // One flag for each entry, separators included, in the same order. The flags must line up with
  // the entries by position, since the filter answers with flags rather than with a shorter list.
  std::vector<bool> kept;
};

TEST(ContextMenu, LeavesOneSeparatorBetweenKeptEntriesAndNoneAtTheEnds) {
  // A separator stays only if a kept entry comes somewhere before it, another comes somewhere
  // after it, and no separator has been kept since the last kept entry. In "separators around a
  // dropped group" the first one stays because kReload follows in the end, and the second goes
  // because the first already divides kOpen from kReload. In "separator before a dropped group"
  // nothing kept follows, so the separator goes, which can be known only by looking ahead.
  const std::vector<MenuCase> cases{
      // As WebKit builds it over a link.
      {"link", {kOpen, kNewWindow, kDownload, kCopyLink}, {true, false, false, true}},
      {"link then page", {kOpen, kNewWindow, kSeparator, kReload}, {true, false, true, true}},
      {"separator before a dropped group", {kReload, kSeparator, kInspect}, {true, false, false}},
      {"separator after a dropped group", {kNewWindow, kSeparator, kReload}, {false, false, true}},
      {"two separators in a row", {kOpen, kSeparator, kSeparator, kReload}, {true, true, false, true}},
      {"separators around a dropped group",
       {kOpen, kSeparator, kDownload, kSeparator, kReload},
       {true, true, false, false, true}},
      {"nothing kept", {kNewWindow, kSeparator, kInspect}, {false, false, false}},
      {"empty", {}, {}},
  };
  for (const MenuCase& c : cases) {
    // The whole vector is compared, so an answer of the wrong length fails too; an empty menu must
    // give an empty answer.
    EXPECT_EQ(kept_context_menu_entries(c.entries), c.kept) << c.name;
  }
}

}  // namespace
}  // namespace shell::gtk
