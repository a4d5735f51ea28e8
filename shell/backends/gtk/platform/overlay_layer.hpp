#pragma once

// Furniture that floats over a window's page takes the pointer only where the user sees it.
// GTK's overlay gives each floating child an input window of the child's minimum height, which
// for wrapping text measured at its narrowest is far taller than what is drawn: the page
// under the empty part lost its clicks. Every floating child goes in through here instead.

#include <gtk/gtk.h>

namespace shell::gtk {

enum class Cover {
  whole,     // the child draws over all of its box (a bar, a notice)
  children,  // the child only stacks others (cards): the gaps between them are the page's
};

// Adds `child` over the main widget of `overlay`, placed by its alignment at its natural
// width and the height that width needs, each kept within the main widget.
void float_over(GtkOverlay* overlay, GtkWidget* child, Cover cover = Cover::whole);

}  // namespace shell::gtk
