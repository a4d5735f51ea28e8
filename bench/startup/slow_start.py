"""Start-up over a slow path with TLS: when each subject's network process is up, when its
first SYN leaves, when the page is asked for and when DOMContentLoaded is reported.

The page server sits behind slow_link's delaying hub (150 ms round trip by default) and
speaks TLS with a certificate from a test authority made for the run. The application must
be a build for the far address (-DUXA_APP_URL=https://10.203.0.2:8443); its bare-window
peer opens the same address. Times run from spawn, on the bench's monotonic clock:

    unshare -mn bash -c 'ip link set lo up && python3 bench/startup/slow_start.py --build build-slow'

Standard library only.
"""

import argparse
import contextlib
import http.server
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

import page_server
import process_tree
import run
import slow_link

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402 (found through the path set just above)

PORT = 8443


class TlsPageServer:
    """The tiny page over TLS on the far side; notes the first request and the reports."""

    def __init__(self, link, authority):
        self.events = {}
        self._lock = threading.Lock()
        context = authority.server_context()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):  # noqa: N802 (the standard library's name)
                server.note("request", time.monotonic())
                body = page_server.PAGE.encode()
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
                        server.note(json.loads(payload).get("event"), received)
                    except (ValueError, AttributeError):
                        pass
                self.send_response(204)
                self.end_headers()

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def finish_request(self, request, client_address):
                # The handshake on the request's own thread, so one slow client holds up no other.
                with context.wrap_socket(request, server_side=True) as tls:
                    self.RequestHandlerClass(tls, client_address, self)

        self._httpd = Server((link.server_address, PORT), Handler, bind_and_activate=False)
        self._httpd.socket = link.listen(PORT)
        threading.Thread(target=self._httpd.serve_forever, daemon=True).start()
        self.url = f"https://{link.server_address}:{PORT}/"

    def note(self, event, moment):
        with self._lock:
            self.events.setdefault(event, moment)

    def reset(self):
        with self._lock:
            self.events = {}

    def first(self, event):
        with self._lock:
            return self.events.get(event)

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()


def network_process_start(subject, deadline, found):
    """Watches /proc for the network process that the subject starts and notes when it appears."""
    known = set(os.listdir("/proc"))
    while time.monotonic() < deadline and "network" not in found:
        for entry in set(os.listdir("/proc")) - known:
            known.add(entry)
            with contextlib.suppress(OSError, ValueError, IndexError):
                with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as stat:
                    text = stat.read()
                if "(WebKitNetworkPr" in text and int(text[text.rindex(")") + 2:].split()[1]) == subject():
                    found["network"] = time.monotonic()
        time.sleep(0.001)


def subject_argv(subject, bin_dir, url):
    if subject == "app":
        return [str(bin_dir / "uxa-desktop")], {}
    if subject == "bare-confined":
        return [str(bin_dir / "startup_bare_window"), "--sandbox", url], {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}
    if subject == "bare-shm":
        return [str(bin_dir / "startup_bare_window"), url], {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}
    raise SystemExit(f"unknown subject {subject}")


def measure(session, server, link, bin_dir, subject, roots):
    root = tempfile.mkdtemp(prefix=f"uxa-slow-{subject}-")
    argv, extra = subject_argv(subject, bin_dir, server.url)
    env = {key: value for key, value in session.env.items() if not key.startswith("WEBKIT_")}
    env.update(run.private_folders(root))
    env.update(extra)
    env["LANG"] = "fr_FR.UTF-8"
    server.reset()
    found = {}
    syns_before = len(link.syn_times())
    spawned = time.monotonic()
    subject_pid = []
    watcher = threading.Thread(target=network_process_start,
                               args=(lambda: subject_pid[0] if subject_pid else None, spawned + 20, found))
    watcher.start()
    popen = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, start_new_session=True)
    subject_pid.append(popen.pid)
    try:
        harness.wait_until(lambda: server.first("DOMContentLoaded") or popen.poll() is not None, timeout=30,
                           what=f"{subject}'s page")
        watcher.join()
        since = lambda moment: None if moment is None else 1000 * (moment - spawned)  # noqa: E731
        syns = link.syn_times()[syns_before:]
        return {
            "network process": since(found.get("network")),
            "first SYN": since(syns[0] if syns else None),
            "request": since(server.first("request")),
            "DOMContentLoaded": since(server.first("DOMContentLoaded")),
            "SYN after network process": (1000 * (syns[0] - found["network"])
                                          if syns and "network" in found else None),
        }
    finally:
        pids = process_tree.subject_processes(roots)
        process_tree.end_all(sorted(set(pids) | {popen.pid}), reap=popen.poll)
        popen.stderr.close()
        shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build-slow")
    parser.add_argument("--subjects", default="app,bare-confined")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--rtt-ms", type=float, default=150)
    arguments = parser.parse_args()
    bin_dir = pathlib.Path(arguments.build).resolve() / "bin"
    subjects = arguments.subjects.split(",")
    results = {subject: [] for subject in subjects}
    with tempfile.TemporaryDirectory() as folder:
        authority = slow_link.TestAuthority(folder)
        authority.trust()
        with slow_link.SlowLink(arguments.rtt_ms) as link:
            server = TlsPageServer(link, authority)
            try:
                with harness.start_session() as session:
                    process_tree.become_subreaper()
                    roots = {session._xvfb.pid, session.window_manager.popen.pid}
                    for round_index in range(arguments.rounds + 1):
                        for subject in subjects:
                            figures = measure(session, server, link, bin_dir, subject, roots)
                            if round_index:
                                results[subject].append(figures)
                            shown = ", ".join(f"{k} {v:.0f}" for k, v in figures.items() if v is not None)
                            print(f"{'round ' + str(round_index) if round_index else 'warm-up'} {subject}: "
                                  f"{shown}", file=sys.stderr, flush=True)
            finally:
                server.close()
    print(f"Medians of {arguments.rounds} rounds, ms from spawn, {arguments.rtt_ms:g} ms round trip, TLS:")
    for subject in subjects:
        keys = results[subject][0].keys()
        medians = []
        for key in keys:
            values = [figures[key] for figures in results[subject] if figures[key] is not None]
            medians.append(f"{key} {statistics.median(values):.0f}" if values else f"{key} -")
        print(f"  {subject}: " + ", ".join(medians))


if __name__ == "__main__":
    main()
