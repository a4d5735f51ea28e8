"""A GNOME Shell session for end-to-end tests, in either of its two forms: headless on
Wayland with a virtual monitor (X11 clients on its Xwayland), or as the window manager of an
Xvfb display.

What the shell needs besides its own buses: /tmp/.X11-unix writable by all and /run/systemd
empty, so that it uses its stand-in login manager instead of logind's seats. Both are
tmpfs mounts in a mount namespace of this test process's own (made before any thread
starts, see own_mounts), so no other group of tests, which share /tmp, sees them. A test
extension of ours turns on the shell's unsafe mode, so that Eval answers, and closes the
overview that the shell starts in. Headless mutter has no keyboard; the keyboard helper
(gnome_keyboard.py) opens a remote-desktop session that adds a virtual one, after which
windows get the focus and keys can be typed. The tray extension that Debian packages
serves org.kde.StatusNotifierWatcher.

Standard library only; run with /usr/bin/python3.
"""

import contextlib
import ctypes
import json
import os
import signal
import subprocess
import unittest

import harness

TEST_EXTENSION = "uxa-tests@uxa.fr"
TRAY_EXTENSION = "ubuntu-appindicators@ubuntu.com"
SCREEN = (1280, 800)
WAYLAND_SOCKET = "wayland-gnome"
KEYBOARD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gnome_keyboard.py")
# A window of another program, to put in front of the app's.
LAUNCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wayland_launcher.py")

# The extension also gives the tests a few helpers, as global.uxaTests, so that each
# Eval is one short call: the windows of a process, the menu of a tray item as the panel
# shows it, and a pointer of its own whose moves and clicks the shell takes as a user's.
EXTENSION_SCRIPT = """
const { Clutter, GLib } = imports.gi;
const Main = imports.ui.main;
const PopupMenu = imports.ui.popupMenu;

let pointer = null;

function rect(r) {
    return [r.x, r.y, r.width, r.height];
}

function describe(w) {
    const frame = w.get_frame_rect();
    return {title: w.get_title(), pid: w.get_pid(), frame: rect(frame), inner: rect(w.frame_rect_to_client_rect(frame)).slice(2),
            focused: w.has_focus(), attention: w.demands_attention || w.urgent, minimized: w.minimized,
            hidden: w.is_hidden(), x11: w.get_client_type() === 1};
}

function windows() {
    return global.display.list_all_windows().filter(w => w.get_window_type() === 0).map(describe);
}

// The extension names an icon after the item's bus name, or its owner and object path.
function indicator(names) {
    const found = Object.entries(Main.panel.statusArea).find(([key, icon]) => icon && names.some(
        n => key === `appindicator-${n}` || key.startsWith(`appindicator-${n}@`)));
    return found ? found[1] : null;
}

// Keys reach the focused window only while no actor of the shell (a menu just closed, the
// top bar) holds the stage's key focus.
function keysReachWindows() {
    const focus = global.stage.get_key_focus();
    return focus === null || focus === global.stage;
}

function entries(menu) {
    return menu._getMenuItems().filter(item => item instanceof PopupMenu.PopupBaseMenuItem && item.visible &&
        !(item instanceof PopupMenu.PopupSeparatorMenuItem));
}

function trayEntries(names) {
    const icon = indicator(names);
    if (!icon)
        return null;
    return entries(icon.menu).map(item => {
        const kind = item._dbusItem ? item._dbusItem.propertyGet('toggle-type') : null;
        return [item.label ? item.label.text : null,
                kind === 'checkmark' ? item._ornament === PopupMenu.Ornament.CHECK : null];
    });
}

function middle(actor) {
    const [x, y] = actor.get_transformed_position();
    const [width, height] = actor.get_transformed_size();
    return [Math.round(x + width / 2), Math.round(y + height / 2)];
}

function trayIcon(names) {
    const icon = indicator(names);
    return icon && icon.mapped && icon.get_transformed_size()[0] > 0 ? middle(icon) : null;
}

function openEntry(names, label) {
    const icon = indicator(names);
    if (!icon || !icon.menu.isOpen)
        return null;
    return entries(icon.menu).find(i => i.label && i.label.text === label) || null;
}

function trayEntry(names, label) {
    const item = openEntry(names, label);
    return item && item.get_transformed_size()[0] > 0 ? middle(item) : null;
}

// An entry takes a click once the pointer is over it: it then shows itself hovered.
function trayEntryHovered(names, label) {
    const item = openEntry(names, label);
    return item !== null && (item.hover || item.active);
}

function trayMenuOpen(names) {
    const icon = indicator(names);
    return icon !== null && icon.menu.isOpen;
}

function point(x, y) {
    pointer.notify_absolute_motion(GLib.get_monotonic_time(), x, y);
    return true;
}

function press(button) {
    pointer.notify_button(GLib.get_monotonic_time(), button, Clutter.ButtonState.PRESSED);
    pointer.notify_button(GLib.get_monotonic_time(), button, Clutter.ButtonState.RELEASED);
    return true;
}

function click(x, y, button) {
    point(x, y);
    return press(button);
}

function init() {}

function enable() {
    global.context.unsafe_mode = true;
    pointer = Clutter.get_default_backend().get_default_seat().create_virtual_device(
        Clutter.InputDeviceType.POINTER_DEVICE);
    global.uxaTests = {windows, trayEntries, trayIcon, trayEntry, trayEntryHovered, trayMenuOpen, point, press,
                       click, keysReachWindows};
    // Without the overview and the notice of the unsafe mode, which would cover windows.
    const ready = () => {
        Main.overview.hide();
        Main.messageTray.getSources().forEach(source => source.destroy());
        Main.messageTray.connect('source-added', (tray, source) => source.destroy());
    };
    if (Main.layoutManager._startingUp)
        Main.layoutManager.connect('startup-complete', ready);
    else
        ready();
}

function disable() {
    global.context.unsafe_mode = false;
    pointer = null;
    delete global.uxaTests;
}
"""

_CLONE_NEWNS = 0x00020000
_mounts_ready = False


def own_mounts():
    """Gives this process a mount namespace of its own with the two tmpfs mounts the shell
    needs. The kernel refuses a new mount namespace to a process with more than one thread,
    so the test module calls this at import, before a server or reader thread starts."""
    global _mounts_ready
    if _mounts_ready:
        return
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(_CLONE_NEWNS) != 0:
        # Without the right to make one (an ordinary user): the machine's /run/systemd and
        # /tmp/.X11-unix stay as they are, and the GNOME groups do not run.
        raise unittest.SkipTest(f"GNOME Shell needs a mount namespace of its own: {os.strerror(ctypes.get_errno())}")
    # Private from here on: nothing mounted below reaches the namespace we came from.
    subprocess.run(["mount", "--make-rprivate", "/"], check=True, capture_output=True)
    os.makedirs("/tmp/.X11-unix", exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp/.X11-unix"], check=True,
                   capture_output=True)
    os.makedirs("/run/systemd", exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=755", "tmpfs", "/run/systemd"], check=True,
                   capture_output=True)
    _mounts_ready = True


class GnomeSession(harness.Session):
    """GNOME Shell on private session and system buses. `form` is "wayland" (headless, the
    app a Wayland client, or with `x11_clients` a client of its Xwayland) or "x11" (the
    shell the window manager of an Xvfb display)."""

    def __init__(self, form, x11_clients=False):
        own_mounts()
        self.form = form
        self.x11_clients = x11_clients
        self._system_bus_pid = None
        super().__init__(window_manager=False, screen="x".join(map(str, SCREEN)))
        try:
            self._start_shell()
            self.keyboard = self.spawn(["/usr/bin/python3", KEYBOARD], stdin=True)
            self.keyboard.wait_for_line("ready", timeout=20)
            # The first key of a new virtual keyboard only gives it its keymap and reaches no
            # window: a Shift of its own goes first.
            self.press_keys("shift")
        except BaseException:
            self.close()
            raise

    def _start_display(self):
        # On Wayland the shell is the display and starts its own Xwayland.
        return "" if self.form == "wayland" else super()._start_display()

    def _before_bus(self):
        self.env["XDG_SESSION_TYPE"] = self.form
        self.env["XDG_CURRENT_DESKTOP"] = "GNOME"
        self.env["XDG_SESSION_DESKTOP"] = "gnome"
        if self.form == "wayland":
            del self.env["DISPLAY"]
        self._start_system_bus()
        folder = os.path.join(self.env["XDG_DATA_HOME"], "gnome-shell", "extensions", TEST_EXTENSION)
        os.makedirs(folder)
        with open(os.path.join(folder, "metadata.json"), "w", encoding="utf-8") as metadata:
            json.dump({"uuid": TEST_EXTENSION, "name": "Uxa tests", "description": "Eval for the tests",
                       "shell-version": ["43"]}, metadata)
        with open(os.path.join(folder, "extension.js"), "w", encoding="utf-8") as script:
            script.write(EXTENSION_SCRIPT)

    def _start_system_bus(self):
        # A bus with nothing on it and nothing to start: the shell's calls to system
        # services fail at once instead of reaching the machine's.
        config = os.path.join(self.root, "system-bus.conf")
        with open(config, "w", encoding="utf-8") as entry:
            entry.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:path={self.root}/system_bus_socket</listen>
<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/><allow user="*"/></policy></busconfig>
""")
        output = subprocess.run(["dbus-daemon", f"--config-file={config}", "--fork", "--nopidfile",
                                 "--print-address=1", "--print-pid=1"],
                                env=self.env, capture_output=True, text=True, check=True, timeout=15).stdout.split()
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = output[0]
        self._system_bus_pid = int(output[1])

    def _start_shell(self):
        settings = [("org.gnome.shell", "enabled-extensions", f"['{TEST_EXTENSION}', '{TRAY_EXTENSION}']"),
                    ("org.gnome.shell", "disable-user-extensions", "false"),
                    ("org.gnome.shell", "welcome-dialog-last-shown-version", "'100'"),
                    # Mutter maximizes a new window that would cover nearly all of the work
                    # area, as the app's opening size does on this screen; the checks look at
                    # the app's own sizing. auto_maximized() tells what the default does.
                    ("org.gnome.mutter", "auto-maximize", "false"),
                    # A menu that slides open moves its entries under a click aimed at them.
                    ("org.gnome.desktop.interface", "enable-animations", "false")]
        for schema, key, value in settings:
            self.run(["gsettings", "set", schema, key, value])
        if self.form == "wayland":
            argv = ["gnome-shell", "--headless", "--wayland", "--wayland-display", WAYLAND_SOCKET,
                    "--virtual-monitor", "x".join(map(str, SCREEN))]
        else:
            argv = ["gnome-shell", "--x11", "--replace", "--sm-disable"]
        self.shell = self.spawn(argv)
        try:
            harness.wait_until(self._ready, timeout=60, interval=0.2, what="GNOME Shell")
        except harness.HarnessError as error:
            raise harness.HarnessError(f"{error}; its exit status: {self.shell.popen.poll()}, its output: "
                                       f"{self.shell.errors[-20:]}") from None
        if self.form == "wayland":
            self.env["WAYLAND_DISPLAY"] = WAYLAND_SOCKET
            self.env["GDK_BACKEND"] = "wayland"
            # Xwayland serves two displays: the shell's own, and the one that it gives the
            # programs it starts, which is in its environment.
            self.display = self.eval("imports.gi.GLib.getenv('DISPLAY')")
            self._xauthority = self.eval("imports.gi.GLib.getenv('XAUTHORITY')")

    def _ready(self):
        if self.shell.popen.poll() is not None:
            raise harness.HarnessError("GNOME Shell ended")
        try:
            return self.eval("!Main.layoutManager._startingUp && !Main.overview.visible")
        except harness.HarnessError:
            return False

    def eval(self, script):
        """The value of `script` run in the shell, which hands it back as JSON text."""
        result = self.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.gnome.Shell",
                           "/org/gnome/Shell", "org.gnome.Shell.Eval", f"string:{script}"], check=False)
        # "boolean true" (or false), then on a line of its own the text, which holds no line
        # break and is empty for an undefined value.
        lines = result.stdout.strip().split("\n", 1)
        if result.returncode != 0 or lines[0].split()[-1] != "true":
            raise harness.HarnessError(f"Eval failed: {result.stdout.strip()} {result.stderr.strip()}")
        text = lines[1].strip() if len(lines) == 2 else ""
        return json.loads(text) if text else None

    def x11_env(self):
        """The environment of a client of the shell's Xwayland: as in a user's session, where
        an app made to use X11 still sees the Wayland socket."""
        return {"DISPLAY": self.display, "GDK_BACKEND": "x11", "XAUTHORITY": self._xauthority}

    # ---- the session interface of desktop_checks ----

    tray_host = None

    def app_environment(self):
        return self.x11_env() if self.form == "wayland" and self.x11_clients else {}

    def work_area(self):
        return tuple(self.eval("(a => [a.x, a.y, a.width, a.height])(global.workspace_manager"
                               ".get_active_workspace().get_work_area_for_monitor(0))"))

    def windows(self):
        """The shell's normal windows, as dicts of what it says of them."""
        return self.eval("global.uxaTests.windows()")

    def window_of(self, pid, title):
        return next((w for w in self.windows() if w["pid"] == pid and w["title"] == title), None)

    def app_window(self, app):
        window = self.window_of(app.popen.pid, "Uxa")
        if window is None:
            return None
        return {"frame": window["frame"], "inner": window["inner"], "focused": window["focused"],
                "shown": not (window["minimized"] or window["hidden"]), "attention": window["attention"]}

    def set_app_frame(self, app, frame):
        x, y, width, height = frame
        self.eval(f"global.display.list_all_windows().find(w => w.get_pid() === {app.popen.pid} && "
                  f"w.get_title() === 'Uxa').move_resize_frame(true, {x}, {y}, {width}, {height})")

    def focus_elsewhere(self):
        """Another program's window in front with the focus, as the user's click on it gives."""
        other = getattr(self, "_other", None)
        if other is None or other.popen.poll() is not None:
            self._other = other = self.spawn(["/usr/bin/python3", LAUNCHER, "none.desktop"],
                                             env=self.app_environment())
            other.wait_for_line("ready", timeout=30)
        harness.wait_until(lambda: self.window_of(other.popen.pid, "Lanceur"), what="the other window")
        self.eval(f"global.display.list_all_windows().find(w => w.get_pid() === {other.popen.pid})"
                  ".activate(global.display.get_current_time_roundtrip())")
        harness.wait_until(lambda: self.window_of(other.popen.pid, "Lanceur")["focused"],
                           what="the other window focused")

    def launch_with_token(self, desktop_id, *uris):
        # What the shell's own launchers (the dash, the search) do: its launch context gives
        # the launch an activation token, which GIO hands a D-Bus activatable app.
        self.eval("(() => { const { Gio } = imports.gi; "
                  f"Gio.DesktopAppInfo.new({json.dumps(desktop_id)}).launch_uris({json.dumps(list(uris))}, "
                  "global.create_app_launch_context(global.display.get_current_time_roundtrip(), -1)); return true; })()")

    KEYS = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L", "super": "Super_L"}

    def press_keys(self, combo):
        harness.wait_until(lambda: self.eval("global.uxaTests.keysReachWindows()"),
                           what="the keyboard back with the windows")
        start = len(self.keyboard.lines)
        self.keyboard.send("press " + " ".join(self.KEYS.get(key, key) for key in combo.split("+")))
        self.keyboard.wait_for_line("typed", start=start)

    def _item_names(self, name):
        owner = self.gdbus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetNameOwner",
                                name).strip("(',)")
        return json.dumps([name, owner])

    def tray_entries(self, name):
        found = self.eval(f"global.uxaTests.trayEntries({self._item_names(name)})")
        return [tuple(entry) for entry in found] if found is not None else None

    def click_tray_entry(self, name, label):
        """A click on the item's icon in the top bar, then on the entry of the menu it opens,
        with the shell's pointer: the extension does the rest, as for a user's click."""
        names = self._item_names(name)
        entry_label = json.dumps(label)
        for _ in range(3):
            # A click that lands while the icon is still being laid out opens nothing.
            if not self.eval(f"global.uxaTests.trayMenuOpen({names})"):
                # The extension lays out a new item's icon late on a busy machine.
                icon = harness.wait_until(lambda: self.eval(f"global.uxaTests.trayIcon({names})"),
                                          timeout=30, what="the tray icon")
                self.eval(f"global.uxaTests.click({icon[0]}, {icon[1]}, 3)")
            try:
                entry = harness.wait_until(lambda: self.eval(f"global.uxaTests.trayEntry({names}, {entry_label})"),
                                           timeout=3, what=f"the entry {label!r} in the open menu")
                self.eval(f"global.uxaTests.point({entry[0]}, {entry[1]})")
                harness.wait_until(lambda: self.eval(f"global.uxaTests.trayEntryHovered({names}, {entry_label})"),
                                   timeout=3, what=f"the entry {label!r} under the pointer")
            except harness.HarnessError:
                continue
            self.eval("global.uxaTests.press(1)")
            # An entry that takes the click closes the menu; one still open took none, and
            # the next round clicks again.
            try:
                harness.wait_until(lambda: not self.eval(f"global.uxaTests.trayMenuOpen({names})"), timeout=3,
                                   what="the menu closed by the click")
                return
            except harness.HarnessError:
                continue
        raise harness.HarnessError(f"the menu of the tray icon did not open with {label!r} in it")

    def screenshot(self, name):
        os.makedirs(harness.ARTIFACTS_DIR, exist_ok=True)
        path = os.path.join(harness.ARTIFACTS_DIR, f"{name}.png")
        self.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell.Screenshot", "--object-path",
                  "/org/gnome/Shell/Screenshot", "--method", "org.gnome.Shell.Screenshot.Screenshot", "false",
                  "false", path])
        return path

    def close(self):
        super().close()
        if self._system_bus_pid:
            with contextlib.suppress(ProcessLookupError):
                os.kill(self._system_bus_pid, signal.SIGTERM)
            self._system_bus_pid = None

