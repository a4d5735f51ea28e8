/*
 * Holds back the downloads a page starts by itself until the user has answered. The bar is built
 * once per view and stays hidden until a download has to wait. Navigations are noted through
 * expect; when a download starts, may_go_on looks its address up among these causes and turns to
 * the gate only if it finds no click. Held addresses gather in waiting_, and the answer either
 * forgets them or starts them anew, which leads them through may_go_on a second time.
 */
#include "downloads/download_question.hpp"

#include <algorithm>
#include <iterator>

#include "platform/overlay_layer.hpp"
#include "platform/signals.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kQuestionKey = "shell-download-question";
constexpr int kMargin = 12;

}  // namespace

void DownloadQuestion::attach(GtkOverlay* overlay, WebKitWebView* view, const WindowTexts& texts) {
  // The view deletes the question when it is finalised, or as soon as another one is set under
  // this key.
  g_object_set_data_full(G_OBJECT(view), kQuestionKey,
                         new DownloadQuestion(overlay, view, texts),  // NOLINT: owned by the view
                         [](gpointer question) { delete static_cast<DownloadQuestion*>(question); });
}

DownloadQuestion* DownloadQuestion::of(WebKitWebView* view) {
  return view != nullptr ? static_cast<DownloadQuestion*>(g_object_get_data(G_OBJECT(view), kQuestionKey))
                         : nullptr;
}

DownloadQuestion::DownloadQuestion(GtkOverlay* overlay, WebKitWebView* view, const WindowTexts& texts)
    : view_(view), bar_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8)) {
  gtk_style_context_add_class(gtk_widget_get_style_context(bar_), "app-notification");
  gtk_widget_set_halign(bar_, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(bar_, GTK_ALIGN_START);
  gtk_widget_set_margin_top(bar_, kMargin);
  GtkWidget* label = gtk_label_new(texts.many_downloads_question.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 40);
  GtkWidget* allow = gtk_button_new_with_mnemonic(texts.allow_downloads_button.c_str());
  GtkWidget* block = gtk_button_new_with_mnemonic(texts.block_downloads_button.c_str());
  gtk_box_pack_start(GTK_BOX(bar_), label, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), allow, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), block, FALSE, FALSE, 0);
  // Marks the label and buttons visible once, so that showing the bar alone later brings them all
  // up.
  gtk_widget_show_all(bar_);
  gtk_widget_hide(bar_);
  // Keeps a show_all on the window or the overlay from revealing the bar before there is anything
  // to ask.
  gtk_widget_set_no_show_all(bar_, TRUE);
  float_over(overlay, bar_);
  connect_signal(allow, "clicked", &DownloadQuestion::on_allow, this);
  connect_signal(block, "clicked", &DownloadQuestion::on_block, this);
  // The bar can go before the view does; the null set by this handler is what may_go_on and answer
  // test before they touch it.
  bar_signals_.connect("destroy", &DownloadQuestion::on_bar_destroyed, this);
}

void DownloadQuestion::expect(std::string uri, bool by_user) {
  // The oldest cause makes room first, so the list never grows past kCausesKept.
  if (causes_.size() == kCausesKept) causes_.pop_front();
  causes_.emplace_back(std::move(uri), by_user);
}

// The newest cause of a download of `uri`, spent: one click lets one download through.
bool DownloadQuestion::by_user(const std::string& uri) {
  // Searched from the back, so that of two causes for one address the later decides: after (a,
  // true) then (a, false), the next download of a counts as the page's own, and the older click
  // stays for the one after.
  const auto newest =
      std::find_if(causes_.rbegin(), causes_.rend(),
                   [&](const std::pair<std::string, bool>& cause) { return cause.first == uri; });
  if (newest == causes_.rend()) return false;
  const bool clicked = newest->second;
  // A reverse iterator's base() lies one element further on, hence the step: for the cause at
  // index 1, newest.base() is index 2 and std::next(newest).base() is index 1. The flag is copied
  // before this, as erasing invalidates the iterator.
  causes_.erase(std::next(newest).base());
  return clicked;
}

bool DownloadQuestion::may_go_on(WebKitDownload* download) {
  const char* request_uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  const std::string uri = request_uri != nullptr ? request_uri : "";
  // The cause is spent here even when it was no click, and a click never reaches the gate.
  if (by_user(uri)) return true;
  switch (gate_.page_started(DownloadGate::Clock::now())) {
    case DownloadGate::Verdict::start:
      return true;
    case DownloadGate::Verdict::wait:
      // Only the address is kept, since the caller cancels this download. An address held twice is
      // listed twice, and started twice if allowed.
      waiting_.push_back(uri);
      if (bar_ != nullptr) gtk_widget_show(bar_);
      return false;
    case DownloadGate::Verdict::drop:
      break;
  }
  return false;
}

void DownloadQuestion::answer(DownloadGate::Answer answer) {
  // The gate learns the answer before anything restarts, because the restarted downloads may be
  // put to it again.
  const bool allowed = gate_.answered(answer) == DownloadGate::Verdict::start;
  if (bar_ != nullptr) gtk_widget_hide(bar_);
  // Taken out first: each download started here comes back through may_go_on.
  std::deque<std::string> answered;
  answered.swap(waiting_);
  // On a refusal the held addresses are dropped along with the local list.
  if (!allowed) return;
  for (const std::string& uri : answered) {
    // WebKit hands the new download to the context's handlers, which own it from then on.
    g_object_unref(webkit_web_view_download_uri(view_, uri.c_str()));
  }
}

void DownloadQuestion::on_allow(GtkButton* /*button*/, gpointer self) {
  call_guarded("allowing downloads",
               [&] { static_cast<DownloadQuestion*>(self)->answer(DownloadGate::Answer::allow); });
}

void DownloadQuestion::on_block(GtkButton* /*button*/, gpointer self) {
  call_guarded("blocking downloads",
               [&] { static_cast<DownloadQuestion*>(self)->answer(DownloadGate::Answer::block); });
}

void DownloadQuestion::on_bar_destroyed(GtkWidget* /*widget*/, gpointer self) {
  static_cast<DownloadQuestion*>(self)->bar_ = nullptr;
}

}  // namespace shell::gtk
