#pragma once

// The words about a system-wide shortcut, in the application's language: the names of the
// keys as the user reads them on the keyboard, and why the desktop did not give the
// shortcut to the application, which the application tells the user.
//
// As in WindowTexts, a part in braces is a pattern: "{key}" stands for the whole
// combination spelt with the key names ("Ctrl+Q"), "{error}" for the display server's
// error number, "{name}" for the shortcut's description.

#include <string>

namespace shell {

// The modifiers come first, in the order desktops print them (Control, Alt, Shift, Super),
// each followed by "+"; letters, digits and function keys are spelt as on the keys.
struct KeyNames {
  std::string control;
  std::string alt;
  std::string shift;
  std::string super;
  std::string space;
  std::string enter;
  std::string escape;
  std::string tab;
  std::string backspace;
};

struct ShortcutTexts {
  KeyNames keys;
  // The desktop offers no way at all to a system-wide shortcut, neither a desktop portal
  // nor key grabs.
  std::string none_offered;
  // Through the desktop portal.
  std::string portal_silent;      // it did not answer
  std::string portal_refused;     // "{key}": the user or the desktop refused, or cancelled
  std::string portal_failed;      // "{key}": it could not register the combination
  std::string portal_no_trigger;  // "{key}": the desktop keeps it, and gave the shortcut no key
  // Through the desktop's own shortcut service, which lists the shortcut in its settings
  // under its description, "{name}", where the user may give it another key.
  std::string service_taken;  // "{key}" with "{name}": another action of the desktop has it
  // Through a key grab.
  std::string no_such_key;  // "{key}": the keyboard has no key for it
  std::string key_taken;    // "{key}": another program holds the combination
  std::string key_refused;  // "{key}" with "{error}": the display server refused it otherwise
  // "{key}": the only way left is a grab on the X server of a Wayland session whose
  // compositor keeps the keys from it, so the grab would be granted and never fire.
  std::string grab_out_of_reach;
};

}  // namespace shell
