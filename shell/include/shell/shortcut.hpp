#pragma once

// Key combinations, shared by global shortcuts and menu accelerators.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

enum class Modifier : std::uint8_t {
  shift = 1U << 0U,
  control = 1U << 1U,
  alt = 1U << 2U,    // Option on macOS
  super = 1U << 3U,  // Command on macOS, the logo key elsewhere
};

class Modifiers {
 public:
  constexpr Modifiers() = default;
  constexpr Modifiers(Modifier m)
      : bits_(static_cast<std::uint8_t>(m)) {}  // NOLINT(google-explicit-constructor)
  constexpr Modifiers operator|(Modifiers other) const { return from_bits(bits_ | other.bits_); }
  [[nodiscard]] constexpr bool has(Modifier m) const { return (bits_ & static_cast<std::uint8_t>(m)) != 0; }
  [[nodiscard]] constexpr std::uint8_t bits() const { return bits_; }
  static constexpr Modifiers from_bits(unsigned bits) {
    Modifiers m;
    m.bits_ = static_cast<std::uint8_t>(bits & 0x0FU);
    return m;
  }
  friend constexpr bool operator==(Modifiers, Modifiers) = default;

 private:
  std::uint8_t bits_ = 0;
};

constexpr Modifiers operator|(Modifier a, Modifier b) {
  return Modifiers(a) | Modifiers(b);
}

// What "CmdOrCtrl" means in an accelerator: the modifier of the platform's menu keys.
#ifdef __APPLE__
inline constexpr Modifier kCommandOrControl = Modifier::super;
#else
inline constexpr Modifier kCommandOrControl = Modifier::control;
#endif

// The keys a shortcut or accelerator can name: letters, digits, space and a few others.
// The function keys come last, in order.
enum class Key : std::uint8_t {
  // clang-format off
  a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
  digit0, digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9,
  space, enter, escape, tab, backspace,
  plus, minus, equal, left, right,  // the keys themselves, and the keypad's plus and minus
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  // clang-format on
};

struct Shortcut {
  Modifiers modifiers;
  Key key = Key::space;
  friend constexpr bool operator==(const Shortcut&, const Shortcut&) = default;
};

enum class ShortcutState : std::uint8_t { pressed, released };

// Parses accelerator notation: modifier names and one key joined by "+", for example
// "Alt+Space" or "CmdOrCtrl+Q". Names are case-insensitive. "CmdOrCtrl" is Command on
// macOS and Control elsewhere. Returns nothing for text it cannot read.
std::optional<Shortcut> parse_accelerator(std::string_view text);

// The canonical accelerator text of a shortcut, as parse_accelerator reads it back.
std::string to_accelerator(const Shortcut& shortcut);

}  // namespace shell
