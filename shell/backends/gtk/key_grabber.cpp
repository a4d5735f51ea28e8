#include "key_grabber.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
// Xlib names a macro after the shell's status type.
#undef Status

#include <algorithm>
#include <optional>
#include <utility>

#include "guarded.hpp"
#include "keys.hpp"
#include "shortcut_names.hpp"

namespace shell::gtk {
namespace {

unsigned x_modifiers(Modifiers modifiers) {
  unsigned mask = 0;
  if (modifiers.has(Modifier::shift)) {
    mask |= ShiftMask;
  }
  if (modifiers.has(Modifier::control)) {
    mask |= ControlMask;
  }
  if (modifiers.has(Modifier::alt)) {
    mask |= Mod1Mask;
  }
  if (modifiers.has(Modifier::super)) {
    mask |= Mod4Mask;
  }
  return mask;
}

// The modifier bit the server's keyboard map binds Num Lock to (usually Mod2).
unsigned find_num_lock_mask(Display* display) {
  const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) {
    return 0;
  }
  unsigned mask = 0;
  for (int modifier = 0; modifier < 8 && num_lock != 0; ++modifier) {
    for (int slot = 0; slot < map->max_keypermod; ++slot) {
      if (map->modifiermap[modifier * map->max_keypermod + slot] == num_lock) {  // NOLINT: Xlib's flat array
        mask = 1U << static_cast<unsigned>(modifier);
      }
    }
  }
  XFreeModifiermap(map);
  return mask;
}

}  // namespace

Result<std::unique_ptr<KeyGrabber>> KeyGrabber::create(Fired fired) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
    return make_error(
        ErrorKind::unavailable,
        "ce bureau n'offre aux applications aucun raccourci global (ni portail des raccourcis globaux, ni "
        "session X11) ; pour ouvrir la fenêtre au clavier, créez dans les réglages du clavier du bureau un "
        "raccourci personnalisé qui lance l'application : la lancer à nouveau ramène sa fenêtre");
  }
  return std::make_unique<KeyGrabber>(display, std::move(fired));
}

KeyGrabber::KeyGrabber(GdkDisplay* display, Fired fired)
    : display_(display), root_(gdk_get_default_root_window()), fired_(std::move(fired)) {
  Display* x_display = GDK_DISPLAY_XDISPLAY(display_);
  num_lock_mask_ = find_num_lock_mask(x_display);
  // Without this a held key sends release and press pairs, which would read as the user
  // letting go and pressing again.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(x_display, True, &supported);
  gdk_window_add_filter(root_, &KeyGrabber::filter, this);
}

KeyGrabber::~KeyGrabber() {
  gdk_window_remove_filter(root_, &KeyGrabber::filter, this);
  for (const Grab& grab : grabs_) {
    ungrab(grab);
  }
}

std::vector<unsigned> KeyGrabber::lock_combinations() const {
  std::vector<unsigned> combinations{0, LockMask};
  if (num_lock_mask_ != 0) {
    combinations.push_back(num_lock_mask_);
    combinations.push_back(num_lock_mask_ | LockMask);
  }
  return combinations;
}

void KeyGrabber::ungrab(const Grab& grab) const {
  Display* x_display = GDK_DISPLAY_XDISPLAY(display_);
  const Window root = GDK_WINDOW_XID(root_);
  gdk_x11_display_error_trap_push(display_);
  for (const unsigned locks : lock_combinations()) {
    XUngrabKey(x_display, static_cast<int>(grab.keycode), grab.modifiers | locks, root);
  }
  // Waits until the server has let go: a refusal reported to the user, who may go and grab
  // the combination elsewhere, must not find it still held by requests queued here.
  XSync(x_display, False);
  gdk_x11_display_error_trap_pop_ignored(display_);
}

Status KeyGrabber::grab(const Shortcut& shortcut) {
  if (std::any_of(grabs_.begin(), grabs_.end(),
                  [&](const Grab& held) { return held.shortcut == shortcut; })) {
    return {};
  }
  Display* x_display = GDK_DISPLAY_XDISPLAY(display_);
  const KeyCode keycode = XKeysymToKeycode(x_display, keysym_for(shortcut.key));
  if (keycode == 0) {
    return make_error("le clavier n'a pas de touche pour " + french_key_label(shortcut));
  }
  const Grab grab{shortcut, keycode, x_modifiers(shortcut.modifiers)};
  const Window root = GDK_WINDOW_XID(root_);

  // The server answers a grab someone else holds with BadAccess, asynchronously: trap the
  // errors and wait for the server to have handled every request.
  gdk_x11_display_error_trap_push(display_);
  for (const unsigned locks : lock_combinations()) {
    XGrabKey(x_display, static_cast<int>(keycode), grab.modifiers | locks, root, False, GrabModeAsync,
             GrabModeAsync);
  }
  XSync(x_display, False);
  const int error = gdk_x11_display_error_trap_pop(display_);
  if (error != 0) {
    ungrab(grab);  // the combinations that did succeed must not stay held
    const std::string key = french_key_label(shortcut);
    if (error == BadAccess) {
      return make_error(
          key +
          " est déjà pris par le bureau ou par une autre application ; libérez cette combinaison "
          "dans les réglages du clavier du bureau ou du gestionnaire de fenêtres, puis relancez "
          "l'application");
    }
    return make_error("le serveur X a refusé " + key + " (erreur X n° " + std::to_string(error) +
                      ") ; relancez l'application pour réessayer");
  }
  grabs_.push_back(grab);
  return {};
}

// The press is the user's latest input, as a key typed in a window of ours would be: GDK
// asks for the focus with the time of the latest input it saw, and a window manager that
// keeps the focus from requests older than the user's last input (GNOME's does) would
// otherwise show the window without it, behind the one the user was typing in.
void KeyGrabber::note_user_time(unsigned long time) const {
  GList* toplevels = gdk_screen_get_toplevel_windows(gdk_display_get_default_screen(display_));
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    gdk_x11_window_set_user_time(GDK_WINDOW(item->data), static_cast<guint32>(time));
  }
  g_list_free(toplevels);
}

GdkFilterReturn KeyGrabber::filter(GdkXEvent* native_event, GdkEvent* /*event*/, gpointer self) {
  const auto* x_event = static_cast<const XEvent*>(native_event);
  if (x_event->type != KeyPress && x_event->type != KeyRelease) {
    return GDK_FILTER_CONTINUE;
  }
  auto* grabber = static_cast<KeyGrabber*>(self);
  const XKeyEvent& key = x_event->xkey;
  std::optional<Shortcut> fired;
  if (x_event->type == KeyPress) {
    const unsigned significant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    const auto match = std::find_if(grabber->grabs_.begin(), grabber->grabs_.end(), [&](const Grab& grab) {
      return key.keycode == grab.keycode && (key.state & significant) == grab.modifiers;
    });
    if (match != grabber->grabs_.end()) {
      fired = match->shortcut;
      grabber->held_.push_back(Held{key.keycode, match->shortcut});
    }
  } else {
    // The release belongs to the press of the same key, whichever modifier went up first.
    const auto match = std::find_if(grabber->held_.begin(), grabber->held_.end(),
                                    [&](const Held& held) { return held.keycode == key.keycode; });
    if (match != grabber->held_.end()) {
      fired = match->shortcut;
      grabber->held_.erase(match);
    }
  }
  if (!fired) {
    return GDK_FILTER_CONTINUE;
  }
  const ShortcutState state = x_event->type == KeyPress ? ShortcutState::pressed : ShortcutState::released;
  if (state == ShortcutState::pressed) grabber->note_user_time(key.time);
  call_guarded("the shortcut handler", [&] { grabber->fired_(*fired, state); });
  return GDK_FILTER_REMOVE;
}

}  // namespace shell::gtk
