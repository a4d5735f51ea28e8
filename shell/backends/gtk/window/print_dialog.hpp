#pragma once

// The print dialog a page asks for with print(). The shell shows it itself rather than
// leaving it to WebKit, whose dialog runs a loop of its own until it closes: inside it the
// window's quit key and a quit from the tray would wait, and a page printing in a loop could
// keep the user there. This one is an ordinary window of the loop, opened only as
// PrintRequests allows.

#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/owned.hpp"
#include "platform/signals.hpp"
#include "policies/print_requests.hpp"
#include "shell/platform.hpp"
#include "shell/window_texts.hpp"

namespace shell::gtk {

class PrintDialog {
 public:
  PrintDialog(GtkWindow* window, WebKitWebView* view, const WindowTexts& texts,
              platform::WindowEvents& events);
  ~PrintDialog();
  PrintDialog(const PrintDialog&) = delete;
  PrintDialog& operator=(const PrintDialog&) = delete;

 private:
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
  static gboolean on_user_input(GtkWidget* view, GdkEvent* event, gpointer self);
  static void on_response(GtkDialog* dialog, gint response, gpointer self);

  void open(WebKitPrintOperation* operation);
  void close();

  GtkWindow* window_;
  WebKitWebView* view_;
  platform::WindowEvents& events_;
  std::string title_;  // empty: GTK names the dialog itself
  PrintRequests requests_;
  GtkWidget* dialog_ = nullptr;  // while open; a toplevel, which GTK keeps until destroyed
  OwnedObject<WebKitPrintOperation> operation_;
  std::optional<SignalHandlers> dialog_signals_;  // while open
  SignalHandlers view_signals_{view_};
};

}  // namespace shell::gtk
