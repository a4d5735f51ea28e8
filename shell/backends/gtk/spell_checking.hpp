#pragma once

// Spell checking in a web view's text fields, in the languages of the user's locale.

#include <webkit2/webkit2.h>

namespace shell::gtk {

void enable_spell_checking(WebKitWebContext* context);

}  // namespace shell::gtk
