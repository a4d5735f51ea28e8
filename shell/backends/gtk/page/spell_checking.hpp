#pragma once

// Spell checking in a web view's text fields, in the languages of the user's locale.

#include <webkit2/webkit2.h>

#include "platform/owned.hpp"
#include "platform/signals.hpp"

namespace shell::gtk {

// Turns spell checking on for the view's context the first time a text field or an editable
// area of one of its frames takes the focus. Reading a dictionary blocks the main thread (a
// French one takes 100 to 250 ms here) and keeps 17 MiB: read at start, it held up the web
// process coming up, and a session in which nothing is typed never needs it. The focus comes
// before the first key, so the words typed in that field are checked from the first one.
class SpellCheckingOnFirstEdit {
 public:
  explicit SpellCheckingOnFirstEdit(WebKitWebView* view);
  ~SpellCheckingOnFirstEdit();
  SpellCheckingOnFirstEdit(const SpellCheckingOnFirstEdit&) = delete;
  SpellCheckingOnFirstEdit& operator=(const SpellCheckingOnFirstEdit&) = delete;

 private:
  static void on_editing(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer self);

  WebKitUserContentManager* content_;  // the view's
  WebKitWebContext* context_;          // the view's
  OwnedUserScript script_;             // gone once spelling is on
  SignalHandlers content_signals_{content_};
};

}  // namespace shell::gtk
