"""End-to-end tests of what a page opens over the window: the print dialog, the dialogs of
its scripts, and the context menu. Each one leaves the user free to quit."""

import json
import os
import re
import time
import unittest

import harness
from test_app import APP, APP_PAGE, AppCase

SECRET = "SECRETCODE123"
# The sign-in page, which greets the user with a dialog while its address holds the code.
SIGN_IN_PAGE = """
<p>Connexion</p>
<script>report({event: "loaded", path: location.pathname + location.search}).then(() => alert("Bienvenue"));</script>
"""
DIALOG_PAGE = APP_PAGE + """
<button id="imprimer" onclick="print()" style="display:block;width:300px;height:60px">Imprimer</button>
<a id="lien" href="/autre-page" style="display:block;width:300px;height:60px">un lien</a>
<a id="ailleurs" href="https://example.org/ailleurs" style="display:block;width:300px;height:60px">ailleurs</a>
<input id="champ" style="display:block;width:300px;height:60px">
<script>
document.getElementById("champ").addEventListener("input", e => report({event: "typed", value: e.target.value}));
</script>
"""


class DialogCase(AppCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.add_html("/", DIALOG_PAGE)
        cls.server.add_html("/connexion-bureau", SIGN_IN_PAGE)

    def setUp(self):
        super().setUp()
        if os.path.exists(self.state_file()):
            os.remove(self.state_file())

    def managed_windows(self):
        """(id, title, transient for) of each window the window manager shows."""
        windows = []
        for line in self.session.wmctrl("-l", check=False).splitlines():
            fields = line.split(None, 3)
            if len(fields) < 3:
                continue
            window = fields[0]
            title = fields[3] if len(fields) > 3 else ""
            owner = re.search(r"window id # (0x[0-9a-f]+)",
                              self.session.run(["xprop", "-id", window, "WM_TRANSIENT_FOR"], check=False).stdout)
            windows.append((window, title, owner.group(1) if owner else None))
        return windows

    def dialogs(self):
        """(id, title) of the windows that stand over another."""
        return [(window, title) for window, title, owner in self.managed_windows() if owner]

    def wait_for_dialog(self, timeout=20):
        return harness.wait_until(lambda: next((window for window, _ in self.dialogs()), None), timeout=timeout,
                                  what="a dialog on screen")

    def main_window(self):
        return harness.wait_until(
            lambda: next((w for w, title, owner in self.managed_windows() if title == "Uxa" and not owner), None),
            timeout=20, what="the main window")

    def click_in_page(self, element):
        self.server.clear_reports()
        self.run_in_page(f"place({json.dumps(element)})")
        place = self.server.wait_for_report(lambda r: r.get("event") == "place" and r["id"] == element)
        window = self.main_window()
        self.session.xdotool("windowactivate", "--sync", window)
        x, y, _, _ = self.session.window_geometry(window)
        self.session.xdotool("mousemove", str(x + int(place["x"])), str(y + int(place["y"])))
        return x + int(place["x"]), y + int(place["y"])

    def press_in(self, window, *keys):
        self.session.xdotool("windowactivate", "--sync", window, check=False)
        for key in keys:
            self.session.xdotool("key", key)

    def assert_quit_with_geometry_saved(self, app):
        self.assertEqual(app.popen.wait(20), 0)
        with open(self.state_file(), encoding="utf-8") as state:
            self.assertIn("main", json.load(state))


class PrintTest(DialogCase):
    def test_a_page_printing_in_a_loop_gets_one_dialog_at_a_time_then_a_pause_and_ctrl_q_quits(self):
        app = self.start_app()
        self.main_window()
        self.run_in_page("setTimeout(() => { for (;;) print(); }, 0)")
        dialog = self.wait_for_dialog()
        harness.holds_for(lambda: len(self.dialogs()) <= 1, 3, interval=0.2, what="one dialog at a time")

        self.press_in(dialog, "Escape")
        harness.wait_until(lambda: not self.dialogs(), what="the print dialog closed")
        # The page goes on asking; the window is the user's again for a while.
        harness.holds_for(lambda: self.dialogs() == [], 2, interval=0.2, what="no dialog")
        again = self.wait_for_dialog(timeout=10)
        self.assertEqual(self.dialogs(), [(again, "Imprimer")])
        self.session.screenshot("print-dialog")

        self.press_in(again, "ctrl+q")
        self.assert_quit_with_geometry_saved(app)

    def test_ctrl_q_and_the_tray_s_quit_end_the_app_while_a_print_dialog_is_up(self):
        for way in ("ctrl+q", "Quitter Uxa"):
            with self.subTest(way=way):
                if os.path.exists(self.state_file()):
                    os.remove(self.state_file())
                app = self.start_app()
                try:
                    self.main_window()
                    self.run_in_page("print()")
                    dialog = self.wait_for_dialog()
                    if way == "ctrl+q":
                        self.press_in(dialog, "ctrl+q")
                    else:
                        self.choose(app, way, reply_expected=False)
                    self.assert_quit_with_geometry_saved(app)
                finally:
                    app.stop()  # the next way starts its own instance

    def test_what_the_user_prints_to_a_file_lands_there(self):
        # The file printer writes beside the program's working folder unless told otherwise.
        folder = os.path.join(self.session.root, "impressions")
        os.makedirs(folder, exist_ok=True)
        output = os.path.join(folder, "output.pdf")
        if os.path.exists(output):
            os.remove(output)
        app = self.session.spawn(["sh", "-c", 'cd "$1" && exec "$2"', "sh", folder, APP],
                                 env={"ASAN_OPTIONS": "detect_leaks=0"})
        self._apps.append(app)
        self.server.wait_for_report(lambda r: r.get("event") == "loaded" and r["path"] == "/", timeout=30)
        self.click_in_page("imprimer")
        self.session.xdotool("click", "1")
        dialog = self.wait_for_dialog(timeout=10)
        self.press_in(dialog, "Down", "Return")  # the only printer, then Print
        harness.wait_until(lambda: os.path.exists(output) and os.path.getsize(output) > 0, timeout=30,
                           what="the printed file")
        harness.wait_until(lambda: not self.dialogs(), what="the print dialog closed")
        with open(output, "rb") as printed:
            self.assertEqual(printed.read(5), b"%PDF-")
        self.quit(app)

    def test_a_click_that_prints_opens_the_dialog_each_time(self):
        app = self.start_app()
        for attempt in range(2):
            with self.subTest(attempt=attempt):
                self.click_in_page("imprimer")
                self.session.xdotool("click", "1")
                dialog = self.wait_for_dialog(timeout=10)
                self.assertEqual(len(self.dialogs()), 1)
                self.press_in(dialog, "Escape")
                harness.wait_until(lambda: not self.dialogs(), what="the print dialog closed")
        self.quit(app)


class ScriptDialogsTest(DialogCase):
    def test_the_sign_in_page_s_dialog_is_titled_uxa_and_no_title_shows_the_code_and_the_tray_quits(self):
        app = self.start_app(f"uxa://auth?code={SECRET}", wait_for_page=False)
        self.server.wait_for_report(lambda r: r.get("path") == f"/connexion-bureau?code={SECRET}", timeout=30)
        dialog = self.wait_for_dialog()
        self.assertEqual(self.dialogs(), [(dialog, "Uxa")])
        titles = [title for _, title, _ in self.managed_windows()]
        self.assertFalse([t for t in titles if SECRET in t], titles)
        self.assertEqual(self.session.run(["xdotool", "search", "--name", SECRET], check=False).stdout.split(), [])
        self.session.screenshot("script-dialog-light")

        self.quit(app)
        with open(self.state_file(), encoding="utf-8") as state:
            self.assertIn("main", json.load(state))

    def test_a_page_that_asks_to_be_kept_is_kept_or_left_as_the_user_answers(self):
        app = self.start_app()
        self.run_in_page("window.addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = 'x'; });"
                         "report({event: 'armed'})")
        self.server.wait_for_report(lambda r: r.get("event") == "armed")
        # WebKit asks only on a page the user has touched.
        self.click_in_page("champ")
        self.session.xdotool("click", "1")
        for key, left in (("Escape", False), ("Return", True)):
            with self.subTest(key=key):
                self.server.clear_reports()
                self.run_in_page("location.href = '/autre-page'")
                dialog = self.wait_for_dialog()
                self.assertEqual(self.dialogs(), [(dialog, "Uxa")])
                if not left:
                    self.session.screenshot("leave-page-dialog")
                self.press_in(dialog, key)
                harness.wait_until(lambda: not self.dialogs(), what="the dialog closed")
                if left:
                    self.server.wait_for_report(lambda r: r.get("event") == "loaded" and r["path"] == "/autre-page")
                else:
                    self.run_in_page("report({event: 'still', path: location.pathname})")
                    self.assertEqual(self.server.wait_for_report(lambda r: r.get("event") == "still")["path"], "/")
        self.quit(app)

    def test_confirm_and_prompt_give_the_page_what_the_user_answered(self):
        app = self.start_app(env={"GTK_THEME": "Adwaita:dark"})
        self.main_window()
        cases = [
            ("report({event: 'answer', value: confirm('Continuer ?')})", ["Return"], True),
            ("report({event: 'answer', value: confirm('Continuer ?')})", ["Escape"], False),
            ("report({event: 'answer', value: prompt('Votre nom ?', 'abc')})", ["ctrl+a", "z", "o", "e", "Return"],
             "zoe"),
            ("report({event: 'answer', value: prompt('Votre nom ?', 'abc')})", ["Escape"], None),
        ]
        for index, (script, keys, expected) in enumerate(cases):
            with self.subTest(script=script, keys=keys):
                self.server.clear_reports()
                self.run_in_page(script)
                dialog = self.wait_for_dialog()
                self.assertEqual(self.dialogs(), [(dialog, "Uxa")])
                if index == 2:
                    self.session.screenshot("script-dialog-prompt-dark")
                self.press_in(dialog, *keys)
                answer = self.server.wait_for_report(lambda r: r.get("event") == "answer")
                self.assertEqual(answer["value"], expected)
                harness.wait_until(lambda: not self.dialogs(), what="the dialog closed")

        self.run_in_page("alert('Encore là')")
        dialog = self.wait_for_dialog()
        self.press_in(dialog, "ctrl+q")
        self.assert_quit_with_geometry_saved(app)


class ContextMenuTest(DialogCase):
    def open_menu_on_link(self, name, link="lien"):
        x, y = self.click_in_page(link)
        self.session.xdotool("click", "3")
        time.sleep(1)  # the menu has no title or owner to wait for
        self.session.screenshot(name)
        # Off the menu, so that the keys start from its first entry.
        self.session.xdotool("mousemove", str(x + 600), str(y + 400))

    def copies_the_link_address_from_the_second_entry(self, screenshot, env=None):
        app = self.start_app(env=env)
        self.main_window()
        # Open the link, then copy its address: nothing in between opens windows elsewhere.
        self.open_menu_on_link(screenshot)
        self.session.xdotool("key", "Down", "Down")
        self.session.screenshot(screenshot + "-chosen")
        self.session.xdotool("key", "Return")
        self.click_in_page("champ")
        self.session.xdotool("click", "1")
        self.session.xdotool("key", "ctrl+v")
        typed = self.server.wait_for_report(lambda r: r.get("event") == "typed")
        self.assertEqual(typed["value"], self.server.url("/autre-page"))
        self.quit(app)

    def test_the_second_entry_over_a_link_copies_its_address(self):
        self.copies_the_link_address_from_the_second_entry("context-menu-light")

    def test_its_first_entry_opens_a_foreign_link_where_the_navigation_policy_sends_it(self):
        app = self.start_app()
        self.main_window()
        self.open_menu_on_link("context-menu-foreign", link="ailleurs")
        self.session.xdotool("key", "Down", "Return")
        harness.wait_until(lambda: "https://example.org/ailleurs" in self.opened(), what="the link handed over")
        self.run_in_page("report({event: 'still', path: location.pathname})")
        self.assertEqual(self.server.wait_for_report(lambda r: r.get("event") == "still")["path"], "/")
        self.quit(app)

    def test_the_menu_is_the_same_in_the_dark_style(self):
        self.copies_the_link_address_from_the_second_entry("context-menu-dark", env={"GTK_THEME": "Adwaita:dark"})

if __name__ == "__main__":
    unittest.main()


