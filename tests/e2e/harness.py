"""End-to-end harness: a private desktop session and a page server for tests.

start_session() gives a Session with its own Xvfb display, an openbox window manager, a
private D-Bus session bus and HOME/XDG folders under a temporary folder. Every process it
starts is ended when the session closes, also when the test fails. PageServer serves test
pages on 127.0.0.1 and records the requests it saw and what pages POST to /report.

Standard library only; run with /usr/bin/python3.
"""

import contextlib
import http.server
import json
import os
import queue
import random
import re
import select
import shutil
import socket
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import urllib.parse

BIN_DIR = os.environ.get("UXA_E2E_BIN", "")
ARTIFACTS_DIR = os.environ.get("UXA_E2E_ARTIFACTS", os.path.join(tempfile.gettempdir(), "e2e-artifacts"))


class HarnessError(AssertionError):
    """A wait ran out or a helper failed; carries what was seen, for the test report."""


def wait_until(predicate, timeout=10.0, interval=0.05, what="a condition"):
    """Polls predicate until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def holds_for(predicate, duration, interval=0.1, what="a condition"):
    """Polls predicate for `duration` seconds and fails as soon as it is false. For what must
    NOT happen, which only time can show: `duration` is how long it would take to come if it
    did, and a wait for an effect stands in for this wherever there is one."""
    deadline = time.monotonic() + duration
    while True:
        if not predicate():
            raise HarnessError(f"{what} stopped holding within {duration:.1f} s")
        if time.monotonic() >= deadline:
            return
        time.sleep(interval)


def wait_until_steady(read, settle=0.5, timeout=10.0, interval=0.1, same=lambda a, b: a == b, what="a value"):
    """The value of read() once it has stayed the same (by `same`) for `settle` seconds. For an
    effect that comes in steps with nothing to tell the last one: a window manager placing a
    window, the memory of a process after a burst of work."""
    deadline = time.monotonic() + timeout
    value, since = read(), time.monotonic()
    while True:
        time.sleep(interval)
        now = read()
        if not same(value, now):
            value, since = now, time.monotonic()
        elif time.monotonic() - since >= settle:
            return now
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout:.0f} s waiting for {what} to settle (last {now!r})")


class Process:
    """A child process whose standard output is read line by line on a thread."""

    def __init__(self, argv, env, stdin=False):
        self.argv = argv
        self.popen = subprocess.Popen(
            argv, env=env, stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
        self.lines = []
        self.errors = []
        self._new = threading.Condition()
        self._readers = [
            threading.Thread(target=self._read, args=(self.popen.stdout, self.lines), daemon=True),
            threading.Thread(target=self._read, args=(self.popen.stderr, self.errors), daemon=True),
        ]
        for reader in self._readers:
            reader.start()

    def _read(self, stream, sink):
        for line in stream:
            with self._new:
                sink.append(line.rstrip("\n"))
                self._new.notify_all()

    def send(self, line):
        self.popen.stdin.write(line + "\n")
        self.popen.stdin.flush()

    def wait_for_line(self, predicate, timeout=15.0, start=0, errors=False):
        """The first output line (standard error's with `errors`) from index `start` on for
        which predicate holds."""
        if isinstance(predicate, str):
            prefix = predicate
            predicate = lambda line: line.startswith(prefix)
        deadline = time.monotonic() + timeout
        with self._new:
            while True:
                for line in (self.errors if errors else self.lines)[start:]:
                    if predicate(line):
                        return line
                remaining = deadline - time.monotonic()
                if remaining <= 0 or (self.popen.poll() is not None and not any(r.is_alive() for r in self._readers)):
                    raise HarnessError(
                        f"{os.path.basename(self.argv[0])}: no matching line; output: {self.lines[-30:]}; "
                        f"errors: {self.errors[-15:]}")
                self._new.wait(min(remaining, 0.2))

    def stop(self, timeout=5.0):
        if self.popen.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.popen.pid, signal.SIGTERM)
            try:
                self.popen.wait(timeout)
            except subprocess.TimeoutExpired:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(self.popen.pid, signal.SIGKILL)
                self.popen.wait()
        else:
            # The leader is gone; anything it left in its group goes too.
            with contextlib.suppress(ProcessLookupError, PermissionError):
                os.killpg(self.popen.pid, signal.SIGKILL)
        for stream in (self.popen.stdin, self.popen.stdout, self.popen.stderr):
            if stream:
                with contextlib.suppress(OSError):
                    stream.close()
        return self.popen.returncode


class Session:
    """A virtual desktop: display, window manager, session bus and a private home. `screen`
    is the display's width x height; with `shortcuts_portal` the desktop portal serves the
    global shortcuts through our test backend (start_shortcuts_portal)."""

    DESKTOP = "uxatest"

    def __init__(self, window_manager=True, window_manager_keys=False, screen="1280x1024",
                 shortcuts_portal=False):
        self._screen = screen
        self._processes = []
        self._dbus_pid = None
        self.root = tempfile.mkdtemp(prefix="uxa-e2e-")
        try:
            self.env = self._private_environment()
            self.display = self._start_display()
            self.env["DISPLAY"] = self.display
            self._before_bus()
            if shortcuts_portal:
                self._prefer_shortcuts_portal()
            self._start_bus()
            if window_manager:
                self._configure_window_manager(keep_keys=window_manager_keys)
                self._start_window_manager()
        except BaseException:
            self.close()
            raise

    def _start_window_manager(self):
        self.window_manager = self.spawn(["openbox", "--sm-disable"])
        try:
            wait_until(self._has_window_manager, timeout=30, what="the window manager")
        except HarnessError as error:
            # openbox says why on standard output.
            raise HarnessError(f"{error}; its exit status: {self.window_manager.popen.poll()}, its output: "
                               f"{self.window_manager.lines[-10:]}, {self.window_manager.errors[-10:]}") from None

    def _private_environment(self):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "DBUS_", "WAYLAND_", "DISPLAY", "GDK_", "GTK_"))}
        folders = {"HOME": "home", "XDG_CONFIG_HOME": "home/.config", "XDG_DATA_HOME": "home/.local/share",
                   "XDG_STATE_HOME": "home/.local/state", "XDG_CACHE_HOME": "home/.cache", "XDG_RUNTIME_DIR": "run",
                   "TMPDIR": "tmp"}
        for variable, folder in folders.items():
            path = os.path.join(self.root, folder)
            os.makedirs(path, mode=0o700, exist_ok=True)
            env[variable] = path
        env["XDG_SESSION_TYPE"] = "x11"
        env["NO_AT_BRIDGE"] = "1"  # no accessibility bus to wait for
        # The desktop portal, when the bus starts it, finds only the backends a test puts
        # here, whatever portals the machine has installed.
        env["XDG_DESKTOP_PORTAL_DIR"] = os.path.join(self.root, "portals")
        os.makedirs(env["XDG_DESKTOP_PORTAL_DIR"])
        env["LANG"] = env.get("LANG", "C.UTF-8")
        return env

    def _before_bus(self):
        """What a kind of session sets up before its bus starts (the bus's environment)."""

    def _prefer_shortcuts_portal(self):
        self.env["XDG_CURRENT_DESKTOP"] = self.DESKTOP
        portals = os.path.join(self.env["XDG_CONFIG_HOME"], "xdg-desktop-portal")
        os.makedirs(portals, exist_ok=True)
        with open(os.path.join(portals, "portals.conf"), "w", encoding="utf-8") as config:
            config.write(f"[preferred]\norg.freedesktop.impl.portal.GlobalShortcuts={self.DESKTOP}\n")

    def start_shortcuts_portal(self, answer="grant"):
        """Our backend of the global-shortcuts portal, answering as `answer` says (see
        shortcuts_portal_backend.py); the desktop portal itself starts when a client asks."""
        with open(os.path.join(self.env["XDG_DESKTOP_PORTAL_DIR"], f"{self.DESKTOP}.portal"), "w",
                  encoding="utf-8") as entry:
            entry.write("[portal]\nDBusName=org.freedesktop.impl.portal.desktop.uxatest\n"
                        f"Interfaces=org.freedesktop.impl.portal.GlobalShortcuts;\nUseIn={self.DESKTOP}\n")
        backend = self.spawn(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "shortcuts_portal_backend.py"),
                              "--answer", answer], stdin=True)
        backend.wait_for_line("ready")
        return backend

    def _configure_window_manager(self, keep_keys=False):
        # The stock configuration binds keys of its own (Alt+Space opens its window menu), which
        # would take the global shortcuts under test; the session's window manager binds none
        # unless a test wants a window manager that holds them.
        with open("/etc/xdg/openbox/rc.xml", encoding="utf-8") as stock:
            config = stock.read()
        if not keep_keys:
            config = re.sub(r"<keyboard>.*?</keyboard>", "<keyboard></keyboard>", config, flags=re.S)
        # Alt with a mouse button moves or resizes windows in the stock configuration; tests
        # click links with Alt held, so those bindings go too.
        config = re.sub(r'<mousebind button="A-[^"]*".*?</mousebind>', "", config, flags=re.S)
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "openbox")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "rc.xml"), "w", encoding="utf-8") as own:
            own.write(config)

    def _start_display(self):
        # A display number just given up can refuse clients for a moment, so each session
        # takes a fresh, unused number from a random start; Xvfb writes it to the pipe once
        # it accepts connections. Without -noreset the server resets each time its last
        # client leaves (the first wmctrl poll, before the window manager is in) and drops
        # the connections that arrive meanwhile, the window manager's among them.
        first = random.randrange(100, 900)
        for number in range(first, first + 50):
            if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            read_end, write_end = os.pipe()
            popen = subprocess.Popen(
                ["Xvfb", f":{number}", "-noreset", "-displayfd", str(write_end), "-screen", "0", f"{self._screen}x24",
                 "-nolisten", "tcp"],
                env=self.env, pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)
            os.close(write_end)
            announced = self._read_line(read_end, timeout=15)
            os.close(read_end)
            if announced == str(number):
                self._xvfb = popen
                return f":{number}"
            popen.kill()
            popen.wait()
        raise HarnessError("Xvfb did not start")

    @staticmethod
    def _read_line(descriptor, timeout):
        # Xvfb writes the number and the line break separately and dies if the pipe is
        # closed in between, so read up to the line break.
        text = b""
        deadline = time.monotonic() + timeout
        while not text.endswith(b"\n"):
            ready, _, _ = select.select([descriptor], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(descriptor, 32) if ready else b""
            if not chunk:
                break
            text += chunk
        return text.decode().strip()

    def _start_bus(self):
        output = subprocess.run(
            ["dbus-daemon", "--session", "--fork", "--nopidfile", "--print-address=1", "--print-pid=1"],
            env=self.env, capture_output=True, text=True, check=True, timeout=15).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = output[0]
        self._dbus_pid = int(output[1])

    def _has_window_manager(self):
        result = subprocess.run(["wmctrl", "-m"], env=self.env, capture_output=True, text=True)
        return result.returncode == 0 and "Name:" in result.stdout

    def spawn(self, argv, stdin=False, env=None):
        """Starts a process in the session; the session ends it on close."""
        process = Process(argv, {**self.env, **(env or {})}, stdin=stdin)
        self._processes.append(process)
        return process

    def run(self, argv, check=True, timeout=15):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, check=check, timeout=timeout)

    def xdotool(self, *args, check=True):
        return self.run(["xdotool", *args], check=check).stdout.strip()

    def wmctrl(self, *args, check=True):
        return self.run(["wmctrl", *args], check=check).stdout.strip()

    def find_window_by_name(self, name, timeout=15.0, only_visible=True):
        """The X id of the first window whose title matches `name` (a regular expression)."""
        def search():
            args = ["search", "--onlyvisible", "--name", name] if only_visible else ["search", "--name", name]
            found = self.run(["xdotool", *args], check=False).stdout.split()
            return found[0] if found else None
        return wait_until(search, timeout, what=f"a window named {name!r}")

    def visible_windows(self, name):
        return self.run(["xdotool", "search", "--onlyvisible", "--name", name], check=False).stdout.split()

    def window_geometry(self, window):
        """(x, y, width, height) of an X window, as xdotool reports it."""
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value)
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def gdbus_call(self, destination, path, method, *args, check=True):
        return self.run(["gdbus", "call", "--session", "--dest", destination, "--object-path", path,
                         "--method", method, "--", *args], check=check).stdout.strip()

    def bus_names(self):
        listed = self.gdbus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames")
        # gdbus prints a tuple holding one array of quoted names: (['a', ':1.2'],)
        return re.findall(r"'([^']*)'", listed)

    def start_watcher(self, *arguments):
        """A stand-in status notifier watcher, for tests of the tray; see fake_watcher.cpp for
        its arguments and the lines it reads."""
        watcher = self.spawn([os.path.join(BIN_DIR, "fake-watcher"), *arguments], stdin=True)
        watcher.wait_for_line("ready")
        return watcher

    def screenshot(self, name):
        """Saves the whole screen as ARTIFACTS_DIR/name.png and returns the path."""
        os.makedirs(ARTIFACTS_DIR, exist_ok=True)
        path = os.path.join(ARTIFACTS_DIR, f"{name}.png")
        self.run(["import", "-window", "root", path])
        return path

    def close(self):
        for process in reversed(self._processes):
            process.stop()
        self._processes.clear()
        if self._dbus_pid:
            with contextlib.suppress(ProcessLookupError):
                os.kill(self._dbus_pid, signal.SIGTERM)
            self._dbus_pid = None
        xvfb = getattr(self, "_xvfb", None)
        if xvfb and xvfb.poll() is None:
            xvfb.terminate()
            try:
                xvfb.wait(5)
            except subprocess.TimeoutExpired:
                xvfb.kill()
                xvfb.wait()
        self._unmount_below_root()
        shutil.rmtree(self.root, ignore_errors=True)

    def _unmount_below_root(self):
        # The desktop portal's document store mounts a FUSE folder in the runtime folder. When
        # the bus goes, the store may end before its mount does, and every look into the dead
        # mount (the removal of the tree among them) fails until it is detached.
        with open("/proc/self/mounts", encoding="utf-8") as mounts:
            points = [line.split()[1] for line in mounts]
        for point in sorted((p for p in points if p.startswith(self.root + os.sep)), reverse=True):
            subprocess.run(["fusermount3", "-u", "-z", point], capture_output=True, check=False)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class SilentServer:
    """Accepts connections on 127.0.0.1 and never answers; counts them in `connections`."""

    def __init__(self):
        self._socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._socket.bind(("127.0.0.1", 0))
        self._socket.listen(16)
        self.port = self._socket.getsockname()[1]
        self.origin = f"http://127.0.0.1:{self.port}"
        self.connections = 0
        self._held = []
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()

    def url(self, path):
        return self.origin + path

    def _accept(self):
        while True:
            try:
                connection, _ = self._socket.accept()
            except OSError:
                return
            self.connections += 1
            self._held.append(connection)

    def close(self):
        with contextlib.suppress(OSError):
            self._socket.shutdown(socket.SHUT_RDWR)
        self._socket.close()
        for connection in self._held:
            connection.close()


def start_session(window_manager=True, window_manager_keys=False, screen="1280x1024", shortcuts_portal=False):
    return Session(window_manager=window_manager, window_manager_keys=window_manager_keys, screen=screen,
                   shortcuts_portal=shortcuts_portal)


class CompositorSession(Session):
    """A session whose windows a Wayland compositor shows, itself a window of the display,
    where screenshots are taken; a subclass starts the compositor. Clients see
    WAYLAND_DISPLAY and no DISPLAY."""

    def __init__(self):
        super().__init__(window_manager=False)
        try:
            self._start_compositor()
        except BaseException:
            self.close()
            raise

    def screenshot(self, name):
        os.makedirs(ARTIFACTS_DIR, exist_ok=True)
        path = os.path.join(ARTIFACTS_DIR, f"{name}.png")
        subprocess.run(["import", "-window", "root", path], env={**self.env, "DISPLAY": self.display},
                       check=True, capture_output=True, timeout=15)
        return path


class WaylandSession(CompositorSession):
    """A Wayland desktop: weston on Xvfb (its X11 backend gives it a seat, so windows get the
    keyboard focus, which its headless backend never gives), a session bus, and the real
    desktop portal, which serves the global shortcuts through a test backend of ours when
    start_shortcuts_portal() asks for one."""

    SOCKET = "wayland-uxa"

    def _before_bus(self):
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self._prefer_shortcuts_portal()

    def _start_compositor(self):
        self.compositor = self.spawn(
            ["weston", "--backend=x11-backend.so", "--use-pixman", f"--socket={self.SOCKET}", "--width=1280",
             "--height=1000", "--idle-time=0", "--no-config"])
        socket_path = os.path.join(self.env["XDG_RUNTIME_DIR"], self.SOCKET)
        wait_until(lambda: os.path.exists(socket_path) and self._shell_ready(), timeout=30,
                   what="the Wayland compositor")
        self.env["WAYLAND_DISPLAY"] = self.SOCKET
        self.env["GDK_BACKEND"] = "wayland"
        del self.env["DISPLAY"]

    def _shell_ready(self):
        lines = self.compositor.lines + self.compositor.errors
        return any("launching '" in line and "desktop-shell" in line for line in lines)


def start_wayland_session():
    return WaylandSession()


class SwaySession(CompositorSession):
    """A Wayland desktop whose compositor offers XDG activation: sway on Xvfb (its X11
    backend gives it a keyboard and a mouse). It will not run as root, so it runs as nobody
    in a runtime folder of its own; its socket is linked into the session's runtime folder,
    where clients find it by name. Nothing else of the session changes: the clients stay
    root, and root reaches a socket of nobody's."""

    SOCKET = "wayland-sway"
    NOBODY = 65534

    def _before_bus(self):
        self.env["XDG_SESSION_TYPE"] = "wayland"

    def _start_compositor(self):
        os.chmod(self.root, 0o711)  # nobody passes through to its own folder
        own = os.path.join(self.root, "sway")
        os.makedirs(own, mode=0o700)
        os.chown(own, self.NOBODY, self.NOBODY)
        config = os.path.join(own, "config")
        with open(config, "w", encoding="utf-8") as entry:
            # A window that a launch's token activates takes the focus.
            entry.write("focus_on_window_activation focus\n")
        env = {"XDG_RUNTIME_DIR": own, "HOME": own, "WLR_BACKENDS": "x11", "WLR_RENDERER": "pixman"}
        self.compositor = self.spawn(["setpriv", f"--reuid={self.NOBODY}", f"--regid={self.NOBODY}",
                                      "--clear-groups", "sway", "--config", config], env=env)

        def socket():
            names = [name for name in os.listdir(own) if name.startswith("wayland-") and not name.endswith(".lock")]
            return names and os.path.join(own, names[0])
        try:
            own_socket = wait_until(socket, timeout=30, what="the Wayland compositor")
        except HarnessError as error:
            raise HarnessError(f"{error}: {self.compositor.errors[-10:]}") from None
        os.symlink(own_socket, os.path.join(self.env["XDG_RUNTIME_DIR"], self.SOCKET))
        self.env["WAYLAND_DISPLAY"] = self.SOCKET
        self.env["GDK_BACKEND"] = "wayland"
        del self.env["DISPLAY"]

    def focused_app_id(self):
        """The application id of the window that the compositor gives the keyboard, or None."""
        own = os.path.join(self.root, "sway")
        ipc = next(os.path.join(own, name) for name in os.listdir(own) if name.startswith("sway-ipc."))
        tree = json.loads(subprocess.run(["swaymsg", "--socket", ipc, "--raw", "--type", "get_tree"], env=self.env,
                                         capture_output=True, text=True, check=True, timeout=15).stdout)
        nodes = [tree]
        while nodes:
            node = nodes.pop()
            if node.get("focused"):
                return node.get("app_id")
            nodes += node.get("nodes", []) + node.get("floating_nodes", [])
        return None

    def click_output(self, x_fraction, y_fraction):
        """A click of the mouse at that place of the compositor's output, which is the one
        window of the display under it: the compositor takes it as a user's input."""
        env = {**self.env, "DISPLAY": self.display}

        def run(*argv):
            return subprocess.run(argv, env=env, capture_output=True, text=True, check=True, timeout=15).stdout

        def output():
            # Its one line in the tree: "0x200004 (has no name): ()  1024x768+0+0  +0+0"
            found = re.search(r"^\s*0x[0-9a-f]+ .*?(\d+)x(\d+)\+(\d+)\+(\d+)", run("xwininfo", "-root", "-children"),
                              flags=re.M)
            return found and [int(value) for value in found.groups()]
        width, height, left, top = wait_until(output, what="the compositor's output")
        run("xdotool", "mousemove", str(left + int(width * x_fraction)), str(top + int(height * y_fraction)),
            "click", "1")


def start_sway_session():
    return SwaySession()


class Reset:
    """A page whose connection the server resets: at once, before any answer, or after the
    headers and a first part of a body that it promised longer."""

    def __init__(self, after_headers=False):
        self.after_headers = after_headers


class PageServer:
    """Serves `pages` ({path: (content type, text, bytes, a Reset or a function that writes the
    body to a stream[, extra headers[, status]])}) on 127.0.0.1 and records traffic: the paths
    asked for in `requests` (a POST's other than a report too), the paths with their headers in
    `request_headers`, and in `connections` how many connections it accepted, requests or not.

    Pages report back with fetch('/report', {method: 'POST', body: JSON.stringify(...)});
    the decoded objects collect in `reports`. report() returns the request's promise: a
    navigation that starts in a frame cancels the loads its document has under way, so a page
    that reports and then navigates, or reports while a navigation may start, waits for it or
    sends again when it fails.
    """

    REPORT_SCRIPT = ("function report(o){return fetch('/report',{method:'POST',headers:{'Content-Type':"
                     "'application/json'},body:JSON.stringify(o)});}")

    def __init__(self, pages=None, port=0):
        self.pages = dict(pages or {})
        self.requests = []
        self.request_headers = []
        self.reports = []
        self._reports = queue.Queue()
        self._commands = queue.Queue()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                if path == "/command":
                    self._answer_command()
                    return
                server.requests.append(path)
                server.request_headers.append((path, dict(self.headers.items())))
                page = server.pages.get(path)
                if page is None:
                    self.send_response(404)
                    self.end_headers()
                    return
                if callable(page[1]):  # an answer that takes its time: it writes its own body
                    self.send_response(200)
                    for name, value in page[2].items():
                        self.send_header(name, value)
                    self.send_header("Content-Type", page[0])
                    self.end_headers()
                    with contextlib.suppress(OSError):
                        page[1](self.wfile)
                    return
                if isinstance(page[1], Reset):
                    self._reset(page)
                    return
                body = page[1] if isinstance(page[1], bytes) else page[1].encode()
                self.send_response(page[3] if len(page) > 3 else 200)
                for name, value in (page[2] if len(page) > 2 else {}).items():
                    for one in value if isinstance(value, list) else [value]:
                        self.send_header(name, one)
                self.send_header("Content-Type", page[0])
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def _reset(self, page):
                if page[1].after_headers:
                    self.send_response(200)
                    for name, value in (page[2] if len(page) > 2 else {}).items():
                        self.send_header(name, value)
                    self.send_header("Content-Type", page[0])
                    self.send_header("Content-Length", "100000")
                    self.end_headers()
                    self.wfile.write(b"x" * 1000)
                    self.wfile.flush()
                # Closing with a zero linger time sends a reset instead of an orderly end.
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.connection.close()
                self.close_connection = True

            def _answer_command(self):
                try:
                    body = server._commands.get_nowait().encode()
                except queue.Empty:
                    self.send_response(204)
                    self.end_headers()
                    return
                self.send_response(200)
                self.send_header("Content-Type", "text/javascript; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                path = urllib.parse.urlsplit(self.path).path
                if path != "/report":
                    server.requests.append(path)
                if path == "/report":
                    with contextlib.suppress(ValueError):
                        report = json.loads(body)
                        server.reports.append(report)
                        server._reports.put(report)
                self.send_response(204)
                self.end_headers()

        self.connections = 0

        class Server(http.server.ThreadingHTTPServer):
            def verify_request(self, request, client_address):
                server.connections += 1
                return True

        self._httpd = Server(("127.0.0.1", port), Handler)
        self._httpd.daemon_threads = True
        self.port = self._httpd.server_address[1]
        self.origin = f"http://127.0.0.1:{self.port}"
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)
        self._thread.start()

    def url(self, path):
        return self.origin + path

    def add_redirect(self, path, location, status=302):
        self.pages[path] = ("text/html; charset=utf-8", b"", {"Location": location}, status)

    def add_html(self, path, body):
        self.pages[path] = ("text/html; charset=utf-8", f"<!doctype html><script>{self.REPORT_SCRIPT}</script>{body}")

    def clear_reports(self):
        self.reports.clear()
        with contextlib.suppress(queue.Empty):
            while True:
                self._reports.get_nowait()

    def queue_command(self, script):
        """Script for a page that polls GET /command (answered 204 while none is queued)."""
        self._commands.put(script)

    def clear_commands(self):
        with contextlib.suppress(queue.Empty):
            while True:
                self._commands.get_nowait()

    def wait_for_report(self, predicate=lambda report: True, timeout=15.0):
        """The first report (seen or still to come) for which predicate holds."""
        for report in list(self.reports):
            if predicate(report):
                return report
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise HarnessError(f"no matching report; reports so far: {self.reports}")
            try:
                report = self._reports.get(timeout=remaining)
            except queue.Empty:
                continue
            if predicate(report):
                return report

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
