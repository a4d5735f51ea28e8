"""End-to-end tests of the application on a Wayland desktop: weston, a session bus, the
real desktop portal with our backend of its global-shortcuts interface; and sway, for the
XDG activation that this weston lacks. No X11 tool can see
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


class ActivationTest(WaylandCase):
    """On a compositor that offers XDG activation, only a launch's token brings a window in
    front of the one that has the focus: the token a launcher gets for starting the app
    reaches the running app over the session bus, and the app spends it on its window."""

    NAME = "fr.uxa.desktop"
    PATH = "/fr/uxa/desktop"
    LAUNCHER = os.path.join(os.path.dirname(__file__), "wayland_launcher.py")

    @classmethod
    def open_session(cls):
        return harness.start_sway_session()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.add_html("/connexion-bureau", WAYLAND_PAGE)  # which says whether it has the focus
        # The entry under the bus name, as the package installs it.
        applications = os.path.join(cls.session.env["XDG_DATA_HOME"], "applications")
        with open(os.path.join(applications, f"{cls.NAME}.desktop"), "w", encoding="utf-8") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName=Uxa\nExec={test_app.APP} %u\n"
                        "MimeType=x-scheme-handler/uxa;\nDBusActivatable=true\nStartupNotify=true\n")

    def start_launcher(self, *uris):
        """The launcher of the entry with `uris`; its window takes the focus when it opens,
        and sway puts it on the right half of the output, beside the app's."""
        launcher = self.session.spawn(["/usr/bin/python3", self.LAUNCHER, f"{self.NAME}.desktop", *uris])
        self._apps.append(launcher)
        launcher.wait_for_line("ready", timeout=30)
        self.wait_for_page_state(lambda s: not s["focused"], "the launcher's window focused instead")
        return launcher

    def click_launcher(self, launcher):
        self.session.click_output(0.75, 0.5)
        self.assertEqual(launcher.wait_for_line(lambda line: line.startswith(("launched ", "failed "))),
                         f"launched {self.NAME}.desktop")

    def test_the_launch_s_token_brings_the_window_forward_and_a_token_of_nobody_s_does_not(self):
        self.start_app()
        self.wait_for_page_state(lambda s: s["focused"], "the window focused")
        launcher = self.start_launcher()

        harness.wait_until(lambda: self.NAME in self.session.bus_names(), what="the app on the bus")
        self.session.gdbus_call(self.NAME, self.PATH, "org.freedesktop.Application.Activate",
                                "{'activation-token': <'jeton-inconnu'>}")
        harness.holds_for(lambda: not self.page_state()["focused"], 1.5,
                          what="the window unfocused by a token the compositor never gave")
        self.assertEqual(self.session.focused_app_id(), "wayland_launcher.py")

        self.click_launcher(launcher)
        self.wait_for_page_state(lambda s: s["focused"], "the window focused by the launch's token")
        self.assertEqual(self.session.focused_app_id(), os.path.basename(test_app.APP))

    def test_a_sign_in_link_from_the_launcher_loads_its_page_in_the_window_it_brings_forward(self):
        self.start_app()
        self.wait_for_page_state(lambda s: s["focused"], "the window focused")
        launcher = self.start_launcher("uxa://auth?code=abcdefgh~")
        self.click_launcher(launcher)
        self.server.wait_for_report(
            lambda r: r.get("event") == "loaded" and r["path"] == "/connexion-bureau?code=abcdefgh%7E", timeout=30)
        self.wait_for_page_state(lambda s: s["focused"], "the window focused by the launch's token")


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
