#pragma once

#include <webkit2/webkit2.h>

namespace shell::gtk {

// WebKit's web processes run the pages' scripts; WebKit can confine them with bubblewrap,
// but only where bubblewrap can make its namespaces on this machine. A trial run tells:
// begin it as early as possible, and it runs on a thread of its own while the toolkit
// starts. Main thread only.
void begin_sandbox_trial();

// Waits for what is left of the trial the first time and turns WebKit's sandbox on for
// `context` when it worked. Must run before the context's first web view is created: WebKit
// fixes the choice when it starts the context's first web process.
void confine_web_processes(WebKitWebContext* context);

}  // namespace shell::gtk
