#pragma once

// System-wide key combinations on X11: a passive grab on the root window for every state
// of the lock keys, so Caps Lock or Num Lock being on does not hide the combination.

#include <functional>
#include <memory>
#include <vector>

#include <gdk/gdk.h>

#include "shell/result.hpp"
#include "shell/shortcut.hpp"
#include "shell/shortcut_texts.hpp"

namespace shell::gtk {

class KeyGrabber {
 public:
  using Fired = std::function<void(const Shortcut&, ShortcutState)>;

  // Fails where the display is not an X11 one, in the words of `texts`.
  static Result<std::unique_ptr<KeyGrabber>> create(Fired fired, const ShortcutTexts& texts);

  KeyGrabber(GdkDisplay* display, Fired fired);
  ~KeyGrabber();
  KeyGrabber(const KeyGrabber&) = delete;
  KeyGrabber& operator=(const KeyGrabber&) = delete;

  // A refusal is told in the words of `texts`.
  Status grab(const Shortcut& shortcut, const ShortcutTexts& texts);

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

  GdkDisplay* display_;
  GdkWindow* root_;
  Fired fired_;
  unsigned num_lock_mask_ = 0;
  std::vector<Grab> grabs_;
  std::vector<Held> held_;  // pressed and not yet released
};

}  // namespace shell::gtk
