"""The pages every subject opens, and the loopback server that times them.

The server notes, on the benchmark's monotonic clock, when the page is first asked for and
when the page's reports arrive: DOMContentLoaded, then its first paint (the second animation
frame after it, when the first frame has been handed to the compositor), so spawn-to-event
times need no clock shared with the subject.
"""

import http.server
import json
import random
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
function report(event) {
  fetch("/report", {method: "POST", headers: {"Content-Type": "application/json"},
                    body: JSON.stringify({event: event, page_ms: performance.now()})});
}
document.addEventListener("DOMContentLoaded", () => {
  report("DOMContentLoaded");
  requestAnimationFrame(() => requestAnimationFrame(() => report("paint")));
});
</script>
</body>
</html>
"""

# The same screen behind a single-page application's bundle: about 2 MB of script that the
# document waits for, parses and runs before DOMContentLoaded, then renders a list with.
HEAVY_PAGE = PAGE.replace("</head>", '<script src="/bundle.js"></script>\n</head>', 1)


def make_bundle(size=2 * 1024 * 1024, seed=2026):
    """Deterministic script text of about `size` bytes: a table of records and the code that
    renders a slice of them, which is what an application bundle mostly holds."""
    generator = random.Random(seed)
    words = ["compte", "facture", "client", "rapport", "projet", "tâche", "équipe", "note"]
    parts = ["const RECORDS = ["]
    length = len(parts[0])
    index = 0
    while length < size:
        record = (f'{{id:{index},title:"{generator.choice(words)} {generator.randrange(10**6)}",'
                  f'tags:["{generator.choice(words)}","{generator.choice(words)}"],'
                  f'score:{generator.random():.6f}}},\n')
        parts.append(record)
        length += len(record)
        index += 1
    parts.append("];\n")
    parts.append("""document.addEventListener("DOMContentLoaded", () => {
  const list = document.createElement("ol");
  for (const record of RECORDS.slice(0, 200)) {
    const item = document.createElement("li");
    item.textContent = record.title + " (" + record.tags.join(", ") + ")";
    list.appendChild(item);
  }
  document.querySelector("main").appendChild(list);
});
""")
    return "".join(parts).encode()


PAGES = {"tiny": PAGE, "heavy": HEAVY_PAGE}


class PageServer:
    """Serves the run's page at "/" (and the bundle at "/bundle.js") on 127.0.0.1:port and
    records the times of one run at a time."""

    def __init__(self, port):
        self._lock = threading.Lock()
        self._changed = threading.Condition(self._lock)
        self._first_request = None
        self._reports = {}
        self._page = PAGES["tiny"].encode()
        bundle = make_bundle()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):  # noqa: N802 (the standard library's name)
                received = time.monotonic()
                path = urllib.parse.urlsplit(self.path).path
                if path == "/":
                    server._note_page_request(received)
                    self._send(server._page, "text/html; charset=utf-8")
                elif path == "/bundle.js":
                    self._send(bundle, "text/javascript; charset=utf-8")
                else:
                    self.send_error(404)

            def _send(self, body, content_type):
                self.send_response(200)
                self.send_header("Content-Type", content_type)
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
            event = report.get("event") if isinstance(report, dict) else None
            if event in ("DOMContentLoaded", "paint") and event not in self._reports:
                self._reports[event] = (received, report)
                self._changed.notify_all()

    def start_run(self, page="tiny"):
        """Serves `page` from now on and forgets the previous run's times."""
        with self._changed:
            self._page = PAGES[page].encode()
            self._first_request = None
            self._reports = {}

    def wait_for(self, event, timeout, still_running):
        """(receive time, report) of this run's `event`, or None when the time runs out or
        still_running() turns false first."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while event not in self._reports:
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not still_running():
                    return None
                self._changed.wait(min(remaining, 0.1))
            return self._reports[event]

    @property
    def first_request(self):
        with self._changed:
            return self._first_request

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()
