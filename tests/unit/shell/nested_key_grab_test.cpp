/*
 * Checks the decision whether a key grab is out of reach, from session values passed in as plain
 * texts, so no real desktop is needed. The answer is yes only when the session shows signs of
 * Wayland and GNOME is among its desktop names.
 */
#include "keys/nested_key_grab.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

struct SessionCase {
  const char* name;
  SessionEnvironment session;
  bool out_of_reach;
};

TEST(KeyGrabOutOfReach, OnlyAnXServerOfGnomesWaylandSessionKeepsTheKeys) {
  // Either Wayland sign is enough. Desktop names are compared whole between colons: "ubuntu:GNOME"
  // counts, "GNOME-Flashback2" does not.
  const std::vector<SessionCase> cases{
      {"gnome_on_wayland", {"wayland-0", "wayland", "GNOME"}, true},
      {"gnome_told_by_the_socket_alone", {"wayland-0", "", "GNOME"}, true},
      {"gnome_told_by_the_session_type_alone", {"", "wayland", "GNOME"}, true},
      {"gnome_among_other_names", {"wayland-0", "wayland", "ubuntu:GNOME"}, true},
      {"gnome_first_of_several", {"wayland-0", "wayland", "GNOME:Classic"}, true},
      {"gnome_on_x11", {"", "x11", "GNOME"}, false},
      {"kwin_on_wayland", {"wayland-0", "wayland", "KDE"}, false},
      {"a_name_that_only_contains_gnome", {"wayland-0", "wayland", "GNOME-Flashback2"}, false},
      {"no_desktop_named", {"wayland-0", "wayland", ""}, false},
      {"nothing_known", {"", "", ""}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_grab_out_of_reach(c.session), c.out_of_reach) << c.name;
  }
}

}  // namespace
}  // namespace shell::gtk
