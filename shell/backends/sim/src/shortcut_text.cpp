/*
 * Spells a shortcut as text, with modifiers in a fixed order before the key, so equal shortcuts
 * give equal text however they were built. Control and Shift with the third letter give
 * "Control+Shift+C".
 */
#include <array>
#include <string>

#include "shell/sim/desktop.hpp"

namespace shell::sim {
namespace {

// Relies on the order of Key: letters from 0, then digits, then the named keys, with the function
// keys last. Eleven past f1 gives "F12". A key without a case of its own falls through to
// "Backspace".
std::string key_name(Key key) {
  const auto index = static_cast<unsigned>(key);
  if (key <= Key::z) return {static_cast<char>('A' + index)};
  if (key <= Key::digit9) return {static_cast<char>('0' + (index - static_cast<unsigned>(Key::digit0)))};
  if (key >= Key::f1) return "F" + std::to_string(index - static_cast<unsigned>(Key::f1) + 1);
  switch (key) {
    case Key::space:
      return "Space";
    case Key::enter:
      return "Enter";
    case Key::escape:
      return "Escape";
    case Key::tab:
      return "Tab";
    case Key::plus:
      return "Plus";
    case Key::minus:
      return "Minus";
    case Key::equal:
      return "Equal";
    case Key::left:
      return "Left";
    case Key::right:
      return "Right";
    default:
      return "Backspace";
  }
}

}  // namespace

std::string shortcut_text(const Shortcut& shortcut) {
  static constexpr std::array<std::pair<Modifier, const char*>, 4> kModifiers{{
      {Modifier::control, "Control"},
      {Modifier::alt, "Alt"},
      {Modifier::shift, "Shift"},
      {Modifier::super, "Super"},
  }};
  std::string text;
  for (const auto& [modifier, name] : kModifiers) {
    if (shortcut.modifiers.has(modifier)) text += std::string(name) + "+";
  }
  return text + key_name(shortcut.key);
}

}  // namespace shell::sim
