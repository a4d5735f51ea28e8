#include "spell_checking.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace shell::gtk {
namespace {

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
  if (webkit_web_context_get_spell_checking_enabled(context) != FALSE) return;  // another window's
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

gboolean enable_now(gpointer context) {
  enable_spell_checking(WEBKIT_WEB_CONTEXT(context));
  return G_SOURCE_REMOVE;
}

}  // namespace

void enable_spell_checking_soon(WebKitWebContext* context) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, enable_now, g_object_ref(context), g_object_unref);
}

}  // namespace shell::gtk
