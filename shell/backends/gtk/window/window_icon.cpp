#include "window/window_icon.hpp"

#include <memory>
#include <string>
#include <utility>

#include <gdk/gdkx.h>

#include "platform/owned.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

OwnedObject<GdkPixbuf> pixbuf_of(const Image& image) {
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return nullptr;
  }
  // The image's bytes live as long as the program, so the pixbuf may point into them.
  return OwnedObject<GdkPixbuf>(gdk_pixbuf_new_from_data(
      image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
      static_cast<int>(image.height), static_cast<int>(image.width * 4), nullptr, nullptr));
}

// The window may be gone by the time the loop is idle, so it is held weakly.
struct ThemedIconRequest {
  ThemedIconRequest(GtkWindow* window, std::string icon_name) : name(std::move(icon_name)) {
    g_weak_ref_init(&window_ref, window);
  }
  ~ThemedIconRequest() { g_weak_ref_clear(&window_ref); }
  ThemedIconRequest(const ThemedIconRequest&) = delete;
  ThemedIconRequest& operator=(const ThemedIconRequest&) = delete;

  GWeakRef window_ref{};
  std::string name;
};

gboolean use_themed_icon(gpointer data) {
  call_guarded("setting the window's themed icon", [data] {
    auto* request = static_cast<ThemedIconRequest*>(data);
    const OwnedObject<GtkWindow> window(static_cast<GtkWindow*>(g_weak_ref_get(&request->window_ref)));
    if (!window) return;
    if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), request->name.c_str()) == FALSE) return;
    gtk_window_set_icon_list(window.get(), nullptr);  // a list set on the window would win over the name
    gtk_window_set_icon_name(window.get(), request->name.c_str());
  });
  return G_SOURCE_REMOVE;
}

void forget_request(gpointer data) {
  delete static_cast<ThemedIconRequest*>(data);  // NOLINT(cppcoreguidelines-owning-memory)
}

}  // namespace

void set_window_icon(GtkWindow* window, const std::string& icon_name, const std::optional<Image>& image) {
  // A Wayland compositor takes a window's icon from the desktop entry that its app id names and
  // GDK drops a window's own: there, loading the theme would cost its memory for nothing.
  if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)))) return;
  if (image) {
    if (const OwnedObject<GdkPixbuf> pixbuf = pixbuf_of(*image)) {
      const OwnedList icons(g_list_append(nullptr, pixbuf.get()));
      gtk_window_set_icon_list(window, icons.get());
    }
  }
  if (icon_name.empty()) return;
  // Reading the icon theme costs several milliseconds of the first frame, so the theme's
  // icon replaces the image only once the loop has nothing more urgent to do.
  g_idle_add_full(G_PRIORITY_LOW, use_themed_icon,
                  std::make_unique<ThemedIconRequest>(window, icon_name).release(), forget_request);
}

}  // namespace shell::gtk
