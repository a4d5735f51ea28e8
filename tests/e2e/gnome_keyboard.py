"""A keyboard for a headless GNOME Shell, for tests: a remote-desktop session of mutter's,
whose virtual keyboard the shell takes as the seat's, so windows get the keyboard focus.
The session lasts as long as this process's bus connection.

Standard output says "ready" once the session runs; then each line read, "press KEY..."
(X key symbol names, held in order and let go in reverse), is typed and answered "typed".
Run with /usr/bin/python3 (Debian's python3-gi).
"""

import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gio, GLib  # noqa: E402

SERVICE = "org.gnome.Mutter.RemoteDesktop"


def call(bus, path, interface, method, arguments=None):
    return bus.call_sync(SERVICE, path, interface, method, arguments, None, Gio.DBusCallFlags.NONE, 10000, None)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    session = call(bus, "/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession").unpack()[0]
    interface = SERVICE + ".Session"
    call(bus, session, interface, "Start")
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words or words[0] != "press":
            print(f"unknown {line.strip()}", flush=True)
            continue
        keys = [Gdk.keyval_from_name(name) for name in words[1:]]
        for key in keys:
            call(bus, session, interface, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (key, True)))
        for key in reversed(keys):
            call(bus, session, interface, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (key, False)))
        print("typed", flush=True)


if __name__ == "__main__":
    main()
