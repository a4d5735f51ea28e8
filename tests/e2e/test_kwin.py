"""The desktop checks on KWin 5.27: the app a Wayland client of KWin, and an X11 client of
KWin's Xwayland, with KDE's desktop portal for the global shortcut."""

import unittest

import desktop_checks
import kwin_session
import test_app


class KWinCase(test_app.AppCase):
    x11_clients = False

    @classmethod
    def open_session(cls):
        return kwin_session.KWinSession(x11_clients=cls.x11_clients, kde_portal=True)


class WaylandTest(desktop_checks.DesktopChecks, KWinCase):
    # KWin places a Wayland client's window itself, where it finds room.
    SAVED_PLACE_KEPT = False
    # Without a token KWin's focus stealing prevention leaves the focus where it is.
    PLAIN_LAUNCH_FOCUSES = False


class XwaylandTest(desktop_checks.DesktopChecks, KWinCase):
    x11_clients = True
    PLAIN_LAUNCH_FOCUSES = False


if __name__ == "__main__":
    unittest.main()
