#pragma once

// The X keysym of each key a shortcut or accelerator can name. GDK key values are the
// same numbers, so both the key grabs and the exported menu use this table.

#include <string>
#include <vector>

#include "shell/shortcut.hpp"

namespace shell::gtk {

unsigned keysym_for(Key key);

// The accelerator as the exported menu protocol spells it: modifier names, then the key's
// keysym name ("Control", "q").
std::vector<std::string> menu_shortcut_parts(const Shortcut& shortcut);

}  // namespace shell::gtk
