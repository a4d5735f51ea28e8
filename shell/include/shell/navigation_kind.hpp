#pragma once

#include <cstdint>

namespace shell {

// What started a navigation, as the web view reports it.
enum class NavigationKind : std::uint8_t {
  link_clicked,
  form_submitted,
  back_forward,
  reload,
  other,  // a script, a redirect, the shell's own load, a frame's first load
};

}  // namespace shell
