/*
 * Places floating children over a GtkOverlay's main widget and, for those that only stack others,
 * cuts the input window down to the visible parts. float_over marks the child and hooks the
 * overlay's position signal once; from then on GTK calls place_child when it lays the overlay out,
 * and shape_to_children after such a child's allocation. The marks are object data on the widgets
 * themselves, so no other state is kept.
 */
#include "platform/overlay_layer.hpp"

#include <algorithm>

#include "platform/owned.hpp"
#include "platform/signals.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kPlacedKey = "shell-overlay-placed";
constexpr const char* kPlacerKey = "shell-overlay-placer";

// Where a box of `size` goes along a side of `room`.
int offset_for(GtkAlign align, bool reversed, int room, int size) {
  switch (align) {
    case GTK_ALIGN_CENTER:
      return (room - size) / 2;
    case GTK_ALIGN_END:
      // With room 800 and size 200 this is 600, or 0 when right-to-left text mirrors the sides.
      return reversed ? 0 : room - size;
    case GTK_ALIGN_START:
    case GTK_ALIGN_BASELINE:
      return reversed ? room - size : 0;
    case GTK_ALIGN_FILL:
      break;
  }
  return 0;
}

gboolean place_child(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* place, gpointer /*data*/) {
  // FALSE leaves an unmarked child to GTK's own placing.
  if (g_object_get_data(G_OBJECT(child), kPlacedKey) == nullptr) return FALSE;
  const int room_width = gtk_widget_get_allocated_width(GTK_WIDGET(overlay));
  const int room_height = gtk_widget_get_allocated_height(GTK_WIDGET(overlay));
  const GtkAlign halign = gtk_widget_get_halign(child);
  const GtkAlign valign = gtk_widget_get_valign(child);
  int minimum = 0;
  int natural = 0;
  gtk_widget_get_preferred_width(child, &minimum, &natural);
  // The minimum wins over the room: minimum 120 and natural 300 give 300 in a room of 800, 200 in
  // one of 200, but 120 in one of 100.
  const int width = halign == GTK_ALIGN_FILL ? room_width : std::max(minimum, std::min(room_width, natural));
  // The height for the width it gets, not for its narrowest: wrapped text is short when wide.
  gtk_widget_get_preferred_height_for_width(child, width, &minimum, &natural);
  const int height =
      valign == GTK_ALIGN_FILL ? room_height : std::max(minimum, std::min(room_height, natural));
  const bool right_to_left = gtk_widget_get_direction(child) == GTK_TEXT_DIR_RTL;
  place->x = offset_for(halign, right_to_left, room_width, width);
  place->y = offset_for(valign, false, room_height, height);
  place->width = width;
  place->height = height;
  return TRUE;
}

// The child's input window is its allocation; of a stack, only the children count.
void shape_to_children(GtkWidget* child, GdkRectangle* /*allocation*/, gpointer /*data*/) {
  GdkWindow* window = gtk_widget_get_window(child);
  if (window == nullptr || !GTK_IS_CONTAINER(child)) return;
  // Starts empty: with no visible part, the whole window lets the pointer through.
  cairo_region_t* region = cairo_region_create();
  const OwnedList children(gtk_container_get_children(GTK_CONTAINER(child)));
  for (GList* item = children.get(); item != nullptr; item = item->next) {
    GtkWidget* part = GTK_WIDGET(item->data);
    if (gtk_widget_get_visible(part) == FALSE) continue;
    GtkAllocation box{};
    gtk_widget_get_allocation(part, &box);
    cairo_region_union_rectangle(region, &box);
  }
  gdk_window_input_shape_combine_region(window, region, 0, 0);
  cairo_region_destroy(region);
}

}  // namespace

void float_over(GtkOverlay* overlay, GtkWidget* child, Cover cover) {
  if (g_object_get_data(G_OBJECT(overlay), kPlacerKey) == nullptr) {
    g_object_set_data(G_OBJECT(overlay), kPlacerKey, GINT_TO_POINTER(1));
    connect_signal(overlay, "get-child-position", &place_child, nullptr);
  }
  g_object_set_data(G_OBJECT(child), kPlacedKey, GINT_TO_POINTER(1));
  // Runs once the child has allocated its own children, whose new boxes the shape is built from.
  if (cover == Cover::children) connect_signal_after(child, "size-allocate", &shape_to_children, nullptr);
  gtk_overlay_add_overlay(overlay, child);
}

}  // namespace shell::gtk
