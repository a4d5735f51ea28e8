/*
 * Carries arrow key presses from the page to a callback. The constructor injects a keydown
 * listener into the page and registers the message handler it posts to; each message arrives as
 * short text, is parsed into a shortcut and handed on. Text that does not parse is dropped
 * silently, and the destructor unregisters the handler.
 */
#include "page/arrow_keys.hpp"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/guarded.hpp"
#include "platform/owned.hpp"
#include "platform/signals.hpp"

namespace shell::gtk {
namespace {

// The script, the registration and the unregistration must all use this world, because a message
// handler exists only in the world it was registered for.
constexpr const char* kWorld = "shell-keys";
// The same name is written out in the script and in the signal's detail string, so a change here
// has to be made in both places too.
constexpr const char* kHandler = "shellArrowKey";

// Modifier bits as shell::Modifier numbers them: shift 1, control 2, alt 4, meta 8.
constexpr const char* kScript =
    "addEventListener('keydown',function(e){"
    "var k=e.key==='ArrowLeft'?'left':e.key==='ArrowRight'?'right':'';"
    "if(!k||!(e.altKey||e.ctrlKey||e.metaKey))return;"
    "var m=(e.shiftKey?1:0)|(e.ctrlKey?2:0)|(e.altKey?4:0)|(e.metaKey?8:0);"
    "setTimeout(function(){if(!e.defaultPrevented)"
    "webkit.messageHandlers.shellArrowKey.postMessage(m+':'+k);});},true);";

}  // namespace

std::optional<Shortcut> arrow_key_of(const char* message) {
  if (message == nullptr) return std::nullopt;
  const std::string_view text(message);
  const auto colon = text.find(':');
  // A colon at index 1 means exactly one character before it, which also proves that text[0]
  // exists; empty text finds no colon and stops here. "4:left" passes with bits 4, which is Alt,
  // and the key left.
  if (colon != 1 || text[0] < '0' || text[0] > '9') return std::nullopt;
  const Modifiers modifiers = Modifiers::from_bits(static_cast<unsigned>(text[0] - '0'));
  const std::string_view key = text.substr(colon + 1);
  if (key == "left") return Shortcut{modifiers, Key::left};
  if (key == "right") return Shortcut{modifiers, Key::right};
  return std::nullopt;
}

ArrowKeys::ArrowKeys(WebKitWebView* view, std::function<void(const Shortcut&)> pressed)
    : content_(webkit_web_view_get_user_content_manager(view)), pressed_(std::move(pressed)) {
  // Top frame only: a world of the shell's own, which the page's scripts cannot post from.
  const OwnedUserScript script(webkit_user_script_new_for_world(kScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                kWorld, nullptr, nullptr));
  webkit_user_content_manager_add_script(content_, script.get());
  // The signal is connected before the handler is registered, so no message can arrive while
  // nobody is listening.
  content_signals_.connect("script-message-received::shellArrowKey", &ArrowKeys::on_message, this);
  webkit_user_content_manager_register_script_message_handler_in_world(content_, kHandler, kWorld);
}

ArrowKeys::~ArrowKeys() {
  // The manager is held as a plain pointer, so it must still be alive when this runs.
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_, kHandler, kWorld);
}

void ArrowKeys::on_message(WebKitUserContentManager* /*manager*/, WebKitJavascriptResult* result,
                           gpointer self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (jsc_value_is_string(value) == FALSE) return;
  // The temporary that owns the text lives to the end of this statement, long enough for parsing;
  // the resulting shortcut keeps no pointer into it.
  const std::optional<Shortcut> key = arrow_key_of(OwnedText(jsc_value_to_string(value)).get());
  if (!key) return;
  auto* keys = static_cast<ArrowKeys*>(self);
  call_guarded("an arrow key", [&] { keys->pressed_(*key); });
}

}  // namespace shell::gtk
