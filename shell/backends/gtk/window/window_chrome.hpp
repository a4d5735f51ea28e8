#pragma once

// What a web-app window adds around its web view: the keys of the window's roles, the mouse's
// back and forward buttons and Control with the wheel for zoom, the find bar, the recovery
// of pages that fail to load or whose process dies, and the dialogs and menu a page opens.

#include <functional>
#include <optional>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "page/arrow_keys.hpp"
#include "page/crash_recovery.hpp"
#include "page/load_recovery.hpp"
#include "platform/signals.hpp"
#include "policies/window_keys.hpp"
#include "shell/platform.hpp"
#include "window/find_bar.hpp"
#include "window/print_dialog.hpp"
#include "window/script_dialogs.hpp"

namespace shell::gtk {

class WindowChrome {
 public:
  // Puts the view into `window`, with the furniture over it. `close` does what the window's
  // close button does.
  WindowChrome(GtkWindow* window, WebKitWebView* view, const platform::WindowSpec& spec,
               platform::WindowEvents& events, std::function<void()> close);
  ~WindowChrome() = default;
  WindowChrome(const WindowChrome&) = delete;
  WindowChrome& operator=(const WindowChrome&) = delete;

  // The window was brought forward: a page that failed is tried again at once.
  void window_shown();
  // The shell asked the view for a load, which takes the place of any retry.
  void navigation_requested() { load_recovery_.navigation_requested(); }
  // Where other furniture floats over the page.
  [[nodiscard]] GtkOverlay* overlay() const { return GTK_OVERLAY(overlay_); }

 private:
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean on_scroll(GtkWidget* widget, GdkEventScroll* event, gpointer self);

  void key_left_to_the_window(const Shortcut& pressed);
  void perform(WindowRole role);
  void reload(bool bypass_cache);
  void toggle_fullscreen();
  void open_find_bar();

  GtkWindow* window_;
  WebKitWebView* view_;
  platform::WindowEvents& events_;
  std::function<void()> close_;
  GtkWidget* overlay_;
  WindowTexts texts_;
  std::optional<FindBar> find_bar_;  // built when first opened: most windows never search
  LoadRecovery load_recovery_;
  CrashRecovery crash_recovery_;
  ArrowKeys arrow_keys_;
  PrintDialog print_dialog_;
  ScriptDialogs script_dialogs_;
  SignalHandlers window_signals_{window_};
  SignalHandlers view_signals_{view_};
};

}  // namespace shell::gtk
