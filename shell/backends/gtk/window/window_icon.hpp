#pragma once

// The icon a window shows in the window manager's task lists and title bar.

#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "shell/config.hpp"

namespace shell::gtk {

// On X11, the image at once, set on the window whole; then, once start-up is idle, the theme's
// icon of that name where the theme has one (it comes in every size). Elsewhere, nothing.
void set_window_icon(GtkWindow* window, const std::string& icon_name, const std::optional<Image>& image);

}  // namespace shell::gtk
