#pragma once

// The keys of a web-app window, as roles. The table is written once here; each backend turns
// its own key events into Shortcuts and looks the role up. A backend asks only once the page
// has had the key and left it alone, so a key that the page's script handles stays the page's.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "shell/shortcut.hpp"

namespace shell {

enum class WindowRole : std::uint8_t {
  reload,
  reload_bypassing_cache,
  zoom_in,
  zoom_out,
  zoom_reset,
  back,
  forward,
  find,
  close,  // as the window's close button
  quit,   // as the application's own quit command
  toggle_fullscreen,
};

// Whose habits the keys follow: Command-based (macOS) or Control-based (everywhere else).
enum class KeyConvention : std::uint8_t { command, control };

#ifdef __APPLE__
inline constexpr KeyConvention kNativeKeyConvention = KeyConvention::command;
#else
inline constexpr KeyConvention kNativeKeyConvention = KeyConvention::control;
#endif

struct WindowKey {
  Shortcut shortcut;
  WindowRole role = WindowRole::reload;
};

namespace window_keys_detail {

constexpr Modifiers kNone{};
constexpr Modifiers kCtrl = Modifier::control;
constexpr Modifiers kCtrlShift = Modifier::control | Modifier::shift;
constexpr Modifiers kCmd = Modifier::super;
constexpr Modifiers kCmdShift = Modifier::super | Modifier::shift;
constexpr Modifiers kCtrlCmd = Modifier::control | Modifier::super;

// Some layouts need Shift for "+" (and French ones for the digits), so those zoom keys are
// bound with Shift as well; backends report the keypad's plus and minus as the same keys.
inline constexpr std::array<WindowKey, 17> kControlKeys{{
    {{kCtrl, Key::r}, WindowRole::reload},
    {{kNone, Key::f5}, WindowRole::reload},
    {{kCtrlShift, Key::r}, WindowRole::reload_bypassing_cache},
    {{Modifier::shift, Key::f5}, WindowRole::reload_bypassing_cache},
    {{kCtrl, Key::f5}, WindowRole::reload_bypassing_cache},
    {{kCtrl, Key::plus}, WindowRole::zoom_in},
    {{kCtrlShift, Key::plus}, WindowRole::zoom_in},
    {{kCtrl, Key::equal}, WindowRole::zoom_in},
    {{kCtrl, Key::minus}, WindowRole::zoom_out},
    {{kCtrl, Key::digit0}, WindowRole::zoom_reset},
    {{kCtrlShift, Key::digit0}, WindowRole::zoom_reset},
    {{Modifier::alt, Key::left}, WindowRole::back},
    {{Modifier::alt, Key::right}, WindowRole::forward},
    {{kCtrl, Key::f}, WindowRole::find},
    {{kCtrl, Key::w}, WindowRole::close},
    {{kCtrl, Key::q}, WindowRole::quit},
    {{kNone, Key::f11}, WindowRole::toggle_fullscreen},
}};

inline constexpr std::array<WindowKey, 14> kCommandKeys{{
    {{kCmd, Key::r}, WindowRole::reload},
    {{kCmdShift, Key::r}, WindowRole::reload_bypassing_cache},
    {{kCmd, Key::plus}, WindowRole::zoom_in},
    {{kCmdShift, Key::plus}, WindowRole::zoom_in},
    {{kCmd, Key::equal}, WindowRole::zoom_in},
    {{kCmd, Key::minus}, WindowRole::zoom_out},
    {{kCmd, Key::digit0}, WindowRole::zoom_reset},
    {{kCmdShift, Key::digit0}, WindowRole::zoom_reset},
    {{kCmd, Key::left}, WindowRole::back},
    {{kCmd, Key::right}, WindowRole::forward},
    {{kCmd, Key::f}, WindowRole::find},
    {{kCmd, Key::w}, WindowRole::close},
    {{kCmd, Key::q}, WindowRole::quit},
    {{kCtrlCmd, Key::f}, WindowRole::toggle_fullscreen},
}};

}  // namespace window_keys_detail

inline std::span<const WindowKey> window_keys(KeyConvention convention) {
  if (convention == KeyConvention::command) return window_keys_detail::kCommandKeys;
  return window_keys_detail::kControlKeys;
}

inline std::optional<WindowRole> window_role_for(const Shortcut& pressed,
                                                 KeyConvention convention = kNativeKeyConvention) {
  for (const WindowKey& bound : window_keys(convention)) {
    if (bound.shortcut == pressed) return bound.role;
  }
  return std::nullopt;
}

}  // namespace shell
