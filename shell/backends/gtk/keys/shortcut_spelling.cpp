/*
 * Spells one shortcut in three notations: text for the portal, text for the user and Qt's integer
 * code. Both texts come from one joining routine over one modifier table and differ in the names
 * they pick; the Qt code is built separately by setting modifier bits on a key code.
 */
#include "keys/shortcut_spelling.hpp"

#include <array>
#include <string_view>
#include <utility>

#include <X11/Xlib.h>

#include "keys/keysyms.hpp"

namespace shell::gtk {
namespace {

// One row serves both texts. The portal's name is fixed, while the user's is a pointer to a member
// of KeyNames, read only when a caller supplies the names to use.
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
    // Labels count from 1 while the offset counts from 0: for F5 the offset is 4, and adding 1
    // gives "F5".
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
  // Each modifier brings its own trailing "+", so the key follows without a separator and a
  // shortcut without modifiers is the bare key. Control and Shift with q give "CTRL+", then
  // "SHIFT+", then "q". The order is the table's.
  std::string text;
  for (const ModifierNames& names : kModifiers) {
    if (shortcut.modifiers.has(names.modifier)) {
      text += modifier_name(names);
      text += '+';
    }
  }
  return text + key;
}

// Qt's code of a key: letters and digits are their upper-case ASCII, the rest Qt's own.
std::int32_t qt_key(Key key) {
  // Shifts a key's position in its run onto Qt's run: digit 3 gives '0' + 3, and F5 gives
  // 0x01000030 + 4 = 0x01000034. Both runs must be contiguous and in the same order.
  const auto from = [key](Key first, std::int32_t code) {
    return code + static_cast<std::int32_t>(key) - static_cast<std::int32_t>(first);
  };
  if (key >= Key::a && key <= Key::z) return from(Key::a, 'A');
  if (key >= Key::digit0 && key <= Key::digit9) return from(Key::digit0, '0');
  if (key >= Key::f1 && key <= Key::f12) return from(Key::f1, 0x01000030);
  switch (key) {
    case Key::space:
      return ' ';
    case Key::enter:
      return 0x01000004;  // Return
    case Key::escape:
      return 0x01000000;
    case Key::tab:
      return 0x01000001;
    case Key::backspace:
      return 0x01000003;
    case Key::plus:
      return '+';
    case Key::minus:
      return '-';
    case Key::equal:
      return '=';
    case Key::left:
      return 0x01000012;
    case Key::right:
      return 0x01000014;
    default:
      return 0;  // the ranges above
  }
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

std::int32_t qt_key_code(const Shortcut& shortcut) {
  // These bits lie above every code qt_key returns, so OR adds them without disturbing the key.
  // Control with Left is 0x01000012 | 0x04000000 = 0x05000012.
  constexpr std::array<std::pair<Modifier, std::int32_t>, 4> kQtModifiers{{{Modifier::shift, 0x02000000},
                                                                           {Modifier::control, 0x04000000},
                                                                           {Modifier::alt, 0x08000000},
                                                                           {Modifier::super, 0x10000000}}};
  std::int32_t code = qt_key(shortcut.key);
  for (const auto& [modifier, bit] : kQtModifiers) {
    if (shortcut.modifiers.has(modifier)) code |= bit;
  }
  return code;
}

}  // namespace shell::gtk
