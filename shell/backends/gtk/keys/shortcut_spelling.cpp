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
  std::string KeyNames::*user;
};

// The order desktops print them in.
constexpr std::array<ModifierNames, 4> kModifiers{{
    {Modifier::control, "CTRL", &KeyNames::control},
    {Modifier::alt, "ALT", &KeyNames::alt},
    {Modifier::shift, "SHIFT", &KeyNames::shift},
    {Modifier::super, "LOGO", &KeyNames::super},
}};

std::string key_name(Key key, const KeyNames& names) {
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
      return names.space;
    case Key::enter:
      return names.enter;
    case Key::escape:
      return names.escape;
    case Key::tab:
      return names.tab;
    case Key::backspace:
      return names.backspace;
    default:
      return {};
  }
}

template <class ModifierName>
std::string joined(const Shortcut& shortcut, ModifierName modifier_name, const std::string& key) {
  std::string text;
  for (const ModifierNames& names : kModifiers) {
    if (shortcut.modifiers.has(names.modifier)) {
      text += modifier_name(names);
      text += '+';
    }
  }
  return text + key;
}

}  // namespace

std::string portal_trigger(const Shortcut& shortcut) {
  const char* key = XKeysymToString(keysym_for(shortcut.key));
  return joined(
      shortcut, [](const ModifierNames& names) { return names.portal; }, key != nullptr ? key : "");
}

std::string key_label(const Shortcut& shortcut, const KeyNames& names) {
  return joined(
      shortcut, [&names](const ModifierNames& modifier) { return names.*modifier.user; },
      key_name(shortcut.key, names));
}

}  // namespace shell::gtk
