// Sends the bench's requests to show a hidden window over one X connection kept open, and
// prints, for each, the monotonic time in nanoseconds at which the request was flushed to the
// server: a program started per request would add its own start-up to the figure. Reads one
// request a line on standard input:
//   key          Alt+Space pressed and released, as a user would
//   activate ID  the window manager asked to activate (and so restore) window ID
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void press_alt_space(Display* display) {
  const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
  const KeyCode space = XKeysymToKeycode(display, XK_space);
  XTestFakeKeyEvent(display, alt, True, CurrentTime);
  XTestFakeKeyEvent(display, space, True, CurrentTime);
  XFlush(display);
  const long long pressed = monotonic_ns();
  XTestFakeKeyEvent(display, space, False, CurrentTime);
  XTestFakeKeyEvent(display, alt, False, CurrentTime);
  XSync(display, False);
  static_cast<void>(std::printf("%lld\n", pressed));
}

void activate(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // asked for by a pager, which the window manager always obeys
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XFlush(display);
  const long long sent = monotonic_ns();
  XSync(display, False);
  static_cast<void>(std::printf("%lld\n", sent));
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (display == nullptr || XTestQueryExtension(display, &event_base, &error_base, &major, &minor) == False) {
    static_cast<void>(std::fputs("startup_x_request: no display with the XTEST extension\n", stderr));
    return 1;
  }
  static_cast<void>(std::puts("ready"));
  static_cast<void>(std::fflush(stdout));
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string request;
    words >> request;
    if (request == "key") {
      press_alt_space(display);
    } else if (request == "activate") {
      std::string id;
      words >> id;
      activate(display, static_cast<Window>(std::strtoul(id.c_str(), nullptr, 0)));
    } else {
      static_cast<void>(std::puts("?"));
    }
    static_cast<void>(std::fflush(stdout));
  }
  XCloseDisplay(display);
  return 0;
}
