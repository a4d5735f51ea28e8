"""A KWin desktop for end-to-end tests: KWin's Wayland compositor drawn as a window of the
session's Xvfb display, which gives it a keyboard and a mouse (xdotool on that display is
the user's hand) and a place for screenshots, with its own Xwayland for X11 clients.

KWin answers for window state through its scripting interface: a script loaded over the
session bus prints what it sees, and KWin writes that to its standard error. It owns
org.kde.kglobalaccel itself; no Plasma service runs, so no tray watcher either.

Standard library only; run with /usr/bin/python3.
"""

import json
import os
import re
import shutil
import subprocess

import harness
import test_app

LAUNCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wayland_launcher.py")

KWIN = "/usr/bin/kwin_wayland"


class KWinSession(harness.CompositorSession):
    """KWin 5.27 on Xvfb, `screen` pixels wide and high. With `x11_clients` the app and the
    helpers are clients of KWin's Xwayland; otherwise Wayland clients. With `kde_portal` the
    desktop portal serves the global shortcuts through KDE's own backend. `desktop` is what
    the session says it is (XDG_CURRENT_DESKTOP)."""

    SOCKET = "wayland-kwin"

    def __init__(self, x11_clients=False, kde_portal=False, desktop="KDE", screen=(1280, 800)):
        self.x11_clients = x11_clients
        self.kde_portal = kde_portal
        self.desktop = desktop
        self.size = screen
        self._script_count = 0
        harness.Session.__init__(self, window_manager=False, screen=f"{screen[0]}x{screen[1]}")
        try:
            self._start_compositor()
        except BaseException:
            self.close()
            raise

    def _before_bus(self):
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self.env["XDG_CURRENT_DESKTOP"] = self.desktop
        self.env["KDE_FULL_SESSION"] = "true"
        self.env["KDE_SESSION_VERSION"] = "5"
        if self.kde_portal:
            shutil.copy("/usr/share/xdg-desktop-portal/portals/kde.portal", self.env["XDG_DESKTOP_PORTAL_DIR"])

    def _start_compositor(self):
        # The installed binary carries a file capability, which a container will not grant
        # on exec; a copy carries none and runs.
        kwin = os.path.join(self.root, "kwin_wayland")
        shutil.copy(KWIN, kwin)
        told = os.path.join(self.root, "kwin-environment")
        # KWin starts its arguments once Xwayland is up, with that display and its
        # authority in their environment: the one way to learn them.
        tell = os.path.join(self.root, "tell-environment")
        with open(tell, "w", encoding="utf-8") as script:
            script.write(f"#!/bin/sh\nenv > {told}.part && mv {told}.part {told}\n")
        os.chmod(tell, 0o755)
        self.compositor = self.spawn(
            [kwin, f"--x11-display={self.display}", "--xwayland", f"--socket={self.SOCKET}",
             f"--width={self.size[0]}", f"--height={self.size[1]}", "--no-lockscreen", "--no-kactivities", tell])
        try:
            harness.wait_until(lambda: os.path.exists(told), timeout=30, what="KWin with its Xwayland")
        except harness.HarnessError as error:
            raise harness.HarnessError(f"{error}: {self.compositor.errors[-10:]}") from None
        with open(told, encoding="utf-8") as environment:
            seen = dict(line.rstrip("\n").partition("=")[::2] for line in environment if "=" in line)
        self.x11_display = seen["DISPLAY"]
        self.env["WAYLAND_DISPLAY"] = self.SOCKET
        if "XAUTHORITY" in seen:
            self.env["XAUTHORITY"] = seen["XAUTHORITY"]
        if self.x11_clients:
            self.env["DISPLAY"] = self.x11_display
            self.env["GDK_BACKEND"] = "x11"
        else:
            self.env["GDK_BACKEND"] = "wayland"
            del self.env["DISPLAY"]

    # ---- KWin's own view of its windows ----

    def run_script(self, body):
        """Runs `body` as a KWin script and returns what it printed with say(value), as
        decoded JSON values in order."""
        self._script_count += 1
        marker = f"uxa-{self._script_count}"
        path = os.path.join(self.root, f"{marker}.js")
        with open(path, "w", encoding="utf-8") as script:
            script.write(f"function say(value) {{ print('{marker} ' + JSON.stringify(value)); }}\n"
                         f"{body}\nprint('{marker} end');\n")
        start = len(self.compositor.errors)
        self.gdbus_call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.loadScript", path, marker)
        # Starts the scripts loaded and not yet running: this one.
        self.gdbus_call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.start")
        prefix = f"js: {marker} "
        ended = self.compositor.wait_for_line(lambda line: line == prefix + "end" or f"{path}:" in line,
                                              start=start, timeout=15, errors=True)
        if ended != prefix + "end":
            raise harness.HarnessError(f"the KWin script failed: {ended}")
        said = [json.loads(line[len(prefix):]) for line in self.compositor.errors[start:]
                if line.startswith(prefix) and line != prefix + "end"]
        self.gdbus_call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.unloadScript", marker)
        return said

    WINDOWS = """
const rect = r => [r.x, r.y, r.width, r.height];
say(workspace.clientList().filter(c => c.normalWindow).map(c => ({
  caption: c.caption, pid: c.pid, frame: rect(c.frameGeometry), buffer: rect(c.bufferGeometry),
  active: c.active, minimized: c.minimized, hidden: c.hidden, attention: c.demandsAttention})));
"""

    def windows(self):
        """The normal windows KWin manages, as dicts of what it says of them."""
        return self.run_script(self.WINDOWS)[0]

    def window_of(self, pid, caption):
        return next((w for w in self.windows() if w["pid"] == pid and w["caption"] == caption), None)

    # ---- the session interface of desktop_checks ----

    # The entry a panel asks the token for: the item's application's.
    TOKEN_ENTRY = "fr.uxa.desktop.desktop"

    tray_host = ("KDE's tray is Plasma's panel, which this machine cannot install (it would upgrade "
                 "systemd): a stand-in panel shows the item")

    def app_environment(self):
        return {}

    def work_area(self):
        return tuple(self.run_script(
            "const a = workspace.clientArea(KWin.MaximizeArea, workspace.activeScreen, workspace.currentDesktop);"
            "say([a.x, a.y, a.width, a.height]);")[0])

    def app_window(self, app):
        window = self.window_of(app.popen.pid, "Uxa")
        if window is None:
            return None
        return {"frame": window["frame"], "inner": self._inner_size(window), "focused": window["active"],
                "shown": not (window["minimized"] or window["hidden"]), "attention": window["attention"]}

    def _inner_size(self, window):
        if not self.x11_clients:
            # The frame is KWin's own decoration around the surface, which is what the app draws.
            return window["buffer"][2:]
        # An X11 client's buffer is KWin's frame window; the app's own window is in it.
        found = self.run(["xdotool", "search", "--onlyvisible", "--pid", str(window["pid"]), "--name", "^Uxa$"],
                         check=False).stdout.split()
        if not found:
            return window["buffer"][2:]
        values = dict(line.partition("=")[::2] for line in
                      self.run(["xdotool", "getwindowgeometry", "--shell", found[0]]).stdout.splitlines())
        return [int(values["WIDTH"]), int(values["HEIGHT"])]

    def set_app_frame(self, app, frame):
        x, y, width, height = frame
        self.run_script(f"const c = workspace.clientList().find(c => c.pid === {app.popen.pid} && c.caption === 'Uxa');"
                        f"c.frameGeometry = {{x: {x}, y: {y}, width: {width}, height: {height}}}; say(true);")

    def launcher(self, fresh=False):
        """The launcher's window, a client of the same kind as the app: its button launches or
        asks for a token, as it is armed. A fresh one opens in front, with the focus."""
        if fresh or getattr(self, "_launcher", None) is None or self._launcher.popen.poll() is not None:
            if getattr(self, "_launcher", None) is not None:
                self._launcher.stop()
            self._launcher = self.spawn(["/usr/bin/python3", LAUNCHER], stdin=True)
            self._launcher.wait_for_line("ready", timeout=30)
        return self._launcher

    def _launcher_window(self):
        launcher = self.launcher()
        return harness.wait_until(lambda: self.window_of(launcher.popen.pid, "Lanceur"), what="the launcher's window")

    def host_xdotool(self, *args):
        """xdotool on the display that KWin draws on: its input reaches KWin as a user's."""
        return subprocess.run(["xdotool", *args], env={**self.env, "DISPLAY": self.display}, capture_output=True,
                              text=True, check=True, timeout=15).stdout.strip()

    def click(self, x, y):
        """A click of the mouse at (x, y) of KWin's output, which fills the display from its
        top left corner."""
        self.host_xdotool("mousemove", str(x), str(y), "click", "1")

    def focus_elsewhere(self):
        # As if the user opened another program.
        self.launcher(fresh=True)
        harness.wait_until(lambda: self._launcher_window()["active"], what="the launcher's window focused")

    def _click_launcher(self, command):
        launcher = self.launcher()
        start = len(launcher.lines)
        launcher.send(command)
        launcher.wait_for_line("armed", start=start)
        x, y, width, height = self._launcher_window()["buffer"]
        self.click(x + width // 2, y + height // 2)
        return launcher.wait_for_line(lambda line: line.startswith(("launched ", "failed ", "token ")), start=start)

    def launch_with_token(self, desktop_id, *uris):
        said = self._click_launcher(" ".join(["launch", desktop_id, *uris]))
        if said != f"launched {desktop_id}":
            raise harness.HarnessError(f"the launcher said {said!r}")

    def press_keys(self, combo):
        # Keys go to the display's focus, which is given to KWin's output.
        tree = subprocess.run(["xwininfo", "-root", "-children"], env={**self.env, "DISPLAY": self.display},
                              capture_output=True, text=True, check=True, timeout=15).stdout
        output = re.search(r"^\s*(0x[0-9a-f]+) \"KDE Wayland Compositor", tree, flags=re.M).group(1)
        self.host_xdotool("windowfocus", output)
        self.host_xdotool("key", combo)

    def click_tray_entry(self, name, label):
        """What a panel does: a token from KWin for the click on the entry, handed to the item
        before the click reaches its menu. The click is the launcher's, the panel being a
        stand-in without a window of its own."""
        said = self._click_launcher(f"token {self.TOKEN_ENTRY}")
        token = said.removeprefix("token ")
        self.gdbus_call(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem.ProvideXdgActivationToken",
                        f"'{token}'")
        layout = self.gdbus_call(name, "/MenuBar", "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]")
        item = next(number for number, props in re.findall(r"\((\d+), \{([^}]*)\}, @av \[\]\)", layout)
                    if test_app.label_text(label) in props)
        self.gdbus_call(name, "/MenuBar", "com.canonical.dbusmenu.Event", item, "clicked", "<0>", "0", check=False)
