"""End-to-end tests of the application on a Wayland desktop: weston, a session bus, the
real desktop portal with our backend of its global-shortcuts interface. No X11 tool can see
a Wayland window, so the page reports what the window's web view sees: its size, whether
it is on screen, whether it has the focus."""

import json
import os
import unittest

import harness
import test_app

FAILURE_PREFIX = "[uxa] raccourci ⌥ Espace indisponible : "

# The application's page, also telling the test when it goes off or on screen.
WAYLAND_PAGE = test_app.APP_PAGE + """
<script>
document.addEventListener("visibilitychange", () => report({event: "visibility", state: document.visibilityState}));
function state() {
  report({event: "state", visible: document.visibilityState, focused: document.hasFocus(),
          size: [window.innerWidth, window.innerHeight]});
}
</script>
"""


class WaylandCase(test_app.AppCase):
    """The application tier's fixture on a Wayland session."""

    @classmethod
    def open_session(cls):
        return harness.start_wayland_session()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.add_html("/", WAYLAND_PAGE)

    def page_state(self):
        self.server.clear_reports()
        self.run_in_page("state()")
        return self.server.wait_for_report(lambda r: r.get("event") == "state")

    def wait_for_page_state(self, predicate, what):
        return harness.wait_until(lambda: (lambda s: predicate(s) and s)(self.page_state()), timeout=20, what=what)

    def failure_lines(self, app):
        return [line for line in app.errors if line.startswith(FAILURE_PREFIX)]

    def is_shown(self):
        return self.page_state()["visible"] == "visible"


class WindowTest(WaylandCase):
    # A Wayland client cannot place its window: the compositor does. The size comes back,
    # and the position saved in an X11 session stays in the file for the next one.
    def test_the_size_comes_back_and_the_saved_place_stays(self):
        os.makedirs(os.path.dirname(self.state_file()), exist_ok=True)
        saved = {"main": {"width": 900, "height": 700, "x": 123, "y": 77, "prev_x": 123, "prev_y": 77,
                          "maximized": False, "visible": True, "decorated": True, "fullscreen": False}}
        with open(self.state_file(), "w", encoding="utf-8") as state:
            json.dump(saved, state)
        app = self.start_app()
        self.wait_for_page_state(lambda s: s["size"] == [900, 700] and s["visible"] == "visible",
                                 "the window on screen at its saved size")
        self.session.screenshot("wayland-window")
        self.quit(app)
        with open(self.state_file(), encoding="utf-8") as state:
            record = json.load(state)["main"]
        self.assertEqual((record["width"], record["height"], record["x"], record["y"]), (900, 700, 123, 77))


class TrayHostTest(WaylandCase, test_app.TrayHostTest):
    """The app a Wayland client, the panel with its watcher an X11 client of the display
    under the compositor: it sees the item on the session bus all the same."""

    def host_environment(self):
        return {"DISPLAY": self.session.display, "GDK_BACKEND": "x11", "WAYLAND_DISPLAY": ""}

    def picture(self, name):
        super().picture("wayland-" + name)


class ShortcutTest(WaylandCase):
    def tearDown(self):
        super().tearDown()
        for backend in getattr(self, "_backends", []):
            backend.stop()

    def start_portal(self, answer):
        backend = self.session.start_shortcuts_portal(answer)
        self._backends = [*getattr(self, "_backends", []), backend]
        return backend

    def press(self, backend):
        start = len(backend.lines)
        backend.send("press")
        backend.send("release")
        backend.wait_for_line("released", start=start)

    def test_the_portal_binds_alt_space_and_its_presses_toggle_the_window(self):
        backend = self.start_portal("grant")
        app = self.start_app()
        self.assertEqual(backend.wait_for_line("bind "), "bind ALT+space|Afficher ou masquer Uxa|ALT+space")
        self.wait_for_page_state(lambda s: s["focused"], "the window focused")
        self.press(backend)
        self.server.wait_for_report(lambda r: r.get("event") == "visibility" and r["state"] == "hidden")
        self.assertEqual(self.focus_events(), [])
        self.press(backend)
        self.server.wait_for_report(lambda r: r.get("event") == "focus")
        self.wait_for_page_state(lambda s: s["visible"] == "visible" and s["focused"], "the window back, focused")
        self.assertEqual(self.failure_lines(app), [])

    def test_a_trigger_the_user_chose_instead_still_toggles(self):
        backend = self.start_portal("user:CTRL+ALT+u")
        app = self.start_app("--au-demarrage")
        backend.wait_for_line("bind ")
        self.press(backend)
        self.server.wait_for_report(lambda r: r.get("event") == "focus")
        self.wait_for_page_state(lambda s: s["visible"] == "visible", "the window on screen")
        self.assertEqual(self.failure_lines(app), [])

    def test_a_desktop_that_keeps_the_combination_is_reported_once_and_a_later_choice_works(self):
        backend = self.start_portal("no-trigger")
        app = self.start_app("--au-demarrage")
        harness.wait_until(lambda: self.failure_lines(app), what="the failure line")
        # The user then gives the shortcut a key in the desktop's settings.
        self.press(backend)
        self.server.wait_for_report(lambda r: r.get("event") == "focus")
        self.assertEqual(self.failure_lines(app), [
            FAILURE_PREFIX + "le bureau utilise déjà Alt+Espace et n'a attribué aucune touche au raccourci ; "
            "choisissez-en une dans les réglages du clavier du bureau (raccourcis des applications) : elle servira "
            "sans relancer l'application"])

    def test_a_refusal_is_reported_once_in_french_and_the_app_runs_on(self):
        self.start_portal("cancel")
        app = self.start_app("--au-demarrage")
        harness.wait_until(lambda: self.failure_lines(app), what="the failure line")
        self.choose(app, "Ouvrir Uxa")
        self.wait_for_page_state(lambda s: s["visible"] == "visible", "the window on screen")
        self.assertIsNone(app.popen.poll())
        self.assertEqual(self.failure_lines(app), [
            FAILURE_PREFIX + "le bureau n'a pas accordé Alt+Espace à l'application (demande refusée ou annulée) ; "
            "relancez-la pour le redemander, ou choisissez une combinaison dans les réglages du clavier du bureau"])


class NoShortcutPortalTest(WaylandCase):
    """A Wayland desktop whose portal offers no global shortcuts: no key grab can stand in."""

    def test_without_the_portal_the_line_says_what_to_do_instead(self):
        app = self.start_app()
        harness.wait_until(lambda: self.failure_lines(app), what="the failure line")
        self.assertEqual(self.failure_lines(app), [
            FAILURE_PREFIX + "ce bureau n'offre aux applications aucun raccourci global (ni portail des raccourcis "
            "globaux, ni session X11) ; pour ouvrir la fenêtre au clavier, créez dans les réglages du clavier du "
            "bureau un raccourci personnalisé qui lance l'application : la lancer à nouveau ramène sa fenêtre"])


if __name__ == "__main__":
    unittest.main()
