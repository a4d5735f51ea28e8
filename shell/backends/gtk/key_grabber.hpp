#pragma once

// System-wide key combinations on X11: a passive grab on the root window for every state
// of the lock keys, so Caps Lock or Num Lock being on does not hide the combination.

#include <functional>
#include <memory>
#include <vector>

#include <gdk/gdk.h>

#include "shell/result.hpp"
#include "shell/shortcut.hpp"

namespace shell::gtk {

class KeyGrabber {
 public:
  using Fired = std::function<void(const Shortcut&, ShortcutState)>;

  // Fails where the display is not an X11 one.
  static Result<std::unique_ptr<KeyGrabber>> create(Fired fired);

  KeyGrabber(GdkDisplay* display, Fired fired);
  ~KeyGrabber();
  KeyGrabber(const KeyGrabber&) = delete;
  KeyGrabber& operator=(const KeyGrabber&) = delete;

  Status grab(const Shortcut& shortcut);

 private:
  struct Grab {
    Shortcut shortcut;
    unsigned keycode = 0;
    unsigned modifiers = 0;
  };

  struct Held {
    unsigned keycode = 0;
    Shortcut shortcut;
  };

  static GdkFilterReturn filter(GdkXEvent* native_event, GdkEvent* event, gpointer self);
  [[nodiscard]] std::vector<unsigned> lock_combinations() const;
  void ungrab(const Grab& grab) const;
  void note_user_time(unsigned long time) const;

  GdkDisplay* display_;
  GdkWindow* root_;
  Fired fired_;
  unsigned num_lock_mask_ = 0;
  std::vector<Grab> grabs_;
  std::vector<Held> held_;  // pressed and not yet released
};

}  // namespace shell::gtk
