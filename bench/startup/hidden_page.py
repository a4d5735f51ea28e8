"""What a busy page costs once its window is hidden: the app (hidden with its close button)
against Chromium's app window (minimized).

The page runs a 16 ms timer that touches the DOM, a requestAnimationFrame loop, a CSS
animation and a fetch every 5 s; each fetch carries the page's counters, so the server sees
how often the page's timer and frames still ran. CPU and wake-ups (context switches) of the
subject's whole process tree are read over a minute at each of the `--at` delays after
hiding. Run in namespaces of its own, as the loopback build's port is fixed:

    unshare -mn bash -c 'ip link set lo up && python3 bench/startup/hidden_page.py --build build'

Standard library only.
"""

import argparse
import http.server
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

import idle_threads
import process_tree
import run

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402 (found through the path set just above)

TITLE = "Page occupée"
PAGE = f"""<!doctype html>
<html lang="fr"><head><meta charset="utf-8"><title>{TITLE}</title>
<style>
  @keyframes turn {{ to {{ transform: rotate(360deg); }} }}
  #spinner {{ width: 80px; height: 80px; background: #2f5bea; animation: turn 1s linear infinite; }}
</style></head>
<body><div id="spinner"></div><p id="ticks">0</p><p id="frames">0</p>
<script>
let ticks = 0, frames = 0;
setInterval(() => {{ ticks++; document.getElementById("ticks").textContent = ticks; }}, 16);
(function frame() {{ frames++; document.getElementById("frames").textContent = frames;
  requestAnimationFrame(frame); }})();
setInterval(() => fetch(`/poll?ticks=${{ticks}}&frames=${{frames}}&state=${{document.visibilityState}}`,
                        {{cache: "no-store"}}), 5000);
</script></body></html>
""".encode()


class BusyServer:
    """Serves the page and notes every poll: (time, ticks, frames, visibility)."""

    def __init__(self, port):
        self.polls = []
        self._lock = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):  # noqa: N802 (the standard library's name)
                parts = urllib.parse.urlsplit(self.path)
                if parts.path == "/poll":
                    query = urllib.parse.parse_qs(parts.query)
                    with server._lock:
                        server.polls.append((time.monotonic(), int(query["ticks"][0]), int(query["frames"][0]),
                                             query["state"][0]))
                    body, kind = b"", "text/plain"
                else:
                    body, kind = PAGE, "text/html; charset=utf-8"
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self._httpd.daemon_threads = True
        threading.Thread(target=self._httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{port}/"

    def clear(self):
        with self._lock:
            self.polls = []

    def between(self, start, end):
        with self._lock:
            return [poll for poll in self.polls if start <= poll[0] <= end]

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()


def rates(polls):
    """(timer fires, frames) per second between the first and the last poll given."""
    if len(polls) < 2 or polls[-1][0] <= polls[0][0]:
        return None, None
    seconds = polls[-1][0] - polls[0][0]
    return (polls[-1][1] - polls[0][1]) / seconds, (polls[-1][2] - polls[0][2]) / seconds


def hide(session, subject, window):
    if subject.startswith("app"):
        session.wmctrl("-c", "Uxa")
    else:
        session.xdotool("windowminimize", "--sync", window)


def measure(session, server, bin_dir, subject, delays, window_seconds, roots):
    root = tempfile.mkdtemp(prefix=f"uxa-hidden-{subject}-")
    argv, extra = run.subject_command(subject, bin_dir, server.url, os.path.join(root, "profile"))
    env = {key: value for key, value in session.env.items() if not key.startswith("WEBKIT_")}
    env.update(run.private_folders(root))
    env.update(extra)
    env["LANG"] = "fr_FR.UTF-8"
    server.clear()
    popen = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    seen = set()
    figures = []
    try:
        harness.wait_until(lambda: len(server.polls) >= 2, timeout=60, what=f"{subject}'s page polling")
        window = session.find_window_by_name("^Uxa$" if subject.startswith("app") else TITLE, timeout=30)
        visible_start = time.monotonic()
        time.sleep(10)
        shown_rates = rates(server.between(visible_start, time.monotonic()))
        hide(session, subject, window)
        hidden = time.monotonic()
        for delay in delays:
            time.sleep(max(0.0, hidden + delay - time.monotonic()))
            pids = process_tree.subject_processes(roots)
            seen.update(pids)
            start = time.monotonic()
            ticks, switches = process_tree.cpu_ticks(pids), process_tree.context_switches(pids)
            threads_before = idle_threads.thread_switches(pids)
            time.sleep(window_seconds)
            pids = process_tree.subject_processes(roots)
            seen.update(pids)
            end = time.monotonic()
            by_thread = {}
            for key, (process, thread, count) in idle_threads.thread_switches(pids).items():
                earlier = threads_before[key][2] if key in threads_before else 0
                if count > earlier:
                    by_thread[f"{process}/{thread}"] = by_thread.get(f"{process}/{thread}", 0) + count - earlier
            spent = process_tree.spent_between(ticks, process_tree.cpu_ticks(pids))
            woke = process_tree.spent_between(switches, process_tree.context_switches(pids))
            per_minute = 60.0 / (end - start)
            polls = server.between(start, end)
            timer, frames = rates(polls)
            figures.append({
                "delay_s": delay,
                "cpu_percent": 100.0 * sum(spent.values()) / (process_tree.CLOCK_TICKS * (end - start)),
                "wakeups_per_minute": sum(woke.values()) * per_minute,
                "wakeups_by_name": {name: round(count * per_minute) for name, count in woke.items()},
                "wakeups_by_thread": {name: round(count * per_minute) for name, count in by_thread.items()},
                "timer_per_s": timer,
                "frames_per_s": frames,
                "polls": len(polls),
                "states": sorted({poll[3] for poll in polls}),
            })
        return shown_rates, figures
    finally:
        seen.update(process_tree.subject_processes(roots))
        seen.add(popen.pid)
        process_tree.end_all(sorted(seen), reap=popen.poll)
        shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--subjects", default="app,chromium")
    parser.add_argument("--at", default="30", help="seconds after hiding at which each window starts")
    parser.add_argument("--window", type=float, default=60.0)
    parser.add_argument("--rounds", type=int, default=1)
    arguments = parser.parse_args()
    bin_dir = pathlib.Path(arguments.build).resolve() / "bin"
    delays = [float(value) for value in arguments.at.split(",")]
    server = BusyServer(run.loopback_port(arguments.build))
    try:
        with harness.start_session() as session:
            process_tree.become_subreaper()
            roots = {session._xvfb.pid, session.window_manager.popen.pid}
            for round_index in range(arguments.rounds):
                for subject in arguments.subjects.split(","):
                    shown, figures = measure(session, server, bin_dir, subject, delays, arguments.window, roots)
                    print(f"round {round_index + 1} {subject}: shown timer {shown[0]:.1f}/s frames {shown[1]:.1f}/s",
                          flush=True)
                    for figure in figures:
                        print(f"  hidden {figure['delay_s']:.0f} s: CPU {figure['cpu_percent']:.2f} %, "
                              f"{figure['wakeups_per_minute']:.0f} wake-ups/min, timer "
                              f"{figure['timer_per_s'] or 0:.2f}/s, frames {figure['frames_per_s'] or 0:.2f}/s, "
                              f"{figure['polls']} polls {figure['states']}; {figure['wakeups_by_thread']}",
                              flush=True)
    finally:
        server.close()


if __name__ == "__main__":
    main()
