"""A desktop's side of the global-shortcuts portal, for tests.

The real xdg-desktop-portal talks to it as it would to a desktop's backend: it creates
sessions and binds shortcuts here, and relays the Activated and Deactivated signals sent
from here to the application. What the "desktop" answers is chosen on the command line:

  --answer grant           binds the shortcut on the trigger the application prefers
  --answer user:TRIGGER    the user picked TRIGGER in the dialog instead (say CTRL+ALT+u)
  --answer no-trigger      binds it with no trigger, as a desktop does whose own shortcut
                           holds the preferred one
  --answer cancel          the user cancels the dialog

Standard input takes "press" and "release" (of the last bound shortcut); standard output
says "ready", then "session APP_ID", "bind ID|DESCRIPTION|PREFERRED_TRIGGER", "pressed",
"released". Run with /usr/bin/python3 (Debian's python3-gi).
"""

import argparse
import sys
import threading

from gi.repository import Gio, GLib

BUS_NAME = "org.freedesktop.impl.portal.desktop.uxatest"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.impl.portal.GlobalShortcuts"

INTERFACES = Gio.DBusNodeInfo.new_for_xml("""
<node>
  <interface name="org.freedesktop.impl.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="s" name="app_id" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="ShortcutsChanged">
      <arg type="o" name="session_handle"/><arg type="a(sa{sv})" name="shortcuts"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.impl.portal.Session">
    <method name="Close"/>
    <signal name="Closed"/>
    <property name="version" type="u" access="read"/>
  </interface>
</node>""")


def say(line):
    print(line, flush=True)


class Backend:
    def __init__(self, connection, answer):
        self.connection = connection
        self.answer = answer
        self.bound = {}  # session handle -> shortcut ids
        self.last = None  # (session handle, shortcut id) of the last bind
        self.registrations = []
        connection.register_object(PORTAL_PATH, INTERFACES.lookup_interface(SHORTCUTS),
                                   self.on_call, self.on_property, None)

    def on_property(self, connection, sender, path, interface, name):
        return GLib.Variant("u", 1)

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        if interface == "org.freedesktop.impl.portal.Session":
            self.bound.pop(path, None)
            invocation.return_value(None)
            return
        if method == "CreateSession":
            _, session_handle, app_id, _ = parameters.unpack()
            self.registrations.append(connection.register_object(
                session_handle, INTERFACES.lookup_interface("org.freedesktop.impl.portal.Session"),
                self.on_call, self.on_property, None))
            self.bound[session_handle] = []
            say(f"session {app_id}")
            invocation.return_value(GLib.Variant("(ua{sv})", (0, {"session_handle": GLib.Variant("s", session_handle)})))
        elif method == "BindShortcuts":
            _, session_handle, shortcuts, _, _ = parameters.unpack()
            self.bind(session_handle, shortcuts, invocation)
        elif method == "ListShortcuts":
            invocation.return_value(GLib.Variant("(ua{sv})", (0, {})))

    def bind(self, session_handle, shortcuts, invocation):
        if self.answer == "cancel":
            for shortcut_id, properties in shortcuts:
                say(f"bind {shortcut_id}|{properties.get('description', '')}|{properties.get('preferred_trigger', '')}")
            invocation.return_value(GLib.Variant("(ua{sv})", (1, {})))
            return
        granted = []
        for shortcut_id, properties in shortcuts:
            preferred = properties.get("preferred_trigger", "")
            say(f"bind {shortcut_id}|{properties.get('description', '')}|{preferred}")
            if self.answer == "grant":
                trigger = preferred
            elif self.answer == "no-trigger":
                trigger = ""
            else:
                trigger = self.answer.removeprefix("user:")
            granted.append((shortcut_id, {"description": GLib.Variant("s", properties.get("description", "")),
                                          "trigger_description": GLib.Variant("s", trigger)}))
            self.bound.setdefault(session_handle, []).append(shortcut_id)
            self.last = (session_handle, shortcut_id)
        invocation.return_value(GLib.Variant("(ua{sv})", (0, {"shortcuts": GLib.Variant("a(sa{sv})", granted)})))

    def emit(self, signal):
        if self.last is None:
            say("nothing bound")
            return
        session_handle, shortcut_id = self.last
        self.connection.emit_signal(None, PORTAL_PATH, SHORTCUTS, signal,
                                    GLib.Variant("(osta{sv})", (session_handle, shortcut_id,
                                                               GLib.get_monotonic_time() // 1000, {})))
        say("pressed" if signal == "Activated" else "released")


def emit_once(backend, signal):
    backend.emit(signal)
    return GLib.SOURCE_REMOVE


def read_commands(loop, backend):
    for line in sys.stdin:
        command = line.strip()
        signal = {"press": "Activated", "release": "Deactivated"}.get(command)
        if signal:
            GLib.idle_add(emit_once, backend, signal)
    GLib.idle_add(loop.quit)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--answer", default="grant")
    answer = parser.parse_args().answer
    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION)
    backend = Backend(connection, answer)

    def acquired(*_):
        say("ready")

    def lost(*_):
        say("name lost")
        loop.quit()

    Gio.bus_own_name_on_connection(connection, BUS_NAME, Gio.BusNameOwnerFlags.NONE, acquired, lost)
    threading.Thread(target=read_commands, args=(loop, backend), daemon=True).start()
    loop.run()


if __name__ == "__main__":
    main()
