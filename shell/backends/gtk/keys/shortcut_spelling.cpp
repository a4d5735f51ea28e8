#include "keys/shortcut_spelling.hpp"

#include <array>
#include <string_view>

#include <X11/Xlib.h>

#include "keys/keysyms.hpp"

namespace shell::gtk {
namespace {

struct ModifierNames {
  Modifier modifier;
  std::string_view portal;
  std::string_view french;
};

// The order desktops print them in.
constexpr std::array<ModifierNames, 4> kModifiers{{
    {Modifier::control, "CTRL", "Ctrl"},
    {Modifier::alt, "ALT", "Alt"},
    {Modifier::shift, "SHIFT", "Maj"},
    {Modifier::super, "LOGO", "Super"},
}};

std::string french_key_name(Key key) {
  const auto index = static_cast<int>(key);
  if (key <= Key::z) {
    return {static_cast<char>('A' + index)};
  }
  if (key <= Key::digit9) {
    return {static_cast<char>('0' + index - static_cast<int>(Key::digit0))};
  }
  if (key >= Key::f1) {
    return "F" + std::to_string(index - static_cast<int>(Key::f1) + 1);
  }
  switch (key) {
    case Key::space:
      return "Espace";
    case Key::enter:
      return "Entrée";
    case Key::escape:
      return "Échap";
    case Key::tab:
      return "Tab";
    case Key::backspace:
      return "Retour arrière";
    default:
      return {};
  }
}

template <class Name>
std::string joined(const Shortcut& shortcut, std::string_view ModifierNames::*field, Name key_name) {
  std::string text;
  for (const ModifierNames& names : kModifiers) {
    if (shortcut.modifiers.has(names.modifier)) {
      text += names.*field;
      text += '+';
    }
  }
  return text + key_name(shortcut.key);
}

}  // namespace

std::string portal_trigger(const Shortcut& shortcut) {
  return joined(shortcut, &ModifierNames::portal, [](Key key) {
    const char* name = XKeysymToString(keysym_for(key));
    return std::string(name != nullptr ? name : "");
  });
}

std::string french_key_label(const Shortcut& shortcut) {
  return joined(shortcut, &ModifierNames::french, french_key_name);
}

}  // namespace shell::gtk
