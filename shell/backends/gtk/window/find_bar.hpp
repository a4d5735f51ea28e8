#pragma once

// The small find bar of a window: an entry over the page's top right corner that searches the
// page with WebKit's find controller as the user types, says which match of how many is
// selected, and steps through them with its buttons, Enter and Shift+Enter. Escape or its
// close button close it and give the keys back to the page.

#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/owned.hpp"
#include "platform/signals.hpp"
#include "shell/window_texts.hpp"

namespace shell::gtk {

class FindBar {
 public:
  FindBar(WebKitWebView* view, WindowTexts texts);
  ~FindBar() = default;
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // For the window's overlay; hidden until opened.
  [[nodiscard]] GtkWidget* widget() const { return bar_.get(); }
  void open();
  void close();

 private:
  static void on_search_changed(GtkSearchEntry* entry, gpointer self);
  static gboolean on_entry_key(GtkWidget* entry, GdkEventKey* event, gpointer self);
  static void on_icon_changed(GObject* entry, GParamSpec* property, gpointer self);
  static void on_found(WebKitFindController* finder, guint count, gpointer self);
  static void on_not_found(WebKitFindController* finder, gpointer self);
  static void on_counted(WebKitFindController* finder, guint count, gpointer self);

  void add_button(const char* icon, const std::string& name, void (*clicked)(GtkButton*, gpointer));
  void search();
  void step(bool forward);
  void show_count();
  void name_icons();

  WebKitWebView* view_;
  WebKitFindController* finder_;
  WindowTexts texts_;
  OwnedObject<GtkWidget> bar_;
  GtkWidget* entry_;  // the bar's children
  GtkWidget* status_;
  guint current_ = 0;  // the selected match, from 1; 0 before a search
  guint total_ = 0;    // the matches counted for the text searched
  bool counted_ = false;
  SignalHandlers entry_signals_{entry_};
  SignalHandlers finder_signals_{finder_};
};

}  // namespace shell::gtk
