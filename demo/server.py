"""Serves the demo pages on loopback in place of the hosted application."""

import http.server
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent
ROUTES = {"/": "index.html", "/connexion-bureau": "connexion-bureau.html"}


class DemoHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):  # noqa: N802 (the standard library's name)
        path = self.path.split("?", 1)[0]
        page = ROUTES.get(path)
        if page is None:
            self.send_error(404)
            return
        body = (ROOT / page).read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):  # noqa: A002 (the standard library's name)
        # The query of the sign-in page carries a code: keep it out of the log.
        sys.stderr.write(f"demo: {self.command} {self.path.split('?', 1)[0]}\n")


def main():
    port = int(sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), DemoHandler)
    # scripts/run waits for this line: a port taken by another program fails the bind above.
    print(f"demo: listening on http://127.0.0.1:{port}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
