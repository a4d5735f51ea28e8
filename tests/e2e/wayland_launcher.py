"""A desktop's launcher, for tests: a client whose window is one button, which starts a
desktop entry when it is clicked, the way launchers do, through GIO with GTK's launch
context. On a compositor that offers XDG activation the context asks it for a token for the
launch, which the compositor grants for the click's input event; for an entry marked
DBusActivatable GIO hands the token to the running application over the session bus. On
X11 the context makes a startup notification id instead.

Takes the entry's desktop id (its file name, "….desktop") and the URIs to open with it,
if any. Without them it reads what the next click does from standard input: "launch ID
[URI…]" as above, or "token ID", after which the click only asks the context for the token
of a launch of ID and prints "token TOKEN", as a panel does for an item it passes the
click to; each line is answered "armed". Standard output says "ready" once the window is
mapped, then "launched ID" or "failed ID: WHY" for each launch. Run with /usr/bin/python3
(Debian's python3-gi).
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gio, GLib, Gtk  # noqa: E402


def say(line):
    print(line, flush=True)


def entry(desktop_id):
    try:
        return Gio.DesktopAppInfo.new(desktop_id)
    except TypeError:  # the constructor found no entry
        say(f"failed {desktop_id}: no such entry")
        return None


def clicked(button, action):
    verb, desktop_id, uris = action
    info = entry(desktop_id)
    if info is None:
        return
    context = button.get_display().get_app_launch_context()
    if verb == "token":
        say(f"token {context.get_startup_notify_id(info, [])}")
        return
    try:
        info.launch_uris(uris, context)
    except GLib.Error as error:
        say(f"failed {desktop_id}: {error.message}")
        return
    say(f"launched {desktop_id}")


def arm(channel, condition, action):
    line = channel.readline()
    if not line:
        return False
    verb, desktop_id, *uris = line.split()
    action[:] = [verb, desktop_id, uris]
    say("armed")
    return True


def main():
    action = ["launch", sys.argv[1], sys.argv[2:]] if len(sys.argv) > 1 else ["none", "", []]
    window = Gtk.Window(title="Lanceur")
    window.set_default_size(320, 200)
    button = Gtk.Button(label="Lancer")
    button.connect("clicked", lambda b: clicked(b, action))
    window.add(button)
    window.connect("map-event", lambda *_: say("ready"))
    window.connect("destroy", Gtk.main_quit)
    if len(sys.argv) == 1:
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, arm, action)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
