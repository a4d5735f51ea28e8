/*
 * Gives a window its icon: the theme's icon of the given name where the theme has one, otherwise
 * the supplied image, and nothing when that is missing or malformed.
 */
#include "window_icon.hpp"

#include "owned.hpp"

namespace shell::gtk {
namespace {

OwnedObject<GdkPixbuf> pixbuf_of(const Image& image) {
  // Four bytes a pixel without padding: a 16x16 image must hold exactly 1024 bytes, or GDK would
  // read beyond its end.
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return nullptr;
  }
  // The image's bytes live as long as the program, so the pixbuf may point into them.
  return OwnedObject<GdkPixbuf>(gdk_pixbuf_new_from_data(
      image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
      static_cast<int>(image.height), static_cast<int>(image.width * 4), nullptr, nullptr));
}

}  // namespace

void set_window_icon(GtkWindow* window, const std::string& icon_name, const std::optional<Image>& image) {
  if (!icon_name.empty() &&
      gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), icon_name.c_str()) != FALSE) {
    gtk_window_set_icon_name(window, icon_name.c_str());
    return;
  }
  if (!image) return;
  const OwnedObject<GdkPixbuf> pixbuf = pixbuf_of(*image);
  if (!pixbuf) return;
  const OwnedList icons(g_list_append(nullptr, pixbuf.get()));
  gtk_window_set_icon_list(window, icons.get());
}

}  // namespace shell::gtk
