"""End-to-end tests of the application: the real executable, built for a page server on
loopback, in a virtual desktop with a window manager, a session bus and a tray watcher."""

import contextlib
import html
import json
import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import time
import unittest

import harness

APP = os.path.join(harness.BIN_DIR, "uxa-desktop-loopback")
BAD_URL_APP = os.path.join(harness.BIN_DIR, "uxa-desktop-bad-url")
PORT = int(os.environ.get("UXA_E2E_LOOPBACK_PORT", "47831"))
ORIGIN = f"http://127.0.0.1:{PORT}"
WINDOW = "^Uxa$"
# Where every user can reach the socket. The app uses it only without a private runtime
# folder; each session of these tests has its own, so sessions never share an instance.
SHARED_INSTANCE_SOCKET = "/tmp/fr_uxa_desktop_si.sock"
NOBODY = 65534

# The hosted application as far as the tests need it: it reports what it sees, runs what
# the test queues for it, and holds the links under test.
APP_PAGE = """
<p>Uxa</p>
<a id="blank" href="/autre-page" target="_blank" style="display:block;width:300px;height:60px">nouvelle fenêtre</a>
<iframe src="/frame.html"></iframe>
<script>
function describe() {
  const desktop = window.__UXA_DESKTOP__;
  if (desktop === undefined) return null;
  const seen = {version: desktop.version, platform: desktop.platform, frozen: Object.isFrozen(desktop),
                fields: Object.keys(desktop), enumerable: Object.keys(window).includes("__UXA_DESKTOP__")};
  try { window.__UXA_DESKTOP__ = {version: "9"}; } catch (e) {}
  try { delete window.__UXA_DESKTOP__; } catch (e) {}
  seen.kept = window.__UXA_DESKTOP__ === desktop && desktop.version === seen.version;
  try { (function () { "use strict"; desktop.version = "9"; })(); seen.strict = "no error"; }
  catch (e) { seen.strict = e.name; }
  return seen;
}
report({event: "loaded", path: location.pathname + location.search, bridge: describe()});
window.addEventListener("uxa-desktop:focus", () => report({event: "focus"}));
function place(id) {
  const r = document.getElementById(id).getBoundingClientRect();
  report({event: "place", id: id, x: r.left + r.width / 2, y: r.top + r.height / 2});
}
setInterval(() => fetch("/command").then(r => r.status === 200 ? r.text() : "").then(c => { if (c) eval(c); }), 100);
</script>
"""
FRAME_PAGE = '<script>report({event: "frame", bridge: typeof window.__UXA_DESKTOP__});</script>'
PLAIN_PAGE = '<script>report({event: "loaded", path: location.pathname + location.search});</script>'


def label_text(label):
    """A menu label as gdbus prints it: in double quotes when it holds an apostrophe."""
    return f"""'label': <"{label}">""" if "'" in label else f"'label': <'{label}'>"


class AppCase(unittest.TestCase):
    """One desktop session and page server per group, a fresh home and instance per test."""

    stand_in_watcher = True  # a group that brings its own tray host sets this to False

    @classmethod
    def open_session(cls):
        return harness.start_session()

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session()
        if cls.stand_in_watcher:
            cls.watcher = cls.session.start_watcher()
        cls.server = harness.PageServer(port=PORT)
        cls.server.add_html("/", APP_PAGE)
        cls.server.add_html("/frame.html", FRAME_PAGE)
        cls.server.add_html("/autre-page", PLAIN_PAGE)
        cls.server.add_html("/connexion-bureau", PLAIN_PAGE)
        cls.handler_log = os.path.join(cls.session.root, "opened.txt")
        cls.handler_environment = os.path.join(cls.session.root, "opened-environment.txt")
        cls._register_handlers()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.session.close()

    @classmethod
    def _register_handlers(cls):
        """A fake default application for web, mail and telephone links, which writes down
        what it is asked to open, and the app itself as the handler of uxa: links."""
        env = cls.session.env
        applications = os.path.join(env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        recorder = os.path.join(cls.session.root, "record-open")
        with open(recorder, "w", encoding="utf-8") as script:
            # The environment first: a test that sees the address may read it at once.
            script.write(f"#!/bin/sh\nenv >> {shlex.quote(cls.handler_environment)}\n"
                         f"printf '%s\\n' \"$1\" >> {shlex.quote(cls.handler_log)}\n")
        os.chmod(recorder, 0o755)
        with open(os.path.join(applications, "fake-handler.desktop"), "w", encoding="utf-8") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Fake handler\n"
                        f"Exec={recorder} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;"
                        "x-scheme-handler/mailto;x-scheme-handler/tel;\n")
        with open(os.path.join(applications, "uxa-test.desktop"), "w", encoding="utf-8") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName=Uxa\nExec={APP} %u\n"
                        "MimeType=x-scheme-handler/uxa;\n")
        schemes = ["http", "https", "mailto", "tel"]
        with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w", encoding="utf-8") as defaults:
            defaults.write("[Default Applications]\n")
            for scheme in schemes:
                defaults.write(f"x-scheme-handler/{scheme}=fake-handler.desktop\n")
            defaults.write("x-scheme-handler/uxa=uxa-test.desktop\n")

    def setUp(self):
        self.server.clear_reports()
        self.server.clear_commands()
        for path in (self.handler_log, self.handler_environment, self.autostart_entry()):
            if os.path.exists(path):
                os.remove(path)
        self._apps = []

    def tearDown(self):
        self.stop_apps()

    def stop_apps(self):
        for app in self._apps:
            app.stop()
        self._apps = []
        # Instances started by xdg-open are not our children.
        subprocess.run(["pkill", "-f", "^" + re.escape(APP)], check=False)
        harness.wait_until(lambda: subprocess.run(["pgrep", "-f", "^" + re.escape(APP)],
                                                  capture_output=True).returncode != 0,
                           what="every instance gone")

    # ---- helpers ----

    @staticmethod
    def resident_kib(pid):
        with open(f"/proc/{pid}/status", encoding="utf-8") as status:
            return int(re.search(r"^VmRSS:\s+(\d+) kB", status.read(), re.M).group(1))

    def settled_resident_kib(self, pid):
        """The resident size once the work in hand is done: it moves by less than a megabyte
        over a second."""
        return harness.wait_until_steady(lambda: self.resident_kib(pid), settle=1, timeout=20,
                                         same=lambda a, b: abs(a - b) < 1024, what="the app's memory")

    def autostart_entry(self):
        return os.path.join(self.session.env["XDG_CONFIG_HOME"], "autostart", "Uxa.desktop")

    def state_file(self):
        return os.path.join(self.session.env["XDG_STATE_HOME"], "fr.uxa.desktop", ".window-state.json")

    def start_app(self, *arguments, wait_for_page=True, env=None):
        app = self.session.spawn([APP, *arguments], env={"ASAN_OPTIONS": "detect_leaks=0", **(env or {})})
        self._apps.append(app)
        if wait_for_page:
            self.server.wait_for_report(lambda r: r.get("event") == "loaded" and r["path"] == "/", timeout=30)
        return app

    def opened(self):
        if not os.path.exists(self.handler_log):
            return []
        with open(self.handler_log, encoding="utf-8") as log:
            return log.read().split()

    def run_in_page(self, script):
        self.server.queue_command(script)

    def loads(self, path):
        return [r for r in self.server.reports if r.get("event") == "loaded" and r["path"] == path]

    def focus_events(self):
        return [r for r in self.server.reports if r.get("event") == "focus"]

    def window(self):
        return self.session.find_window_by_name(WINDOW, timeout=20)

    def is_shown(self):
        return bool(self.session.visible_windows(WINDOW))

    def startup_id(self):
        """The startup notification id on the app's leader window, where X11 window managers
        read it."""
        leader = self.session.run(["xprop", "-id", self.window(), "WM_CLIENT_LEADER"]).stdout.split()[-1]
        shown = self.session.run(["xprop", "-id", leader, "_NET_STARTUP_ID"]).stdout
        match = re.search(r'= "([^"]*)"', shown)
        return match.group(1) if match else None

    def item_name(self, app):
        expected = f"org.kde.StatusNotifierItem-{app.popen.pid}-1"
        try:
            return harness.wait_until(lambda: expected in self.session.bus_names() and expected,
                                      timeout=20, what="the tray item on the bus")
        except harness.HarnessError as error:
            raise harness.HarnessError(f"{error}; the app's exit status: {app.popen.poll()}, its standard error: "
                                       f"{app.errors[-10:]}, the bus: {self.session.bus_names()}") from None

    def menu_layout(self, name):
        return self.session.gdbus_call(name, "/MenuBar", "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]")

    def menu_entries(self, name):
        """(id, properties text) of each entry of the tray menu, in order."""
        return re.findall(r"\((\d+), \{([^}]*)\}, @av \[\]\)", self.menu_layout(name))

    def choose(self, app, label, reply_expected=True):
        name = self.item_name(app)
        item = next(i for i, props in self.menu_entries(name) if label_text(label) in props)
        self.session.gdbus_call(name, "/MenuBar", "com.canonical.dbusmenu.Event", item, "clicked", "<0>", "0",
                                check=reply_expected)

    def check_state(self, app):
        name = self.item_name(app)
        props = next(p for _, p in self.menu_entries(name) if "Lancer" in p)
        return "'toggle-state': <1>" in props

    def quit(self, app):
        # The app may be gone before its reply to the click leaves: its exit status says it quit.
        self.choose(app, "Quitter Uxa", reply_expected=False)
        self.assertEqual(app.popen.wait(20), 0)

    def click(self, element_id, modifiers=()):
        self.run_in_page(f"place({json.dumps(element_id)})")
        place = self.server.wait_for_report(lambda r: r.get("event") == "place" and r.get("id") == element_id)
        x, y, _, _ = self.session.window_geometry(self.window())
        self.session.xdotool("mousemove", str(x + int(place["x"])), str(y + int(place["y"])))
        for key in modifiers:
            self.session.xdotool("keydown", key)
        self.session.xdotool("click", "1")
        for key in reversed(modifiers):
            self.session.xdotool("keyup", key)


class WindowTest(AppCase):
    def test_opens_at_its_size_and_cannot_be_made_smaller_than_its_minimum(self):
        self.start_app()
        window = self.window()
        _, _, width, height = self.session.window_geometry(window)
        self.assertEqual((width, height), (1200, 820))
        self.session.xdotool("windowsize", window, "100", "100")
        _, _, width, height = harness.wait_until(
            lambda: (geometry := self.session.window_geometry(window))[2:] != (1200, 820) and geometry,
            what="the window resized")
        self.assertGreaterEqual(width, 400)
        self.assertGreaterEqual(height, 560)
        self.session.screenshot("app-window")

    def test_the_page_gets_a_frozen_bridge_object_and_frames_do_not(self):
        self.start_app()
        loaded = self.loads("/")[0]
        self.assertEqual(loaded["bridge"], {"version": "0.1.0", "platform": "linux", "frozen": True,
                                            "fields": ["version", "platform"], "enumerable": False,
                                            "kept": True, "strict": "TypeError"})
        self.assertEqual(self.server.wait_for_report(lambda r: r.get("event") == "frame")["bridge"], "undefined")
        self.run_in_page("location.reload()")
        harness.wait_until(lambda: len(self.loads("/")) == 2, what="the reloaded page")
        self.assertEqual(self.loads("/")[1]["bridge"], loaded["bridge"])

    def test_started_at_login_the_page_loads_without_a_window_on_screen(self):
        self.start_app("--au-demarrage")
        self.assertEqual(self.loads("/")[0]["bridge"]["version"], "0.1.0")
        harness.holds_for(lambda: not self.is_shown(), 1, what="the window off screen")

    def test_page_scripts_cannot_command_the_shell(self):
        self.start_app()
        self.run_in_page(
            "window.webkit.messageHandlers.shell.postMessage(JSON.stringify("
            "{command: 'url-launcher:open', url: 'https://example.org/'}))"
            ".then(() => report({event: 'channel', result: 'ok'}),"
            " e => report({event: 'channel', result: 'error'}))")
        self.assertEqual(self.server.wait_for_report(lambda r: r.get("event") == "channel")["result"], "error")
        harness.holds_for(lambda: self.opened() == [], 1, what="nothing opened")
        self.assertTrue(self.is_shown())

    def test_an_address_that_does_not_parse_stops_the_start(self):
        result = subprocess.run([BAD_URL_APP], env=self.session.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, -signal.SIGABRT)
        self.assertTrue(result.stderr.startswith("UXA_APP_URL invalide: "), result.stderr)
        self.assertFalse(self.session.visible_windows("Uxa"))


class LinksTest(AppCase):
    def test_foreign_addresses_open_in_the_default_applications_and_the_window_stays(self):
        self.start_app()
        for target in ("https://example.org/chemin?q=1", "mailto:contact@example.org", "tel:+33123456789"):
            self.run_in_page(f"location.href = {json.dumps(target)}")
            harness.wait_until(lambda: target in self.opened(), what=f"{target} handed over")
        # The default applications get the user's environment, not what the app set for its pages.
        with open(self.handler_environment, encoding="utf-8") as environment:
            self.assertNotIn("GST_REGISTRY", [line.split("=", 1)[0] for line in environment])
        self.run_in_page("report({event: 'still', path: location.pathname})")
        self.assertEqual(self.server.wait_for_report(lambda r: r.get("event") == "still")["path"], "/")
        self.assertEqual(len(self.loads("/")), 1)

    def test_other_addresses_open_nothing(self):
        self.start_app()
        for target in ("data:text/html,x", "file:///etc/hostname", "app-local://localhost/index.html",
                       "uxa://auth?code=abcdefgh"):
            self.run_in_page(f"location.href = {json.dumps(target)}")
        self.run_in_page("setTimeout(() => report({event: 'still', path: location.pathname}), 1000)")
        self.assertEqual(self.server.wait_for_report(lambda r: r.get("event") == "still")["path"], "/")
        self.assertEqual(self.opened(), [])
        self.assertEqual(self.loads("/connexion-bureau?code=abcdefgh"), [])

    def test_a_new_window_link_goes_to_the_default_browser_unless_alt_is_held(self):
        self.start_app()
        self.window()
        self.click("blank")
        harness.wait_until(lambda: f"{ORIGIN}/autre-page" in self.opened(), what="the link handed over")
        self.assertEqual(self.loads("/autre-page"), [])
        self.click("blank", modifiers=("alt",))
        self.server.wait_for_report(lambda r: r.get("event") == "loaded" and r["path"] == "/autre-page")
        self.assertEqual(self.opened(), [f"{ORIGIN}/autre-page"])

    def test_a_sign_in_link_opened_by_the_system_starts_the_app_on_the_sign_in_page(self):
        # xdg-open waits for the handler it starts, which is the app itself.
        self._apps.append(self.session.spawn(["xdg-open", "uxa://auth?code=abcdefgh~"]))
        self.server.wait_for_report(
            lambda r: r.get("event") == "loaded" and r["path"] == "/connexion-bureau?code=abcdefgh%7E", timeout=30)
        harness.wait_until(self.is_shown, what="the window on screen")


class InstanceTest(AppCase):
    def test_closing_hides_and_a_second_launch_brings_the_window_back(self):
        app = self.start_app()
        self.session.wmctrl("-c", "Uxa")
        harness.wait_until(lambda: not self.is_shown(), what="the window hidden")
        self.assertIsNone(app.popen.poll())

        second = subprocess.run([APP, "--un-fichier"], env=self.session.env, capture_output=True, timeout=30)
        self.assertEqual(second.returncode, 0)
        harness.wait_until(self.is_shown, what="the window back")
        harness.holds_for(lambda: len(self.loads("/")) == 1, 0.5, what="the page not reloaded")
        self.assertEqual(self.focus_events(), [])

    def test_a_second_launch_with_a_sign_in_link_loads_the_sign_in_page(self):
        self.start_app("--au-demarrage")
        second = subprocess.run([APP, "uxa://auth?code=abcdefgh~"], env=self.session.env, timeout=30)
        self.assertEqual(second.returncode, 0)
        self.server.wait_for_report(
            lambda r: r.get("event") == "loaded" and r["path"] == "/connexion-bureau?code=abcdefgh%7E")
        harness.wait_until(self.is_shown, what="the window on screen")

    def test_a_second_launch_with_an_unusable_sign_in_link_leaves_the_hidden_window_alone(self):
        self.start_app("--au-demarrage")
        for link in ("uxa://auth?code=short", "uxa://auth?autre=abcdefgh"):
            second = subprocess.run([APP, link], env=self.session.env, timeout=30)
            self.assertEqual(second.returncode, 0)
        harness.holds_for(lambda: not self.is_shown(), 1, what="the window off screen")
        # Launches are handled in the order they arrive: once this one's page has loaded,
        # the two before it have been handled.
        second = subprocess.run([APP, "uxa://auth?code=abcdefgh~"], env=self.session.env, timeout=30)
        self.assertEqual(second.returncode, 0)
        self.server.wait_for_report(
            lambda r: r.get("event") == "loaded" and r["path"] == "/connexion-bureau?code=abcdefgh%7E")
        harness.wait_until(self.is_shown, what="the window on screen")
        self.assertEqual([r["path"] for r in self.server.reports if r.get("event") == "loaded"],
                         ["/", "/connexion-bureau?code=abcdefgh%7E"])


    def test_a_launch_from_a_program_the_bus_started_is_handed_over_like_any_other(self):
        # Such a program passes the bus's mark on to what it launches; only the bus's own
        # copies go silent.
        marked = {**self.session.env, "DBUS_STARTER_BUS_TYPE": "session",
                  "DBUS_STARTER_ADDRESS": self.session.env["DBUS_SESSION_BUS_ADDRESS"]}
        self.start_app("--au-demarrage")
        second = subprocess.run([APP], env=marked, capture_output=True, timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr[-500:])
        harness.wait_until(self.is_shown, what="the window brought forward by the marked launch")
        self.session.wmctrl("-c", "Uxa")
        harness.wait_until(lambda: not self.is_shown(), what="the window hidden")
        second = subprocess.run([APP, "uxa://auth?code=abcdefgh~"], env=marked, timeout=30)
        self.assertEqual(second.returncode, 0)
        self.server.wait_for_report(
            lambda r: r.get("event") == "loaded" and r["path"] == "/connexion-bureau?code=abcdefgh%7E")
        harness.wait_until(self.is_shown, what="the window on screen")
        self.assertEqual(len(self.loads("/")), 1)  # no second instance loaded the page

    def test_a_second_launch_with_fifty_thousand_links_is_quick_and_the_last_link_counts(self):
        app = self.start_app("--au-demarrage")
        before = self.settled_resident_kib(app.popen.pid)
        count = 50_000
        second = subprocess.run([APP, *[f"uxa://auth?code=lien-{index:06d}" for index in range(count)]],
                                env=self.session.env, timeout=30)
        self.assertEqual(second.returncode, 0)
        # Handling every link took a minute and hundreds of megabytes.
        last = f"/connexion-bureau?code=lien-{count - 1:06d}"
        self.server.wait_for_report(lambda r: r.get("event") == "loaded" and r["path"] == last, timeout=20)
        harness.wait_until(self.is_shown, what="the window on screen")
        self.assertLess(self.resident_kib(app.popen.pid) - before, 64 * 1024)

    def test_another_user_squatting_the_shared_path_does_not_stop_the_hand_off(self):
        # Another user listens at the /tmp path before the app starts, as a squatter would.
        ready_read, ready_write = os.pipe()
        hold_read, hold_write = os.pipe()
        squatter = os.fork()
        if squatter == 0:
            try:
                os.close(ready_read)
                os.close(hold_write)
                os.setgid(NOBODY)
                os.setuid(NOBODY)
                listening = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                listening.bind(SHARED_INSTANCE_SOCKET)
                os.chmod(SHARED_INSTANCE_SOCKET, 0o777)
                listening.listen(16)
                os.write(ready_write, b"x")
                os.read(hold_read, 1)
            finally:
                os._exit(0)
        os.close(ready_write)
        os.close(hold_read)
        try:
            self.assertEqual(os.read(ready_read, 1), b"x", "the squatter could not listen")
            self.assertEqual(os.stat(SHARED_INSTANCE_SOCKET).st_uid, NOBODY)
            app = self.start_app("--au-demarrage")
            second = subprocess.run([APP], env=self.session.env, capture_output=True, timeout=30)
            self.assertEqual(second.returncode, 0)
            self.assertNotIn(b"single instance", second.stderr)
            harness.wait_until(self.is_shown, what="the window brought forward by the second launch")
            self.assertIsNone(app.popen.poll())
        finally:
            os.close(hold_write)
            os.close(ready_read)
            os.waitpid(squatter, 0)
            os.unlink(SHARED_INSTANCE_SOCKET)

    def test_a_launch_with_one_and_a_half_megabytes_of_arguments_is_handed_over(self):
        app = self.start_app("--au-demarrage")
        # Each argument stays under the kernel's bound on one argument (128 KiB).
        arguments = [chr(ord("a") + index) * 125_000 for index in range(12)]
        second = subprocess.run([APP, *arguments], env=self.session.env, capture_output=True, timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr[-500:])
        self.assertEqual(second.stderr, b"")
        harness.wait_until(self.is_shown, what="the window brought forward by the second launch")
        self.assertIsNone(app.popen.poll())
        self.assertEqual(len(self.loads("/")), 1)  # no second instance loaded the page


class ActivationTest(AppCase):
    """Launchers that read DBusActivatable in the desktop entry reach the running app on the
    session bus, with the links to open and the launch's activation token, instead of
    starting a second process."""

    NAME = "fr.uxa.desktop"
    PATH = "/fr/uxa/desktop"

    def call(self, method, *arguments):
        harness.wait_until(lambda: self.NAME in self.session.bus_names(), what="the app on the bus")
        return self.session.gdbus_call(self.NAME, self.PATH, f"org.freedesktop.Application.{method}", *arguments)

    def hide(self):
        self.session.wmctrl("-c", "Uxa")
        harness.wait_until(lambda: not self.is_shown(), what="the window hidden")

    def test_an_activation_brings_the_hidden_window_forward_with_the_launch_token(self):
        self.start_app()
        for key, token in (("desktop-startup-id", "lanceur-1_TIME42"), ("activation-token", "jeton-xdg-2")):
            with self.subTest(key=key):
                self.hide()
                self.call("Activate", f"{{'{key}': <'{token}'>}}")
                harness.wait_until(self.is_shown, what="the window back")
                harness.wait_until(lambda: self.startup_id() == token, what=f"the window carrying {token}")
        self.call("Activate", "{}")  # without a token, the window keeps the last one it was given
        harness.holds_for(lambda: self.startup_id() == "jeton-xdg-2", 0.5, what="the last token on the window")
        self.assertEqual(self.focus_events(), [])
        self.assertEqual(len(self.loads("/")), 1)
        with self.assertRaises(subprocess.CalledProcessError):
            self.call("ActivateAction", "ouvrir", "[]", "{}")

    def outcome_of_a_link(self, link, deliver):
        """What a hidden app makes of `link`: the pages it loaded and whether it came forward."""
        app = self.start_app("--au-demarrage")
        self.server.clear_reports()
        deliver(link)
        # Doing nothing is one of the outcomes, so only time tells it is all; what a link does
        # comes well within this.
        time.sleep(1.5)
        outcome = ([r["path"] for r in self.server.reports if r.get("event") == "loaded"], self.is_shown())
        self.quit(app)
        return outcome

    def test_a_link_opened_through_the_bus_does_what_a_second_launch_with_it_does(self):
        def through_the_bus(link):
            self.call("Open", f"['{link}']", "{'desktop-startup-id': <'lien_TIME7'>}")

        def through_a_second_launch(link):
            self.assertEqual(subprocess.run([APP, link], env=self.session.env, timeout=30).returncode, 0)

        for link, expected in (("uxa://auth?code=abcdefgh~", (["/connexion-bureau?code=abcdefgh%7E"], True)),
                               ("uxa://auth?code=short", ([], False)),
                               ("uxa://", ([], True))):
            with self.subTest(link=link):
                self.assertEqual(self.outcome_of_a_link(link, through_a_second_launch), expected)
                self.assertEqual(self.outcome_of_a_link(link, through_the_bus), expected)

    def open_through_the_bus(self, links):
        """Open with `links`, from a process of its own: the list does not fit a command line."""
        call = ("import sys; from gi.repository import Gio, GLib\n"
                "bus = Gio.bus_get_sync(Gio.BusType.SESSION)\n"
                "links = sys.stdin.read().split()\n"
                f"bus.call_sync({self.NAME!r}, {self.PATH!r}, 'org.freedesktop.Application', 'Open',"
                " GLib.Variant('(asa{sv})', (links, {})), None, Gio.DBusCallFlags.NONE, 60000, None)\n")
        harness.wait_until(lambda: self.NAME in self.session.bus_names(), what="the app on the bus")
        subprocess.run(["/usr/bin/python3", "-c", call], input="\n".join(links), text=True, env=self.session.env,
                       check=True, timeout=90)

    def test_opens_with_a_hundred_thousand_links_keep_the_app_small_and_the_last_link_counts(self):
        # AddressSanitizer's quarantine would keep what a call freed from the next one, and so
        # make memory reused look like memory lost; other builds ignore the setting.
        app = self.start_app("--au-demarrage", env={"ASAN_OPTIONS": "detect_leaks=0:quarantine_size_mb=0"})
        # A first link settles what a sign-in page costs, so only the long lists' cost is left.
        self.open_through_the_bus(["uxa://auth?code=premier-lien"])
        self.server.wait_for_report(lambda r: r.get("event") == "loaded" and r["path"] == "/connexion-bureau?code=premier-lien")
        resident = [self.settled_resident_kib(app.popen.pid)]
        count = 100_000
        for call in ("a", "b"):
            self.open_through_the_bus([f"uxa://auth?code=lien-{call}-{index:06d}" for index in range(count)])
            last = f"/connexion-bureau?code=lien-{call}-{count - 1:06d}"
            self.server.wait_for_report(lambda r, last=last: r.get("event") == "loaded" and r["path"] == last,
                                        timeout=30)
            resident.append(self.settled_resident_kib(app.popen.pid))
        harness.wait_until(self.is_shown, what="the window on screen")
        # Reading a call's four megabytes costs the bus's reader some memory once, which the
        # next call reuses; handling every link of it cost gigabytes.
        self.assertLess(resident[1] - resident[0], 64 * 1024, resident)
        self.assertLess(resident[2] - resident[1], 8 * 1024, resident)

    def install_for_the_bus(self):
        """The entry under the bus name, as the package installs it, and the bus's service file."""
        data = self.session.env["XDG_DATA_HOME"]
        with open(os.path.join(data, "applications", f"{self.NAME}.desktop"), "w", encoding="utf-8") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName=Uxa\nExec={APP} %u\n"
                        "MimeType=x-scheme-handler/uxa;\nDBusActivatable=true\n")
        services = os.path.join(data, "dbus-1", "services")
        os.makedirs(services, exist_ok=True)
        with open(os.path.join(services, f"{self.NAME}.service"), "w", encoding="utf-8") as service:
            service.write(f"[D-BUS Service]\nName={self.NAME}\nExec={APP}\n")
        self.session.gdbus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ReloadConfig")

    def test_a_launcher_opens_a_sign_in_link_through_the_bus_and_starts_the_app_for_it(self):
        self.install_for_the_bus()
        self.session.run(["gio", "mime", "x-scheme-handler/uxa", f"{self.NAME}.desktop"])
        try:
            self.session.run(["gio", "open", "uxa://auth?code=abcdefgh~"], timeout=40)
            self.server.wait_for_report(
                lambda r: r.get("event") == "loaded" and r["path"] == "/connexion-bureau?code=abcdefgh%7E", timeout=30)
            harness.wait_until(self.is_shown, what="the window on screen")
        finally:
            self.session.run(["gio", "mime", "x-scheme-handler/uxa", "uxa-test.desktop"])


    def request_while_the_app_starts(self, method, *arguments):
        """Starts the app hidden and holds it between claiming its socket and taking its name on
        the bus; makes the request there, for which the bus starts a copy, which finds the
        socket taken; then lets the app go on. Returns the app once the request is answered."""
        socket_path = os.path.join(self.session.env["XDG_RUNTIME_DIR"], "fr_uxa_desktop_si.sock")
        app = self.start_app("--au-demarrage", wait_for_page=False)
        harness.wait_until(lambda: os.path.exists(socket_path), interval=0.001, what="the app's socket")
        os.killpg(app.popen.pid, signal.SIGSTOP)
        try:
            self.assertNotIn(self.NAME, self.session.bus_names(), "the app had its name before it could be held")
            request = subprocess.Popen(
                ["gdbus", "call", "--session", "--dest", self.NAME, "--object-path", self.PATH, "--method",
                 f"org.freedesktop.Application.{method}", "--", *arguments],
                env=self.session.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            # Time for the copy to find the socket, which it must not leave before the app
            # holds the name: a bus may fail the request when the process it started ends.
            with contextlib.suppress(subprocess.TimeoutExpired):
                request.wait(3)
            self.assertEqual(len(subprocess.run(["pgrep", "-f", "^" + re.escape(APP)], capture_output=True,
                                                text=True).stdout.split()), 2, "the copy did not wait for the app")
        finally:
            os.killpg(app.popen.pid, signal.SIGCONT)
        _, error = request.communicate(timeout=40)
        self.assertEqual(request.returncode, 0, error)
        return app

    def test_a_request_that_comes_while_the_app_starts_is_handled_once_with_its_token(self):
        # The copy hands nothing over: only the request itself reaches the app.
        self.install_for_the_bus()
        token = "pendant-le-demarrage_TIME9"
        platform_data = f"{{'desktop-startup-id': <'{token}'>}}"
        sign_in = "/connexion-bureau?code=abcdefgh%7E"
        for method, arguments, page, shown in (
                ("Activate", [platform_data], "/", True),
                ("Open", ["['uxa://auth?code=abcdefgh~']", platform_data], sign_in, True),
                ("Open", ["['uxa://auth?code=short']", platform_data], "/", False)):
            with self.subTest(method=method, arguments=arguments):
                self.server.clear_reports()
                app = self.request_while_the_app_starts(method, *arguments)
                try:
                    self.server.wait_for_report(lambda r, page=page: r.get("event") == "loaded" and r["path"] == page,
                                                timeout=30)
                    harness.wait_until(lambda: len(subprocess.run(["pgrep", "-f", "^" + re.escape(APP)],
                                                                  capture_output=True, text=True).stdout.split()) == 1,
                                       what="the copy gone")
                    if shown:
                        harness.wait_until(self.is_shown, what="the window on screen")
                    else:
                        harness.holds_for(lambda: not self.is_shown(), 1.5, what="the window off screen")
                    if shown:
                        self.assertEqual(self.startup_id(), token)
                    self.assertEqual(len(self.loads(sign_in)), 1 if page == sign_in else 0)
                finally:
                    app.stop()


class TrayTest(AppCase):
    def test_the_menu_is_on_the_bus_with_its_french_entries(self):
        app = self.start_app()
        name = self.item_name(app)
        self.assertIn(name, self.watcher.wait_for_line(lambda line: name in line))
        layout = self.menu_layout(name)
        self.assertEqual([single or double for single, double in re.findall(r"""'label': <(?:'([^']*)'|"([^"]*)")>""", layout)],
                         ["Ouvrir Uxa", "Lancer à l'ouverture de session", "Quitter Uxa"])
        self.assertEqual(layout.count("'type': <'separator'>"), 2)
        self.assertFalse(self.check_state(app))

    def test_open_shows_the_window_and_tells_the_page(self):
        app = self.start_app("--au-demarrage")
        self.choose(app, "Ouvrir Uxa")
        harness.wait_until(self.is_shown, what="the window on screen")
        self.server.wait_for_report(lambda r: r.get("event") == "focus")

    def test_open_brings_the_window_forward_with_the_token_the_host_gave_just_before(self):
        app = self.start_app()
        name = self.item_name(app)

        def hide():
            self.session.wmctrl("-c", "Uxa")
            harness.wait_until(lambda: not self.is_shown(), what="the window hidden")

        def give(token):
            self.session.gdbus_call(name, "/StatusNotifierItem",
                                    "org.kde.StatusNotifierItem.ProvideXdgActivationToken", f"'{token}'")

        hide()
        give("jeton-plateau-1")
        self.choose(app, "Ouvrir Uxa")
        harness.wait_until(self.is_shown, what="the window back")
        harness.wait_until(lambda: self.startup_id() == "jeton-plateau-1", what="the window carrying the token")

        # A token is spent by the click that follows it, whatever that click does: a later
        # click without one of its own does not bring the window forward with it.
        for spent_by in ("Lancer à l'ouverture de session", None):
            with self.subTest(spent_by=spent_by):
                hide()
                give("jeton-plateau-perime")
                if spent_by:
                    self.choose(app, spent_by)
                else:
                    time.sleep(6)  # past the token's lifetime: only time spends it
                self.choose(app, "Ouvrir Uxa")
                harness.wait_until(self.is_shown, what="the window back")
                harness.holds_for(lambda: self.startup_id() == "jeton-plateau-1", 0.5,
                                  what="the first token on the window")

    def test_the_login_item_is_written_and_removed_with_the_check_mark(self):
        app = self.start_app()
        self.choose(app, "Lancer à l'ouverture de session")
        harness.wait_until(lambda: os.path.exists(self.autostart_entry()), what="the autostart entry")
        harness.wait_until(lambda: self.check_state(app), what="the check mark")
        with open(self.autostart_entry(), encoding="utf-8") as entry:
            lines = entry.read().splitlines()
        exec_line = next(line for line in lines if line.startswith("Exec="))
        self.assertEqual(shlex.split(exec_line[len("Exec="):]), [os.path.realpath(APP), "--au-demarrage"])
        self.assertIn("Icon=fr.uxa.desktop", lines)
        validation = subprocess.run(["desktop-file-validate", self.autostart_entry()],
                                    capture_output=True, text=True, check=False)
        self.assertEqual((validation.returncode, validation.stdout + validation.stderr), (0, ""))
        self.choose(app, "Lancer à l'ouverture de session")
        harness.wait_until(lambda: not os.path.exists(self.autostart_entry()), what="the entry removed")
        harness.wait_until(lambda: not self.check_state(app), what="the check mark cleared")

    def test_started_as_the_login_item_starts_it_the_window_stays_hidden_and_the_tray_works(self):
        first = self.start_app()
        self.choose(first, "Lancer à l'ouverture de session")
        harness.wait_until(lambda: os.path.exists(self.autostart_entry()), what="the autostart entry")
        self.quit(first)
        with open(self.autostart_entry(), encoding="utf-8") as entry:
            exec_line = next(line for line in entry.read().splitlines() if line.startswith("Exec="))
        self.server.clear_reports()
        app = self.session.spawn(shlex.split(exec_line[len("Exec="):]), env={"ASAN_OPTIONS": "detect_leaks=0"})
        self._apps.append(app)
        self.server.wait_for_report(lambda r: r.get("event") == "loaded" and r["path"] == "/", timeout=30)
        harness.holds_for(lambda: not self.is_shown(), 1, what="the window off screen")
        self.assertTrue(self.check_state(app))
        self.choose(app, "Ouvrir Uxa")
        harness.wait_until(self.is_shown, what="the window on screen")

    def test_quit_ends_with_status_zero_while_the_window_is_hidden(self):
        app = self.start_app()
        self.session.wmctrl("-c", "Uxa")
        harness.wait_until(lambda: not self.is_shown(), what="the window hidden")
        self.quit(app)


class TrayHostTest(AppCase):
    """A real panel of the desktop's, which starts its own watcher, before the app, after it
    (as at the start of a session that opens the app at login) and restarted."""

    stand_in_watcher = False
    HOST_DELAY = 3  # seconds between the app and a panel that starts after it

    def host_environment(self):
        """What the panel's environment changes from the session's."""
        return {}

    def start_host(self, wait=False):
        """The panel; with `wait`, once its watcher holds the name. Its first start in a fresh
        home builds the font cache, which takes seconds on a loaded machine."""
        host = self.session.spawn(["gtk-sni-tray-standalone", "--watcher"], env=self.host_environment())
        self._apps.append(host)
        if wait:
            try:
                harness.wait_until(lambda: "org.kde.StatusNotifierWatcher" in self.session.bus_names(),
                                   timeout=60, what="the panel's watcher")
            except harness.HarnessError as error:
                raise harness.HarnessError(f"{error}; the panel's exit status: {host.popen.poll()}, its errors: "
                                           f"{host.errors[-5:]}") from None
        return host

    def registered_items(self):
        reply = self.session.run(["gdbus", "call", "--session", "--dest", "org.kde.StatusNotifierWatcher",
                                  "--object-path", "/StatusNotifierWatcher", "--method",
                                  "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                                  "RegisteredStatusNotifierItems"], check=False)
        return re.findall(r"'([^']*)'", reply.stdout) if reply.returncode == 0 else []

    def wait_until_shown_by(self, host, name, timeout=60.0, restarts=3):
        """The panel that shows the item, once one does. On a loaded machine the panel can
        die as it starts, its tray asking its own watcher before that is ready ("Pattern
        match failure" after ServiceUnknown or UnknownObject from its own connection); it is
        then started again, as a session restarts its panel, and the item must come to it."""
        deadline = time.monotonic() + timeout
        while name not in self.registered_items():
            if host.popen.poll() is not None and restarts > 0:
                restarts -= 1
                host = self.start_host()
            if time.monotonic() > deadline:
                raise harness.HarnessError(f"timed out after {timeout:.0f} s waiting for {name} registered with "
                                           f"the panel; the panel's errors: {host.errors[-5:]}")
            time.sleep(0.1)  # between two looks at the watcher's list
        return host

    def picture(self, name):
        """A screenshot of the panel once it has had a moment to draw the item."""
        time.sleep(1)  # nothing outside the panel tells when it has drawn
        self.session.screenshot(name)

    def test_a_panel_started_before_the_app_shows_the_item(self):
        host = self.start_host(wait=True)
        app = self.start_app()
        self.wait_until_shown_by(host, self.item_name(app))
        self.picture("tray-host-before")

    def test_a_panel_started_after_the_app_and_restarted_shows_the_item(self):
        app = self.start_app("--au-demarrage")
        name = self.item_name(app)
        time.sleep(self.HOST_DELAY)  # the panel comes late, as one a session starts after the app
        host = self.wait_until_shown_by(self.start_host(), name)
        self.picture("tray-host-after")

        host.stop()
        harness.wait_until(lambda: "org.kde.StatusNotifierWatcher" not in self.session.bus_names(),
                           what="the panel gone")
        restarted = self.start_host()
        self.wait_until_shown_by(restarted, name)
        self.choose(app, "Ouvrir Uxa")
        harness.wait_until(self.is_shown, what="the window on screen")


class ShortcutTest(AppCase):
    def test_alt_space_hides_a_focused_window_and_brings_it_back(self):
        self.start_app()
        harness.wait_until(self.is_shown, what="the window on screen")
        self.session.xdotool("windowactivate", "--sync", self.window())
        self.session.xdotool("key", "alt+space")
        harness.wait_until(lambda: not self.is_shown(), what="the window hidden")
        self.assertEqual(self.focus_events(), [])
        self.session.xdotool("key", "alt+space")
        harness.wait_until(self.is_shown, what="the window back")
        self.server.wait_for_report(lambda r: r.get("event") == "focus")

    def test_a_shortcut_held_elsewhere_is_reported_and_the_rest_works(self):
        holder = self.session.spawn([os.path.join(harness.BIN_DIR, "hold-key"), "space", "8"])
        self._apps.append(holder)
        self.assertEqual(holder.wait_for_line(lambda line: line in ("held", "taken")), "held")
        app = self.start_app("--au-demarrage")
        harness.wait_until(lambda: any(l.startswith("[uxa] raccourci ⌥ Espace indisponible : ") for l in app.errors),
                           what="the shortcut message")
        self.choose(app, "Ouvrir Uxa")
        harness.wait_until(self.is_shown, what="the window on screen")
        second = subprocess.run([APP, "uxa://auth?code=abcdefgh~"], env=self.session.env, timeout=30)
        self.assertEqual(second.returncode, 0)
        self.server.wait_for_report(
            lambda r: r.get("event") == "loaded" and r["path"] == "/connexion-bureau?code=abcdefgh%7E")


# A page that is always busy: a 16 ms timer and a poll every 2 s. It notes, relative to the
# moment it was hidden, when its timer fired while hidden, and reports that once shown again
# with how often the timer fired in the half second after.
BUSY_PAGE = """
<script>
const fires = [];
let hiddenAt = null;
setInterval(() => fires.push(performance.now()), 16);
setInterval(() => fetch("/poll", {cache: "no-store"}), 2000);
document.addEventListener("visibilitychange", () => {
  const now = performance.now();
  if (document.visibilityState === "hidden") {
    hiddenAt = now;
    fires.length = 0;
    return;
  }
  const hidden = fires.map(t => t - hiddenAt);
  setTimeout(() => report({event: "shown", hidden_fires: hidden, hidden_for: now - hiddenAt,
                           after_shown: fires.filter(t => t > now && t <= now + 500).length}), 500);
});
report({event: "loaded", path: location.pathname});
</script>
"""


class HiddenPageTest(AppCase):
    HIDDEN_FOR = 15  # seconds: long enough for the slowed timer to leave gaps of several seconds

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.add_html("/", BUSY_PAGE)
        cls.server.pages["/poll"] = ("text/plain", "")

    def test_a_hidden_page_runs_ever_more_rarely_and_at_full_rate_once_shown(self):
        self.start_app()
        harness.wait_until(self.is_shown, what="the window on screen")
        self.session.wmctrl("-c", "Uxa")
        harness.wait_until(lambda: not self.is_shown(), what="the window hidden")
        polls_before = self.server.requests.count("/poll")
        time.sleep(self.HIDDEN_FOR)
        polls_hidden = self.server.requests.count("/poll") - polls_before
        self.session.xdotool("key", "alt+space")
        harness.wait_until(self.is_shown, what="the window back")
        shown = self.server.wait_for_report(lambda r: r.get("event") == "shown")

        fires = shown["hidden_fires"]
        # Still running while hidden: its timer fired, and its poll reached the server.
        self.assertGreaterEqual(len(fires), 2, shown)
        self.assertGreaterEqual(polls_hidden, 1)
        # More rarely the longer it stays hidden: WebKit's fixed throttling alone leaves about
        # a second between two runs, this one gaps several times as long.
        gaps = [later - earlier for earlier, later in zip(fires, fires[1:])]
        self.assertGreater(max(gaps), 3000, fires)
        # Shown, at full rate at once: some thirty runs in half a second, not one.
        self.assertGreater(shown["after_shown"], 10, shown)

    def test_a_long_hidden_page_runs_less_often_than_every_20_s_and_still_reaches_its_server(self):
        self.start_app()
        harness.wait_until(self.is_shown, what="the window on screen")
        self.session.wmctrl("-c", "Uxa")
        harness.wait_until(lambda: not self.is_shown(), what="the window hidden")
        # The 2 s poll goes quiet for longer than the 20 s that WebKit allows a single view...
        polls = harness.wait_until_steady(lambda: self.server.requests.count("/poll"), settle=25, timeout=120,
                                          what="the hidden page's polls")
        # ...and yet comes again within the minute that is the most a hidden page waits.
        harness.wait_until(lambda: self.server.requests.count("/poll") > polls, timeout=60,
                           what="the hidden page's next poll")
        self.session.xdotool("key", "alt+space")
        harness.wait_until(self.is_shown, what="the window back")
        shown = self.server.wait_for_report(lambda r: r.get("event") == "shown")
        self.assertGreater(shown["after_shown"], 10, shown)


class WindowManagerKeysTest(AppCase):
    """A window manager that keeps Alt+Space for itself, as the stock openbox does (its window
    menu), and as desktops do (a window menu, a launcher)."""

    @classmethod
    def open_session(cls):
        return harness.start_session(window_manager_keys=True)

    def test_the_taken_combination_is_reported_once_in_french_and_the_app_runs_on(self):
        app = self.start_app("--au-demarrage")
        failure = "[uxa] raccourci ⌥ Espace indisponible : "
        harness.wait_until(lambda: any(line.startswith(failure) for line in app.errors), what="the shortcut message")
        self.choose(app, "Ouvrir Uxa")
        harness.wait_until(self.is_shown, what="the window on screen")
        self.assertIsNone(app.popen.poll())
        self.assertEqual([line for line in app.errors if line.startswith("[uxa]")], [
            failure + "Alt+Espace est déjà pris par le bureau ou par une autre application ; libérez cette "
            "combinaison dans les réglages du clavier du bureau ou du gestionnaire de fenêtres, puis relancez "
            "l'application"])


class PortalRefusalCase(AppCase):
    """An X11 session whose desktop portal offers global shortcuts and then refuses Alt+Space:
    the key grab, which X11 allows, stands in."""

    window_manager_keys = False
    FAILURE = "[uxa] raccourci ⌥ Espace indisponible : "

    @classmethod
    def open_session(cls):
        return harness.start_session(window_manager_keys=cls.window_manager_keys, shortcuts_portal=True)

    def refused_by_the_portal(self):
        """The app started, once the portal has refused it the shortcut."""
        backend = self.session.start_shortcuts_portal("cancel")
        self.addCleanup(backend.stop)
        app = self.start_app()
        self.assertEqual(backend.wait_for_line("bind "), "bind ALT+space|Afficher ou masquer Uxa|ALT+space")
        return app


class PortalRefusalTest(PortalRefusalCase):
    def test_alt_space_toggles_the_window_through_the_key_grab_and_nothing_is_reported(self):
        app = self.refused_by_the_portal()
        harness.wait_until(self.is_shown, what="the window on screen")
        self.session.xdotool("windowactivate", "--sync", self.window())
        self.session.xdotool("key", "alt+space")
        harness.wait_until(lambda: not self.is_shown(), what="the window hidden by Alt+Space")
        self.session.xdotool("key", "alt+space")
        harness.wait_until(self.is_shown, what="the window back")
        self.assertEqual([line for line in app.errors if line.startswith("[uxa]")], [])


class PortalRefusalKeysTakenTest(PortalRefusalCase):
    """The same, with the window manager holding Alt+Space too: one line, about the grab."""

    window_manager_keys = True

    def test_the_last_failure_is_reported_once(self):
        app = self.refused_by_the_portal()
        harness.wait_until(lambda: any(line.startswith(self.FAILURE) for line in app.errors),
                           what="the shortcut message")
        # A second line would come at once.
        harness.holds_for(lambda: len([line for line in app.errors if line.startswith("[uxa]")]) == 1, 1,
                          what="one line")
        self.assertEqual([line for line in app.errors if line.startswith("[uxa]")], [
            self.FAILURE + "Alt+Espace est déjà pris par le bureau ou par une autre application ; libérez cette "
            "combinaison dans les réglages du clavier du bureau ou du gestionnaire de fenêtres, puis relancez "
            "l'application"])


class GeometryTest(AppCase):
    def setUp(self):
        super().setUp()
        if os.path.exists(self.state_file()):
            os.remove(self.state_file())

    def test_size_and_place_come_back_after_quitting(self):
        app = self.start_app()
        window = self.window()
        self.session.xdotool("windowsize", window, "900", "700")
        self.session.xdotool("windowmove", window, "120", "90")
        before = harness.wait_until_steady(lambda: self.session.window_geometry(window),
                                           what="the window's new size and place")
        self.assertEqual(before[2:], (900, 700))
        self.quit(app)
        with open(self.state_file(), encoding="utf-8") as state:
            self.assertIn("main", json.load(state))
        self.start_app()
        harness.wait_until(lambda: self.session.window_geometry(self.window()) == before,
                           what=f"the window back at {before}")

    def test_a_maximized_window_comes_back_maximized(self):
        app = self.start_app()
        self.window()
        self.session.wmctrl("-r", "Uxa", "-b", "add,maximized_vert,maximized_horz")
        harness.wait_until(lambda: "MAXIMIZED_HORZ" in self.session.run(["xprop", "-id", self.window(),
                                                                          "_NET_WM_STATE"]).stdout,
                           what="the window maximized")
        self.quit(app)
        self.start_app()
        window = self.window()
        harness.wait_until(lambda: "MAXIMIZED_HORZ" in self.session.run(["xprop", "-id", window, "_NET_WM_STATE"]).stdout,
                           what="the window maximized")

    def test_un_maximizing_after_a_maximized_quit_gives_back_the_normal_size_and_place(self):
        app = self.start_app()
        window = self.window()
        self.session.xdotool("windowsize", window, "900", "640")
        self.session.xdotool("windowmove", window, "120", "90")
        harness.wait_until(lambda: self.session.window_geometry(window)[2:] == (900, 640), what="900 × 640")
        normal = self.session.window_geometry(window)
        self.session.wmctrl("-r", "Uxa", "-b", "add,maximized_vert,maximized_horz")
        harness.wait_until(lambda: self.maximized(window), what="the window maximized")
        self.quit(app)
        with open(self.state_file(), encoding="utf-8") as state:
            record = json.load(state)["main"]
        self.assertEqual((record["width"], record["height"], record["maximized"]), (900, 640, True), record)

        self.start_app()
        window = self.window()
        harness.wait_until(lambda: self.maximized(window), what="the window maximized again")
        self.session.wmctrl("-r", "Uxa", "-b", "remove,maximized_vert,maximized_horz")
        harness.wait_until(lambda: not self.maximized(window), what="the window un-maximized")
        harness.wait_until(lambda: self.session.window_geometry(window) == normal,
                           what=f"the window back at {normal} (now {self.session.window_geometry(window)})")
        self.session.screenshot("geometry-unmaximized")

    def maximized(self, window):
        return "MAXIMIZED_HORZ" in self.session.run(["xprop", "-id", window, "_NET_WM_STATE"]).stdout

    def test_a_corrupt_file_gives_the_default_size_and_is_replaced(self):
        os.makedirs(os.path.dirname(self.state_file()), exist_ok=True)
        with open(self.state_file(), "w", encoding="utf-8") as state:
            state.write('{"main": {"width": 640')
        app = self.start_app()
        _, _, width, height = self.session.window_geometry(self.window())
        self.assertEqual((width, height), (1200, 820))
        self.quit(app)
        with open(self.state_file(), encoding="utf-8") as state:
            self.assertEqual(json.load(state)["main"]["width"], 1200)


# A site of someone else's, on another port of loopback: its frames say where they are, then
# try to leave for further foreign addresses, as an embedded advertisement might. A frame
# leaves once its report is in, since leaving would cancel the report still on its way.
FOREIGN_FRAME = """
<script>
const told = report({event: "foreign-frame", at: location.pathname + location.search});
if (location.pathname === "/cadre") told.then(() => { location.href = "/cadre-suite" + location.search; });
</script>
"""


NOTIFYING_FRAME = """
<script>
const before = Notification.permission;
Notification.requestPermission().then(value => {
  const shown = new Notification("Étranger", {body: "venu du cadre"});
  shown.onshow = () => report({event: "foreign shown"});
  shown.onerror = () => report({event: "foreign error"});
  report({event: "foreign permission", before: before, value: value, after: Notification.permission});
});
</script>
"""


class SmallScreenTest(AppCase):
    """A screen 800 pixels high, shorter than the window's opening size: the whole window,
    frame and title bar included, stays on it."""

    @classmethod
    def open_session(cls):
        return harness.start_session(screen="1280x800")

    def setUp(self):
        super().setUp()
        if os.path.exists(self.state_file()):
            os.remove(self.state_file())

    def outer_frame(self, window):
        """(x, y, width, height) of the window with the frame the window manager put around it.
        xdotool counts the frame's offset twice in a reparenting window manager's frame, so
        the place is xwininfo's."""
        shown = self.session.run(["xwininfo", "-id", window]).stdout
        x, y, width, height = (int(re.search(rf"{label}:\s+(-?\d+)", shown).group(1)) for label in (
            "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
        shown = self.session.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"]).stdout
        match = re.search(r"= (\d+), (\d+), (\d+), (\d+)", shown)
        left, right, top, bottom = (int(value) for value in match.groups()) if match else (0, 0, 0, 0)
        return x - left, y - top, width + left + right, height + top + bottom

    def on_screen(self):
        x, y, width, height = self.outer_frame(self.window())
        return x >= 0 and y >= 0 and x + width <= 1280 and y + height <= 800

    def save(self, **geometry):
        os.makedirs(os.path.dirname(self.state_file()), exist_ok=True)
        record = {"width": 900, "height": 600, "x": 100, "y": 100, "prev_x": 0, "prev_y": 0, "maximized": False,
                  "visible": True, "decorated": True, "fullscreen": False, **geometry}
        with open(self.state_file(), "w", encoding="utf-8") as state:
            json.dump({"main": record}, state)

    def test_the_window_stays_within_the_screen(self):
        cases = [("the opening size", None),
                 ("a saved size larger than the screen", {"width": 1600, "height": 1100, "x": 20, "y": 20}),
                 ("a saved place hanging off the screen", {"width": 800, "height": 600, "x": 900, "y": 500})]
        for what, saved in cases:
            with self.subTest(what):
                if saved:
                    self.save(**saved)
                elif os.path.exists(self.state_file()):
                    os.remove(self.state_file())
                self.start_app()
                try:
                    harness.wait_until(self.on_screen, what=f"the whole window on the screen, now at "
                                                            f"{self.outer_frame(self.window())}")
                    self.session.screenshot("small-screen-" + what.replace(" ", "-"))
                    if saved:
                        _, _, width, height = self.session.window_geometry(self.window())
                        if saved["width"] < 1280 and saved["height"] < 800:
                            self.assertEqual((width, height), (saved["width"], saved["height"]))
                        else:
                            # Reduced to the screen (the wait above), and no further.
                            self.assertGreater(width, 1200)
                            self.assertGreater(height, 700)
                finally:
                    self.stop_apps()


class NotificationsTest(AppCase):
    """Web notifications: the app's own origin reaches the desktop's notification service,
    nothing else does, and a click comes back to the window and the page."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.notifications = cls.session.spawn([os.path.join(harness.BIN_DIR, "fake-notifications")], stdin=True)
        cls.notifications.wait_for_line("ready")
        cls.foreign = harness.PageServer()
        cls.foreign.add_html("/notifie", NOTIFYING_FRAME)

    @classmethod
    def tearDownClass(cls):
        cls.foreign.close()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.foreign.clear_reports()
        self.seen_from = len(self.notifications.lines)

    def calls(self):
        """The Notify calls the service received in this test, as (number, arguments)."""
        found = []
        for line in self.notifications.lines[self.seen_from:]:
            if line.startswith("notify "):
                number, text = line.split(" ", 2)[1:]
                found.append((number, json.loads(text)))
        return found

    def wait_for_call(self, title):
        return harness.wait_until(lambda: next((c for c in self.calls() if c[1]["title"] == title), None),
                                  timeout=20, what=f"a notification titled {title!r}")

    def settled(self, seconds=1.5):
        """Returns once the page has run `seconds` longer, so that late effects would show."""
        self.settlings = getattr(self, "settlings", 0) + 1
        mark = self.settlings
        self.run_in_page(f"setTimeout(() => report({{event: 'settled', mark: {mark}}}), {int(seconds * 1000)})")
        self.server.wait_for_report(lambda r: r.get("event") == "settled" and r["mark"] == mark, timeout=30)

    def grant(self):
        self.run_in_page("const before = Notification.permission; Notification.requestPermission()"
                         ".then(value => navigator.permissions.query({name: 'notifications'}).then(state =>"
                         " report({event: 'permission', before: before, value: value, state: state.state})))")
        return self.server.wait_for_report(lambda r: r.get("event") == "permission", timeout=20)

    def notify(self, title, body):
        self.run_in_page(f"window.shown = new Notification({json.dumps(title)}, {{body: {json.dumps(body)}}});"
                         "shown.onclick = () => report({event: 'clicked', title: shown.title});"
                         "shown.onclose = () => report({event: 'closed', title: shown.title});")

    def test_the_app_origin_is_granted_and_its_notification_shows_once_as_the_app(self):
        self.start_app()
        self.assertEqual(self.grant(), {"event": "permission", "before": "granted", "value": "granted",
                                        "state": "granted"})
        self.notify("Titre", "Texte")
        number, call = self.wait_for_call("Titre")
        self.settled()
        self.assertEqual(len(self.calls()), 1, self.calls())
        self.assertEqual((call["app"], call["icon"], call["body"]), ("Uxa", "fr.uxa.desktop", "Texte"))
        self.assertEqual(call["actions"][0], "default")
        self.run_in_page("shown.close()")
        self.notifications.wait_for_line(f"withdrawn {number}", start=self.seen_from)

    def test_a_notification_with_the_tag_of_one_shown_takes_its_place_on_the_desktop(self):
        self.start_app()
        self.grant()
        self.run_in_page("new Notification('Premier', {tag: 'fil', body: '1'})")
        first, _ = self.wait_for_call("Premier")
        self.run_in_page("new Notification('Second', {tag: 'fil', body: '2'})")
        self.wait_for_call("Second")
        self.notifications.wait_for_line(f"withdrawn {first}", start=self.seen_from)

    def test_a_click_brings_the_hidden_window_forward_and_reaches_the_page_without_the_focus_event(self):
        self.start_app()
        self.grant()
        self.session.wmctrl("-c", "Uxa")
        harness.wait_until(lambda: not self.is_shown(), what="the window hidden")
        self.notify("Nouveau message", "De Claire")
        number, _ = self.wait_for_call("Nouveau message")
        self.notifications.send(f"invoke {number} default jeton-notification-7")
        harness.wait_until(self.is_shown, what="the window back on screen")
        # The server's token for the click lets the desktop give the window the focus.
        harness.wait_until(lambda: self.startup_id() == "jeton-notification-7", what="the window carrying the token")
        self.server.wait_for_report(lambda r: r.get("event") == "clicked" and r["title"] == "Nouveau message")
        self.settled()
        self.assertEqual(self.focus_events(), [])
        self.assertEqual(len(self.loads("/")), 1, "the page the notification came from is still there")
        # Dismissed on the desktop, it is closed for the page too.
        self.notifications.send(f"dismiss {number}")
        self.server.wait_for_report(lambda r: r.get("event") == "closed")

    def test_a_click_announced_by_another_program_than_the_service_does_nothing(self):
        self.start_app()
        self.grant()
        self.session.wmctrl("-c", "Uxa")
        harness.wait_until(lambda: not self.is_shown(), what="the window hidden")
        self.notify("Rappel", "Réunion")
        number, _ = self.wait_for_call("Rappel")
        self.session.run(["gdbus", "emit", "--session", "--object-path", "/org/freedesktop/Notifications",
                          "--signal", "org.freedesktop.Notifications.ActionInvoked", f"uint32 {number}", "default"])
        self.settled()
        self.assertFalse(self.is_shown())
        self.assertFalse([r for r in self.server.reports if r.get("event") == "clicked"])
        self.notifications.send(f"invoke {number} default")
        harness.wait_until(self.is_shown, what="the window brought back by the service's own click")

    def test_a_foreign_frame_is_refused_and_its_notification_reaches_no_service(self):
        self.start_app()
        self.run_in_page("const frame = document.createElement('iframe');"
                         f"frame.src = {json.dumps(self.foreign.url('/notifie'))};"
                         "document.body.appendChild(frame);")
        answer = self.foreign.wait_for_report(lambda r: r.get("event") == "foreign permission", timeout=20)
        self.assertEqual((answer["before"], answer["value"]), ("default", "denied"))
        self.assertNotEqual(answer["after"], "granted")
        self.settled()
        self.assertEqual(self.calls(), [])
        self.assertFalse([r for r in self.foreign.reports if r.get("event") == "foreign shown"])

    def test_other_permissions_are_refused_to_the_app_itself(self):
        self.start_app()
        self.run_in_page("navigator.geolocation.getCurrentPosition("
                         " () => report({event: 'geolocation', code: 0}),"
                         " error => report({event: 'geolocation', code: error.code}));"
                         "navigator.permissions.query({name: 'geolocation'})"
                         ".then(state => report({event: 'state', state: state.state}));")
        self.assertEqual(self.server.wait_for_report(lambda r: r.get("event") == "geolocation")["code"], 1)
        self.assertEqual(self.server.wait_for_report(lambda r: r.get("event") == "state")["state"], "denied")

    def test_the_page_s_texts_arrive_as_plain_text_and_bounded(self):
        self.start_app()
        self.grant()
        body = "<b>x</b> & <a href='https://example.org/'>lien</a>"
        self.notify("<i>Objet</i> & cie", body)
        _, call = self.wait_for_call("<i>Objet</i> & cie")
        # The service reads bodies as markup: none of the page's is left to read.
        self.assertNotIn("<", call["body"])
        self.assertEqual(html.unescape(call["body"]), body)
        self.notify("é" * 300, "è" * 5000)
        _, long_one = self.wait_for_call("é" * 99 + "…")
        self.assertEqual(long_one["body"], "è" * 399 + "…")


class ContainmentTest(AppCase):
    """What pages and the frames they embed can make the desktop do on their own."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.foreign = harness.PageServer()
        for path in ("/cadre", "/cadre-suite"):
            cls.foreign.add_html(path, FOREIGN_FRAME)
        cls.foreign.add_html("/paiement", PLAIN_PAGE)
        cls.foreign.add_html("/boucle", PLAIN_PAGE)

    @classmethod
    def tearDownClass(cls):
        cls.foreign.close()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.foreign.clear_reports()

    def settled(self, seconds=1.5):
        """Waits until the page has run `seconds` longer, so late effects would have shown."""
        self.run_in_page(f"setTimeout(() => report({{event: 'settled', path: location.pathname}}), {int(seconds * 1000)})")
        return self.server.wait_for_report(lambda r: r.get("event") == "settled", timeout=30)["path"]

    def test_cross_site_frames_stay_in_their_frames_and_the_app_s_own_frame_loads(self):
        self.start_app()
        self.server.wait_for_report(lambda r: r.get("event") == "frame")  # the app's own same-origin frame
        self.run_in_page(
            "for (let i = 0; i < 20; i++) {"
            " const frame = document.createElement('iframe');"
            f" frame.src = {json.dumps(self.foreign.url('/cadre'))} + '?n=' + i;"
            " document.body.appendChild(frame); }"
            "const mail = document.createElement('iframe'); mail.src = 'mailto:cadre@example.org';"
            "document.body.appendChild(mail);")
        harness.wait_until(lambda: len({r["at"] for r in self.foreign.reports}) == 40, timeout=30,
                           what="every foreign frame and the page it went on to, each in its frame")
        self.assertEqual(self.settled(), "/")
        self.assertEqual(self.opened(), [])

    @staticmethod
    def bubblewrap_works():
        """Whether bubblewrap can make here the namespaces WebKit's sandbox asks for."""
        trial = ["/usr/bin/bwrap", "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc", "--unshare-ipc",
                 "--unshare-net", "--unshare-pid", "--unshare-uts", "/bin/true"]
        try:
            return subprocess.run(trial, capture_output=True, timeout=30).returncode == 0
        except OSError:
            return False

    @staticmethod
    def descendants(pid):
        children = {}
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat", encoding="utf-8") as stat:
                        parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                except (OSError, IndexError, ValueError):
                    continue
                children.setdefault(parent, []).append(int(entry))
        found, queue = [], [pid]
        while queue:
            for child in children.get(queue.pop(), []):
                found.append(child)
                queue.append(child)
        return found

    def test_pages_run_in_webkit_s_sandbox_wherever_bubblewrap_works(self):
        cache = self.session.env["XDG_CACHE_HOME"]
        other_cache = os.path.join(cache, "autre-programme")
        os.makedirs(other_cache, exist_ok=True)
        home = self.session.env["HOME"]
        planted = [os.path.join(other_cache, "secret.txt"), os.path.join(home, ".ssh", "id_test"),
                   os.path.join(self.session.env["XDG_CONFIG_HOME"], "autre-programme.conf"),
                   os.path.join(home, "rapport.pdf")]  # the download folder is the home folder here
        for path in planted:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as secret:
                secret.write("à personne")
        app = self.start_app()
        web_processes = []
        for pid in self.descendants(app.popen.pid):
            with contextlib.suppress(OSError):
                if os.readlink(f"/proc/{pid}/exe").endswith("/WebKitWebProcess"):
                    web_processes.append(pid)
        self.assertTrue(web_processes)
        ours = {kind: os.readlink(f"/proc/self/ns/{kind}") for kind in ("net", "pid")}
        own_cache = os.path.join(cache, "fr.uxa.desktop")
        own_folders = (own_cache + "/", os.path.join(self.session.env["XDG_DATA_HOME"], "fr.uxa.desktop") + "/")
        for pid in web_processes:
            theirs = {kind: os.readlink(f"/proc/{pid}/ns/{kind}") for kind in ours}
            if not self.bubblewrap_works():
                self.assertEqual(theirs, ours)
                continue
            self.assertTrue(all(theirs[kind] != ours[kind] for kind in ours), (ours, theirs))
            # What the page's process sees of the home folder, through its own root.
            root = f"/proc/{pid}/root"
            with open(f"/proc/{pid}/mountinfo", encoding="utf-8") as mounts:
                mounted = [line.split()[4] for line in mounts]
            for path in planted:
                self.assertFalse(os.path.exists(root + path), (path, mounted))
            self.assertNotIn(cache, mounted)
            self.assertEqual([point for point in mounted if point.startswith(home + "/") and
                              not point.startswith(own_folders)], [], "only the app's own folders")
            self.assertTrue(os.path.isdir(root + own_cache), mounted)

    def test_scripted_clicks_on_a_new_window_link_open_nothing_and_the_user_s_click_opens_it_once(self):
        self.start_app()
        self.window()
        self.run_in_page(
            "const link = document.getElementById('blank');"
            "for (let i = 0; i < 10; i++) link.click();"
            "for (let i = 0; i < 10; i++)"
            " link.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, button: 0}));")
        self.assertEqual(self.settled(), "/")
        self.assertEqual(self.opened(), [])
        self.assertEqual(self.loads("/autre-page"), [])
        self.click("blank")
        harness.wait_until(lambda: self.opened(), what="the link handed over")
        self.settled()
        self.assertEqual(self.opened(), [f"{ORIGIN}/autre-page"])
        self.assertEqual(self.loads("/autre-page"), [])

    def test_a_script_still_sends_the_user_to_a_foreign_page_but_a_loop_is_cut_to_the_bound(self):
        self.start_app()
        payment = self.foreign.url("/paiement")
        self.run_in_page(f"location.href = {json.dumps(payment)}")
        harness.wait_until(lambda: payment in self.opened(), what="the payment page handed over")
        # The page says where it is 1.5 s after its last try, late effects given time to show.
        # Each navigation that starts cancels the page's loads under way, and a loaded machine
        # may start the last one that late, so the report goes again until it arrives.
        self.run_in_page(
            "function tell() { report({event: 'loop done', path: location.pathname})"
            " .catch(() => setTimeout(tell, 100)); }"
            "let i = 0; const loop = setInterval(() => {"
            f" location.href = {json.dumps(self.foreign.url('/boucle'))} + '?n=' + i;"
            " if (++i === 100) { clearInterval(loop); setTimeout(tell, 1500); } }, 100);")
        self.assertEqual(self.server.wait_for_report(lambda r: r.get("event") == "loop done", timeout=60)["path"], "/")
        opened = self.opened()
        # The payment page and at most four of the loop: five a minute. A loaded machine may
        # let a later address cancel an earlier one before it is decided, never add one.
        self.assertLessEqual(len(opened), 5, opened)
        self.assertGreaterEqual(len(opened), 2, "the loop's addresses reach the policy")
        self.assertEqual(opened[0], payment)
        self.assertTrue(all(url.startswith(self.foreign.url("/boucle?n=")) for url in opened[1:]), opened)
        self.assertEqual([r for r in self.foreign.reports if r.get("event") == "loaded"], [],
                         "no foreign page was shown in the window")

    def go_to(self, target):
        return lambda: self.run_in_page(f"location.href = {json.dumps(target)}")

    def click_link_to(self, target):
        def click():
            self.run_in_page("const link = document.createElement('a'); link.id = 'ailleurs';"
                             f" link.href = {json.dumps(target)}; link.textContent = 'ailleurs';"
                             " link.style = 'display:block;width:300px;height:60px'; document.body.prepend(link);")
            self.click("ailleurs")
        return click

    def post_form_to(self, target):
        return lambda: self.run_in_page(
            "const form = document.createElement('form'); form.method = 'post';"
            f" form.action = {json.dumps(target)}; const field = document.createElement('input');"
            " field.name = 'secret'; field.value = 'ne-sort-pas'; form.appendChild(field);"
            " document.body.appendChild(form); form.submit();")

    def test_a_foreign_top_frame_address_is_handed_over_and_nothing_is_sent_to_it(self):
        silent = harness.SilentServer()
        self.addCleanup(silent.close)
        foreign = self.foreign
        self.server.add_redirect("/vers-ailleurs", foreign.url("/redirige"))
        foreign.add_redirect("/retour", f"{ORIGIN}/autre-page")
        foreign.add_html("/clic", PLAIN_PAGE)
        look_alike = foreign.url(f"/?@127.0.0.1:{PORT}/")
        cases = [
            # (what starts it, the action in the page, the address handed over)
            ("a script", self.go_to(foreign.url("/script")), foreign.url("/script")),
            ("a pointer click on a plain link", self.click_link_to(foreign.url("/clic")), foreign.url("/clic")),
            ("a form posted", self.post_form_to(foreign.url("/formulaire")), foreign.url("/formulaire")),
            ("a redirect from the app's origin", self.go_to("/vers-ailleurs"), foreign.url("/redirige")),
            ("a foreign address that redirects back to the app", self.go_to(foreign.url("/retour")),
             foreign.url("/retour")),
            ("an address that names the app's origin after its path", self.go_to(look_alike), look_alike),
            ("a server that never answers", self.go_to(silent.url("/attente")), silent.url("/attente")),
        ]
        for number, (what, act, handed_over) in enumerate(cases):
            with self.subTest(what):
                self.stop_apps()
                self.server.clear_reports()
                self.server.clear_commands()
                with contextlib.suppress(FileNotFoundError):
                    os.remove(self.handler_log)
                self.start_app()
                self.window()
                foreign.requests.clear()
                foreign.connections = silent.connections = 0
                act()
                # Well under the 20 s a silent server would hold a load that had gone out.
                harness.wait_until(lambda: handed_over in self.opened(), timeout=5, what=f"{handed_over} handed over")
                self.assertEqual(self.settled(), "/")
                self.session.screenshot(f"containment-handed-over-{number}")  # the page, no error page
                self.assertEqual(self.opened(), [handed_over])
                self.assertEqual((foreign.requests, foreign.connections, silent.connections), ([], 0, 0),
                                 "the foreign server heard nothing from the window")
                self.assertEqual(self.loads("/autre-page"), [])
                self.assertEqual(len(self.loads("/")), 1, "the window stayed on its page")

    def test_a_window_whose_rules_cannot_be_compiled_still_navigates_and_hands_over(self):
        rules = os.path.join(self.session.env["XDG_CACHE_HOME"], "fr.uxa.desktop", "top-frame-rules")
        shutil.rmtree(rules, ignore_errors=True)
        os.makedirs(os.path.dirname(rules), exist_ok=True)
        with open(rules, "w", encoding="utf-8"):
            pass  # a file where WebKit would keep them
        self.addCleanup(os.remove, rules)
        app = self.start_app()
        harness.wait_until(lambda: any("rules could not be compiled" in line for line in app.errors),
                           what="the failure on standard error")
        # The navigations held while the rules were compiling go on; the rest are decided late.
        self.run_in_page("location.href = '/?suite'")
        self.server.wait_for_report(lambda r: r.get("event") == "loaded" and r["path"] == "/?suite")
        payment = self.foreign.url("/paiement")
        self.run_in_page(f"location.href = {json.dumps(payment)}")
        harness.wait_until(lambda: payment in self.opened(), what="the payment page handed over")
        self.assertEqual(self.settled(), "/")
        self.assertEqual([r for r in self.foreign.reports if r.get("event") == "loaded"], [])

    def test_the_app_s_origin_with_user_information_stays_in_the_window(self):
        self.start_app()
        self.server.requests.clear()
        self.run_in_page(f"location.href = 'http://u@127.0.0.1:{PORT}/autre-page'")
        # The page cannot report: fetch refuses an address with user information, and a
        # relative one takes it from the page's.
        harness.wait_until(lambda: "/autre-page" in self.server.requests, what="the page asked of the app's server")
        self.assertEqual(self.opened(), [])


if __name__ == "__main__":
    unittest.main()
