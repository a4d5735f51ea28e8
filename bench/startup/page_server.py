"""The pages every subject opens, and the loopback server that times them.

The server notes, on the benchmark's monotonic clock, when the page is first asked for and
when the page's reports arrive: DOMContentLoaded, then its first paint (the second animation
frame after it, when the first frame has been handed to the compositor), so spawn-to-event
times need no clock shared with the subject. Each report also carries the page's own wall
clock time of the event, for a path whose delay would otherwise count in the figure.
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
                    body: JSON.stringify({event: event, page_ms: performance.now(),
                                         page: typeof page === "string" ? page : null,
                                         epoch_ms: performance.timeOrigin + performance.now()})});
}
document.addEventListener("DOMContentLoaded", () => {
  report("DOMContentLoaded");
  requestAnimationFrame(() => requestAnimationFrame(() => report("paint")));
});
</script>
</body>
</html>
"""

# The same screen behind a single-page application's bundle: about 2 MB of record literals
# that the document waits for, parses and runs before DOMContentLoaded, then renders a list
# with. The work is the script engine's.
LITERALS_PAGE = PAGE.replace("</head>", '<script src="/bundle.js"></script>\n</head>', 1)
# The same bundle served to be kept for a year: the second start on one profile finds it cached.
WARM_PAGE = PAGE.replace("</head>", '<script src="/cached/bundle.js"></script>\n</head>', 1)


def make_table(rows=5000, seed=2026):
    """A table of `rows` rows in the document itself: the work is the parser's, style's and
    layout's, with no script to run."""
    generator = random.Random(seed)
    words = ["compte", "facture", "client", "rapport", "projet", "tâche", "équipe", "note"]
    cells = [f"<tr><td>{index}</td><td>{generator.choice(words)} {generator.randrange(10**6)}</td>"
             f"<td>{generator.choice(words)}</td><td>{generator.random():.6f}</td></tr>" for index in range(rows)]
    return ('<table class="rows"><thead><tr><th>N°</th><th>Titre</th><th>Étiquette</th><th>Score</th></tr>'
            "</thead><tbody>\n" + "\n".join(cells) + "\n</tbody></table>")


DOM_PAGE = PAGE.replace("</main>", "</main>\n" + make_table(), 1).replace(
    "body { margin: 0; display: grid; min-height: 100vh; place-items: center; }",
    "body { margin: 0; display: grid; place-items: center; }\n"
    "  .rows { border-collapse: collapse; margin: 2rem; } .rows td { border-top: 1px solid #c5cbd8; padding: .2rem .6rem; }", 1)

# What a single-page application keeps doing while its window is hidden: a 16 ms timer that
# touches the DOM, an animation-frame loop, a CSS animation and a fetch every 5 s. Each fetch
# carries the counts of timer ticks and frames since the last one, so the server sees how
# often the page still ran. Once shown again, the second animation frame reports "shown".
BUSY_PAGE = PAGE.replace("</style>", """  @keyframes turn { to { transform: rotate(360deg); } }
  #spinner { width: 40px; height: 40px; background: #2f5bea; animation: turn 1s linear infinite; }
</style>""", 1).replace("<h1>Bienvenue</h1>", '<div id="spinner"></div>\n  <h1>Bienvenue</h1>\n  <p id="clock">0</p>', 1).replace(
    "</script>", """const page = Math.random().toString(36).slice(2);
let ticks = 0, frames = 0;
setInterval(() => { ticks += 1; document.getElementById("clock").textContent = String(ticks); }, 16);
(function frame() { frames += 1; requestAnimationFrame(frame); })();
setInterval(() => {
  fetch("/poll", {method: "POST", headers: {"Content-Type": "application/json"},
                  body: JSON.stringify({page: page, ticks: ticks, frames: frames, state: document.visibilityState})});
  ticks = 0; frames = 0;
}, 5000);
document.addEventListener("visibilitychange", () => {
  if (document.visibilityState === "visible") requestAnimationFrame(() => requestAnimationFrame(() => report("shown")));
});
</script>""", 1)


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


SIGN_IN_PATH = "/connexion-bureau"  # where the app sends a sign-in link's code
PAGES = {"tiny": PAGE, "literals": LITERALS_PAGE, "dom": DOM_PAGE, "warm": WARM_PAGE, "busy": BUSY_PAGE}
# The pages a start-up round measures; "warm" is started twice on one profile, "busy" is the
# hidden page's.
START_PAGES = ["tiny", "literals", "dom", "warm"]
EVENTS = ("DOMContentLoaded", "paint")


class PageServer:
    """Serves the run's page at "/" (and the bundle at "/bundle.js") and records the times of
    one run at a time: on 127.0.0.1:port, or on `listener` (a listening socket) with TLS when
    `tls` (a server-side SSLContext) is given."""

    def __init__(self, port, listener=None, tls=None):
        self._lock = threading.Lock()
        self._changed = threading.Condition(self._lock)
        self._first_request = None
        self._sign_in_request = None
        self._cached_requests = 0
        self._reports = {}
        self._polls = {}
        self._page = PAGES["tiny"].encode()
        bundle = make_bundle()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            # Keeps the connection for the page's reports, as a real server would: over a slow
            # path each new connection costs round trips.
            protocol_version = "HTTP/1.1"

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
                elif path == "/cached/bundle.js":
                    server._note_cached_request()
                    self._send(bundle, "text/javascript; charset=utf-8", "public, max-age=31536000, immutable")
                elif path == SIGN_IN_PATH:
                    server._note_sign_in(received)
                    self._send(b"<!doctype html><title>Connexion</title>", "text/html; charset=utf-8")
                else:
                    self.send_error(404)

            def _send(self, body, content_type, cache="no-store"):
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", cache)
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):  # noqa: N802 (the standard library's name)
                received = time.monotonic()
                payload = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                path = urllib.parse.urlsplit(self.path).path
                try:
                    if path == "/report":
                        server._note_report(received, json.loads(payload))
                    elif path == "/poll":
                        server._note_poll(json.loads(payload))
                except ValueError:
                    pass
                self.send_response(204)
                self.end_headers()

        class Server(http.server.ThreadingHTTPServer):
            allow_reuse_address = True
            daemon_threads = True

            def get_request(self):
                connection, address = super().get_request()
                return (tls.wrap_socket(connection, server_side=True) if tls else connection), address

        if listener is None:
            self._httpd = Server(("127.0.0.1", port), Handler)
            host = "127.0.0.1"
        else:
            self._httpd = Server(listener.getsockname(), Handler, bind_and_activate=False)
            self._httpd.socket.close()
            self._httpd.socket = listener
            host = listener.getsockname()[0]
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)
        self._thread.start()
        self.url = f"{'https' if tls else 'http'}://{host}:{port}/"

    def _note_page_request(self, received):
        with self._changed:
            if self._first_request is None:
                self._first_request = received
                self._changed.notify_all()

    def _note_cached_request(self):
        with self._changed:
            self._cached_requests += 1

    @property
    def cached_requests(self):
        """How many times this run asked for the script served to be cached."""
        with self._changed:
            return self._cached_requests

    def _note_sign_in(self, received):
        with self._changed:
            if self._sign_in_request is None:
                self._sign_in_request = received
                self._changed.notify_all()

    def _note_report(self, received, report):
        with self._changed:
            event = report.get("event") if isinstance(report, dict) else None
            if event == "shown":
                # Several busy pages may be open at once: each one's showing is its own.
                event = ("shown", report.get("page"))
            if (event in EVENTS or isinstance(event, tuple)) and event not in self._reports:
                self._reports[event] = (received, report)
                self._changed.notify_all()

    def _note_poll(self, poll):
        if not isinstance(poll, dict) or not isinstance(poll.get("page"), str):
            return
        with self._changed:
            self._polls.setdefault(poll["page"], []).append((time.monotonic(), poll))

    def polls(self, page, since, until):
        """The busy page's polls with id `page` received between the two times."""
        with self._changed:
            return [poll for moment, poll in self._polls.get(page, []) if since <= moment <= until]

    def start_run(self, page="tiny"):
        """Serves `page` from now on and forgets the previous run's times."""
        with self._changed:
            self._page = PAGES[page].encode()
            self._first_request = None
            self._sign_in_request = None
            self._cached_requests = 0
            self._reports = {}

    def forget(self, event):
        """Forgets `event` so that its next report counts: ("shown", page id) for the busy page
        with that id shown once more."""
        with self._changed:
            self._reports.pop(event, None)

    def wait_for(self, event, timeout, still_running=lambda: True):
        """(receive time, report) of this run's `event` ("DOMContentLoaded", "paint", or
        ("shown", page id)), or None when the time runs out or still_running() turns false first."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while event not in self._reports:
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not still_running():
                    return None
                self._changed.wait(min(remaining, 0.1))
            return self._reports[event]

    def wait_for_sign_in(self, timeout):
        """The receive time of this run's first request for the sign-in address, or None."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while self._sign_in_request is None:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self._changed.wait(min(remaining, 0.1))
            return self._sign_in_request

    @property
    def first_request(self):
        with self._changed:
            return self._first_request

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()
