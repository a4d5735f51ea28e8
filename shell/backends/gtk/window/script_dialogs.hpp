#pragma once

// The dialogs a page's scripts open (alert, confirm, prompt, and the question before a page
// that asks for it is left), built by the shell: WebKit's own are titled with the page's
// address, which may carry what is not for the screen, and their words are WebKit's. These
// are titled and worded by the application, and answered from the loop, without one of
// their own, so that the window's quit key and the tray's quit still work while one is up.

#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/signals.hpp"
#include "shell/platform.hpp"
#include "shell/window_texts.hpp"

namespace shell::gtk {

class ScriptDialogs {
 public:
  ScriptDialogs(GtkWindow* window, WebKitWebView* view, WindowTexts texts, platform::WindowEvents& events);
  ~ScriptDialogs();
  ScriptDialogs(const ScriptDialogs&) = delete;
  ScriptDialogs& operator=(const ScriptDialogs&) = delete;

 private:
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* request, gpointer self);
  static void on_response(GtkDialog* dialog, gint response, gpointer self);

  void open(WebKitScriptDialog* request);
  // Gives the page its answer and takes the dialog down.
  void answer(gint response);

  GtkWindow* window_;
  WebKitWebView* view_;
  platform::WindowEvents& events_;
  WindowTexts texts_;
  WebKitScriptDialog* request_ = nullptr;         // referenced while its dialog is up
  GtkWidget* dialog_ = nullptr;                   // a toplevel, which GTK keeps until destroyed
  GtkWidget* entry_ = nullptr;                    // a prompt's, inside the dialog
  std::optional<SignalHandlers> dialog_signals_;  // while it is up
  SignalHandlers view_signals_{view_};
};

}  // namespace shell::gtk
