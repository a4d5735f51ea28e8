"""Prints, as one JSON list, what a screen reader can know of an application's windows through
AT-SPI: each object's role, name and screen extents, whether it is showing, its depth and its
parent's place in the list. Run with the
session's environment; the first argument is the application's name on the accessibility bus.

Debian's GObject bindings of AT-SPI (gir1.2-atspi-2.0) are needed: run it with /usr/bin/python3.
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402  (the version must be chosen first)


def walk(node, depth, parent, out):
    try:
        role = node.get_role_name()
        name = node.get_name() or ""
        states = node.get_state_set()
        showing = states.contains(Atspi.StateType.SHOWING)
        extents = None
        if node.get_component_iface() is not None:
            box = node.get_extents(Atspi.CoordType.SCREEN)
            extents = [box.x, box.y, box.width, box.height]
    except gi.repository.GLib.Error:
        return
    me = len(out)
    out.append({"role": role, "name": name, "showing": showing, "extents": extents, "depth": depth,
                "parent": parent})
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            walk(child, depth + 1, me, out)


def listen(wanted):
    def heard(event):
        try:
            source = event.source
            if event.detail1 != 1 or source.get_application().get_name() != wanted:
                return
            print(json.dumps({"role": source.get_role_name(), "name": source.get_name() or ""}), flush=True)
        except gi.repository.GLib.Error:
            pass

    listener = Atspi.EventListener.new(heard)
    listener.register("object:state-changed:showing")
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_HUP | GLib.IO_IN, lambda *_: Atspi.event_quit() or False)
    print("ready", flush=True)
    Atspi.event_main()


def main():
    wanted = sys.argv[1]
    if sys.argv[2:] == ["--listen"]:
        listen(wanted)
        return
    desktop = Atspi.get_desktop(0)
    found = []
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_name() == wanted:
            walk(application, 0, None, found)
    json.dump(found, sys.stdout)


if __name__ == "__main__":
    main()
