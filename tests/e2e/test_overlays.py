"""End-to-end tests of what floats over the page: the download panel, the find bar and the
crash notice take the pointer only where they are drawn, their buttons work, and a screen
reader can tell what each of them is about."""

import contextlib
import json
import os
import shutil
import signal
import subprocess
import threading
import time
import unittest

import harness
from test_app import AppCase
from test_window import web_processes

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER_NAME = "Téléchargements"
ACCESSIBLE_NAME = "uxa-desktop-loopback"

# A page that is all target: each press reports where it landed, in the page's pixels.
CLICK_PAGE = """
<style>html,body{margin:0;height:100%;background:#eef}</style>
<p>un ornithorynque, deux ornithorynques, trois ornithorynques,</p>
<p>quatre ornithorynques et un dernier ornithorynque.</p>
<script>
report({event: "loaded", path: location.pathname + location.search});
document.addEventListener("mousedown", e => report({event: "press", x: e.clientX, y: e.clientY}), true);
setInterval(() => fetch("/command").then(r => r.status === 200 ? r.text() : "").then(c => { if (c) eval(c); }), 100);
</script>
"""
REPORT_BYTES = bytes(range(256)) * 1200  # 307 200 bytes
SLOW_SIZE = 4_500_000
SLOW_FIRST = 1_200_000


def inside(point, boxes, slack):
    """Whether `point` is in one of `boxes` grown by `slack` pixels on each side."""
    x, y = point
    return any(bx - slack <= x < bx + bw + slack and by - slack <= y < by + bh + slack for bx, by, bw, bh in boxes)


class OverlayCase(AppCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.add_html("/", CLICK_PAGE)
        cls.server.pages["/rapport"] = ("application/pdf", REPORT_BYTES, {
            "Content-Disposition": 'attachment; filename="rapport.pdf"'})
        cls.release_slow = threading.Event()
        cls.server.pages["/lent"] = ("application/octet-stream", cls.write_slowly, {
            "Content-Disposition": 'attachment; filename="archive.zip"', "Content-Length": str(SLOW_SIZE)})
        with open(os.path.join(cls.session.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w", encoding="utf-8") as dirs:
            dirs.write(f'XDG_DOWNLOAD_DIR="$HOME/{FOLDER_NAME}"\n')
        # Files and folders go to the same recorder as the web links.
        env = cls.session.env
        with open(os.path.join(env["XDG_DATA_HOME"], "applications", "fake-files.desktop"), "w",
                  encoding="utf-8") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Fake files\n"
                        f"Exec={os.path.join(cls.session.root, 'record-open')} %u\n"
                        "MimeType=application/pdf;inode/directory;\n")
        with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "a", encoding="utf-8") as defaults:
            defaults.write("application/pdf=fake-files.desktop\ninode/directory=fake-files.desktop\n")

    @classmethod
    def tearDownClass(cls):
        cls.release_slow.set()
        super().tearDownClass()

    @classmethod
    def write_slowly(cls, stream):
        """A part of the file, then nothing until the test lets go: the download stays running."""
        stream.write(b"\0" * SLOW_FIRST)
        stream.flush()
        cls.release_slow.wait(120)

    def setUp(self):
        super().setUp()
        self.folder = os.path.join(self.session.env["HOME"], FOLDER_NAME)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)

    def start(self, env=None):
        # The accessibility bus is off in the other groups, to spare them its start.
        self.start_app(env={"NO_AT_BRIDGE": "0", **(env or {})})
        window = self.window()
        self.session.xdotool("windowactivate", "--sync", window)
        return window

    def download(self, count, path="/rapport"):
        """The user clicks `count` download links, as only downloads the user starts skip the
        question a page's own downloads meet after the first. Each link covers the page for the
        one click, in the middle of the window, where nothing floats."""
        before = len(os.listdir(self.folder))
        for _ in range(count):
            self.links_clicked = getattr(self, "links_clicked", 0) + 1
            link = f"lien-{self.links_clicked}"
            self.run_in_page(f"{{ const a = document.createElement('a'); a.id = '{link}'; a.href = '{path}'; "
                             "a.style = 'position:fixed;inset:0;z-index:2147483647;display:block';"
                             "a.addEventListener('click', () => setTimeout(() => a.remove()));"
                             f"document.body.append(a); report({{event: 'link', id: '{link}'}}); }}")
            self.server.wait_for_report(lambda r, link=link: r.get("event") == "link" and r.get("id") == link)
            x, y, width, height = self.session.window_geometry(self.window())
            self.click_at(x + width // 2, y + height // 2)
        if path == "/rapport":
            harness.wait_until(lambda: len(os.listdir(self.folder)) == before + count, timeout=20,
                               what=f"{count} more files saved")

    def tree(self):
        result = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "accessible_tree.py"), ACCESSIBLE_NAME],
                                env=self.session.env, capture_output=True, text=True, timeout=30, check=True)
        return json.loads(result.stdout)

    def showing(self, role, name=None):
        """Objects of `role` on screen, named `name` or beginning so when it ends in "…"."""
        def matches(node):
            if node["role"] != role or not node["showing"]:
                return False
            if name is None:
                return True
            return node["name"].startswith(name[:-1]) if name.endswith("…") else node["name"] == name
        return [node for node in self.tree() if matches(node)]

    def wait_showing(self, role, name=None, count=1):
        return harness.wait_until(lambda: (found := self.showing(role, name)) and len(found) == count and found,
                                  timeout=15, what=f"{count} × {role} {name!r} on screen")

    def click_at(self, x, y):
        self.session.xdotool("mousemove", str(x), str(y), "click", "1")

    def click_on(self, node):
        x, y, width, height = node["extents"]
        self.click_at(x + width // 2, y + height // 2)

    def overlays(self):
        """The screen boxes of what floats over the page: each bar or notice, and of the
        download panel each card and line, as the gaps between them are the page's; and the
        boxes of their buttons."""
        tree = self.tree()
        floating = [i for i, node in enumerate(tree)
                    if node["depth"] == 3 and node["role"] == "filler" and node["showing"]]
        boxes = []
        for index in floating:
            parts = [node for node in tree if node["parent"] == index and node["showing"]]
            if any(part["role"] == "notification" for part in parts):
                boxes += [part["extents"] for part in parts]
            else:
                boxes.append(tree[index]["extents"])
        buttons = [node["extents"] for node in tree if node["role"] == "push button" and node["showing"]
                   and node["depth"] > 3]
        return boxes, buttons


class ClicksTest(OverlayCase):
    def page_origin(self, window):
        """Where the page's (0, 0) is on the screen, found with one press near its top left
        corner, where nothing floats."""
        x, y, width, height = self.session.window_geometry(window)
        self.server.clear_reports()
        self.click_at(x + width // 5, y + height // 5)
        press = self.server.wait_for_report(lambda r: r.get("event") == "press")
        return x + width // 5 - press["x"], y + height // 5 - press["y"]

    def press_grid(self, window, boxes, buttons):
        """Presses over the whole page, every 80 pixels and every 25 around `boxes`, but not on
        `buttons`, which would change what is shown; returns the points pressed and those the
        page saw, both on the screen."""
        x0, y0 = self.page_origin(window)
        _, _, width, height = self.session.window_geometry(window)
        points = {(x0 + x, y0 + y) for y in range(5, height - 5, 80) for x in range(5, width - 5, 80)}
        for bx, by, bw, bh in boxes:
            points |= {(x, y) for y in range(by - 30, by + bh + 30, 25) for x in range(bx - 30, bx + bw + 30, 25)
                       if x0 <= x < x0 + width and y0 <= y < y0 + height}
        points = sorted(p for p in points if not inside(p, buttons, slack=3))
        self.server.clear_reports()
        commands = []
        for x, y in points:
            commands += ["mousemove", str(x), str(y), "click", "1"]
        self.session.run(["xdotool", *commands], timeout=200)
        self.run_in_page("report({event: 'grid done'})")
        self.server.wait_for_report(lambda r: r.get("event") == "grid done", timeout=30)
        seen = {(x0 + round(r["x"]), y0 + round(r["y"])) for r in self.server.reports if r.get("event") == "press"}
        return points, seen

    def assert_only_overlays_take_presses(self, window, what):
        boxes, buttons = self.overlays()
        self.assertTrue(boxes, "the overlays were found")
        points, seen = self.press_grid(window, boxes, buttons)
        lost = [p for p in points if not inside(p, boxes, slack=2) and p not in seen]
        taken = [p for p in points if inside(p, boxes, slack=-2) and p in seen]
        self.assertEqual(lost, [], f"{what}: presses outside {boxes} that the page missed")
        self.assertEqual(taken, [], f"{what}: presses on {boxes} that went through to the page")

    def test_presses_outside_the_cards_reach_the_page_with_one_two_and_four_cards(self):
        window = self.start()
        shown = 0
        for cards in (1, 2, 4):
            with self.subTest(cards=cards):
                self.download(cards - shown)
                shown = cards
                self.wait_showing("push button", "Fermer rapport…", count=min(cards, 3))
                self.assert_only_overlays_take_presses(window, f"{cards} cards")
        self.session.screenshot("overlays-four-cards")

    def test_presses_outside_the_find_bar_reach_the_page(self):
        window = self.start()
        self.page_origin(window)  # the page has the keys
        self.session.xdotool("key", "ctrl+f")
        self.wait_showing("push button", "Fermer la recherche")
        self.assert_only_overlays_take_presses(window, "find bar")

    def test_a_card_s_close_button_removes_it_and_the_page_gets_its_place_back(self):
        window = self.start()
        self.download(2)
        buttons = self.wait_showing("push button", "Fermer rapport…", count=2)
        place = buttons[0]["extents"]
        self.click_on(buttons[0])
        self.wait_showing("push button", "Fermer rapport…", count=1)
        self.server.clear_reports()
        x0, y0 = self.page_origin(window)
        self.server.clear_reports()
        self.click_on({"extents": place})
        press = self.server.wait_for_report(lambda r: r.get("event") == "press")
        self.assertEqual((x0 + press["x"], y0 + press["y"]), (place[0] + place[2] // 2, place[1] + place[3] // 2))


NBSP = "\u00a0"
THEMES = (("light", {}), ("dark", {"GTK_THEME": "Adwaita:dark"}))


def named(nodes):
    return sorted(node["name"] for node in nodes)


class FindBarTest(OverlayCase):
    def status(self, text):
        return self.wait_showing("label", text)

    def button(self, name):
        return self.wait_showing("push button", name)[0]

    def test_the_bar_is_made_on_the_first_ctrl_f_and_takes_the_typing_at_once(self):
        window = self.start()
        ClicksTest.page_origin(self, window)
        bar_names = {"Rechercher dans la page", "Résultat précédent", "Résultat suivant", "Fermer la recherche"}
        # Not even hidden: a window that never searches pays nothing for the bar.
        self.assertEqual([node for node in self.tree() if node["name"] in bar_names], [])
        self.session.xdotool("key", "ctrl+f")
        self.session.xdotool("type", "--delay", "30", "ornithorynque")  # without waiting for the bar
        self.status("1 sur 5")
        self.session.screenshot("find-bar-first")
        field = [node for node in self.tree() if node["role"] == "text" and node["showing"] and node["depth"] > 3]
        self.assertEqual([node["name"] for node in field], ["Rechercher dans la page"])

    def test_the_bar_counts_the_matches_and_its_buttons_step_through_them_and_close_it(self):
        window = self.start()
        ClicksTest.page_origin(self, window)  # the page has the keys
        self.session.xdotool("key", "ctrl+f")
        self.button("Fermer la recherche")
        self.session.xdotool("type", "--delay", "30", "ornithorynque")
        self.status("1 sur 5")
        steps = (("key", "Return", "2 sur 5"), ("button", "Résultat suivant", "3 sur 5"),
                 ("button", "Résultat précédent", "2 sur 5"), ("key", "shift+Return", "1 sur 5"),
                 ("button", "Résultat précédent", "5 sur 5"), ("button", "Résultat suivant", "1 sur 5"))
        for how, what, status in steps:
            with self.subTest(how=how, what=what):
                if how == "key":
                    self.session.xdotool("key", what)
                else:
                    self.click_on(self.button(what))
                self.status(status)
        self.session.screenshot("find-bar-count")
        self.session.xdotool("key", "ctrl+a")
        self.session.xdotool("type", "--delay", "30", "zèbre")
        self.status("Aucun résultat")
        self.click_on(self.button("Fermer la recherche"))
        harness.wait_until(lambda: not self.showing("push button", "Résultat suivant"), what="the bar closed")

    def test_what_a_screen_reader_hears_of_the_bar_is_french(self):
        for theme, env in THEMES:
            with self.subTest(theme=theme):
                window = self.start(env)
                ClicksTest.page_origin(self, window)
                self.session.xdotool("key", "ctrl+f")
                self.button("Fermer la recherche")
                self.session.xdotool("type", "--delay", "30", "ornithorynque")
                self.status("1 sur 5")
                tree = self.tree()
                field = next(n for n in tree if n["role"] == "text" and n["showing"] and n["depth"] > 3)
                icons = [n for n in tree if n["parent"] == tree.index(field)]
                self.assertEqual(field["name"], "Rechercher dans la page")
                self.assertEqual(named(icons), ["Effacer la recherche", "Rechercher"])
                self.assertEqual(named(n for n in tree if n["role"] == "push button" and n["showing"]),
                                 ["Fermer la recherche", "Résultat précédent", "Résultat suivant"])
                self.session.screenshot(f"find-bar-{theme}")
                self._apps.pop().stop()


class PanelTest(OverlayCase):
    def test_five_downloads_show_the_three_newest_cards_and_count_the_others(self):
        self.start()
        self.download(5)
        self.wait_showing("notification", "« rapport…", count=3)
        self.wait_showing("label", "et 2 autres téléchargements")
        self.session.screenshot("downloads-grouped")
        self.click_on(self.wait_showing("push button", "Fermer rapport…", count=3)[0])
        self.wait_showing("label", "et 1 autre téléchargement")
        self.wait_showing("notification", "« rapport…", count=3)  # an older one comes back
        self.click_on(self.wait_showing("push button", "Fermer rapport…", count=3)[0])
        self.wait_showing("notification", "« rapport…", count=3)
        harness.wait_until(lambda: not self.showing("label", "et …"), what="no line for the others")

    def test_a_running_download_shows_its_figures_and_every_button_names_its_file(self):
        for theme, env in THEMES:
            with self.subTest(theme=theme):
                for name in os.listdir(self.folder):
                    os.remove(os.path.join(self.folder, name))
                self.start(env)
                self.download(1)
                self.download(1, "/lent")
                self.wait_showing("notification", "Téléchargement de « archive.zip »…")
                self.wait_showing("label", f"1,2{NBSP}Mo sur 4,5{NBSP}Mo — 26{NBSP}%")
                self.wait_showing("notification", "« rapport.pdf » est enregistré dans …")
                tree = self.tree()
                buttons = [n for n in tree if n["role"] == "push button" and n["showing"]]
                self.assertEqual(named(buttons), ["Afficher rapport.pdf dans le dossier", "Annuler archive.zip",
                                                  "Fermer rapport.pdf", "Ouvrir rapport.pdf"])
                self.session.screenshot(f"downloads-running-{theme}")
                self.click_on(self.wait_showing("push button", "Annuler archive.zip")[0])
                self.wait_showing("notification", "Le téléchargement de « archive.zip » est annulé.")
                self.wait_showing("push button", "Fermer archive.zip")
                self._apps.pop().stop()

    def listen(self):
        """What a screen reader is told from now on (see accessible_tree.py)."""
        listener = self.session.spawn(["/usr/bin/python3", os.path.join(HERE, "accessible_tree.py"),
                                       ACCESSIBLE_NAME, "--listen"], stdin=True)
        self.addCleanup(listener.stop)
        listener.wait_for_line("ready")
        return listener

    def test_a_new_card_is_told_to_screen_readers_as_it_appears(self):
        self.start()
        listener = self.listen()
        self.download(1, "/lent")
        heard = listener.wait_for_line(lambda line: '"role": "notification"' in line, timeout=15)
        self.assertEqual(json.loads(heard)["name"], "Téléchargement de « archive.zip »…")

    def test_open_and_show_in_folder_hand_the_file_and_its_folder_to_the_default_applications(self):
        self.start()
        self.download(1)
        for button, opened in (("Ouvrir rapport.pdf", os.path.join(self.folder, "rapport.pdf")),
                               ("Afficher rapport.pdf dans le dossier", self.folder)):
            with self.subTest(button=button):
                self.click_on(self.wait_showing("push button", button)[0])
                # GIO hands a local file to an application as its path.
                expected = opened
                try:
                    harness.wait_until(lambda e=expected: e in self.opened(), what=f"{expected} opened")
                except harness.HarnessError as error:
                    raise AssertionError(f"{error}; opened: {self.opened()}") from None
        self.wait_showing("push button", "Fermer rapport.pdf")  # the card stays

    def test_the_crash_notice_s_button_works_under_four_cards_and_the_notice_is_an_alert(self):
        self.start()
        app = self._apps[-1]
        self.download(4)
        self.wait_showing("notification", "« rapport…", count=3)
        loads = self.server.requests.count("/")
        listener = self.listen()
        for _ in range(6):
            for process in web_processes(app.popen.pid):
                with contextlib.suppress(ProcessLookupError):
                    os.kill(process, signal.SIGKILL)
            time.sleep(1)  # a crash a second, as a page that keeps crashing; a reload may come between
        self.wait_showing("alert", "La page d'Uxa s'est arrêtée plusieurs fois de suite.")
        self.session.screenshot("crash-notice-under-cards")
        heard = listener.wait_for_line(lambda line: '"role": "alert"' in line)
        self.assertEqual(json.loads(heard)["name"], "La page d'Uxa s'est arrêtée plusieurs fois de suite.")
        reload_button = self.wait_showing("push button", "Recharger")[0]
        before = self.server.requests.count("/")
        self.assertLessEqual(before - loads, 2)
        self.click_on(reload_button)
        harness.wait_until(lambda: self.server.requests.count("/") == before + 1, what="the page reloaded")
        harness.wait_until(lambda: not self.showing("alert"), what="the notice gone")


if __name__ == "__main__":
    unittest.main()
