"""The desktop checks on GNOME Shell 43: headless on Wayland with the app a Wayland client
and a client of its Xwayland, and as the window manager of an X11 display. The tray is the
top bar's, through the AppIndicator extension that Debian packages."""

import unittest

import desktop_checks
import gnome_session
import test_app


class GnomeCase(test_app.AppCase):
    stand_in_watcher = False  # the extension is the watcher and the panel
    form = "wayland"
    x11_clients = False

    @classmethod
    def open_session(cls):
        return gnome_session.GnomeSession(cls.form, x11_clients=cls.x11_clients)


class WaylandTest(desktop_checks.DesktopChecks, GnomeCase):
    SAVED_PLACE_KEPT = False
    PLAIN_LAUNCH_FOCUSES = False
    SHORTCUT_REFUSAL = "ce bureau n'offre aux applications aucun raccourci global (ni portail des raccourcis globaux, " \
        "ni session X11) ; pour ouvrir la fenêtre au clavier, créez dans les réglages du clavier du bureau un " \
        "raccourci personnalisé qui lance l'application : la lancer à nouveau ramène sa fenêtre"


class XwaylandTest(desktop_checks.DesktopChecks, GnomeCase):
    x11_clients = True
    SAVED_PLACE_KEPT = False
    SHORTCUT_REFUSAL = "en session Wayland, le bureau ne transmet pas Alt+Espace aux applications X11 comme " \
        "celle-ci (GNOME s'en sert pour le menu de la fenêtre) ; pour ouvrir la fenêtre au clavier, créez dans les " \
        "réglages du clavier du bureau (Paramètres › Clavier › Raccourcis personnalisés) un raccourci sur une autre " \
        "combinaison qui lance l'application : la lancer à nouveau ramène sa fenêtre"


class X11Test(desktop_checks.DesktopChecks, GnomeCase):
    form = "x11"


if __name__ == "__main__":
    unittest.main()
