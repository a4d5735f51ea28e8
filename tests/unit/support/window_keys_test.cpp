// The keys of a web-app window: which key combination plays which role, on both conventions.

#include "policies/window_keys.hpp"

#include <set>
#include <utility>

#include <gtest/gtest.h>

namespace shell {
namespace {

// Checks the window shortcuts from two sides. The table rows press one combination under one
// convention and compare the role that window_role_for gives, or the absence of one. The last test
// walks the bindings that window_keys lists for each convention, looking for roles that no key
// reaches and keys that are bound twice. A wrong role shows up in the rows, a missing or repeated
// binding in the walk.
constexpr Modifiers kNone{};
constexpr Modifiers kCtrl = Modifier::control;
constexpr Modifiers kCmd = Modifier::super;

struct KeyCase {
  KeyConvention convention;
  Shortcut pressed;
  // Empty when the window takes no role for the combination; the lookup must then return an empty
  // optional too, not some default role.
  std::optional<WindowRole> role;
};

class WindowKeyRoles : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WindowKeyRoles, GiveTheRoleOfTheKey) {
  const KeyCase& c = GetParam();
  // The message names the combination but not the convention. Super with q stands in both halves
  // of the table, with no role under control and quit under command, so the parameter's index is
  // needed to tell such rows apart.
  EXPECT_EQ(window_role_for(c.pressed, c.convention), c.role) << to_accelerator(c.pressed);
}

constexpr auto kControl = KeyConvention::control;
constexpr auto kCommand = KeyConvention::command;

// Shift cannot simply be ignored when matching: with r or f5 it changes reload into
// reload_bypassing_cache, while with plus or digit0 the role stays the same. Other extra modifiers
// do count, so Control with Alt and r has no role. Under command, Super with f is find, but adding
// Control makes it toggle_fullscreen.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowKeyRoles,
    ::testing::Values(
        KeyCase{kControl, {kCtrl, Key::r}, WindowRole::reload},
        KeyCase{kControl, {kNone, Key::f5}, WindowRole::reload},
        KeyCase{kControl, {Modifier::control | Modifier::shift, Key::r}, WindowRole::reload_bypassing_cache},
        KeyCase{kControl, {Modifier::shift, Key::f5}, WindowRole::reload_bypassing_cache},
        KeyCase{kControl, {kCtrl, Key::plus}, WindowRole::zoom_in},
        // "+" needs Shift on many layouts, and arrives with it.
        KeyCase{kControl, {Modifier::control | Modifier::shift, Key::plus}, WindowRole::zoom_in},
        KeyCase{kControl, {kCtrl, Key::equal}, WindowRole::zoom_in},
        KeyCase{kControl, {kCtrl, Key::minus}, WindowRole::zoom_out},
        KeyCase{kControl, {kCtrl, Key::digit0}, WindowRole::zoom_reset},
        // French keyboards give the digits with Shift.
        KeyCase{kControl, {Modifier::control | Modifier::shift, Key::digit0}, WindowRole::zoom_reset},
        KeyCase{kControl, {Modifier::alt, Key::left}, WindowRole::back},
        KeyCase{kControl, {Modifier::alt, Key::right}, WindowRole::forward},
        KeyCase{kControl, {kCtrl, Key::f}, WindowRole::find},
        KeyCase{kControl, {kCtrl, Key::w}, WindowRole::close},
        KeyCase{kControl, {kCtrl, Key::q}, WindowRole::quit},
        KeyCase{kControl, {kNone, Key::f11}, WindowRole::toggle_fullscreen},
        // Keys that are the page's: plain letters and arrows, other modifiers, Command.
        KeyCase{kControl, {kNone, Key::r}, std::nullopt},
        KeyCase{kControl, {Modifier::shift, Key::r}, std::nullopt},
        KeyCase{kControl, {Modifier::control | Modifier::alt, Key::r}, std::nullopt},
        KeyCase{kControl, {kNone, Key::left}, std::nullopt},
        KeyCase{kControl, {kCtrl, Key::left}, std::nullopt}, KeyCase{kControl, {kCtrl, Key::t}, std::nullopt},
        KeyCase{kControl, {kCmd, Key::q}, std::nullopt},
        KeyCase{kControl, {Modifier::alt, Key::q}, std::nullopt},
        KeyCase{kControl, {kNone, Key::f}, std::nullopt},
        KeyCase{kControl, {kNone, Key::escape}, std::nullopt},
        // Command where the others use Control.
        KeyCase{kCommand, {kCmd, Key::r}, WindowRole::reload},
        KeyCase{kCommand, {Modifier::super | Modifier::shift, Key::r}, WindowRole::reload_bypassing_cache},
        KeyCase{kCommand, {kCmd, Key::plus}, WindowRole::zoom_in},
        KeyCase{kCommand, {kCmd, Key::minus}, WindowRole::zoom_out},
        KeyCase{kCommand, {kCmd, Key::digit0}, WindowRole::zoom_reset},
        KeyCase{kCommand, {kCmd, Key::left}, WindowRole::back},
        KeyCase{kCommand, {kCmd, Key::right}, WindowRole::forward},
        KeyCase{kCommand, {kCmd, Key::f}, WindowRole::find},
        KeyCase{kCommand, {kCmd, Key::w}, WindowRole::close},
        KeyCase{kCommand, {kCmd, Key::q}, WindowRole::quit},
        KeyCase{kCommand, {Modifier::control | Modifier::super, Key::f}, WindowRole::toggle_fullscreen},
        KeyCase{kCommand, {kCtrl, Key::r}, std::nullopt}, KeyCase{kCommand, {kCtrl, Key::q}, std::nullopt},
        KeyCase{kCommand, {Modifier::alt, Key::left}, std::nullopt}));

TEST(WindowKeys, EachConventionReachesEveryRoleAndBindsNoKeyTwice) {
  for (const KeyConvention convention : {kControl, kCommand}) {
    std::set<WindowRole> roles;
    // Modifiers and key are stored as a pair of numbers because std::set needs an ordering, which
    // such a pair already has.
    std::set<std::pair<unsigned, unsigned>> keys;
    for (const WindowKey& bound : window_keys(convention)) {
      // Several keys may share a role, as Control with r and plain f5 share reload; the set counts
      // that role once.
      roles.insert(bound.role);
      // The second member of emplace's result is false when the pair was already there, so a
      // repeated combination is caught even if both bindings carry the same role.
      const bool fresh =
          keys.emplace(bound.shortcut.modifiers.bits(), static_cast<unsigned>(bound.shortcut.key)).second;
      EXPECT_TRUE(fresh) << to_accelerator(bound.shortcut) << " is bound twice";
    }
    // This count holds only while the roles are numbered from 0 without gaps and toggle_fullscreen
    // is the last. A role added after it and left unbound would go unnoticed here, so the
    // enumerator named in this line has to follow the end of the list.
    EXPECT_EQ(roles.size(), static_cast<std::size_t>(WindowRole::toggle_fullscreen) + 1);
  }
}

}  // namespace
}  // namespace shell
