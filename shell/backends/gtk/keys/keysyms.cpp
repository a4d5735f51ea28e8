/*
 * Maps each shell key to an X keysym, by offset within the letter, digit and function key runs and
 * by a switch for the rest. The menu spelling is built on that same mapping.
 */
#include "keys/keysyms.hpp"

#include <array>
#include <cstddef>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace shell::gtk {

unsigned keysym_for(Key key) {
  const auto index = static_cast<unsigned>(key);
  // The range tests depend on the order of Key: letters from 0, then digits, with the function
  // keys last. The key numbered 2 gives XK_a + 2, which is XK_c.
  if (key <= Key::z) {
    return XK_a + index;
  }
  if (key <= Key::digit9) {
    return XK_0 + (index - static_cast<unsigned>(Key::digit0));
  }
  // There is no upper bound, so a key added to the enum after the function keys would be taken
  // here and never reach the switch.
  if (key >= Key::f1) {
    return XK_F1 + (index - static_cast<unsigned>(Key::f1));
  }
  switch (key) {
    case Key::space:
      return XK_space;
    case Key::enter:
      return XK_Return;
    case Key::escape:
      return XK_Escape;
    case Key::tab:
      return XK_Tab;
    case Key::backspace:
      return XK_BackSpace;
    case Key::plus:
      return XK_plus;
    case Key::minus:
      return XK_minus;
    case Key::equal:
      return XK_equal;
    case Key::left:
      return XK_Left;
    case Key::right:
      return XK_Right;
    default:
      return XK_VoidSymbol;
  }
}

std::vector<std::string> menu_shortcut_parts(const Shortcut& shortcut) {
  struct Name {
    Modifier modifier;
    const char* text;
  };
  static constexpr std::array<Name, 4> kModifierNames{{
      {Modifier::control, "Control"},
      {Modifier::alt, "Alt"},
      {Modifier::shift, "Shift"},
      {Modifier::super, "Super"},
  }};
  std::vector<std::string> parts;
  for (const Name& name : kModifierNames) {
    if (shortcut.modifiers.has(name.modifier)) {
      parts.emplace_back(name.text);
    }
  }
  const char* key_name = XKeysymToString(keysym_for(shortcut.key));
  // XKeysymToString returns null for a keysym without a name, and a std::string cannot be built
  // from null.
  parts.emplace_back(key_name != nullptr ? key_name : "");
  return parts;
}

}  // namespace shell::gtk
