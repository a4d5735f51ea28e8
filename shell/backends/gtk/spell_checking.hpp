#pragma once

// Spell checking in a web view's text fields, in the languages of the user's locale.

#include <webkit2/webkit2.h>

namespace shell::gtk {

// Turns spell checking on for the context, once. Loading a dictionary blocks the calling
// thread (a French one takes 100 to 250 ms here).
void enable_spell_checking(WebKitWebContext* context);

}  // namespace shell::gtk
