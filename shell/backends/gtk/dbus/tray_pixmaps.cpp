/*
 * Converts an RGBA icon into the a(iiay) array a tray item publishes: one entry per size in
 * kTrayPixmapSizes, plus the icon's own size if the list lacks it. An exact size is only reordered
 * by argb_bytes, while others go through add_scaled first.
 */
#include "dbus/tray_pixmaps.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace shell::gtk {
namespace {

// Rows of RGBA pixels, `stride` bytes apart, as A, R, G, B per pixel.
std::string argb_bytes(const guint8* rgba, int width, int height, int stride) {
  std::string argb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, '\0');
  std::size_t at = 0;
  for (int row = 0; row < height; ++row) {
    // Each row start is computed from the stride, as a pixbuf may pad its rows; the output has no
    // padding.
    const guint8* pixel = rgba + static_cast<std::ptrdiff_t>(row) * stride;
    for (int column = 0; column < width; ++column, pixel += 4, at += 4) {
      // Written byte by byte, so the order does not depend on the machine: RGBA 10, 20, 30, 255
      // becomes 255, 10, 20, 30.
      argb[at] = static_cast<char>(pixel[3]);
      argb[at + 1] = static_cast<char>(pixel[0]);
      argb[at + 2] = static_cast<char>(pixel[1]);
      argb[at + 3] = static_cast<char>(pixel[2]);
    }
  }
  return argb;
}

void add_pixmap(GVariantBuilder& pixmaps, int width, int height, const std::string& argb) {
  // The array copies argb and is floating; the builder takes it over through the @ in the format.
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  g_variant_builder_add(&pixmaps, "(ii@ay)", static_cast<gint32>(width), static_cast<gint32>(height), bytes);
}

// The image fitted into a square of `size`, its proportions kept and centred.
void add_scaled(GVariantBuilder& pixmaps, GdkPixbuf* source, int size) {
  const int width = gdk_pixbuf_get_width(source);
  const int height = gdk_pixbuf_get_height(source);
  // For a 100x40 image and size 22, the result is 22x8 (880 / 100 rounded down), placed 7 rows
  // from the top. A 300x2 image would get height 0, so each side is at least 1.
  const int longer = std::max(width, height);
  const int scaled_width = std::max(1, width * size / longer);
  const int scaled_height = std::max(1, height * size / longer);
  const OwnedObject<GdkPixbuf> square(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size));
  if (!square) return;
  // A new pixbuf's pixels are uninitialised; zero makes the margins transparent.
  gdk_pixbuf_fill(square.get(), 0);
  // HYPER filters every source pixel, which is what shrinking a detailed image needs.
  gdk_pixbuf_scale(source, square.get(), (size - scaled_width) / 2, (size - scaled_height) / 2, scaled_width,
                   scaled_height, (size - scaled_width) / 2.0, (size - scaled_height) / 2.0,
                   double(scaled_width) / width, double(scaled_height) / height, GDK_INTERP_HYPER);
  add_pixmap(
      pixmaps, size, size,
      argb_bytes(gdk_pixbuf_read_pixels(square.get()), size, size, gdk_pixbuf_get_rowstride(square.get())));
}

}  // namespace

OwnedVariant tray_pixmaps(const Image* icon) {
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  // A null icon, a zero side or too few bytes for the stated size leaves the array empty but still
  // correctly typed.
  const std::size_t pixel_count = icon != nullptr ? std::size_t{icon->width} * icon->height : 0;
  if (pixel_count != 0 && icon->rgba.size() >= pixel_count * 4) {
    const int width = static_cast<int>(icon->width);
    const int height = static_cast<int>(icon->height);
    const std::string own_size = argb_bytes(icon->rgba.data(), width, height, width * 4);
    const auto is_own_size = [&](int size) { return size == width && size == height; };
    if (std::none_of(std::begin(kTrayPixmapSizes), std::end(kTrayPixmapSizes), is_own_size)) {
      add_pixmap(pixmaps, width, height, own_size);
    }
    // The pixels are borrowed, not copied, so icon->rgba must stay unchanged while source is in
    // use, which ends with this block.
    const OwnedBytes pixels(g_bytes_new_static(icon->rgba.data(), pixel_count * 4));
    const OwnedObject<GdkPixbuf> source(
        gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4));
    for (const int size : kTrayPixmapSizes) {
      if (is_own_size(size)) {
        add_pixmap(pixmaps, width, height, own_size);
      } else if (source) {
        add_scaled(pixmaps, source.get(), size);
      }
    }
  }
  // The builder's result is floating; sinking it gives the OwnedVariant a reference of its own.
  return OwnedVariant(g_variant_ref_sink(g_variant_builder_end(&pixmaps)));
}

}  // namespace shell::gtk
