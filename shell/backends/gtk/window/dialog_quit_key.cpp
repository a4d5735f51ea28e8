/*
 * Connects a dialog's key presses to the window's quit request, using the same key policy as the
 * window roles.
 */
#include "window/dialog_quit_key.hpp"

#include "keys/key_press.hpp"
#include "platform/signals.hpp"
#include "policies/window_keys.hpp"
#include "process/exception_wall.hpp"

namespace shell::gtk {
namespace {

gboolean on_key_press(GtkWidget* /*dialog*/, GdkEventKey* event, gpointer events) {
  const std::optional<Shortcut> pressed = shortcut_of(*event);
  if (!pressed || window_role_for(*pressed) != WindowRole::quit) return FALSE;
  // The guard keeps exceptions from unwinding through GTK's C code.
  call_guarded("the quit key", [&] { static_cast<platform::WindowEvents*>(events)->quit_requested(); });
  // Claims the key, so the dialog does not handle it too.
  return TRUE;
}

}  // namespace

void pass_quit_key(GtkWidget* dialog, platform::WindowEvents& events) {
  connect_signal(dialog, "key-press-event", &on_key_press, &events);
}

}  // namespace shell::gtk
