#pragma once

// Where GStreamer, which WebKit plays media with, keeps its registry.

#include <string>

#include <gio/gio.h>

namespace shell::gtk {

// WebKit lets a web process write the folder above GStreamer's registry, which by default
// is the user's cache folder, where every other program keeps its caches. This points the
// registry into `cache_folder`, an application's own, unless the user chose a registry;
// must run before the first web process starts. Main thread only.
void keep_media_registry_in(const std::string& cache_folder);

// Programs started for the user through `context` get the registry they would have had.
void leave_media_registry_out_of(GAppLaunchContext* context);

}  // namespace shell::gtk
