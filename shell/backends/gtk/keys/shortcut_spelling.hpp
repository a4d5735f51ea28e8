#pragma once

// How a shortcut is spelt for the desktop portal and for the user.

#include <cstdint>
#include <string>

#include "shell/shortcut.hpp"
#include "shell/shortcut_texts.hpp"

namespace shell::gtk {

// The trigger notation of the desktop portal's shortcuts: the modifier names CTRL, ALT,
// SHIFT and LOGO, then the key's keysym name, joined by "+" ("CTRL+ALT+q", "ALT+space").
std::string portal_trigger(const Shortcut& shortcut);

// The combination as the user reads it on the keys, in the application's names for them:
// "Alt+Space", "Ctrl+Shift+Q".
std::string key_label(const Shortcut& shortcut, const KeyNames& names);

// Qt's key code, in which KDE's shortcut service takes keys: the modifiers' bits and the
// key's code together (Alt+Space is 0x08000020).
std::int32_t qt_key_code(const Shortcut& shortcut);

}  // namespace shell::gtk
