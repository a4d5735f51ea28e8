"""The desktop checks on KWin 5.27: the app a Wayland client of KWin, and an X11 client of
KWin's Xwayland, with KDE's desktop portal installed; and the shortcut through KDE's own
shortcut service, or through the key grab where it is off."""

import os
import unittest

import desktop_checks
import harness
import kwin_session
import test_app


class KWinCase(test_app.AppCase):
    x11_clients = False
    kde_portal = True
    desktop = "KDE"

    @classmethod
    def open_session(cls):
        return kwin_session.KWinSession(x11_clients=cls.x11_clients, kde_portal=cls.kde_portal, desktop=cls.desktop)


class WaylandTest(desktop_checks.DesktopChecks, KWinCase):
    # KWin places a Wayland client's window itself, where it finds room.
    SAVED_PLACE_KEPT = False
    # Without a token KWin's focus stealing prevention leaves the focus where it is.
    PLAIN_LAUNCH_FOCUSES = False


class XwaylandTest(desktop_checks.DesktopChecks, KWinCase):
    x11_clients = True
    PLAIN_LAUNCH_FOCUSES = False
    # KWin takes the place an X11 window asks for before it maps; asked for after, it placed
    # the window itself (saved at 117, 150, it came back at 80, 3).


class KeysTakenTest(KWinCase):
    """Alt+Space held by another action of KDE's shortcut service, as KDE's search holds it by
    default: the one line says where to give the app another key, and that key works at once."""

    ALT_SPACE = 0x08000000 | 0x20  # Qt's codes, which the service takes
    CTRL_ALT_U = 0x04000000 | 0x08000000 | 0x55
    TAKEN = ("Alt+Espace sert déjà à une autre action du bureau ; donnez une autre touche à « Afficher ou "
             "masquer Uxa » dans la Configuration du système (Clavier, Raccourcis) : elle servira aussitôt, "
             "sans relancer l'application")

    def service(self, method, *arguments):
        return self.session.gdbus_call("org.kde.kglobalaccel", "/kglobalaccel", f"org.kde.KGlobalAccel.{method}",
                                       *arguments)

    def test_the_line_says_where_to_choose_another_key_and_the_choice_works_at_once(self):
        search = "['recherche', 'lancer', 'Recherche', 'Lancer la recherche']"
        self.service("doRegister", search)
        self.assertEqual(self.service("setShortcut", search, f"[{self.ALT_SPACE}]", "uint32 2"), f"([{self.ALT_SPACE}],)")
        app = self.start_app()
        window = harness.wait_until(lambda: (lambda w: w and w["focused"] and w)(self.session.app_window(app)),
                                    what="the window focused")
        harness.wait_until(lambda: [line for line in app.errors if line.startswith("[uxa]")],
                           what="the failure line")
        self.assertEqual([line for line in app.errors if line.startswith("[uxa]")],
                         [desktop_checks.SHORTCUT_FAILURE + self.TAKEN])

        # What the settings do with the key the user gives the app's shortcut there.
        ours = f"['{os.path.basename(test_app.APP)}', 'ALT+space', '', '']"
        self.service("setForeignShortcut", ours, f"[{self.CTRL_ALT_U}]")
        self.session.press_keys("ctrl+alt+u")
        harness.wait_until(lambda: not (w := self.session.app_window(app)) or not w["shown"],
                           what="the window hidden by the key chosen")
        self.session.press_keys("ctrl+alt+u")
        window = harness.wait_until(lambda: (lambda w: w and w["focused"] and w)(self.session.app_window(app)),
                                    what="the window back by the key chosen")
        self.assertTrue(window["shown"])
        self.server.wait_for_report(lambda r: r.get("event") == "focus")


class XwaylandKeyGrabTest(KWinCase):
    """A session that does not say it is KDE's, where KDE's shortcut service runs all the same
    (as a KDE program may start it on another desktop): the app leaves it alone, and without a
    shortcuts portal an X11 client grabs the keys from Xwayland, which KWin gives them to only
    while one of its X11 windows has the focus."""

    x11_clients = True
    kde_portal = False
    desktop = "uxatest"

    def window_once(self, app, predicate, what):
        return harness.wait_until(lambda: (lambda w: w and predicate(w) and w)(self.session.app_window(app)),
                                  what=what)

    def test_alt_space_from_another_x11_window_brings_the_window_forward_with_the_focus(self):
        app = self.start_app()
        self.window_once(app, lambda w: w["focused"], "the window focused")
        self.session.focus_elsewhere()
        self.window_once(app, lambda w: not w["focused"], "the launcher focused")
        self.session.press_keys("alt+space")
        # KWin prevents focus stealing: a window that came forward for input older than the
        # focused window's would only ask for attention.
        window = self.window_once(app, lambda w: w["focused"] or w["attention"], "the window brought forward")
        self.assertTrue(window["focused"], window)
        self.server.wait_for_report(lambda r: r.get("event") == "focus")
        self.assertEqual([line for line in app.errors if line.startswith("[uxa]")], [])

if __name__ == "__main__":
    unittest.main()
