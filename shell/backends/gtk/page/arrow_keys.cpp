#include "page/arrow_keys.hpp"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/owned.hpp"
#include "platform/signals.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

// Modifier bits as shell::Modifier numbers them: shift 1, control 2, alt 4, meta 8. Top frame
// only: the window's roles are the top document's.
constexpr PageScript kScript{"shell-keys", "shellArrowKey",
                             "addEventListener('keydown',function(e){"
                             "var k=e.key==='ArrowLeft'?'left':e.key==='ArrowRight'?'right':'';"
                             "if(!k||!(e.altKey||e.ctrlKey||e.metaKey))return;"
                             "var m=(e.shiftKey?1:0)|(e.ctrlKey?2:0)|(e.altKey?4:0)|(e.metaKey?8:0);"
                             "setTimeout(function(){if(!e.defaultPrevented)post(m+':'+k);});},true);",
                             WEBKIT_USER_CONTENT_INJECT_TOP_FRAME};

}  // namespace

std::optional<Shortcut> arrow_key_of(const char* message) {
  if (message == nullptr) return std::nullopt;
  const std::string_view text(message);
  const auto colon = text.find(':');
  if (colon != 1 || text[0] < '0' || text[0] > '9') return std::nullopt;
  const Modifiers modifiers = Modifiers::from_bits(static_cast<unsigned>(text[0] - '0'));
  const std::string_view key = text.substr(colon + 1);
  if (key == "left") return Shortcut{modifiers, Key::left};
  if (key == "right") return Shortcut{modifiers, Key::right};
  return std::nullopt;
}

ArrowKeys::ArrowKeys(WebKitWebView* view, std::function<void(const Shortcut&)> pressed)
    : pressed_(std::move(pressed)), bridge_(view, kScript, true, "an arrow key", [this](JSCValue* message) {
        if (jsc_value_is_string(message) == FALSE) return;
        const std::optional<Shortcut> key = arrow_key_of(OwnedText(jsc_value_to_string(message)).get());
        if (key) pressed_(*key);
      }) {}

}  // namespace shell::gtk
