/*
 * Builds the find bar and keeps its match count in step with WebKit's find controller. Typing or
 * opening the bar starts a search and a separate count, whose results come back later as signals.
 * The controller reports how many matches there are but not which one is selected, so the bar
 * tracks that position itself, moving it by the same wrapping steps it asks of the controller.
 */
#include "window/find_bar.hpp"

#include <utility>

#include "downloads/download_figures.hpp"
#include "platform/owned.hpp"
#include "platform/signals.hpp"
#include "platform/text_pattern.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

// Used for both the search and the count, so that the total describes the matches being stepped
// through. Wrapping here is what step() imitates in its arithmetic.
constexpr auto kFindOptions =
    static_cast<guint32>(WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND);
constexpr int kMargin = 8;

void name_for_screen_readers(GtkWidget* widget, const std::string& name) {
  atk_object_set_name(gtk_widget_get_accessible(widget), name.c_str());
}

}  // namespace

// The bar is sunk because this object owns it. The entry and the label belong to the bar once
// packed and are kept as plain pointers.
FindBar::FindBar(WebKitWebView* view, WindowTexts texts)
    : view_(view),
      finder_(webkit_web_view_get_find_controller(view)),
      texts_(std::move(texts)),
      bar_(sink_object(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2))),
      entry_(gtk_search_entry_new()),
      status_(gtk_label_new(nullptr)) {
  gtk_style_context_add_class(gtk_widget_get_style_context(bar_.get()), "shell-find-bar");
  gtk_widget_set_halign(bar_.get(), GTK_ALIGN_END);
  gtk_widget_set_valign(bar_.get(), GTK_ALIGN_START);
  gtk_widget_set_margin_top(bar_.get(), kMargin);
  gtk_widget_set_margin_end(bar_.get(), kMargin);
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), texts_.find_placeholder.c_str());
  name_for_screen_readers(entry_, texts_.find_placeholder);  // GTK's own name is English
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 24);
  gtk_widget_set_margin_end(status_, 4);
  gtk_widget_set_margin_start(status_, 4);
  gtk_style_context_add_class(gtk_widget_get_style_context(status_), "dim-label");
  gtk_box_pack_start(GTK_BOX(bar_.get()), entry_, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(bar_.get()), status_, FALSE, FALSE, 0);
  gtk_widget_show(entry_);
  // The plus turns the lambda into the plain function pointer that add_button() takes; this object
  // travels as the user data instead of a capture.
  add_button(
      "go-up-symbolic", texts_.find_previous, +[](GtkButton* /*button*/, gpointer self) {
        call_guarded("the find bar's previous button", [&] { static_cast<FindBar*>(self)->step(false); });
      });
  add_button(
      "go-down-symbolic", texts_.find_next, +[](GtkButton* /*button*/, gpointer self) {
        call_guarded("the find bar's next button", [&] { static_cast<FindBar*>(self)->step(true); });
      });
  add_button(
      "window-close-symbolic", texts_.find_close, +[](GtkButton* /*button*/, gpointer self) {
        call_guarded("the find bar's close button", [&] { static_cast<FindBar*>(self)->close(); });
      });
  // Keeps a gtk_widget_show_all() on the window from revealing the bar. It would skip the children
  // as well, which is why they are shown one by one.
  gtk_widget_set_no_show_all(bar_.get(), TRUE);
  name_icons();

  entry_signals_.connect("search-changed", &FindBar::on_search_changed, this);
  entry_signals_.connect("key-press-event", &FindBar::on_entry_key, this);
  // After GTK's own accessible, which names an icon after its image file when it changes.
  entry_signals_.connect_after("notify::primary-icon-name", &FindBar::on_icon_changed, this);
  entry_signals_.connect_after("notify::secondary-icon-name", &FindBar::on_icon_changed, this);
  finder_signals_.connect("found-text", &FindBar::on_found, this);
  finder_signals_.connect("failed-to-find-text", &FindBar::on_not_found, this);
  finder_signals_.connect("counted-matches", &FindBar::on_counted, this);
}

void FindBar::add_button(const char* icon, const std::string& name, void (*clicked)(GtkButton*, gpointer)) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gtk_widget_set_tooltip_text(button, name.c_str());
  gtk_widget_set_focus_on_click(button, FALSE);  // the keys stay in the field
  name_for_screen_readers(button, name);
  gtk_box_pack_start(GTK_BOX(bar_.get()), button, FALSE, FALSE, 0);
  gtk_widget_show(button);
  connect_signal(button, "clicked", clicked, this);
}

// Runs again whenever an icon changes, because GTK then puts its own name back. The tooltips serve
// the pointer, the accessible names the screen reader.
void FindBar::name_icons() {
  gtk_entry_set_icon_tooltip_text(GTK_ENTRY(entry_), GTK_ENTRY_ICON_PRIMARY, texts_.find_icon.c_str());
  gtk_entry_set_icon_tooltip_text(GTK_ENTRY(entry_), GTK_ENTRY_ICON_SECONDARY, texts_.find_clear.c_str());
  AtkObject* accessible = gtk_widget_get_accessible(entry_);
  const int count = atk_object_get_n_accessible_children(accessible);
  for (int i = 0; i < count; ++i) {
    const OwnedObject<AtkObject> icon(atk_object_ref_accessible_child(accessible, i));
    if (icon == nullptr) continue;
    // GTK lists the icons there is, primary first.
    const bool primary =
        i == 0 && gtk_entry_get_icon_name(GTK_ENTRY(entry_), GTK_ENTRY_ICON_PRIMARY) != nullptr;
    // With both icons present, child 0 is the search icon and child 1 the clear icon. With only
    // the clear icon, that one is child 0, so the index alone does not tell them apart.
    atk_object_set_name(icon.get(), primary ? texts_.find_icon.c_str() : texts_.find_clear.c_str());
  }
}

void FindBar::open() {
  gtk_widget_show(bar_.get());
  gtk_widget_grab_focus(entry_);  // selects what was searched before, to be typed over
  // close() ended the previous search while its text stayed in the entry, so the search has to be
  // started anew.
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
  // Forgets the old figures first: until the new count arrives, counted_ is false and show_count()
  // shows nothing instead of a stale total.
  current_ = 0;
  total_ = 0;
  counted_ = false;
  if (text == nullptr || *text == '\0') {
    webkit_find_controller_search_finish(finder_);
    show_count();
    return;
  }
  // Assumes the first match is selected until the count is known; on_counted() lowers this to 0 if
  // there is none.
  current_ = 1;
  // Both calls return at once and answer through signals. G_MAXUINT sets no limit on the matches.
  webkit_find_controller_search(finder_, text, kFindOptions, G_MAXUINT);
  webkit_find_controller_count_matches(finder_, text, kFindOptions, G_MAXUINT);
}

void FindBar::step(bool forward) {
  // Positions run from 1 and wrap. Of 5 matches, forward goes from 2 to 3 and from 5 to 5 % 5 + 1
  // = 1; backward goes from 3 to 6 % 5 + 1 = 2 and from 1 to 4 % 5 + 1 = 5. Adding the total
  // before subtracting keeps the unsigned value from passing below zero, and the guard avoids a
  // remainder by 0.
  if (total_ > 0) current_ = forward ? current_ % total_ + 1 : (current_ + total_ - 2) % total_ + 1;
  if (forward) {
    webkit_find_controller_search_next(finder_);
  } else {
    webkit_find_controller_search_previous(finder_);
  }
  show_count();
}

void FindBar::show_count() {
  std::string status;
  // A known zero gets the no-match text, a known total the position and total, and an unfinished
  // count an empty label, which is hidden.
  if (counted_ && total_ == 0) {
    status = texts_.find_no_match;
  } else if (counted_) {
    status =
        filled(texts_.find_count, {{"current", std::to_string(current_)}, {"total", std::to_string(total_)}});
  }
  gtk_label_set_text(GTK_LABEL(status_), status.c_str());
  gtk_widget_set_visible(status_, status.empty() ? FALSE : TRUE);
}

void FindBar::on_search_changed(GtkSearchEntry* /*entry*/, gpointer self) {
  static_cast<FindBar*>(self)->search();
}

gboolean FindBar::on_entry_key(GtkWidget* /*entry*/, GdkEventKey* event, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  switch (event->keyval) {
    case GDK_KEY_Escape:
      bar->close();
      return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      // Only the Shift bit is tested, so Caps Lock or Num Lock does not change the direction.
      bar->step((event->state & GDK_SHIFT_MASK) == 0);
      return TRUE;
    default:
      // Lets the entry handle the key, which is how text gets typed.
      return FALSE;
  }
}

void FindBar::on_icon_changed(GObject* /*entry*/, GParamSpec* /*property*/, gpointer self) {
  static_cast<FindBar*>(self)->name_icons();
}

void FindBar::on_found(WebKitFindController* /*finder*/, guint /*count*/, gpointer self) {
  static_cast<FindBar*>(self)->show_count();
}

void FindBar::on_not_found(WebKitFindController* /*finder*/, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  // A failed search already settles the total as zero, so the message need not wait for the count.
  bar->counted_ = true;
  bar->total_ = 0;
  bar->show_count();
}

void FindBar::on_counted(WebKitFindController* /*finder*/, guint count, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  bar->counted_ = true;
  bar->total_ = count;
  // Brings the position within the total: 1 becomes 0 when nothing matched and stays 1 when there
  // are 12 matches.
  if (bar->current_ > count) bar->current_ = count;
  bar->show_count();
}

}  // namespace shell::gtk
