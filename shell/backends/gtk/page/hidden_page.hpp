#pragma once

// How much a page may still run while its window is hidden.

#include <array>

#include <webkit2/webkit2.h>

#include "platform/owned.hpp"
#include "platform/signals.hpp"
#include "platform/sources.hpp"

namespace shell::gtk {

// A hidden window's page keeps its timers and its network, but its timers fire ever more
// rarely the longer it stays hidden (up to one wake-up a minute) and its animations stop;
// all of it runs at full rate again as soon as the window is shown.
class QuietWhenHidden {
 public:
  explicit QuietWhenHidden(WebKitWebView* view);
  QuietWhenHidden(const QuietWhenHidden&) = delete;
  QuietWhenHidden& operator=(const QuietWhenHidden&) = delete;
  ~QuietWhenHidden() = default;

 private:
  void make_stand_ins();
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent load_event, gpointer self);
  static void on_unmap(GtkWidget* view, gpointer self);
  static void on_map(GtkWidget* view, gpointer self);

  WebKitWebView* view_;
  // WebKit lets a hidden page's timers drift apart by at most 20 s for each view of the
  // context that asks for it, counting only views whose page is running. Two blank pages
  // in the page's own process that ask for it too make that a minute. Made once the page
  // has been hidden a while, and dropped or renewed at each commit, so that they follow the
  // page into a new process and never keep an old one.
  std::array<OwnedObject<WebKitWebView>, 2> stand_ins_;
  OwnedSource stand_ins_due_;
  SignalHandlers view_signals_;
};

}  // namespace shell::gtk
