/*
 * Turns a GDK key press into the shell's own key and modifier pair. The keyval is matched first,
 * and a key with no counterpart ends the translation with no shortcut; the modifier bits are then
 * read from the event's state.
 */
#include "keys/key_press.hpp"

namespace shell::gtk {
namespace {

std::optional<Key> key_of(guint keyval) {
  // Lowering the keyval gives Q and q the same key, whatever Shift or Caps Lock did: q lies 16
  // past a, so it becomes the key numbered 16. This needs the letters of Key to start at 0 and run
  // in alphabetical order.
  const guint lower = gdk_keyval_to_lower(keyval);
  if (lower >= GDK_KEY_a && lower <= GDK_KEY_z) return static_cast<Key>(lower - GDK_KEY_a);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) {
    return static_cast<Key>(static_cast<unsigned>(Key::digit0) + (keyval - GDK_KEY_0));
  }
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) {
    return static_cast<Key>(static_cast<unsigned>(Key::f1) + (keyval - GDK_KEY_F1));
  }
  switch (keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_KP_Add:
      return Key::plus;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      return Key::minus;
    case GDK_KEY_equal:
      return Key::equal;
    case GDK_KEY_KP_0:
      return Key::digit0;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return Key::left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return Key::right;
    case GDK_KEY_space:
      return Key::space;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return Key::enter;
    case GDK_KEY_Escape:
      return Key::escape;
    case GDK_KEY_Tab:
      return Key::tab;
    case GDK_KEY_BackSpace:
      return Key::backspace;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Shortcut> shortcut_of(const GdkEventKey& event) {
  const std::optional<Key> key = key_of(event.keyval);
  if (!key) return std::nullopt;
  Modifiers modifiers;
  if ((event.state & GDK_SHIFT_MASK) != 0) modifiers = modifiers | Modifier::shift;
  if ((event.state & GDK_CONTROL_MASK) != 0) modifiers = modifiers | Modifier::control;
  if ((event.state & GDK_MOD1_MASK) != 0) modifiers = modifiers | Modifier::alt;
  // Super may be reported as its own virtual bit or as Mod4, so either counts, and both together
  // still set one modifier. Lock bits in the state are never copied.
  if ((event.state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0) modifiers = modifiers | Modifier::super;
  return Shortcut{modifiers, *key};
}

}  // namespace shell::gtk
