"""The desktop checks on KWin 5.27: the app a Wayland client of KWin, and an X11 client of
KWin's Xwayland, with KDE's desktop portal for the global shortcut."""

import unittest

import desktop_checks
import harness
import kwin_session
import test_app


class KWinCase(test_app.AppCase):
    x11_clients = False
    kde_portal = True

    @classmethod
    def open_session(cls):
        return kwin_session.KWinSession(x11_clients=cls.x11_clients, kde_portal=cls.kde_portal)


class WaylandTest(desktop_checks.DesktopChecks, KWinCase):
    # KWin places a Wayland client's window itself, where it finds room.
    SAVED_PLACE_KEPT = False
    # Without a token KWin's focus stealing prevention leaves the focus where it is.
    PLAIN_LAUNCH_FOCUSES = False


class XwaylandTest(desktop_checks.DesktopChecks, KWinCase):
    x11_clients = True
    PLAIN_LAUNCH_FOCUSES = False
    # The window comes back at the saved x, and 20 pixels above the saved y.
    SAVED_PLACE_KEPT = False


class XwaylandKeyGrabTest(KWinCase):
    """Without a shortcuts portal an X11 client grabs the keys from Xwayland, which KWin gives
    them to only while one of its X11 windows has the focus."""

    x11_clients = True
    kde_portal = False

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
