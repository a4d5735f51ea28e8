"""A desktop's launcher, for tests: a Wayland client whose window is one button, which
starts a desktop entry when it is clicked, the way launchers do, through GIO with GTK's
launch context. On a compositor that offers XDG activation the context asks it for a token
for the launch, which the compositor grants for the click's input event; for an entry
marked DBusActivatable GIO hands the token to the running application over the session bus.

Takes the entry's desktop id (its file name, "….desktop") and the URIs to open with it,
if any; standard output says "ready"
once the window is mapped, then "launched ID" or "failed ID: WHY" for each click. Run with
/usr/bin/python3 (Debian's python3-gi).
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gio, GLib, Gtk  # noqa: E402


def say(line):
    print(line, flush=True)


def launch(button, desktop_id, uris):
    try:
        info = Gio.DesktopAppInfo.new(desktop_id)
    except TypeError:  # the constructor found no entry
        say(f"failed {desktop_id}: no such entry")
        return
    try:
        info.launch_uris(uris, button.get_display().get_app_launch_context())
    except GLib.Error as error:
        say(f"failed {desktop_id}: {error.message}")
        return
    say(f"launched {desktop_id}")


def main():
    desktop_id, uris = sys.argv[1], sys.argv[2:]
    window = Gtk.Window(title="Lanceur")
    button = Gtk.Button(label="Lancer")
    button.connect("clicked", launch, desktop_id, uris)
    window.add(button)
    window.connect("map-event", lambda *_: say("ready"))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
