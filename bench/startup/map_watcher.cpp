// Prints one line per top-level window that the X server maps, with the time on the
// monotonic clock in nanoseconds, so that the start-up bench can tell when each subject's
// window first appeared without polling the server. Runs until the display goes away.
#include <cstdio>
#include <ctime>

#include <X11/Xlib.h>

namespace {

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    static_cast<void>(std::fputs("startup_map_watcher: cannot open the display\n", stderr));
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  static_cast<void>(std::puts("ready"));
  static_cast<void>(std::fflush(stdout));
  while (true) {
    XEvent event;
    XNextEvent(display, &event);
    // Menus and tooltips map override-redirect windows; only managed windows count.
    if (event.type == MapNotify && event.xmap.override_redirect == False) {
      static_cast<void>(std::printf("%lld %lu\n", monotonic_ns(), event.xmap.window));
      static_cast<void>(std::fflush(stdout));
    }
  }
}
