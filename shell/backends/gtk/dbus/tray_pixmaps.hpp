#pragma once

// The tray image as the status notifier protocol carries it: ARGB32 pixmaps in network byte
// order. Panels pick the pixmap nearest the size they draw and scale it themselves, which
// blurs a small image or loses a large one's detail, so the image goes at its own size and
// at each size panels commonly draw.

#include <gio/gio.h>

#include "platform/owned.hpp"
#include "shell/config.hpp"

namespace shell::gtk {

// Edge lengths, in pixels, of the square pixmaps made from the tray image.
inline constexpr int kTrayPixmapSizes[] = {16, 22, 24, 32, 48, 64};

// An "a(iiay)" value, empty for no image or pixels that do not fill it.
OwnedVariant tray_pixmaps(const Image* icon);

}  // namespace shell::gtk
