#pragma once

// A script of the shell's own in a web view's pages, and the handler that hears what it
// posts. It runs in an isolated world of the shell's, so the page's scripts can neither see
// it nor post in its name. The handler is named once, here: the script posts with `post(message)`, which the
// bridge binds to that handler, and the registration and the signal use the same name.

#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "platform/owned.hpp"
#include "platform/signals.hpp"

namespace shell::gtk {

struct PageScript {
  const char* world;
  const char* handler;
  const char* source;  // runs with `post` in scope
  WebKitUserContentInjectedFrames frames;
};

class PageScriptBridge {
 public:
  using Message = std::function<void(JSCValue* message)>;

  // `inject` false listens without adding the script, for a view that has no use for it yet
  // but whose frames may still run it. `what` names the handler in a report of its failure.
  PageScriptBridge(WebKitWebView* view, const PageScript& script, bool inject, const char* what,
                   Message message);
  ~PageScriptBridge();
  PageScriptBridge(const PageScriptBridge&) = delete;
  PageScriptBridge& operator=(const PageScriptBridge&) = delete;

  // Documents loaded from now on no longer get the script; those already running it may
  // still post.
  void withdraw_script();
  [[nodiscard]] bool script_added() const { return script_ != nullptr; }

 private:
  static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer self);

  WebKitUserContentManager* content_;  // the view's
  SignalHandlers content_signals_{content_};
  std::string world_;
  std::string handler_;
  const char* what_;
  Message message_;
  OwnedUserScript script_;
};

}  // namespace shell::gtk
