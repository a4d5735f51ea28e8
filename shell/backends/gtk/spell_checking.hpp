#pragma once

// Spell checking in a web view's text fields, in the languages of the user's locale.

#include <webkit2/webkit2.h>

namespace shell::gtk {

// Turns spell checking on for the context once the main loop is idle. Loading a dictionary
// blocks the calling thread (a French one takes 100 to 250 ms here); at idle the load has been
// issued and the window shown, so the web process starts meanwhile instead of afterwards,
// and the dictionary is there before anyone can type.
void enable_spell_checking_soon(WebKitWebContext* context);

}  // namespace shell::gtk
