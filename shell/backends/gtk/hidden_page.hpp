#pragma once

// How much a page may still run while its window is hidden.

#include <webkit2/webkit2.h>

namespace shell::gtk {

// A hidden window's page keeps its timers and its network, but its timers fire ever more
// rarely the longer it stays hidden (up to one wake-up every 20 s) and its animations stop;
// all of it runs at full rate again as soon as the window is shown.
void quiet_page_when_hidden(WebKitWebView* view);

}  // namespace shell::gtk
