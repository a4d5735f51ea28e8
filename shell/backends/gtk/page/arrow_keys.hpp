#pragma once

// The arrow keys of a window's roles (back and forward). WebKit keeps every arrow key for
// itself, as the page's scrolling, so they never come back to the window; instead a script of
// the shell's own world sees each arrow key the page's scripts left alone (once the event has
// been dispatched, it asks whether any of them cancelled it) and reports it here.

#include <functional>
#include <optional>

#include <webkit2/webkit2.h>

#include "platform/signals.hpp"
#include "shell/shortcut.hpp"

namespace shell::gtk {

class ArrowKeys {
 public:
  ArrowKeys(WebKitWebView* view, std::function<void(const Shortcut&)> pressed);
  ~ArrowKeys();
  ArrowKeys(const ArrowKeys&) = delete;
  ArrowKeys& operator=(const ArrowKeys&) = delete;

 private:
  static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer self);

  WebKitUserContentManager* content_;
  std::function<void(const Shortcut&)> pressed_;
  SignalHandlers content_signals_{content_};
};

// The key a message of the script names: "<modifier bits>:<left|right>".
std::optional<Shortcut> arrow_key_of(const char* message);

}  // namespace shell::gtk
