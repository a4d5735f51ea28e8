#pragma once

namespace shell::gtk {

// Chooses how WebKit renders before the first web view exists. Must run before any web
// view is created, because WebKit reads its choice when it starts its first web process.
void choose_rendering_mode();

}  // namespace shell::gtk
