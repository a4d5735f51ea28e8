"""The checks that every real desktop's group runs: what a user of that desktop sees of the
app's window, its tray entry, its shortcut and its saved geometry.

DesktopChecks is a mixin of test methods for a test_app.AppCase subclass whose session is
a desktop. The case says what the desktop does where desktops differ (the class
attributes below); the session does the desktop's part through this interface:

    app_environment()        dict: what the app's environment needs on top of session.env
                             on this desktop (for instance GDK_BACKEND), {} if nothing.
    work_area()              (x, y, width, height) of the monitor's area for windows, panels
                             left out, in the compositor's coordinates.
    app_window(app)          the app's main window as the desktop sees it, or None while the
                             desktop shows no window of the process `app` (a harness.Process):
                             a dict with "frame" (x, y, width, height of the outer frame,
                             title bar included), "inner" (width, height of what the app
                             draws), "shown" (on screen, not minimized), "focused" (it has
                             the keyboard) and "attention" (marked as demanding attention).
    focus_elsewhere()        puts a window of another program in front, with the keyboard
                             focus, the way a user's click on it would; returns once it has it.
    launch_with_token(desktop_id, *uris)
                             starts the desktop entry `desktop_id` (with `uris`) the way the
                             desktop's launchers do, with the activation token the desktop
                             gives a launch that the user asked for; returns once launched.
    press_keys(combo)        types `combo` (xdotool's notation: "alt+space") on the desktop's
                             keyboard, so that it goes through the compositor as a user's keys.
    click_tray_entry(name, label)
                             chooses the entry `label` of the menu of the tray item on the bus
                             as `name`, the way the desktop's panel does: with the activation
                             token the panel hands the item before the click, where it has one.
    set_app_frame(app, frame)
                             asks the desktop to give the app's window the outer frame
                             (x, y, width, height), as a user's move and resize would.
    tray_host                None when the desktop's own panel shows tray items; else the
                             reason why it cannot, the tray being shown by a stand-in panel
                             (the case's stand-in watcher), and the check of what the panel
                             shows is skipped with that reason.
    tray_entries(name)       only with tray_host None: the entries the desktop's panel shows
                             in the menu of the item `name`, as (label, checked) in order,
                             checked None for an entry that has no check mark.

Everything else comes from AppCase: the page server, start_app, the item's name on the bus
(item_name), quitting through the tray (quit) and the window-state file (state_file).
"""

import json
import os
import time

import harness
import test_app

SHORTCUT_FAILURE = "[uxa] raccourci ⌥ Espace indisponible : "
SIGN_IN_LINK = "uxa://auth?code=abcdefgh~"
SIGN_IN_PAGE = "/connexion-bureau?code=abcdefgh%7E"
OPENING_SIZE = (1200, 820)
# What a title bar and a panel may take together, on the desktops that tests run.
UNSEEN_FURNITURE = 96


class DesktopChecks:
    """What the desktop does where desktops differ, for the case to set:

    SHORTCUT_REFUSAL    None where Alt+Space reaches the app on this desktop; else the
                        description that the one failure line carries after its prefix,
                        which says in French what to do on this desktop.
    SAVED_PLACE_KEPT    whether the window comes back at its saved place after a quit
                        (False where the compositor places windows itself).
    PLAIN_LAUNCH_FOCUSES
                        whether a second launch without a token (from a terminal, say)
                        takes the focus from another program's window; where it does not,
                        the window is marked as demanding attention instead.
    """

    SHORTCUT_REFUSAL = None
    SAVED_PLACE_KEPT = True
    PLAIN_LAUNCH_FOCUSES = True

    ENTRY = "fr.uxa.desktop.desktop"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The entry as the package installs it, under the app's bus name, so that launchers
        # that read DBusActivatable hand the launch and its token to the running app.
        applications = os.path.join(cls.session.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, cls.ENTRY), "w", encoding="utf-8") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName=Uxa\nExec={test_app.APP} %u\n"
                        "MimeType=x-scheme-handler/uxa;\nDBusActivatable=true\nStartupNotify=true\n")

    def setUp(self):
        super().setUp()
        if os.path.exists(self.state_file()):
            os.remove(self.state_file())

    # ---- helpers ----

    def start_on_desktop(self, *arguments):
        return self.start_app(*arguments, env=self.session.app_environment())

    def wait_for_window(self, app, predicate, what, timeout=20.0):
        """The app's window once predicate holds for it; the last one seen in the error."""
        seen = []

        def check():
            window = self.session.app_window(app)
            seen[:] = [window]
            return window and predicate(window) and window
        try:
            return harness.wait_until(check, timeout=timeout, what=what)
        except harness.HarnessError as error:
            raise harness.HarnessError(f"{error}; the window: {seen[0] if seen else None}") from None

    def wait_focused(self, app, what):
        return self.wait_for_window(app, lambda w: w["shown"] and w["focused"], what)

    def wait_hidden(self, app, what, timeout=20.0):
        harness.wait_until(lambda: not (window := self.session.app_window(app)) or not window["shown"],
                           timeout=timeout, what=what)

    def behind_another_window(self, app):
        """The app started, its window then left behind another program's, which has the focus."""
        self.wait_focused(app, "the window in front with the focus")
        self.session.focus_elsewhere()
        self.wait_for_window(app, lambda w: not w["focused"], "the focus on the other window")

    def failure_lines(self, app):
        return [line for line in app.errors if line.startswith(SHORTCUT_FAILURE)]

    def picture(self, name):
        self.session.screenshot(f"{type(self).__name__}-{name}")

    # ---- the window ----

    def test_the_window_maps_inside_the_work_area_at_its_size(self):
        app = self.start_on_desktop()
        window = self.wait_focused(app, "the window on screen with the focus")
        self.picture("opened")
        x, y, width, height = window["frame"]
        left, top, area_width, area_height = self.session.work_area()
        self.assertTrue(left <= x and top <= y and x + width <= left + area_width and y + height <= top + area_height,
                        f"the frame {window['frame']} is not inside the work area {self.session.work_area()}")
        # Each side at the opening size where the work area holds it with the desktop's frame;
        # else no larger than the room, and a client that cannot see the panels and the frame
        # (on Wayland) keeps no more than their room off it.
        for inner, opening, room in zip(window["inner"], OPENING_SIZE,
                                        (area_width - (width - window["inner"][0]),
                                         area_height - (height - window["inner"][1]))):
            if opening <= room:
                self.assertEqual(inner, opening, window)
            else:
                self.assertLessEqual(inner, room, window)
                self.assertGreaterEqual(inner, room - UNSEEN_FURNITURE, window)

    # ---- bringing the window forward ----

    def test_a_launch_through_the_desktop_s_launcher_brings_the_window_forward(self):
        app = self.start_on_desktop()
        self.behind_another_window(app)
        self.session.launch_with_token(self.ENTRY)
        self.wait_focused(app, "the window focused by the launch")
        self.picture("launched")
        self.assertEqual(self.focus_events(), [])
        self.assertEqual(len(self.loads("/")), 1)

    def test_a_sign_in_link_through_the_launcher_loads_its_page_in_the_window_it_brings_forward(self):
        app = self.start_on_desktop()
        self.behind_another_window(app)
        self.session.launch_with_token(self.ENTRY, SIGN_IN_LINK)
        self.server.wait_for_report(lambda r: r.get("event") == "loaded" and r["path"] == SIGN_IN_PAGE, timeout=30)
        self.wait_focused(app, "the window focused by the link's launch")

    def test_a_plain_second_launch_does_what_the_desktop_allows(self):
        app = self.start_on_desktop()
        self.behind_another_window(app)
        second = self.session.spawn([test_app.APP], env=self.session.app_environment())
        self.assertEqual(second.popen.wait(30), 0)
        if self.PLAIN_LAUNCH_FOCUSES:
            self.wait_focused(app, "the window focused by the second launch")
        else:
            window = self.wait_for_window(app, lambda w: w["attention"], "the window demanding attention")
            self.assertFalse(window["focused"], window)

    def test_open_from_the_tray_brings_the_window_forward_and_tells_the_page(self):
        app = self.start_on_desktop()
        name = self.item_name(app)
        for where, put_away in (("behind another window", self.behind_another_window),
                                ("hidden by its close request", self.close_window)):
            with self.subTest(where):
                put_away(app)
                self.server.clear_reports()
                self.session.click_tray_entry(name, "Ouvrir Uxa")
                self.wait_focused(app, "the window focused by the tray's entry")
                self.server.wait_for_report(lambda r: r.get("event") == "focus")

    def close_window(self, app):
        """Hides the window with a close request: Ctrl+W, the window's close key."""
        self.wait_focused(app, "the window in front with the focus")
        self.session.press_keys("ctrl+w")
        self.wait_hidden(app, "the window hidden by its close request")

    # ---- the tray ----

    def test_the_tray_icon_shows_its_french_menu_with_the_check_mark(self):
        if self.session.tray_host is not None:
            self.skipTest(self.session.tray_host)
        app = self.start_on_desktop()
        name = self.item_name(app)
        entries = [("Ouvrir Uxa", None), ("Lancer à l'ouverture de session", False), ("Quitter Uxa", None)]
        harness.wait_until(lambda: self.session.tray_entries(name) == entries, timeout=30,
                           what=f"the panel showing {entries}")
        self.picture("tray-menu")
        self.session.click_tray_entry(name, "Lancer à l'ouverture de session")
        entries[1] = ("Lancer à l'ouverture de session", True)
        harness.wait_until(lambda: self.session.tray_entries(name) == entries, what="the check mark shown")
        harness.wait_until(lambda: os.path.exists(self.autostart_entry()), what="the login item written")

    # ---- the shortcut ----

    def test_alt_space_toggles_the_window_or_the_one_line_says_what_to_do(self):
        app = self.start_on_desktop()
        self.wait_focused(app, "the window on screen with the focus")
        if self.SHORTCUT_REFUSAL is None:
            # The desktop may bind the combination after the window maps: until then a press
            # does nothing, and the next one is the first that counts.
            for _ in range(5):
                self.session.press_keys("alt+space")
                try:
                    self.wait_hidden(app, "the window hidden by Alt+Space", timeout=3)
                    break
                except harness.HarnessError:
                    continue
            self.wait_hidden(app, "the window hidden by Alt+Space", timeout=1)
            self.assertEqual(self.focus_events(), [])
            self.session.press_keys("alt+space")
            self.wait_focused(app, "the window back by Alt+Space")
            self.server.wait_for_report(lambda r: r.get("event") == "focus")
            self.assertEqual(self.failure_lines(app), [])
        else:
            harness.wait_until(lambda: self.failure_lines(app), what="the failure line")
            time.sleep(1)  # a second line would come at once
            self.assertEqual(self.failure_lines(app), [SHORTCUT_FAILURE + self.SHORTCUT_REFUSAL])

    # ---- the geometry ----

    def test_the_size_comes_back_after_a_quit_and_the_place_as_the_desktop_does(self):
        app = self.start_on_desktop()
        self.wait_focused(app, "the window on screen")
        left, top, _, _ = self.session.work_area()
        frame = (left + 17, top + 23, 900, 640)
        self.session.set_app_frame(app, frame)
        moved = self.wait_for_window(app, lambda w: tuple(w["frame"]) == frame, f"the window moved to {frame}")
        self.quit(app)
        with open(self.state_file(), encoding="utf-8") as state:
            record = json.load(state)["main"]
        self.assertEqual((record["width"], record["height"]), tuple(moved["inner"]), record)

        again = self.start_on_desktop()
        back = self.wait_focused(again, "the window on screen again")
        self.picture("after-quit")
        self.assertEqual(back["inner"], moved["inner"], back)
        if self.SAVED_PLACE_KEPT:
            self.assertEqual(back["frame"][:2], moved["frame"][:2], back)
        else:
            self.assertNotEqual(back["frame"][:2], moved["frame"][:2], f"{back} came back where it was: "
                                "the desktop keeps the saved place after all")
