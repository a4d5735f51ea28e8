#pragma once

// The small find bar of a window: an entry over the page's top right corner that searches the
// page with WebKit's find controller as the user types. Enter and Shift+Enter step through
// the matches; Escape closes it and gives the keys back to the page.

#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "owned.hpp"
#include "shell/window_texts.hpp"

namespace shell::gtk {

class FindBar {
 public:
  FindBar(WebKitWebView* view, const WindowTexts& texts);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // For the window's overlay; hidden until opened.
  [[nodiscard]] GtkWidget* widget() const { return bar_.get(); }
  void open();
  void close();

 private:
  static void on_search_changed(GtkSearchEntry* entry, gpointer self);
  static gboolean on_entry_key(GtkWidget* entry, GdkEventKey* event, gpointer self);
  static void on_found(WebKitFindController* finder, guint count, gpointer self);
  static void on_not_found(WebKitFindController* finder, gpointer self);

  void search();
  void show_no_match(bool no_match);

  WebKitWebView* view_;
  WebKitFindController* finder_;
  OwnedObject<GtkWidget> bar_;
  GtkWidget* entry_;  // the bar's children
  GtkWidget* status_;
  std::string no_match_;
};

}  // namespace shell::gtk
