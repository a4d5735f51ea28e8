"""End-to-end tests of what the app keeps for the user: the session's cookies from one run
to the next, and downloads saved into the download folder without losing a byte."""

import os
import shutil
import stat
import unittest

import harness
from test_app import AppCase

IDENTIFIER = "fr.uxa.desktop"
KEPT = "garde=longue"
SESSION_ONLY = "passage=courte"


class DataCase(AppCase):
    def data_folder(self):
        return os.path.join(self.session.env["XDG_DATA_HOME"], IDENTIFIER)

    def cache_folder(self):
        return os.path.join(self.session.env["XDG_CACHE_HOME"], IDENTIFIER)

    def cookie_file(self):
        return os.path.join(self.data_folder(), "cookies.sqlite")

    def cookies_sent(self, path, after=0):
        """The Cookie header of each request for `path` from index `after` on."""
        return [headers.get("Cookie", "") for seen, headers in self.server.request_headers[after:] if seen == path]

    def forget_everything(self):
        for folder in (self.data_folder(), self.cache_folder()):
            shutil.rmtree(folder, ignore_errors=True)


class CookiesTest(DataCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.pages["/cookies"] = ("text/plain", "ok", {"Set-Cookie": [
            f"{KEPT}; Max-Age=86400; Path=/; HttpOnly", f"{SESSION_ONLY}; Path=/"]})
        cls.server.pages["/again"] = ("text/plain", "ok")

    def setUp(self):
        super().setUp()
        self.forget_everything()

    def ask_again(self):
        self.run_in_page("fetch('/again').then(() => report({event: 'again'}))")
        self.server.wait_for_report(lambda r: r.get("event") == "again")

    def set_cookies(self):
        self.run_in_page("fetch('/cookies').then(() => report({event: 'cookies set'}))")
        self.server.wait_for_report(lambda r: r.get("event") == "cookies set")

    def test_a_lasting_cookie_comes_back_after_quitting_and_a_session_cookie_does_not(self):
        app = self.start_app()
        self.set_cookies()
        mark = len(self.server.request_headers)
        self.ask_again()
        self.assertTrue(any(KEPT in c and SESSION_ONLY in c for c in self.cookies_sent("/again", mark)),
                        "both cookies are sent while the app runs")
        self.quit(app)

        mark = len(self.server.request_headers)
        self.server.clear_reports()
        self.start_app()
        first = self.cookies_sent("/", mark)[0]
        self.assertIn(KEPT, first)
        self.assertNotIn(SESSION_ONLY, first)

    def test_the_stored_data_is_the_users_own(self):
        app = self.start_app()
        self.set_cookies()
        self.quit(app)
        for folder in (self.data_folder(), self.cache_folder()):
            self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700, folder)
        self.assertEqual(stat.S_IMODE(os.stat(self.cookie_file()).st_mode), 0o600)
        # Nothing went to the folders named after the program, where it used to.
        self.assertFalse(os.path.exists(os.path.join(self.session.env["XDG_DATA_HOME"], "uxa-desktop-loopback")))

    def test_a_cookie_store_that_cannot_be_opened_leaves_cookies_in_memory_and_says_so_once(self):
        os.makedirs(self.cookie_file())  # a folder where the store should be
        app = self.start_app()
        self.set_cookies()
        mark = len(self.server.request_headers)
        self.ask_again()
        self.assertTrue(any(KEPT in c for c in self.cookies_sent("/again", mark)), "cookies still work")
        said = [line for line in app.errors if "cookies" in line]
        self.assertEqual(len(said), 1, app.errors)
        self.assertIn(self.cookie_file(), said[0])
        self.quit(app)


if __name__ == "__main__":
    unittest.main()
