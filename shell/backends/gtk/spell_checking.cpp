#include "spell_checking.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "signals.hpp"
#include "web_view.hpp"

namespace shell::gtk {
namespace {

// The shell's world: the page's scripts can neither see the listener nor post in its name.
// It runs in every frame (editors often live in one), where the shell's other scripts do not;
// it posts only to its own handler, never on the channel that takes that world for the top
// frame. A world of its own would cost more than the listener: with two isolated worlds
// holding scripts, the web process of an idle page collected garbage every few seconds
// (100 to 300 wake-ups a minute against 25).
constexpr const char* kWorld = WebView::kShellWorldName;
constexpr const char* kHandler = "shellSpelling";

// The focus target as the page has it, inside open shadow trees too. A field in a closed one
// shows its host instead, so the first edit anywhere counts as well. Once per frame.
constexpr const char* kScript =
    "(function(){"
    "function on(){removeEventListener('focusin',focused,true);removeEventListener('beforeinput',on,true);"
    "webkit.messageHandlers.shellSpelling.postMessage('');}"
    "function focused(e){var t=e.composedPath()[0];"
    "if(t&&(t.isContentEditable||t.localName==='textarea'||"
    "(t.localName==='input'&&/^(text|search|email|url)$/.test(t.type))))on();}"
    "addEventListener('focusin',focused,true);addEventListener('beforeinput',on,true);})();";

// The locale's languages as dictionaries are named ("fr_FR", "fr"): GLib lists each language
// of LANGUAGE and the locale variables with and without codeset and modifier.
std::vector<std::string> locale_languages() {
  std::vector<std::string> languages;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
    const std::string language = *name;
    if (language == "C" || language == "POSIX" || language.find_first_of(".@") != std::string::npos) continue;
    if (std::find(languages.begin(), languages.end(), language) == languages.end()) {
      languages.push_back(language);
    }
  }
  return languages;
}

void enable_spell_checking(WebKitWebContext* context) {
  const std::vector<std::string> languages = locale_languages();
  std::vector<const gchar*> names;
  names.reserve(languages.size() + 1);
  for (const std::string& language : languages)
    names.push_back(language.c_str());
  names.push_back(nullptr);
  // Languages without an installed dictionary are skipped by WebKit.
  webkit_web_context_set_spell_checking_languages(context, names.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace

SpellCheckingOnFirstEdit::SpellCheckingOnFirstEdit(WebKitWebView* view)
    : content_(webkit_web_view_get_user_content_manager(view)), context_(webkit_web_view_get_context(view)) {
  connect_signal(content_, "script-message-received::shellSpelling", &SpellCheckingOnFirstEdit::on_editing,
                 this);
  webkit_user_content_manager_register_script_message_handler_in_world(content_, kHandler, kWorld);
  if (webkit_web_context_get_spell_checking_enabled(context_) != FALSE) return;  // another window's
  script_.reset(webkit_user_script_new_for_world(kScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr,
                                                 nullptr));
  webkit_user_content_manager_add_script(content_, script_.get());
}

SpellCheckingOnFirstEdit::~SpellCheckingOnFirstEdit() {
  g_signal_handlers_disconnect_by_data(content_, this);
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_, kHandler, kWorld);
}

void SpellCheckingOnFirstEdit::on_editing(WebKitUserContentManager* /*manager*/,
                                          WebKitJavascriptResult* /*result*/, gpointer self) {
  auto* spelling = static_cast<SpellCheckingOnFirstEdit*>(self);
  // Frames that already run the script may still post once each; new ones no longer get it.
  if (!spelling->script_) return;
  webkit_user_content_manager_remove_script(spelling->content_, spelling->script_.get());
  spelling->script_.reset();
  if (webkit_web_context_get_spell_checking_enabled(spelling->context_) == FALSE) {
    enable_spell_checking(spelling->context_);
  }
}

}  // namespace shell::gtk
