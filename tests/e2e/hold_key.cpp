// Holds a key combination the way another application would: a passive grab on the root
// window of the X display. Usage: hold-key KEYSYM MODIFIER_MASK. Prints "held" once the
// server has accepted the grab and keeps it until killed, or prints "taken" and exits 1
// when another client already holds the combination.

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <X11/Xlib.h>

namespace {

bool refused = false;

int note_error(Display* /*display*/, XErrorEvent* error) {
  if (error->error_code == BadAccess) {
    refused = true;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold-key KEYSYM MODIFIER_MASK\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "hold-key: no display\n");
    return 2;
  }
  XSetErrorHandler(&note_error);
  const KeySym keysym = XStringToKeysym(argv[1]);
  const auto modifiers = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 0));
  XGrabKey(display, XKeysymToKeycode(display, keysym), modifiers, XDefaultRootWindow(display), False,
           GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  std::printf(refused ? "taken\n" : "held\n");
  std::fflush(stdout);
  if (refused) {
    return 1;
  }
  for (;;) {
    pause();
  }
}
