/*
 * Ties a GTK search entry to WebKit's find controller. Edits reach search() through
 * "search-changed"; the controller answers later through its own signals, and those answers only
 * switch the no-match label on or off. The signal handlers carry this object as a bare pointer, so
 * they are disconnected before it goes.
 */
#include "find_bar.hpp"

#include "owned.hpp"
#include "signals.hpp"

namespace shell::gtk {
namespace {

constexpr auto kFindOptions =
    static_cast<guint32>(WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND);
constexpr int kMargin = 8;

}  // namespace

FindBar::FindBar(WebKitWebView* view, const WindowTexts& texts)
    : view_(view),
      finder_(webkit_web_view_get_find_controller(view)),
      bar_(sink_object(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6))),
      entry_(gtk_search_entry_new()),
      status_(gtk_label_new(nullptr)),
      no_match_(texts.find_no_match) {
  gtk_style_context_add_class(gtk_widget_get_style_context(bar_.get()), "shell-find-bar");
  gtk_widget_set_halign(bar_.get(), GTK_ALIGN_END);
  gtk_widget_set_valign(bar_.get(), GTK_ALIGN_START);
  gtk_widget_set_margin_top(bar_.get(), kMargin);
  gtk_widget_set_margin_end(bar_.get(), kMargin);
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), texts.find_placeholder.c_str());
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 24);
  gtk_box_pack_start(GTK_BOX(bar_.get()), entry_, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(bar_.get()), status_, FALSE, FALSE, 0);
  gtk_widget_show(entry_);
  // A show_all on the surrounding window skips the bar, which therefore stays hidden until open().
  // open() shows the box alone, so the entry was shown above, and the label waits for
  // show_no_match().
  gtk_widget_set_no_show_all(bar_.get(), TRUE);

  connect_signal(entry_, "search-changed", &FindBar::on_search_changed, this);
  connect_signal(entry_, "key-press-event", &FindBar::on_entry_key, this);
  connect_signal(finder_, "found-text", &FindBar::on_found, this);
  connect_signal(finder_, "failed-to-find-text", &FindBar::on_not_found, this);
}

FindBar::~FindBar() {
  // No reference is held on the finder, so the view must still exist here. The entry is still
  // there because bar_ is released only after this body.
  g_signal_handlers_disconnect_by_data(finder_, this);
  g_signal_handlers_disconnect_by_data(entry_, this);
}

void FindBar::open() {
  gtk_widget_show(bar_.get());
  gtk_widget_grab_focus(entry_);  // selects what was searched before, to be typed over
  // close() ended the search but left the text in the entry, so the matches have to be looked up
  // again.
  search();
}

void FindBar::close() {
  // Closing a bar that is already hidden must not pull the focus to the page.
  if (gtk_widget_get_visible(bar_.get()) == FALSE) return;
  webkit_find_controller_search_finish(finder_);
  gtk_widget_hide(bar_.get());
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void FindBar::search() {
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  // An empty entry starts no search, so no answer would come to clear an earlier no-match label.
  if (text == nullptr || *text == '\0') {
    webkit_find_controller_search_finish(finder_);
    show_no_match(false);
    return;
  }
  webkit_find_controller_search(finder_, text, kFindOptions, G_MAXUINT);
}

void FindBar::show_no_match(bool no_match) {
  gtk_label_set_text(GTK_LABEL(status_), no_match ? no_match_.c_str() : "");
  gtk_widget_set_visible(status_, no_match ? TRUE : FALSE);
}

void FindBar::on_search_changed(GtkSearchEntry* /*entry*/, gpointer self) {
  static_cast<FindBar*>(self)->search();
}

gboolean FindBar::on_entry_key(GtkWidget* /*entry*/, GdkEventKey* event, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  // TRUE keeps the key from the entry's own handling; FALSE lets ordinary typing through.
  switch (event->keyval) {
    case GDK_KEY_Escape:
      bar->close();
      return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      if ((event->state & GDK_SHIFT_MASK) != 0) {
        webkit_find_controller_search_previous(bar->finder_);
      } else {
        webkit_find_controller_search_next(bar->finder_);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

void FindBar::on_found(WebKitFindController* /*finder*/, guint /*count*/, gpointer self) {
  static_cast<FindBar*>(self)->show_no_match(false);
}

void FindBar::on_not_found(WebKitFindController* /*finder*/, gpointer self) {
  static_cast<FindBar*>(self)->show_no_match(true);
}

}  // namespace shell::gtk
