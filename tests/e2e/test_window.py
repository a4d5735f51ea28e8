"""End-to-end tests of the everyday window: the keys of the window, the page shown while the
hosted application cannot be reached and its recovery, and a page whose process dies."""

import contextlib
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import threading
import time
import unittest
import urllib.parse

import harness
from test_app import APP, APP_PAGE, PORT, AppCase

SOURCE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# What the key tests look at: the page's width in CSS pixels (zoom), the keys it saw, and two
# far-apart words for the find bar.
KEYS_PAGE = APP_PAGE + """
<p id="premier">une girafe ici</p>
<div style="height:900px"></div>
<p id="second">une autre girafe</p>
<script>
window.addEventListener("pageshow", e => report({event: "shown", path: location.pathname, kept: e.persisted}));
window.addEventListener("keydown", e => report({event: "key", key: e.key, ctrl: e.ctrlKey}));
function measure() { report({event: "width", width: window.innerWidth}); }
function selection() {
  const s = getSelection();
  const top = s.rangeCount ? s.getRangeAt(0).getBoundingClientRect().top + scrollY : null;
  report({event: "selection", text: s.toString(), top: top});
}
</script>
"""
SECOND_PAGE = ('<script>window.addEventListener("pageshow", e => report({event: "shown", path: location.pathname, '
               'kept: e.persisted}));</script><p>autre page</p>')


class WindowCase(AppCase):
    def setUp(self):
        super().setUp()
        self._first_request = len(self.server.requests)

    def window_state(self, window):
        return self.session.run(["xprop", "-id", window, "_NET_WM_STATE"]).stdout

    def focus_page(self):
        """Activates the window and clicks into the page, so that keys go to the page."""
        window = self.window()
        self.session.xdotool("windowactivate", "--sync", window)
        x, y, width, _ = self.session.window_geometry(window)
        self.session.xdotool("mousemove", str(x + width // 2), str(y + 300), "click", "1")
        return window

    def key(self, *keys):
        for key in keys:
            self.session.xdotool("key", key)

    def width(self):
        self.server.clear_reports()
        self.run_in_page("measure()")
        return self.server.wait_for_report(lambda r: r.get("event") == "width")["width"]

    def selection(self):
        self.server.clear_reports()
        self.run_in_page("selection()")
        return self.server.wait_for_report(lambda r: r.get("event") == "selection")

    def page_loads(self):
        return self.server.requests[self._first_request:].count("/")


class KeysTest(WindowCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.add_html("/", KEYS_PAGE)
        cls.server.add_html("/autre-page", SECOND_PAGE)

    def test_each_reload_key_reaches_the_server_and_a_key_the_page_cancels_stays_the_page_s(self):
        self.start_app()
        self.focus_page()
        for key in ("ctrl+r", "F5", "ctrl+shift+r", "shift+F5"):
            with self.subTest(key=key):
                before = self.page_loads()
                self.key(key)
                harness.wait_until(lambda: self.page_loads() == before + 1, what=f"a reload by {key}")
                self.server.wait_for_report(lambda r: r.get("event") == "loaded", timeout=15)
                self.server.clear_reports()

        self.run_in_page("window.addEventListener('keydown', e => { if (e.ctrlKey && e.key === 'r') "
                         "{ e.preventDefault(); report({event: 'cancelled'}); } }); report({event: 'armed'})")
        self.server.wait_for_report(lambda r: r.get("event") == "armed")
        before = self.page_loads()
        self.key("ctrl+r")
        self.server.wait_for_report(lambda r: r.get("event") == "cancelled")
        harness.holds_for(lambda: self.page_loads() == before, 1.5, what="no reload")

    def test_zoom_keys_and_the_wheel_change_what_the_page_measures_and_the_zoom_stays(self):
        self.start_app()
        window = self.focus_page()
        normal = self.width()
        self.key("ctrl+plus")
        larger = self.width()
        self.assertLess(larger, normal)
        self.key("ctrl+equal")
        self.assertLess(self.width(), larger)
        self.key("ctrl+0")
        self.assertEqual(self.width(), normal)
        self.key("ctrl+minus")
        smaller = self.width()
        self.assertGreater(smaller, normal)
        self.key("ctrl+KP_Add")
        self.assertEqual(self.width(), normal)

        self.key("ctrl+minus")
        self.run_in_page("location.reload()")
        harness.wait_until(lambda: len(self.loads("/")) >= 1, what="the page again")
        self.assertEqual(self.width(), smaller)  # the zoom outlives the document
        self.key("ctrl+0")

        x, y, width, _ = self.session.window_geometry(window)
        self.session.xdotool("mousemove", str(x + width // 2), str(y + 300))
        self.session.xdotool("keydown", "ctrl", "click", "4", "keyup", "ctrl")
        self.assertLess(self.width(), normal)
        self.session.xdotool("keydown", "ctrl", "click", "5", "click", "5", "keyup", "ctrl")
        self.assertGreater(self.width(), normal)

    def test_alt_arrows_and_the_mouse_buttons_go_back_and_forward(self):
        self.start_app()
        self.focus_page()
        self.run_in_page("location.href = '/autre-page'")
        self.server.wait_for_report(lambda r: r.get("event") == "shown" and r["path"] == "/autre-page")
        for back, forward in (("alt+Left", "alt+Right"), ("button 8", "button 9")):
            with self.subTest(keys=(back, forward)):
                for press, path in ((back, "/"), (forward, "/autre-page")):
                    self.server.clear_reports()
                    if press.startswith("button"):
                        self.session.xdotool("click", press.split()[1])
                    else:
                        self.key(press)
                    self.server.wait_for_report(lambda r, p=path: r.get("event") == "shown" and r["path"] == p)
                    # One step per press, not two.
                    harness.holds_for(lambda: len([r for r in self.server.reports if r.get("event") == "shown"]) == 1,
                                      0.5, what="one step")

        # The arrow keys reach the window by another road than the other keys; a page that
        # cancels them keeps them all the same.
        self.session.xdotool("click", "8")
        self.server.wait_for_report(lambda r: r.get("event") == "shown" and r["path"] == "/")
        self.run_in_page("window.addEventListener('keydown', e => { if (e.altKey && e.key === 'ArrowLeft') "
                         "{ e.preventDefault(); report({event: 'cancelled'}); } }); report({event: 'armed'})")
        self.server.wait_for_report(lambda r: r.get("event") == "armed")
        self.server.clear_reports()
        self.key("alt+Left")
        self.server.wait_for_report(lambda r: r.get("event") == "cancelled")
        harness.holds_for(lambda: not [r for r in self.server.reports if r.get("event") == "shown"], 1.5,
                          what="no step back")

    def test_the_find_bar_finds_steps_through_matches_and_escape_gives_the_keys_back(self):
        self.start_app()
        self.focus_page()
        # The page loses the keys to the find field as the bar opens.
        self.run_in_page("window.addEventListener('blur', () => report({event: 'blur'})); report({event: 'armed'})")
        self.server.wait_for_report(lambda r: r.get("event") == "armed")
        self.key("ctrl+f")
        self.server.wait_for_report(lambda r: r.get("event") == "blur")
        self.session.xdotool("type", "--delay", "50", "girafe")
        first = harness.wait_until(lambda: (s := self.selection())["text"] and s, what="a match selected")
        self.assertEqual(first["text"].lower(), "girafe")
        self.session.screenshot("find-bar")
        self.key("Return")
        second = harness.wait_until(lambda: (s := self.selection())["top"] != first["top"] and s,
                                    what="the next match selected")
        self.assertEqual(second["text"].lower(), "girafe")
        self.assertGreater(abs(second["top"] - first["top"]), 500)  # the other of the two
        self.key("shift+Return")
        harness.wait_until(lambda: self.selection()["top"] == first["top"], what="the first match selected again")
        self.assertFalse([r for r in self.server.reports if r.get("event") == "key" and r["key"] == "g"])

        self.key("Escape")
        self.server.clear_reports()
        self.key("x")
        self.server.wait_for_report(lambda r: r.get("event") == "key" and r["key"] == "x")

    def test_ctrl_w_hides_the_window_as_its_close_button_and_ctrl_q_quits_with_status_zero(self):
        app = self.start_app()
        self.focus_page()
        self.key("ctrl+w")
        harness.wait_until(lambda: not self.is_shown(), what="the window hidden")
        self.assertIsNone(app.popen.poll())
        second = subprocess.run([APP], env=self.session.env, timeout=30)
        self.assertEqual(second.returncode, 0)
        harness.wait_until(self.is_shown, what="the window back")
        self.assertEqual(self.page_loads(), 1)  # hidden, not closed: the page lived on

        self.focus_page()
        self.key("ctrl+q")
        self.assertEqual(app.popen.wait(20), 0)

    def test_f11_toggles_full_screen(self):
        self.start_app()
        window = self.focus_page()
        self.key("F11")
        harness.wait_until(lambda: "FULLSCREEN" in self.window_state(window), what="full screen")
        self.key("F11")
        harness.wait_until(lambda: "FULLSCREEN" not in self.window_state(window), what="full screen left")


class FaultyServer:
    """Takes the page server's port and answers no request: it resets each connection at once,
    or holds it open without a word. Records when each connection came."""

    def __init__(self, mode):
        self.mode = mode
        self.attempts = []
        self._held = []
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("127.0.0.1", PORT))
        self._listener.listen(16)
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        while True:
            try:
                connection, _ = self._listener.accept()
            except OSError:
                return
            self.attempts.append(time.monotonic())
            if self.mode == "reset":
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
                connection.close()
            else:
                self._held.append(connection)

    def bursts(self):
        """When each request began: a request's own immediate second try joins it."""
        starts, last = [], None
        for moment in self.attempts:
            if last is None or moment - last > 1.0:
                starts.append(moment)
            last = moment
        return starts

    def close(self):
        with contextlib.suppress(OSError):
            self._listener.shutdown(socket.SHUT_RDWR)  # wakes the thread waiting in accept
        self._listener.close()
        for connection in self._held:
            connection.close()


# Attachments whose answer goes wrong: a file name with a NUL or a CR in it, sent encoded or
# raw (a raw NUL makes the headers unreadable), and a body cut off by a reset.
BROKEN_DOWNLOADS = {
    "/nul-encode": ("text/plain", b"abc", "attachment; filename*=UTF-8''a%00b.txt"),
    "/cr-brut": ("text/plain", b"abc", 'attachment; filename="a\rb.txt"'),
    "/nul-brut": ("text/plain", b"abc", 'attachment; filename="a\x00b.txt"'),
    "/coupe-en-route": ("application/octet-stream", harness.Reset(after_headers=True), 'attachment; filename="c.bin"'),
}


class RecoveryTest(WindowCase):
    """The page server is down when each test starts; the test brings it up."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.pages = dict(cls.server.pages)
        for path, (content_type, body, disposition) in BROKEN_DOWNLOADS.items():
            cls.pages[path] = (content_type, body, {"Content-Disposition": disposition})
        cls.pages["/coupe"] = ("text/html", harness.Reset())
        cls.server.close()

    def bring_server_up(self):
        self.server = harness.PageServer(self.pages, port=PORT)
        self.addCleanup(self.server.close)
        return time.monotonic()

    def start_unreachable(self, wait=0.0):
        app = self.start_app(wait_for_page=False)
        self.window()
        # The retries of the start come by the clock, with nothing outside to show them.
        time.sleep(wait)
        self.assertIsNone(app.popen.poll())
        return app

    def test_started_while_the_server_is_down_it_loads_the_app_by_itself_once_the_server_is_up(self):
        self.start_unreachable(wait=3)
        self.session.screenshot("unreachable-page")
        up = self.bring_server_up()
        self.server.wait_for_report(lambda r: r.get("event") == "loaded" and r["path"] == "/", timeout=15)
        # The failures came at about 0, 2 and 6 s, so the retry after the server came up is
        # due within the next few seconds.
        self.assertLess(time.monotonic() - up, 8)

    def test_the_retry_button_f5_and_bringing_the_window_forward_retry_at_once(self):
        for action in ("button", "F5", "second launch"):
            with self.subTest(action=action):
                # Failures at about 0, 2 and 6 s: the next retry is not due before 14 s.
                app = self.start_unreachable(wait=7.5)
                up = self.bring_server_up()
                try:
                    if action == "button":
                        # « Réessayer », in the middle of the window under the two lines of text.
                        x, y, width, height = self.session.window_geometry(self.window())
                        self.session.xdotool("mousemove", str(x + width // 2), str(y + height // 2 + 36),
                                             "click", "1")
                    elif action == "F5":
                        self.focus_page()
                        self.key("F5")
                    else:
                        self.assertEqual(subprocess.run([APP], env=self.session.env, timeout=30).returncode, 0)
                    self.server.wait_for_report(lambda r: r.get("event") == "loaded" and r["path"] == "/",
                                                timeout=5)
                    self.assertLess(time.monotonic() - up, 5)
                finally:
                    app.stop()
                    self.server.close()

    def test_a_reset_or_a_silent_server_is_retried_ever_less_often_until_it_answers(self):
        for mode, first_gap in (("reset", 2), ("hang", 20)):
            with self.subTest(mode=mode):
                faulty = FaultyServer(mode)
                self.addCleanup(faulty.close)
                app = self.start_unreachable()
                try:
                    needed = 3 if mode == "reset" else 2
                    harness.wait_until(lambda: len(faulty.bursts()) >= needed, timeout=first_gap + 15,
                                       what=f"{needed} attempts")
                    starts = faulty.bursts()
                    gaps = [b - a for a, b in zip(starts, starts[1:])]
                    # The wait runs from the failure, which comes a little after the request.
                    self.assertGreater(gaps[0], first_gap * 0.9, gaps)
                    if mode == "reset":
                        self.assertGreater(gaps[1], gaps[0] + 1, gaps)  # 4 s after 2 s
                    faulty.close()
                    self.bring_server_up()
                    self.server.wait_for_report(lambda r: r.get("event") == "loaded" and r["path"] == "/",
                                                timeout=20)
                finally:
                    app.stop()
                    faulty.close()
                    self.server.close()

    def second_launch(self, *arguments):
        self.assertEqual(subprocess.run([APP, *arguments], env=self.session.env, timeout=30).returncode, 0)

    def test_a_sign_in_link_that_comes_while_the_page_is_shown_loads_and_stays(self):
        sign_in = "/connexion-bureau?code=abcdefgh~"
        for server_back_first in (True, False):
            with self.subTest(server_back_before_the_link=server_back_first):
                # Failures at about 0, 2 and 6 s: no retry of the start is due before 14 s.
                started = time.monotonic()
                app = self.start_unreachable(wait=7.5)
                try:
                    if server_back_first:
                        self.bring_server_up()
                    self.second_launch("uxa://auth?code=abcdefgh~")  # it brings the window forward too
                    if not server_back_first:
                        time.sleep(1)  # the refused sign-in load fails at once; its retry is 2 s away
                        self.bring_server_up()
                    # A retry asks for the address WebKit reports as failed, which writes the "~" as it is.
                    self.server.wait_for_report(
                        lambda r: r.get("event") == "loaded" and urllib.parse.unquote(r["path"]) == sign_in, timeout=6)
                    self.second_launch()
                    # Past the time the start address was due again, had its retries gone on.
                    time.sleep(max(0.0, 15 - (time.monotonic() - started)))
                    self.assertEqual(self.server.requests, ["/connexion-bureau"])
                finally:
                    app.stop()
                    self.server.close()

    def test_a_download_whose_answer_fails_leaves_the_page_as_it_was(self):
        self.bring_server_up()
        self.start_app()
        for mark, path in enumerate(BROKEN_DOWNLOADS):
            with self.subTest(path=path):
                self.server.clear_reports()
                self.run_in_page(f"window.marque = {mark}; report({{event: 'armed'}})")
                self.server.wait_for_report(lambda r: r.get("event") == "armed")
                self.run_in_page(f"{{ const a = document.createElement('a'); a.href = '{path}'; "
                                 "document.body.append(a); a.click(); a.remove(); }")
                harness.wait_until(lambda: path in self.server.requests, what=f"the request of {path}")
                time.sleep(1)  # a page put in its place would come at once, and nothing else shows it
                self.run_in_page("report({event: 'state', marque: window.marque})")
                self.assertEqual(self.server.wait_for_report(lambda r: r.get("event") == "state")["marque"], mark)
                self.assertEqual(self.server.requests.count(path), 1)

    def test_a_failing_address_deeper_in_the_app_is_retried_and_the_start_is_one_key_away(self):
        self.bring_server_up()
        self.start_app()
        self.run_in_page("location.href = '/coupe'")
        # The reset link shows the page; failures at about 0, 2 and 6 s, the next not before 14 s.
        harness.wait_until(lambda: self.server.requests.count("/coupe") >= 3, timeout=15,
                           what="the failed address tried again")
        self.session.screenshot("unreachable-page-deeper")
        self.session.xdotool("windowactivate", "--sync", self.window())
        self.key("Return")  # « Réessayer », which has the focus
        harness.wait_until(lambda: self.server.requests.count("/coupe") == 4, timeout=3, what="the retry at once")
        self.assertNotIn("/", self.server.requests[1:])
        # That retry failed at once and the page comes back, which shows nowhere outside, so
        # only time tells; the next retry is 16 s away.
        time.sleep(1)
        self.server.clear_reports()
        self.key("Tab", "Return")  # « Revenir à l'accueil d'Uxa », next to it
        self.server.wait_for_report(lambda r: r.get("event") == "loaded" and r["path"] == "/", timeout=5)

    def test_an_error_page_the_server_sends_is_left_as_it_is(self):
        self.pages = {path: page for path, page in self.pages.items() if path != "/"}  # "/" answers 404
        self.bring_server_up()
        self.start_app(wait_for_page=False)
        harness.wait_until(lambda: "/" in self.server.requests, what="the first request")
        # A failure would have been retried twice by now.
        harness.holds_for(lambda: self.server.requests.count("/") == 1, 5, what="one request")


def web_processes(pid):
    """The web content processes that descend from the process `pid`."""
    children = {}
    names = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8") as stat:
                fields = stat.read()
        except OSError:
            continue
        name = fields[fields.index("(") + 1:fields.rindex(")")]
        parent = int(fields[fields.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry))
        names[int(entry)] = name
    found, stack = [], [pid]
    while stack:
        for child in children.get(stack.pop(), []):
            stack.append(child)
            if names[child].startswith("WebKitWebProces"):
                found.append(child)
    return found


class CrashTest(WindowCase):
    def test_a_page_killed_six_times_is_reloaded_once_then_waits_for_the_user(self):
        app = self.start_app()
        killed = 0
        for _ in range(6):
            for process in web_processes(app.popen.pid):
                with contextlib.suppress(ProcessLookupError):
                    os.kill(process, signal.SIGKILL)
                    killed += 1
            time.sleep(1)  # a crash a second, as a page that keeps crashing; a reload may come between
        self.assertGreater(killed, 1)
        harness.holds_for(lambda: app.popen.poll() is None and self.page_loads() <= 3, 2,
                          what="the app running, the page not reloaded again")
        self.session.screenshot("crash-notice")

        loads = self.page_loads()
        self.key("Return")  # the notice's « Recharger », which has the focus
        harness.wait_until(lambda: self.page_loads() == loads + 1, what="the page reloaded on request")
        self.server.wait_for_report(lambda r: r.get("event") == "loaded", timeout=15)


SPELLING_PAGE = APP_PAGE + """
<textarea id="texte" spellcheck="true"
  style="position:fixed;left:20px;top:20px;width:500px;height:60px;font-size:24px;border:0;outline:0"></textarea>
"""


def red_pixels(path, x, y, width, height):
    """How many clearly red pixels a rectangle of a screenshot holds (spelling marks are red)."""
    pixels = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "txt:-"],
                            capture_output=True, text=True, check=True).stdout
    count = 0
    for line in pixels.splitlines()[1:]:
        values = line.split("(", 1)[1].split(")", 1)[0].split(",")
        red, green, blue = (float(v) for v in values[:3])
        count += red > 170 and green < 90 and blue < 90
    return count


class LooksTest(WindowCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.add_html("/", SPELLING_PAGE)

    def test_the_window_carries_the_product_icon(self):
        # Without an icon of the identifier's name in the theme, the built-in 32 by 32 image.
        self.start_app()
        icon = self.session.run(["xprop", "-id", self.window(), "_NET_WM_ICON"]).stdout
        self.assertEqual(re.findall(r"Icon \((\d+ x \d+)\)", icon), ["32 x 32"], icon)
        self.assertIn("▓", icon)  # the mark, not a transparent square
        self.quit(self._apps[0])

        # Installed with the package, the theme's icon, which comes in the larger sizes too.
        folder = os.path.join(self.session.env["XDG_DATA_HOME"], "icons", "hicolor", "128x128", "apps")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(os.path.join(SOURCE_ROOT, "app", "icons", "128x128.png"), os.path.join(folder, "fr.uxa.desktop.png"))
        self.addCleanup(shutil.rmtree, os.path.join(self.session.env["XDG_DATA_HOME"], "icons"))
        # The image comes first; the theme's icon takes its place once start-up is idle.
        self.start_app()
        window = self.window()

        def sizes():
            icon = self.session.run(["xprop", "-id", window, "_NET_WM_ICON"]).stdout
            return re.findall(r"Icon \((\d+ x \d+)\)", icon)
        harness.wait_until(lambda: "128 x 128" in sizes(), what="the theme's icon on the window")

    def test_misspelled_words_are_marked_in_the_locale_s_language(self):
        self.start_app(env={"LANG": "fr_FR.UTF-8", "LANGUAGE": "fr_FR"})
        window = self.focus_page()
        self.run_in_page("document.getElementById('texte').focus(); report({event: 'focused'})")
        self.server.wait_for_report(lambda r: r.get("event") == "focused")
        x, y, _, _ = self.session.window_geometry(window)
        self.session.xdotool("type", "--delay", "30", "bonjour maison ")
        # French words, checked with the French dictionary: no mark comes in the time one would.
        harness.holds_for(
            lambda: red_pixels(self.session.screenshot("spelling-clean"), x, max(0, y - 30), 560, 140) == 0, 1.5,
            interval=0.3, what="no word marked")
        self.session.xdotool("type", "--delay", "30", "mauvaismott ")
        harness.wait_until(
            lambda: red_pixels(self.session.screenshot("spelling-marked"), x, max(0, y - 30), 560, 140) > 5,
            timeout=10, what="the misspelled word marked")

    def test_a_word_typed_as_soon_as_the_page_is_there_is_marked_too(self):
        # The dictionary is read when a field first takes the focus, just before the first key.
        self.start_app(env={"LANG": "fr_FR.UTF-8", "LANGUAGE": "fr_FR"})
        window = self.focus_page()
        self.run_in_page("document.getElementById('texte').focus(); report({event: 'focused'})")
        self.server.wait_for_report(lambda r: r.get("event") == "focused")
        x, y, _, _ = self.session.window_geometry(window)
        self.session.xdotool("type", "--delay", "10", "mauvaismott ")
        harness.wait_until(
            lambda: red_pixels(self.session.screenshot("spelling-early"), x, max(0, y - 30), 560, 140) > 5,
            timeout=10, what="the word typed early marked")

    def test_the_first_field_focused_anywhere_turns_spelling_on(self):
        # Each case replaces the page's field with another kind, in the same place, in a fresh
        # app: the first field to take the focus is the one that turns spelling on.
        style = "position:fixed;left:20px;top:20px;width:500px;height:60px;font-size:24px;border:0;outline:0;margin:0"
        cases = {
            "an editable area in a frame": f"""
                var frame = document.createElement('iframe');
                frame.style.cssText = {json.dumps(style)};
                frame.onload = function() {{
                    var inner = frame.contentDocument;
                    inner.body.style.margin = '0';
                    inner.body.innerHTML = '<div contenteditable spellcheck="true" '
                        + 'style="height:60px;font-size:24px;outline:0"></div>';
                    inner.querySelector('div').focus(); report({{event: 'focused'}});
                }};
                frame.src = '/frame.html';
                document.body.appendChild(frame);""",
            # Seen from outside, a field in a closed shadow tree is its host: the first key counts.
            **{f"a text input in a shadow tree ({mode})": f"""
                var host = document.createElement('div');
                var input = document.createElement('input');
                input.style.cssText = {json.dumps(style)};
                input.spellcheck = true;
                host.attachShadow({{mode: '{mode}'}}).appendChild(input);
                document.body.appendChild(host);
                input.focus(); report({{event: 'focused'}});""" for mode in ("open", "closed")},
        }
        for name, script in cases.items():
            with self.subTest(name):
                self.server.clear_reports()
                app = self.start_app(env={"LANG": "fr_FR.UTF-8", "LANGUAGE": "fr_FR"})
                window = self.focus_page()
                self.run_in_page("document.getElementById('texte').remove();" + script)
                self.server.wait_for_report(lambda r: r.get("event") == "focused")
                x, y, _, _ = self.session.window_geometry(window)
                self.session.xdotool("type", "--delay", "10", "mauvaismott ")
                shot = "spelling-" + re.sub(r"\W+", "-", name).strip("-")
                try:
                    harness.wait_until(
                        lambda: red_pixels(self.session.screenshot(shot), x, max(0, y - 30), 560, 140) > 5,
                        timeout=10, what=f"the word typed in {name} marked")
                finally:
                    app.stop()


if __name__ == "__main__":
    unittest.main()
