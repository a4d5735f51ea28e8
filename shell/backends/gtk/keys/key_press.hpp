#pragma once

// A GDK key press as a shell Shortcut, so that the window's key table can be looked up.

#include <optional>

#include <gdk/gdk.h>

#include "shell/shortcut.hpp"

namespace shell::gtk {

std::optional<Shortcut> shortcut_of(const GdkEventKey& event);

}  // namespace shell::gtk
