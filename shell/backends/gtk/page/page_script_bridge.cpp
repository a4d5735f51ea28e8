/*
 * Injects a script into a web view's pages and passes what it posts to a C++ callback. The
 * constructor connects the signal, registers the handler and, if asked, adds the script wrapped so
 * that `post` reaches that handler. Messages then arrive through on_message, while withdrawal and
 * destruction undo the setup.
 */
#include "page/page_script_bridge.hpp"

#include <utility>

#include "process/exception_wall.hpp"

namespace shell::gtk {

// `what` is kept as a bare pointer, so its text must outlive the bridge; world and handler names
// are copied.
PageScriptBridge::PageScriptBridge(WebKitWebView* view, const PageScript& script, bool inject,
                                   const char* what, Message message)
    : content_(webkit_web_view_get_user_content_manager(view)),
      world_(script.world),
      handler_(script.handler),
      what_(what),
      message_(std::move(message)) {
  const std::string signal = "script-message-received::" + handler_;
  // Connected before the handler is registered, so no message can arrive unheard.
  content_signals_.connect(signal.c_str(), &PageScriptBridge::on_message, this);
  webkit_user_content_manager_register_script_message_handler_in_world(content_, handler_.c_str(),
                                                                       world_.c_str());
  if (!inject) return;
  // The handler name is pasted in after a dot, so it must be a valid JavaScript identifier.
  const std::string source = "(function(post){" + std::string(script.source) +
                             "})(function(message){webkit.messageHandlers." + handler_ +
                             ".postMessage(message);});";
  script_.reset(webkit_user_script_new_for_world(source.c_str(), script.frames,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world_.c_str(),
                                                 nullptr, nullptr));
  webkit_user_content_manager_add_script(content_, script_.get());
}

PageScriptBridge::~PageScriptBridge() {
  withdraw_script();
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_, handler_.c_str(),
                                                                         world_.c_str());
}

void PageScriptBridge::withdraw_script() {
  // Null when nothing was injected or after an earlier withdrawal, which lets the destructor call
  // this unconditionally.
  if (!script_) return;
  webkit_user_content_manager_remove_script(content_, script_.get());
  script_.reset();
}

void PageScriptBridge::on_message(WebKitUserContentManager* /*manager*/, WebKitJavascriptResult* result,
                                  gpointer self) {
  auto* bridge = static_cast<PageScriptBridge*>(self);
  // The caller is C code, which a C++ exception must not unwind through.
  call_guarded(bridge->what_, [&] { bridge->message_(webkit_javascript_result_get_js_value(result)); });
}

}  // namespace shell::gtk
