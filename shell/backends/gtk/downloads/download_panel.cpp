/*
 * Shows a web view's downloads as a stack of cards floating over the page, each with a line of
 * text, progress and buttons. The panel is stored on the view and lives as long as it does, while
 * the widgets belong to the overlay and may go first; stack_ is then null and later updates do
 * nothing. Each report goes through show, which finds or builds the row for its id, refreshes it,
 * swaps the buttons when the phase changes and lets show_newest decide which rows are visible.
 * Buttons carry only the id, so a press looks its row up afresh.
 */
#include "downloads/download_panel.hpp"

#include <utility>

#include "downloads/download_figures.hpp"
#include "platform/default_handler.hpp"
#include "platform/overlay_layer.hpp"
#include "platform/owned.hpp"
#include "platform/signals.hpp"
#include "platform/text_pattern.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kPanelKey = "shell-download-panel";
constexpr const char* kRowIdKey = "shell-download-row";
constexpr int kMargin = 12;
constexpr int kRowWidth = 380;
// More rows would cover the page; the oldest give way and are counted instead.
constexpr std::size_t kShownRows = 3;

void name_for_screen_readers(GtkWidget* widget, const std::string& name) {
  atk_object_set_name(gtk_widget_get_accessible(widget), name.c_str());
}

// Escapes what a URI cannot hold, so "a b" becomes "a%20b". A path that GLib cannot convert, such
// as a relative one, gives an empty string rather than a null pointer.
std::string file_uri(const std::string& path) {
  const OwnedText uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? uri.get() : "";
}

// What a button of a row does; the row is found again by its id, as it may be gone.
struct ButtonAction {
  DownloadPanel* panel;
  std::uint64_t id;
  void (*act)(DownloadPanel&, std::uint64_t);
};

}  // namespace

// The view deletes the panel when it is finalized. Attaching again to the same view would delete
// the earlier panel, as the key holds one value.
void DownloadPanel::attach(GtkOverlay* overlay, WebKitWebView* view, const WindowTexts& texts) {
  g_object_set_data_full(G_OBJECT(view), kPanelKey,
                         new DownloadPanel(overlay, texts),  // NOLINT: owned by the view
                         [](gpointer panel) { delete static_cast<DownloadPanel*>(panel); });
}

// Null for a null view as well as for one that never had a panel attached, so callers must check.
DownloadPanel* DownloadPanel::of(WebKitWebView* view) {
  return view != nullptr ? static_cast<DownloadPanel*>(g_object_get_data(G_OBJECT(view), kPanelKey))
                         : nullptr;
}

DownloadPanel::DownloadPanel(GtkOverlay* overlay, WindowTexts texts)
    : texts_(std::move(texts)),
      stack_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 6)),
      more_(gtk_label_new(nullptr)) {
  gtk_widget_set_halign(stack_, GTK_ALIGN_END);
  gtk_widget_set_valign(stack_, GTK_ALIGN_END);
  gtk_widget_set_margin_end(stack_, kMargin);
  gtk_widget_set_margin_bottom(stack_, kMargin);
  gtk_widget_set_no_show_all(stack_, TRUE);  // shown with its first row
  gtk_style_context_add_class(gtk_widget_get_style_context(more_), "app-notification");
  gtk_label_set_xalign(GTK_LABEL(more_), 0);
  // Keeps a show_all on a parent from revealing the line; show_newest alone turns it on and off.
  gtk_widget_set_no_show_all(more_, TRUE);
  // Packed from the end while rows are packed from the start, so the count stays below all rows,
  // however many are added later.
  gtk_box_pack_end(GTK_BOX(stack_), more_, FALSE, FALSE, 0);
  float_over(overlay, stack_, Cover::children);
  stack_signals_.connect("destroy", &DownloadPanel::on_stack_destroyed, this);
}

// Destroying the stack destroys the rows' widgets with it, so the pointers to them are dropped
// here. more_ is not reset: code that uses it must check stack_ first, as show_newest does.
void DownloadPanel::on_stack_destroyed(GtkWidget* /*widget*/, gpointer self) {
  auto* panel = static_cast<DownloadPanel*>(self);
  panel->stack_ = nullptr;
  panel->rows_.clear();
}

// Builds the row on the first report of an id and returns the same one afterwards. A new row has
// neither text nor buttons yet; show fills them in.
DownloadPanel::Row& DownloadPanel::row_for(std::uint64_t id) {
  const auto found = rows_.find(id);
  if (found != rows_.end()) return found->second;
  Row& row = rows_[id];
  row.box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_style_context_add_class(gtk_widget_get_style_context(row.box), "app-notification");
  gtk_widget_set_size_request(row.box, kRowWidth, -1);
  GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  row.label = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(row.label), 0);
  gtk_label_set_line_wrap(GTK_LABEL(row.label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(row.label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(row.label), 40);
  row.progress = gtk_progress_bar_new();
  row.figure = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(row.figure), 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(row.figure), "dim-label");
  gtk_box_pack_start(GTK_BOX(texts), row.label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(texts), row.progress, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(texts), row.figure, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row.box), texts, TRUE, TRUE, 0);
  row.buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_set_valign(row.buttons, GTK_ALIGN_CENTER);
  gtk_box_pack_end(GTK_BOX(row.box), row.buttons, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(stack_), row.box, FALSE, FALSE, 0);
  // The row itself comes on screen last, once it says what it is, so that a screen reader
  // speaks it as a notification as it appears.
  gtk_widget_show_all(texts);
  gtk_widget_show(row.buttons);
  atk_object_set_role(gtk_widget_get_accessible(row.box), ATK_ROLE_NOTIFICATION);
  // Only the stack is shown here. The new row's box stays hidden until show_newest, at the end of
  // show.
  gtk_widget_show(stack_);
  return row;
}

void DownloadPanel::show(std::uint64_t id, const DownloadState& state, const std::string& line,
                         std::function<void()> cancel) {
  if (stack_ == nullptr) return;
  Row& row = row_for(id);
  // Replaced with every report, as are the name and paths: a finished download may have taken
  // another name, and the buttons read these values when pressed.
  row.cancel = std::move(cancel);
  row.name = state.name;
  row.path = state.path();
  row.folder = state.folder;
  gtk_label_set_text(GTK_LABEL(row.label), line.c_str());
  name_for_screen_readers(row.box, line);
  const bool running = state.phase == DownloadState::Phase::running;
  gtk_widget_set_visible(row.progress, running ? TRUE : FALSE);
  gtk_widget_set_visible(row.figure, running ? TRUE : FALSE);
  if (running) {
    gtk_label_set_text(GTK_LABEL(row.figure), progress_figure(texts_, state.received, state.size).c_str());
  }
  // A negative fraction means the size is unknown; the bar then moves one step per report instead
  // of filling.
  if (running && state.fraction >= 0) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row.progress), state.fraction);
  } else if (running) {
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(row.progress));
  }
  // Rebuilding on every progress report would destroy the button the user is about to press or has
  // focused. has_buttons covers a new row, whose shown does not yet stand for any buttons.
  if (!row.has_buttons || row.shown != state.phase) set_buttons(id, row, state.phase);
  show_newest();
}

void DownloadPanel::set_buttons(std::uint64_t id, Row& row, DownloadState::Phase phase) {
  row.shown = phase;
  row.has_buttons = true;
  // GTK returns a list of its own, which stays intact while the loop destroys the children; only
  // the list needs freeing.
  const OwnedList old(gtk_container_get_children(GTK_CONTAINER(row.buttons)));
  for (GList* item = old.get(); item != nullptr; item = item->next)
    gtk_widget_destroy(GTK_WIDGET(item->data));
  switch (phase) {
    case DownloadState::Phase::running:
      add_button(id, row, texts_.download_cancel_button, filled(texts_.download_cancel, {{"name", row.name}}),
                 [](DownloadPanel& panel, std::uint64_t row_id) {
                   const auto found = panel.rows_.find(row_id);
                   // The row may have come without a cancel function, and calling an empty
                   // std::function would throw.
                   if (found != panel.rows_.end() && found->second.cancel) found->second.cancel();
                 });
      break;
    case DownloadState::Phase::saved:
      add_button(id, row, texts_.download_open_button, filled(texts_.download_open, {{"name", row.name}}),
                 [](DownloadPanel& panel, std::uint64_t row_id) {
                   const auto found = panel.rows_.find(row_id);
                   if (found != panel.rows_.end())
                     static_cast<void>(open_with_default_handler(file_uri(found->second.path)));
                 });
      add_button(id, row, texts_.download_show_in_folder_button,
                 filled(texts_.download_show_in_folder, {{"name", row.name}}),
                 [](DownloadPanel& panel, std::uint64_t row_id) {
                   const auto found = panel.rows_.find(row_id);
                   if (found != panel.rows_.end()) {
                     static_cast<void>(open_with_default_handler(file_uri(found->second.folder)));
                   }
                 });
      // A saved download thus gets open, show in folder and close, while a failed or cancelled one
      // gets close alone. A running one has no close button, only cancel.
      [[fallthrough]];
    case DownloadState::Phase::failed:
    case DownloadState::Phase::cancelled:
      add_button(id, row, texts_.download_close_button, filled(texts_.download_close, {{"name", row.name}}),
                 [](DownloadPanel& panel, std::uint64_t row_id) { panel.close(row_id); });
      break;
  }
  gtk_widget_show_all(row.buttons);
}

// The action is a plain function pointer, so it cannot capture a row that might be gone by the
// time of the press; it gets the panel and the id instead. The spoken text names the file, since
// the same label appears on several rows.
void DownloadPanel::add_button(std::uint64_t id, Row& row, const std::string& label,
                               const std::string& spoken, void (*action)(DownloadPanel&, std::uint64_t)) {
  GtkWidget* button = gtk_button_new_with_label(label.c_str());
  name_for_screen_readers(button, spoken);
  auto* what =
      new ButtonAction{this, id, action};  // NOLINT(cppcoreguidelines-owning-memory): freed with the button
  g_object_set_data_full(G_OBJECT(button), kRowIdKey, what,
                         [](gpointer data) { delete static_cast<ButtonAction*>(data); });
  connect_signal(
      button, "clicked",
      +[](GtkButton* clicked, gpointer /*data*/) {
        auto* pressed = static_cast<ButtonAction*>(g_object_get_data(G_OBJECT(clicked), kRowIdKey));
        // The action may destroy this very button, as close does, so nothing is read from pressed
        // after the call. The guard keeps exceptions from passing through GTK's C code.
        call_guarded("a download button", [&] { pressed->act(*pressed->panel, pressed->id); });
      },
      nullptr);
  gtk_box_pack_start(GTK_BOX(row.buttons), button, FALSE, FALSE, 0);
}

void DownloadPanel::close(std::uint64_t id) {
  const auto found = rows_.find(id);
  if (found == rows_.end()) return;
  // Copied out first, because erasing the entry destroys the Row that holds the pointer. A later
  // show with the same id would build a new row.
  GtkWidget* box = found->second.box;
  rows_.erase(found);
  gtk_widget_destroy(box);
  if (rows_.empty() && stack_ != nullptr) gtk_widget_hide(stack_);
  // Closing one row may make room for an older hidden one, and the count must follow.
  show_newest();
}

void DownloadPanel::show_newest() {
  if (stack_ == nullptr) return;
  std::size_t newer = 0;
  // Walks from the highest id down, so ids must grow with each new download for the newest to stay
  // in view. With five rows, the last three are shown and the first two hidden.
  for (auto row = rows_.rbegin(); row != rows_.rend(); ++row, ++newer)
    gtk_widget_set_visible(row->second.box, newer < kShownRows ? TRUE : FALSE);
  // The sizes are unsigned, so the comparison keeps two rows from giving a huge count instead of
  // 0. Five rows give 2, and four give 1, which has its own wording.
  const std::size_t hidden = rows_.size() > kShownRows ? rows_.size() - kShownRows : 0;
  if (hidden == 0) {
    gtk_widget_hide(more_);
    return;
  }
  const std::string line = hidden == 1 ? texts_.downloads_one_more
                                       : filled(texts_.downloads_more, {{"count", std::to_string(hidden)}});
  gtk_label_set_text(GTK_LABEL(more_), line.c_str());
  gtk_widget_show(more_);
}

}  // namespace shell::gtk
