"""End-to-end tests of what the app keeps for the user: the session's cookies from one run
to the next, and downloads saved into the download folder without losing a byte."""

import base64
import http.server
import json
import os
import shutil
import signal
import stat
import threading
import time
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


# Bytes that a lost or doubled chunk, or a text conversion, would change.
REPORT_BYTES = bytes((i * 7 + i // 251) % 256 for i in range(300_000))
PAGE_MADE = "des octets faits par la page\n\u00e9\u0000\u00ff".encode()
FOLDER_NAME = "Téléchargements"
# Header values go out as ISO-8859-1 bytes, one byte per character, as http.server sends
# them: "é" below is the byte E9, and "Ã©" the UTF-8 bytes of "é".
NAMED_DOWNLOADS = {
    "/facture-latin1": ('attachment; filename="facture décembre.csv"', "facture d_cembre.csv"),
    "/facture-utf8": ('attachment; filename="facture dÃ©cembre.csv"', "facture décembre.csv"),
    "/facture-etendu": ("attachment; filename*=iso-8859-1'fr'facture%20d%E9cembre.csv", "facture décembre.csv"),
    "/facture-repli": ("attachment; filename*=UTF-8''d%E9cembre.csv; filename=\"facture repli.csv\"",
                       "facture repli.csv"),
}

# A frame of another origin that tries, again and again, to save data of its own.
FOREIGN_FRAME = """<script>
let tries = 0;
const loop = setInterval(() => {
  tries += 1;
  if (tries > 5) { clearInterval(loop); report({event: "foreign frame done"}); return; }
  location = "data:application/octet-stream;base64,eA==";
}, 150);
</script>"""

# Four ways a page saves files with no click of the user, each a statement using `i`.
GESTURELESS_DOWNLOADS = {
    "blob": "const a = document.createElement('a'); a.href = URL.createObjectURL(new Blob(['n' + i])); "
            "a.download = 'n' + i + '.txt'; document.body.append(a); a.click(); a.remove();",
    "frames": "const f = document.createElement('iframe'); f.src = '/piece?' + i; document.body.append(f);",
    "location": "location = '/piece?' + i;",
    "data": "const a = document.createElement('a'); a.href = 'data:application/octet-stream;base64,' + btoa('n' + i); "
            "a.download = 'n' + i + '.bin'; document.body.append(a); a.click(); a.remove();",
}


class SlowServer:
    """Serves one large attachment a little at a time, on an origin of its own."""

    def __init__(self):
        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Disposition", 'attachment; filename="lent.bin"')
                self.send_header("Content-Length", str(100 * 65536))
                self.end_headers()
                try:
                    for _ in range(100):
                        self.wfile.write(b"l" * 65536)
                        self.wfile.flush()
                        time.sleep(0.2)  # a slow server: the download runs for seconds
                except OSError:
                    pass  # the app went away

        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._httpd.daemon_threads = True
        self.origin = f"http://127.0.0.1:{self._httpd.server_address[1]}"
        threading.Thread(target=self._httpd.serve_forever, daemon=True).start()

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()


class DownloadsTest(DataCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.pages["/rapport"] = ("application/pdf", REPORT_BYTES, {
            "Content-Disposition": 'attachment; filename="rapport.pdf"'})
        cls.server.pages["/piege"] = ("application/octet-stream", b"x", {
            "Content-Disposition": 'attachment; filename="../../.bashrc"'})
        cls.server.pages["/piece"] = ("application/octet-stream", b"une piece", {
            "Content-Disposition": 'attachment; filename="piece.bin"'})
        # Another origin than the app's on the same server, which sends itself to data:.
        cls.server.add_html("/etranger", FOREIGN_FRAME)
        for path, (header, _) in NAMED_DOWNLOADS.items():
            cls.server.pages[path] = ("text/csv", b"mois;montant\n", {"Content-Disposition": header})
        cls.notifications = cls.session.spawn([os.path.join(harness.BIN_DIR, "fake-notifications")], stdin=True)
        cls.notifications.wait_for_line("ready")
        with open(os.path.join(cls.session.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w", encoding="utf-8") as dirs:
            dirs.write(f'# the user\'s folders\nXDG_DOWNLOAD_DIR="$HOME/{FOLDER_NAME}"\n')

    def setUp(self):
        super().setUp()
        self.folder = os.path.join(self.session.env["HOME"], FOLDER_NAME)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.notified_from = len(self.notifications.lines)

    def tearDown(self):
        super().tearDown()
        if os.geteuid() == 0:
            self.session.run(["chattr", "-i", self.folder])
        os.chmod(self.folder, 0o755)

    def files(self):
        return sorted(os.listdir(self.folder))

    def content(self, name):
        with open(os.path.join(self.folder, name), "rb") as file:
            return file.read()

    def wait_for_files(self, names):
        return harness.wait_until(lambda: self.files() == sorted(names), timeout=20,
                                  what=f"exactly {sorted(names)} in the download folder (now {self.files()})")

    def script_clicks_link(self, href, download=None):
        """The page clicks a link of its own, with no gesture of the user behind it."""
        attribute = "" if download is None else f"a.download = {download!r};"
        self.run_in_page(f"{{ const a = document.createElement('a'); a.href = {href}; {attribute}"
                         "document.body.append(a); a.click(); a.remove(); }")

    def click_link(self, href, download=None):
        """The user clicks a link of the page with the mouse."""
        attribute = "" if download is None else f"a.download = {download!r};"
        self.links_clicked = getattr(self, "links_clicked", 0) + 1
        link = f"lien-{self.links_clicked}"  # a report of its own place, not of an earlier link's
        self.run_in_page(f"{{ const a = document.createElement('a'); a.id = '{link}'; a.textContent = 'lien'; "
                         f"a.href = {href}; {attribute} a.style = 'position:fixed;left:40px;top:200px;"
                         "width:300px;height:60px;display:block;background:#ddd';"
                         "a.addEventListener('click', () => setTimeout(() => a.remove()));"
                         "document.body.append(a); }")
        self.click(link)

    def page_loops(self, body, count):
        """The page runs `body` `count` times, 150 ms apart, by itself; `i` counts from 1."""
        self.server.clear_reports()
        self.run_in_page(f"{{ let i = 0; const loop = setInterval(() => {{ if (i === {count}) {{ "
                         "clearInterval(loop); report({event: 'loop done'}); return; } "
                         f"i += 1; {body} }}, 150); }}")
        self.server.wait_for_report(lambda r: r.get("event") == "loop done", timeout=30)

    def wait_for_count(self, count):
        return harness.wait_until(lambda: len(self.files()) == count, timeout=20,
                                  what=f"{count} files in the download folder (now {self.files()})")

    def answer_question(self, keys):
        self.session.xdotool("key", keys)

    def empty_folder(self):
        for name in self.files():
            os.remove(os.path.join(self.folder, name))

    def notification(self, predicate=lambda line: True):
        return self.notifications.wait_for_line(lambda line: line.startswith("notify") and predicate(line),
                                                timeout=20, start=self.notified_from)

    def hide_window(self):
        self.session.wmctrl("-c", "Uxa")
        harness.wait_until(lambda: not self.is_shown(), what="the window hidden")

    def test_two_downloads_of_a_taken_name_keep_the_users_file_and_save_both(self):
        mine = b"le fichier de l'utilisateur, qui ne doit pas bouger"
        with open(os.path.join(self.folder, "rapport.pdf"), "wb") as file:
            file.write(mine)
        self.start_app()
        self.click_link("'/rapport'")
        self.wait_for_files(["rapport.pdf", "rapport (1).pdf"])
        self.click_link("'/rapport'")
        self.wait_for_files(["rapport.pdf", "rapport (1).pdf", "rapport (2).pdf"])
        self.assertEqual(self.content("rapport.pdf"), mine)
        self.assertEqual(self.content("rapport (1).pdf"), REPORT_BYTES)
        self.assertEqual(self.content("rapport (2).pdf"), REPORT_BYTES)
        harness.holds_for(lambda: len(self.files()) == 3, 0.5, what="no temporary file left")
        self.session.screenshot("downloads-saved")

    def test_files_the_page_makes_are_saved_with_their_bytes(self):
        self.start_app()
        self.click_link(f"URL.createObjectURL(new Blob([Uint8Array.from(atob("
                        f"{base64.b64encode(PAGE_MADE).decode()!r}), c => c.charCodeAt(0))]))", "notes.txt")
        self.wait_for_files(["notes.txt"])
        self.assertEqual(self.content("notes.txt"), PAGE_MADE)
        self.click_link(f"'data:application/octet-stream;base64,{base64.b64encode(PAGE_MADE).decode()}'",
                        "donnees.bin")
        self.wait_for_files(["donnees.bin", "notes.txt"])
        self.assertEqual(self.content("donnees.bin"), PAGE_MADE)

    def test_a_name_from_the_server_stays_in_the_folder_and_is_not_hidden(self):
        self.start_app()
        self.click_link("'/piege'")
        self.wait_for_files(["bashrc"])
        self.assertFalse(os.path.exists(os.path.join(self.session.env["HOME"], ".bashrc")))

    def test_the_name_in_the_header_is_decoded_in_each_form_servers_send(self):
        self.start_app()
        for path, (header, expected) in NAMED_DOWNLOADS.items():
            with self.subTest(header=header):
                for name in self.files():
                    os.remove(os.path.join(self.folder, name))
                self.click_link(repr(path))
                self.wait_for_files([expected])
                self.assertEqual(self.content(expected), b"mois;montant\n")

    def test_a_download_ending_while_the_window_is_hidden_is_notified_and_the_notice_brings_it_back(self):
        self.start_app()
        self.hide_window()
        self.script_clicks_link("'/rapport'")
        line = self.notification()
        self.wait_for_files(["rapport.pdf"])
        number, text = line.split(" ", 2)[1:]
        call = json.loads(text)
        self.assertEqual(call["app"], "Uxa")
        self.assertEqual(call["title"], "Téléchargement terminé")
        self.assertIn("« rapport.pdf »", call["body"])
        self.assertIn(FOLDER_NAME, call["body"])
        self.assertEqual(call["actions"], ["default", "Afficher"])
        self.notifications.send(f"invoke {number} default")
        harness.wait_until(self.is_shown, what="the window back on screen")

    def test_a_folder_that_cannot_be_written_reports_a_failure_and_leaves_nothing(self):
        self.make_folder_unwritable()
        app = self.start_app()
        self.hide_window()
        self.script_clicks_link("'/rapport'")
        line = self.notification()
        self.assertIn("Échec du téléchargement", line)
        self.assertIn("« rapport.pdf » a échoué", line)
        harness.holds_for(lambda: self.files() == [], 0.5, what="an empty folder")
        self.assertIsNone(app.popen.poll(), "the app runs on")

    def test_a_foreign_frame_sending_itself_to_data_addresses_saves_nothing(self):
        self.start_app()
        self.run_in_page("{ const f = document.createElement('iframe'); "
                         f"f.src = 'http://localhost:{self.server.port}/etranger'; document.body.append(f); }}")
        self.server.wait_for_report(lambda r: r.get("event") == "foreign frame done", timeout=30)
        # The user's own click comes after the frame's attempts and is saved.
        self.click_link("'/rapport'")
        self.wait_for_files(["rapport.pdf"])

    def test_downloads_a_page_starts_by_itself_stop_after_the_first_and_block_keeps_them_out(self):
        # The question is seen in the light style and in the dark one.
        looks = {"blob": ("download-question-light", None),
                 "data": ("download-question-dark", {"GTK_THEME": "Adwaita:dark"})}
        for kind, body in GESTURELESS_DOWNLOADS.items():
            with self.subTest(kind):
                self.empty_folder()
                screenshot, env = looks.get(kind, (None, None))
                app = self.start_app(env=env)
                try:
                    self.page_loops(body, 15)
                    first = self.wait_for_count(1) and self.files()
                    self.assertEqual(self.files(), first, "nothing more before the user answers")
                    if screenshot:
                        self.session.screenshot(screenshot)
                    self.answer_question("alt+b")
                    self.page_loops(body, 15)
                    # The user's click is still saved at once; the page's attempts are not.
                    self.click_link("'/rapport'")
                    self.wait_for_files(first + ["rapport.pdf"])
                finally:
                    app.stop()

    def test_downloads_a_page_starts_by_itself_go_on_once_the_user_allows_them(self):
        for kind, body in GESTURELESS_DOWNLOADS.items():
            with self.subTest(kind):
                self.empty_folder()
                app = self.start_app()
                try:
                    self.page_loops(body, 5)
                    self.wait_for_count(1)
                    self.answer_question("alt+a")
                    self.wait_for_count(5)  # the four that waited
                    self.page_loops(body, 5)
                    self.wait_for_count(10)
                finally:
                    app.stop()

    def test_each_click_of_the_user_saves_at_once_and_only_its_own_download(self):
        self.start_app()
        self.click_link("'/rapport'")
        self.wait_for_files(["rapport.pdf"])
        self.script_clicks_link("'/piece'")  # the page's own one of the minute
        self.wait_for_files(["piece.bin", "rapport.pdf"])
        self.script_clicks_link("'/rapport'")  # the click above is spent: this one waits
        self.click_link("'data:application/octet-stream;base64,eA=='", "x.bin")
        self.wait_for_files(["piece.bin", "rapport.pdf", "x.bin"])
        self.click_link("'/rapport'")
        self.wait_for_files(["piece.bin", "rapport (1).pdf", "rapport.pdf", "x.bin"])

    def test_partial_files_of_a_dead_download_are_gone_at_the_next_start(self):
        planted = {".rapport.pdf.Ab12Cd.part": b"", ".rapport.pdf.Ab12Cd.part.wkdownload": b"la moitie",
                   # Not of the form, or filled: not for the app to remove.
                   "rapport.pdf.Ab12Cd.part": b"", ".notes.part": b"", ".x.Zz99Zz.part": b"rempli"}
        for name, content in planted.items():
            with open(os.path.join(self.folder, name), "wb") as file:
                file.write(content)
        self.start_app()
        harness.wait_until(lambda: not any(os.path.exists(os.path.join(self.folder, name)) for name in
                                           (".rapport.pdf.Ab12Cd.part", ".rapport.pdf.Ab12Cd.part.wkdownload")),
                           what="the abandoned partial file and its data removed")
        self.assertEqual(self.files(), sorted(["rapport.pdf.Ab12Cd.part", ".notes.part", ".x.Zz99Zz.part"]))

    def test_a_download_cut_short_by_a_crash_leaves_nothing_after_the_next_start(self):
        slow = SlowServer()
        self.addCleanup(slow.close)
        app = self.start_app()
        # A frame of another origin: the page's one download of the minute.
        self.run_in_page("{ const f = document.createElement('iframe'); "
                         f"f.src = '{slow.origin}/lent'; document.body.append(f); }}")
        harness.wait_until(lambda: any(name.endswith(".part.wkdownload") and
                                       os.path.getsize(os.path.join(self.folder, name)) > 0
                                       for name in self.files()),
                           what=f"the download under way (now {self.files()})")
        os.killpg(app.popen.pid, signal.SIGKILL)
        app.popen.wait()
        left = self.files()
        self.assertTrue(any(name.startswith(".lent.bin.") and name.endswith(".part") for name in left), left)
        self.start_app()
        harness.wait_until(lambda: self.files() == [], what=f"what the crash left removed (now {self.files()})")

    def make_folder_unwritable(self):
        """Permissions do not stop root, an immutable folder does."""
        if os.geteuid() == 0:
            self.session.run(["chattr", "+i", self.folder])
        else:
            os.chmod(self.folder, 0o555)

if __name__ == "__main__":
    unittest.main()
