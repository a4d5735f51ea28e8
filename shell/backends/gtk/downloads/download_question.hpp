#pragma once

// Which downloads of a web view may go on. One that follows the user's click does at once.
// One the page starts on its own goes through the view's gate; those the gate holds wait for
// the answer to one question, a small bar at the top of the window, and start again once
// the user allows them.

#include <deque>
#include <string>
#include <utility>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/signals.hpp"
#include "policies/download_gate.hpp"
#include "shell/window_texts.hpp"

namespace shell::gtk {

class DownloadQuestion {
 public:
  // What the view remembers of the causes of downloads to come; a navigation that turns out
  // to be no download leaves its cause behind, so only the newest are kept.
  static constexpr std::size_t kCausesKept = 16;

  // Puts the question, hidden, over `view` in `overlay`; it lives as long as the view.
  static void attach(GtkOverlay* overlay, WebKitWebView* view, const WindowTexts& texts);
  // The question over `view`, or null.
  static DownloadQuestion* of(WebKitWebView* view);

  DownloadQuestion(GtkOverlay* overlay, WebKitWebView* view, const WindowTexts& texts);
  ~DownloadQuestion() = default;
  DownloadQuestion(const DownloadQuestion&) = delete;
  DownloadQuestion& operator=(const DownloadQuestion&) = delete;

  // A navigation to `uri` that may become a download, and whether the user's gesture in the
  // top frame is behind it.
  void expect(std::string uri, bool by_user);
  // Whether `download`, just started, may go on; when it may not, the caller cancels it.
  bool may_go_on(WebKitDownload* download);

 private:
  static void on_allow(GtkButton* button, gpointer self);
  static void on_block(GtkButton* button, gpointer self);
  static void on_bar_destroyed(GtkWidget* widget, gpointer self);
  bool by_user(const std::string& uri);
  void answer(DownloadGate::Answer answer);

  WebKitWebView* view_;
  DownloadGate gate_;
  GtkWidget* bar_;  // null once the window's widgets are gone
  std::deque<std::pair<std::string, bool>> causes_;
  std::deque<std::string> waiting_;  // what to download again if the user allows
  SignalHandlers bar_signals_{bar_};
};

}  // namespace shell::gtk
