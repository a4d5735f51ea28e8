#pragma once

// What a window does when its page's web process dies: it reloads the page the first time,
// and when the page dies again soon after, it stops and shows a notice with a reload button
// over the page instead, until the user asks for the page again.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/owned.hpp"
#include "platform/signals.hpp"
#include "policies/crash_policy.hpp"
#include "shell/window_texts.hpp"

namespace shell::gtk {

class CrashRecovery {
 public:
  CrashRecovery(WebKitWebView* view, const WindowTexts& texts);
  ~CrashRecovery() = default;
  CrashRecovery(const CrashRecovery&) = delete;
  CrashRecovery& operator=(const CrashRecovery&) = delete;

  // For the window's overlay; hidden until needed.
  [[nodiscard]] GtkWidget* widget() const { return notice_.get(); }
  [[nodiscard]] bool waiting_for_user() const { return policy_.waiting_for_user(); }
  // The user asked for the page again.
  void reload_for_user(bool bypass_cache);

 private:
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_reload_clicked(GtkButton* button, gpointer self);

  WebKitWebView* view_;
  CrashPolicy policy_;
  OwnedObject<GtkWidget> notice_;
  GtkWidget* button_;  // the notice's child
  SignalHandlers view_signals_{view_};
  SignalHandlers button_signals_{button_};
};

}  // namespace shell::gtk
