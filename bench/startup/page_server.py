"""The page every subject opens, and the loopback server that times it.

The server notes, on the benchmark's monotonic clock, when the page is first asked for and
when the page's DOMContentLoaded report arrives, so spawn-to-event times need no clock shared
with the subject.
"""

import http.server
import json
import threading
import time
import urllib.parse

# A page of the weight of a sign-in screen: styles, text, a form and an inline image, and
# nothing that keeps running once it is loaded, so the idle figures measure the subject.
PAGE = """<!doctype html>
<html lang="fr">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Page de mesure</title>
<style>
  :root { font-family: system-ui, sans-serif; color: #1d2433; background: #f4f6fa; }
  body { margin: 0; display: grid; min-height: 100vh; place-items: center; }
  main { width: min(40rem, 90vw); background: #fff; border-radius: 12px; padding: 2rem;
         box-shadow: 0 8px 30px rgba(20, 30, 60, .12); }
  h1 { margin-top: 0; font-size: 1.6rem; }
  label { display: block; margin: 1rem 0 .3rem; font-weight: 600; }
  input { width: 100%; box-sizing: border-box; padding: .6rem; border: 1px solid #c5cbd8;
          border-radius: 6px; font: inherit; }
  button { margin-top: 1.5rem; padding: .7rem 1.4rem; border: 0; border-radius: 6px;
           background: #2f5bea; color: #fff; font: inherit; }
  ul { padding-left: 1.2rem; line-height: 1.5; }
</style>
</head>
<body>
<main>
  <svg width="48" height="48" viewBox="0 0 48 48" aria-hidden="true">
    <circle cx="24" cy="24" r="22" fill="#2f5bea"/><path d="M14 25l7 7 13-15" stroke="#fff"
    stroke-width="4" fill="none" stroke-linecap="round" stroke-linejoin="round"/>
  </svg>
  <h1>Bienvenue</h1>
  <p>Cette page sert de mesure : elle a le poids d'un écran de connexion ordinaire.</p>
  <ul>
    <li>Une feuille de style, un formulaire et une image vectorielle.</li>
    <li>Aucune animation ni minuterie une fois chargée.</li>
    <li>Un rapport envoyé au serveur quand le document est prêt.</li>
  </ul>
  <form onsubmit="return false">
    <label for="email">Adresse électronique</label>
    <input id="email" type="email" autocomplete="off">
    <label for="password">Mot de passe</label>
    <input id="password" type="password" autocomplete="off">
    <button type="submit">Se connecter</button>
  </form>
</main>
<script>
document.addEventListener("DOMContentLoaded", () => {
  fetch("/report", {method: "POST", headers: {"Content-Type": "application/json"},
                    body: JSON.stringify({event: "DOMContentLoaded", page_ms: performance.now()})});
});
</script>
</body>
</html>
"""


class PageServer:
    """Serves PAGE at "/" on 127.0.0.1:port and records the times of one run at a time."""

    def __init__(self, port):
        self._lock = threading.Lock()
        self._changed = threading.Condition(self._lock)
        self._first_request = None
        self._report = None
        body = PAGE.encode()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):  # noqa: N802 (the standard library's name)
                received = time.monotonic()
                if urllib.parse.urlsplit(self.path).path != "/":
                    self.send_error(404)
                    return
                server._note_page_request(received)
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):  # noqa: N802 (the standard library's name)
                received = time.monotonic()
                payload = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                if urllib.parse.urlsplit(self.path).path == "/report":
                    try:
                        server._note_report(received, json.loads(payload))
                    except ValueError:
                        pass
                self.send_response(204)
                self.end_headers()

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self._httpd.daemon_threads = True
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)
        self._thread.start()
        self.url = f"http://127.0.0.1:{port}/"

    def _note_page_request(self, received):
        with self._changed:
            if self._first_request is None:
                self._first_request = received
                self._changed.notify_all()

    def _note_report(self, received, report):
        with self._changed:
            if self._report is None and isinstance(report, dict) and report.get("event") == "DOMContentLoaded":
                self._report = (received, report)
                self._changed.notify_all()

    def start_run(self):
        """Forgets the previous run's times."""
        with self._changed:
            self._first_request = None
            self._report = None

    def wait_for_load(self, timeout, still_running):
        """(first request time, report receive time, report) of this run, or None when the time
        runs out or still_running() turns false first."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while self._report is None:
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not still_running():
                    return None
                self._changed.wait(min(remaining, 0.1))
            return self._first_request, self._report[0], self._report[1]

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()
