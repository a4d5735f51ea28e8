#include "page/spell_checking.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "page/web_view.hpp"

namespace shell::gtk {
namespace {

// The focus target as the page has it, inside open shadow trees too. A field in a closed one
// shows its host instead, so the first edit anywhere counts as well. Once per frame, and in
// every frame (editors often live in one), where the shell's other scripts do not run. It
// lives in the shell's world all the same and posts only to its own handler, never on the
// channel that takes that world for the top frame: a world of its own would cost more than
// the listener, since with two isolated worlds holding scripts the web process of an idle
// page collected garbage every few seconds (100 to 300 wake-ups a minute against 25).
constexpr PageScript kScript{
    WebView::kShellWorldName, "shellSpelling",
    "function on(){removeEventListener('focusin',focused,true);removeEventListener('beforeinput',on,true);"
    "post('');}"
    "function focused(e){var t=e.composedPath()[0];"
    "if(t&&(t.isContentEditable||t.localName==='textarea'||"
    "(t.localName==='input'&&/^(text|search|email|url)$/.test(t.type))))on();}"
    "addEventListener('focusin',focused,true);addEventListener('beforeinput',on,true);",
    WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES};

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

// A view made once another window's has turned spelling on listens without adding the script.
SpellCheckingOnFirstEdit::SpellCheckingOnFirstEdit(WebKitWebView* view)
    : context_(webkit_web_view_get_context(view)),
      bridge_(view, kScript, webkit_web_context_get_spell_checking_enabled(context_) == FALSE, "a first edit",
              [this](JSCValue* /*message*/) { editing(); }) {}

void SpellCheckingOnFirstEdit::editing() {
  // Frames that already run the script may still post once each; new ones no longer get it.
  if (!bridge_.script_added()) return;
  bridge_.withdraw_script();
  if (webkit_web_context_get_spell_checking_enabled(context_) == FALSE) {
    enable_spell_checking(context_);
  }
}

}  // namespace shell::gtk
