"""Start-up benchmark: the application against bare WebKitGTK windows and Chromium's app mode.

Every subject opens the same pages from a server on 127.0.0.1, in one virtual desktop session
(Xvfb, openbox, a private D-Bus session bus), each run with a fresh HOME and XDG folders so
no state carries over. Runs are interleaved subject by subject and page by page, after an
uncounted warm-up round that fills the file cache and starts the bus services for everyone
alike, so each round pairs the application with every peer under the same conditions. Every
process a run starts is killed before the next one.

    cmake --build BUILD --target startup_bench
    /usr/bin/python3 bench/startup/run.py --build BUILD

Standard library only.
"""

import argparse
import contextlib
import datetime
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import page_server
import process_tree
import report

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402 (found through the path set just above)

LABELS = {
    "app": "App (uxa-desktop-loopback)",
    "app-unconfined": "App, web process sandbox off",
    "bare-shm": "Bare window, DMA-BUF off (the floor)",
    "bare-confined": "Bare window, DMA-BUF off, sandboxed",
    "bare": "Bare window, WebKit's defaults",
    "chromium": "Chromium --app",
    "gnome-web": "GNOME Web application mode",
}
DEFAULT_SUBJECTS = ["app", "bare-shm", "bare-confined", "bare", "chromium", "gnome-web"]
GNOME_WEB_APP_ID = "org.gnome.Epiphany.WebApp_bench"
WINDOW_SIZE = (1200, 820)  # the application's main window, so every subject lays out the same viewport


def loopback_port(build):
    cache = pathlib.Path(build) / "CMakeCache.txt"
    match = re.search(r"^UXA_LOOPBACK_PORT:\w+=(\d+)$", cache.read_text(encoding="utf-8"), re.M)
    if not match:
        raise SystemExit(f"{cache} has no UXA_LOOPBACK_PORT; pass --port")
    return int(match.group(1))


def subject_command(subject, bin_dir, url, profile):
    """(argv, extra environment) of one run of a subject."""
    if subject == "app":
        # The application opens the address it was built for: the server's.
        return [str(bin_dir / "uxa-desktop-loopback")], {}
    if subject == "app-unconfined":
        # WebKit's own switch: the app asks for the sandbox, WebKit leaves it off.
        return [str(bin_dir / "uxa-desktop-loopback")], {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1"}
    if subject == "bare":
        return [str(bin_dir / "startup_bare_window"), url], {}
    if subject == "bare-shm":
        return [str(bin_dir / "startup_bare_window"), url], {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}
    if subject == "bare-confined":
        # The floor with the web processes confined as the app confines them: like for like.
        return [str(bin_dir / "startup_bare_window"), "--sandbox", url], {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}
    if subject == "gnome-web":
        return gnome_web_command(url, profile), {}
    argv = ["chromium", f"--app={url}", f"--user-data-dir={profile}", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-quic", f"--window-size={WINDOW_SIZE[0]},{WINDOW_SIZE[1]}"]
    if os.geteuid() == 0:
        argv.append("--no-sandbox")  # Chromium refuses to start as root with its sandbox
    return argv, {}


def gnome_web_command(url, profile_root):
    """GNOME Web keeps application mode only for a profile that an installed web app owns: a
    folder named after the app's id, holding a marker file and the app's desktop entry."""
    profile = os.path.join(profile_root, GNOME_WEB_APP_ID)
    os.makedirs(profile, mode=0o700, exist_ok=True)
    argv = ["epiphany", "--application-mode", f"--profile={profile}", url]
    pathlib.Path(profile, ".app").touch()
    pathlib.Path(profile, GNOME_WEB_APP_ID + ".desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=bench\nExec=" + " ".join(argv) +
        f"\nStartupWMClass={GNOME_WEB_APP_ID}\nTerminal=false\n", encoding="utf-8")
    return argv


def private_folders(root):
    """A fresh HOME and XDG folders under root, as environment variables."""
    folders = {"HOME": "home", "XDG_CONFIG_HOME": "home/.config", "XDG_DATA_HOME": "home/.local/share",
               "XDG_STATE_HOME": "home/.local/state", "XDG_CACHE_HOME": "home/.cache", "XDG_RUNTIME_DIR": "run",
               "TMPDIR": "tmp"}
    env = {}
    for variable, folder in folders.items():
        path = os.path.join(root, folder)
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[variable] = path
    return env


class MapWatcher:
    """Notes when the X server maps each top-level window, on the benchmark's clock."""

    def __init__(self, bin_dir, env):
        self._times = []
        self._lock = threading.Lock()
        self._popen = subprocess.Popen([str(bin_dir / "startup_map_watcher")], env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, text=True)
        if self._popen.stdout.readline().strip() != "ready":
            raise SystemExit("startup_map_watcher did not start")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self._popen.stdout:
            with self._lock:
                self._times.append(int(line.split()[0]) / 1e9)

    def first_after(self, moment):
        with self._lock:
            return next((t for t in self._times if t >= moment), None)

    def close(self):
        self._popen.kill()
        self._popen.wait()


class SubjectExited(Exception):
    """The subject ended before its page loaded: no figures, but the run may be tried again."""


class Bench:
    def __init__(self, session, server, watcher, bin_dir, args):
        self.session = session
        self.server = server
        self.watcher = watcher
        self.bin_dir = bin_dir
        self.args = args
        self.session_roots = {session._xvfb.pid, session.window_manager.popen.pid, watcher._popen.pid}

    def run_once(self, subject, page, measure_idle):
        root = tempfile.mkdtemp(prefix=f"uxa-startup-{subject}-")
        log_path = os.path.join(root, "output.log")
        argv, extra = subject_command(subject, self.bin_dir, self.server.url, os.path.join(root, "profile"))
        # WebKit reads its rendering choice from the environment; only the subject that asks gets one.
        env = {key: value for key, value in self.session.env.items() if not key.startswith("WEBKIT_")}
        env.update(private_folders(root))
        env.update(extra)
        env["LANG"] = self.args.lang
        seen = set()
        popen = None
        try:
            with open(log_path, "wb") as log:
                self.server.start_run(page)
                spawned = time.monotonic()
                popen = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                         start_new_session=True)
                running = lambda: popen.poll() is None  # noqa: E731 (a one-line predicate)
                loaded = self.server.wait_for("DOMContentLoaded", self.args.load_timeout, running)
            if loaded is None:
                seen.update(self.processes())
                with open(log_path, encoding="utf-8", errors="replace") as log:
                    tail = log.read()[-1500:]
                if popen.poll() is not None:
                    raise SubjectExited(f"{subject} exited with status {popen.returncode} before the page "
                                        f"loaded; output:\n{tail}")
                print(f"  {subject}: no DOMContentLoaded within {self.args.load_timeout:.0f} s; output:\n{tail}",
                      file=sys.stderr)
                return None
            painted = self.server.wait_for("paint", self.args.load_timeout, running)
            first_request = self.server.first_request
            mapped = self.watcher.first_after(spawned)
            since = lambda moment: None if moment is None else (moment - spawned) * 1000  # noqa: E731
            time.sleep(self.args.settle)
            pids = self.processes()
            seen.update(pids)
            pss = process_tree.pss_kib(pids)
            pss_by_name = {}
            for name, size in pss.values():
                pss_by_name[name] = pss_by_name.get(name, 0) + size
            figures = {
                "first_request_ms": since(first_request),
                "window_map_ms": since(mapped),
                "dom_content_loaded_ms": since(loaded[0]),
                "first_paint_ms": since(painted[0] if painted else None),
                "page_dom_content_loaded_ms": loaded[1].get("page_ms"),
                "pss_mib": sum(size for _, size in pss.values()) / 1024,
                "processes": len(pss),
                "pss_by_name": pss_by_name,
                "idle_cpu_percent": None,
                "wakeups_per_minute": None,
                "idle_ticks_by_name": None,
                "wakeups_by_name": None,
            }
            if measure_idle:
                figures.update(self.idle(loaded[0], seen))
            return figures
        finally:
            if popen is not None:
                seen.update(self.processes())
                seen.add(popen.pid)
                process_tree.end_all(sorted(seen), reap=popen.poll)
            shutil.rmtree(root, ignore_errors=True)

    def idle(self, loaded, seen):
        """CPU and wake-ups of the tree over the idle window, which starts idle_start seconds
        after load: late enough that the work a page load sets off has ended."""
        time.sleep(max(0.0, loaded + self.args.idle_start - time.monotonic()))
        pids = self.processes()
        seen.update(pids)
        ticks_before, switches_before = process_tree.cpu_ticks(pids), process_tree.context_switches(pids)
        time.sleep(self.args.idle)
        pids = self.processes()
        seen.update(pids)
        ticks = process_tree.spent_between(ticks_before, process_tree.cpu_ticks(pids))
        switches = process_tree.spent_between(switches_before, process_tree.context_switches(pids))
        per_minute = 60.0 / self.args.idle
        return {
            "idle_cpu_percent": 100.0 * sum(ticks.values()) / (process_tree.CLOCK_TICKS * self.args.idle),
            "wakeups_per_minute": sum(switches.values()) * per_minute,
            "idle_ticks_by_name": ticks,
            "wakeups_by_name": {name: count * per_minute for name, count in switches.items()},
        }

    def processes(self):
        return process_tree.subject_processes(self.session_roots)

    def measure(self, subject, page, measure_idle):
        """Figures of one run, retrying runs whose subject ended early. The application hands
        off and exits when another instance of it, from another session on this machine,
        holds its single-instance socket; that run measures nothing, so it is tried again."""
        for attempt in range(1, self.args.attempts + 1):
            try:
                return self.run_once(subject, page, measure_idle)
            except SubjectExited as exited:
                print(f"  attempt {attempt}: {exited}", file=sys.stderr, flush=True)
                time.sleep(self.args.retry_delay)
        return None


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="the build folder (its bin/ holds the programs)")
    parser.add_argument("--rounds", type=int, default=9, help="counted rounds (default 9)")
    parser.add_argument("--lang", default="fr_FR.UTF-8",
                        help="every subject's locale (default fr_FR.UTF-8, the app's users'; it picks the "
                             "spelling dictionary)")
    parser.add_argument("--warmup", type=int, default=1, help="uncounted rounds first (default 1)")
    parser.add_argument("--port", type=int, help="page server port (default: UXA_LOOPBACK_PORT of the build)")
    parser.add_argument("--subjects", default=",".join(DEFAULT_SUBJECTS),
                        help=f"comma-separated, of {', '.join(LABELS)} (default {','.join(DEFAULT_SUBJECTS)})")
    parser.add_argument("--pages", default=",".join(page_server.PAGES),
                        help=f"comma-separated, of {', '.join(page_server.PAGES)} (default all)")
    parser.add_argument("--settle", type=float, default=3.0, help="seconds after load before PSS (default 3)")
    parser.add_argument("--idle-start", type=float, default=30.0,
                        help="seconds after load when the idle window opens (default 30)")
    parser.add_argument("--idle", type=float, default=60.0, help="idle window for CPU and wake-ups (default 60 s)")
    parser.add_argument("--idle-rounds", type=int, default=3,
                        help="counted rounds that measure idle, on the first page only (default 3; 0 for none)")
    parser.add_argument("--load-timeout", type=float, default=30.0, help="seconds to wait for a load (default 30)")
    parser.add_argument("--attempts", type=int, default=5,
                        help="tries of a run whose subject exits before loading (default 5)")
    parser.add_argument("--retry-delay", type=float, default=5.0, help="seconds between those tries (default 5)")
    parser.add_argument("--json", help="also write every run's figures to this file")
    args = parser.parse_args()
    args.subjects = args.subjects.split(",")
    unknown = [subject for subject in args.subjects if subject not in LABELS]
    if unknown:
        parser.error(f"unknown subjects: {', '.join(unknown)}")
    args.pages = args.pages.split(",")
    unknown = [page for page in args.pages if page not in page_server.PAGES]
    if unknown:
        parser.error(f"unknown pages: {', '.join(unknown)}")
    return args


def check_programs(bin_dir, subjects):
    needed = {"app": "uxa-desktop-loopback", "app-unconfined": "uxa-desktop-loopback",
              "bare": "startup_bare_window", "bare-shm": "startup_bare_window",
              "bare-confined": "startup_bare_window"}
    if not os.access(bin_dir / "startup_map_watcher", os.X_OK):
        raise SystemExit(f"{bin_dir / 'startup_map_watcher'} is missing: build the startup_bench target first")
    for subject in subjects:
        if subject in needed and not os.access(bin_dir / needed[subject], os.X_OK):
            raise SystemExit(f"{bin_dir / needed[subject]} is missing: build the startup_bench target first")
    if "chromium" in subjects and shutil.which("chromium") is None:
        raise SystemExit("chromium is not installed (scripts/setup installs it)")
    if "gnome-web" in subjects and shutil.which("epiphany") is None:
        raise SystemExit("GNOME Web is not installed (scripts/setup installs it)")


def empty_run():
    return {metric: None for metric, _, _ in report.METRICS} | {"pss_by_name": {}}


def run_rounds(bench, args):
    """{page: {subject: [figures of each counted round]}}; a run that measured nothing keeps
    its place as an empty one, so that rounds stay paired."""
    results = {page: {subject: [] for subject in args.subjects} for page in args.pages}
    for round_index in range(args.warmup + args.rounds):
        counted = round_index >= args.warmup
        for page in args.pages:
            measure_idle = counted and page == args.pages[0] and round_index - args.warmup < args.idle_rounds
            for subject in args.subjects:
                figures = bench.measure(subject, page, measure_idle)
                if counted:
                    results[page][subject].append(figures or empty_run())
                kind = f"round {round_index - args.warmup + 1}" if counted else "warm-up"
                if figures:
                    shown = ", ".join(f"{key} {value:.0f}" for key, value in figures.items()
                                      if key.endswith(("_ms", "_mib", "_minute")) and value is not None)
                    print(f"{kind} {page} {subject}: {shown}", file=sys.stderr, flush=True)
    return results


def main():
    args = parse_arguments()
    bin_dir = pathlib.Path(args.build).resolve() / "bin"
    check_programs(bin_dir, args.subjects)
    port = args.port or loopback_port(args.build)
    server = page_server.PageServer(port)
    try:
        with harness.start_session() as session:
            watcher = MapWatcher(bin_dir, session.env)
            try:
                # Set only now, so the session's bus daemon, which forks away, stays out of every tree.
                process_tree.become_subreaper()
                results = run_rounds(Bench(session, server, watcher, bin_dir, args), args)
            finally:
                watcher.close()
    finally:
        server.close()
    print(f"Date: {datetime.date.today().isoformat()}; {os.cpu_count()} CPUs; "
          f"{os.sysconf('SC_PHYS_PAGES') * os.sysconf('SC_PAGE_SIZE') / 2**30:.1f} GiB of memory; "
          f"{args.rounds} rounds after {args.warmup} warm-up; settle {args.settle:g} s; idle window "
          f"{args.idle_start:g}–{args.idle_start + args.idle:g} s after load in {args.idle_rounds} rounds")
    print()
    print(report.markdown(results, args.subjects, LABELS, args.pages, args.idle, process_tree.CLOCK_TICKS))
    print()
    print(f"Median PSS, idle clock ticks and idle wake-ups per process name, {args.pages[0]} page:")
    print()
    print(report.breakdown(results[args.pages[0]], args.subjects, LABELS))
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(results, out, indent=1)


if __name__ == "__main__":
    with contextlib.suppress(KeyboardInterrupt):
        main()
