#pragma once

// How a shortcut is spelt for the desktop portal and for the user.

#include <string>

#include "shell/shortcut.hpp"

namespace shell::gtk {

// The trigger notation of the desktop portal's shortcuts: the modifier names CTRL, ALT,
// SHIFT and LOGO, then the key's keysym name, joined by "+" ("CTRL+ALT+q", "ALT+space").
std::string portal_trigger(const Shortcut& shortcut);

// The name a French-speaking user reads on the keys: "Alt+Espace", "Ctrl+Maj+Q".
std::string french_key_label(const Shortcut& shortcut);

}  // namespace shell::gtk
