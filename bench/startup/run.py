"""Start-up benchmark and a tray app's day: the application against bare WebKitGTK windows and
Chromium's app mode.

Start-up: every subject opens the same pages from a server on 127.0.0.1, in one virtual
desktop session (Xvfb, openbox, a private D-Bus session bus), each run with a fresh HOME and
XDG folders so no state carries over (the warm start reuses one run's folders once). Runs are
interleaved subject by subject and page by page, after an uncounted warm-up round that fills
the file cache and starts the bus services for everyone alike, so each round pairs the
application with every peer under the same conditions. Every process a run starts is killed
before the next one. Each round also shows a hidden busy page again (Alt+Space for the app,
a restore for Chromium) and, on the tiny page, sends the running app a sign-in link.

The day: then every round's hidden busy pages and idle plain pages run side by side, each
subject in a desktop session of its own, so that one wait of a few minutes serves them all.

Over a delayed path: last, the app and the sandboxed floor open the tiny page from a TLS
server 150 ms away, and the hub notes when each one's first SYN leaves.

    cmake --build BUILD --target startup_bench
    unshare -mn bash -c 'ip link set lo up && /usr/bin/python3 bench/startup/run.py --build BUILD'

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
    "bare-confined": "Floor: bare window, DMA-BUF off, sandboxed",
    "bare-shm": "Bare window, DMA-BUF off, unconfined",
    "bare": "Bare window, WebKit's defaults",
    "chromium": "Chromium --app",
    "gnome-web": "GNOME Web application mode",
}
DEFAULT_SUBJECTS = ["app", "bare-confined", "bare-shm", "chromium"]
# Who shows a hidden window again, who is hidden for the day, who idles visible: the app
# against the peers its targets name.
SHOW_SUBJECTS = ["app", "chromium"]
HIDDEN_SUBJECTS = ["app", "bare-confined", "chromium"]
IDLE_SUBJECTS = ["app", "bare-confined", "bare-shm"]
SLOW_SUBJECTS = ["app", "bare-confined"]
GNOME_WEB_APP_ID = "org.gnome.Epiphany.WebApp_bench"
WINDOW_SIZE = (1200, 820)  # the application's main window, so every subject lays out the same viewport
# A made-up code of a valid shape; the server only notes when its address is asked for.
SIGN_IN_LINK = "uxa://auth?code=banc-de-mesure-0001"
WEB_PROCESS = "WebKitWebProces"  # as /proc shows the name, cut to 15 characters
NETWORK_PROCESS = "WebKitNetworkPr"


def loopback_port(build):
    cache = pathlib.Path(build) / "CMakeCache.txt"
    match = re.search(r"^UXA_LOOPBACK_PORT:\w+=(\d+)$", cache.read_text(encoding="utf-8"), re.M)
    if not match:
        raise SystemExit(f"{cache} has no UXA_LOOPBACK_PORT; pass --port")
    return int(match.group(1))


def subject_command(subject, bin_dir, url, profile, app="uxa-desktop-loopback", hide_on_close=False):
    """(argv, extra environment) of one run of a subject. The app opens the address it was
    built for (`app` names the build); the others open `url`."""
    bare = [str(bin_dir / "startup_bare_window"), *(["--hide-on-close"] if hide_on_close else [])]
    if subject == "app":
        return [str(bin_dir / app)], {}
    if subject == "app-unconfined":
        # WebKit's own switch: the app asks for the sandbox, WebKit leaves it off.
        return [str(bin_dir / app)], {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1"}
    if subject == "bare":
        return [*bare, url], {}
    if subject == "bare-shm":
        return [*bare, url], {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}
    if subject == "bare-confined":
        # The floor with the web processes confined as the app confines them: like for like.
        return [*bare, "--sandbox", url], {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}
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


def boot_clock():
    return time.clock_gettime(time.CLOCK_BOOTTIME)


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


def x_requester(session, bin_dir):
    """The session's startup_x_request, started at its first use."""
    requester = getattr(session, "bench_x_request", None)
    if requester is None:
        requester = session.spawn([str(bin_dir / "startup_x_request")], stdin=True)
        requester.wait_for_line("ready")
        session.bench_x_request = requester
    return requester


def x_request(session, bin_dir, line):
    """Sends one request of startup_x_request's; the moment it reached the X server's socket."""
    requester = x_requester(session, bin_dir)
    start = len(requester.lines)
    requester.send(line)
    return int(requester.wait_for_line(lambda answer: answer.isdigit(), timeout=10, start=start)) / 1e9


class SubjectExited(Exception):
    """The subject ended before its page loaded: no figures, but the run may be tried again."""


class Launch:
    """One subject started in `session` with its folders under `root`, its output in a log there."""

    def __init__(self, session, subject, root, url, bin_dir, lang, app="uxa-desktop-loopback", hide_on_close=False):
        self.subject = subject
        self.session = session
        self.bin_dir = bin_dir
        argv, extra = subject_command(subject, bin_dir, url, os.path.join(root, "profile"), app, hide_on_close)
        # WebKit reads its rendering choice from the environment; only the subject that asks gets one.
        env = {key: value for key, value in session.env.items() if not key.startswith("WEBKIT_")}
        env.update(private_folders(root))
        env.update(extra)
        env["LANG"] = lang
        self.env = env
        self.log_path = os.path.join(root, "output.log")
        with open(self.log_path, "ab") as log:
            self.spawned = time.monotonic()
            self.spawned_boot = boot_clock()
            self.spawned_wall = time.time()
            self.popen = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                          start_new_session=True)

    def running(self):
        return self.popen.poll() is None

    def tail(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()[-1500:]

    def window(self, timeout=15.0):
        """The X id of the subject's top-level window: the only one its session's window manager
        manages."""
        def managed():
            listed = self.session.run(["wmctrl", "-l"], check=False).stdout.split()
            return listed[0] if listed else None
        return harness.wait_until(managed, timeout, what=f"{self.subject}'s window")

    def hide(self):
        """Hides as a tray user would: the app and the bare window with their close button,
        Chromium by minimizing its app window."""
        window = self.window()
        if self.subject == "chromium":
            self.session.xdotool("windowminimize", window)
        else:
            self.session.wmctrl("-i", "-c", window)

    def show(self):
        """Shows the hidden window again: Alt+Space for the app, a restore for Chromium (the
        window manager asked to activate it); returns the moment the request left."""
        if self.subject == "app":
            return x_request(self.session, self.bin_dir, "key")
        return x_request(self.session, self.bin_dir, f"activate {self.window()}")


class Bench:
    def __init__(self, session, server, watcher, bin_dir, args, excluded_roots):
        self.session = session
        self.server = server
        self.watcher = watcher
        self.bin_dir = bin_dir
        self.args = args
        self.session_roots = {session._xvfb.pid, session.window_manager.popen.pid, watcher._popen.pid,
                              *excluded_roots}

    def processes(self):
        return process_tree.subject_processes(self.session_roots)

    @contextlib.contextmanager
    def launched(self, subject, page, root, **options):
        """A Launch on the bench's session serving `page`, ended with everything it started."""
        self.server.start_run(page)
        launch = Launch(self.session, subject, root, self.server.url, self.bin_dir, self.args.lang, **options)
        seen = {launch.popen.pid}
        try:
            yield launch, seen
        finally:
            seen.update(self.processes())
            process_tree.end_all(sorted(seen), reap=launch.popen.poll)

    def wait_loaded(self, launch, seen):
        loaded = self.server.wait_for("DOMContentLoaded", self.args.load_timeout, launch.running)
        if loaded is None:
            seen.update(self.processes())
            if not launch.running():
                raise SubjectExited(f"{launch.subject} exited with status {launch.popen.returncode} before the "
                                    f"page loaded; output:\n{launch.tail()}")
            print(f"  {launch.subject}: no DOMContentLoaded within {self.args.load_timeout:.0f} s; output:\n"
                  f"{launch.tail()}", file=sys.stderr)
        return loaded

    def start_once(self, subject, page, root):
        """Start-up figures of one run: spawn to the page's events, then the tree's PSS."""
        with self.launched(subject, page, root) as (launch, seen):
            loaded = self.wait_loaded(launch, seen)
            if loaded is None:
                return None
            painted = self.server.wait_for("paint", self.args.load_timeout, launch.running)
            first_request = self.server.first_request
            mapped = self.watcher.first_after(launch.spawned)
            since = lambda moment: None if moment is None else (moment - launch.spawned) * 1000  # noqa: E731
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
                "pss_mib": sum(size for _, size in pss.values()) / 1024,
                "processes": len(pss),
                "pss_by_name": pss_by_name,
                "cached_script_requests": self.server.cached_requests,
            }
            if subject == "app" and page == "tiny":
                figures["sign_in_ms"] = self.sign_in(launch, seen)
            return figures

    def sign_in(self, launch, seen):
        """Spawn of a second launch carrying a sign-in link to the running app's request for
        the sign-in address, in ms."""
        spawned = time.monotonic()
        second = subprocess.Popen([launch.popen.args[0], SIGN_IN_LINK], env=launch.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seen.add(second.pid)
        asked = self.server.wait_for_sign_in(10.0)
        with contextlib.suppress(subprocess.TimeoutExpired):
            second.wait(10)
        return None if asked is None else (asked - spawned) * 1000

    def start(self, subject, page):
        root = tempfile.mkdtemp(prefix=f"uxa-startup-{subject}-")
        try:
            if page == "warm" and self.start_once(subject, page, root) is None:
                return None  # the first start on the profile fills its cache; the second counts
            return self.start_once(subject, page, root)
        finally:
            shutil.rmtree(root, ignore_errors=True)

    def show(self, subject):
        """Request to show a hidden busy page to its second painted frame, in ms."""
        root = tempfile.mkdtemp(prefix=f"uxa-show-{subject}-")
        try:
            with self.launched(subject, "busy", root) as (launch, seen):
                loaded = self.wait_loaded(launch, seen)
                if loaded is None:
                    return None
                self.server.wait_for("paint", self.args.load_timeout, launch.running)
                time.sleep(1.0)
                launch.hide()
                time.sleep(self.args.hidden_for)
                shown_event = ("shown", loaded[1].get("page"))
                self.server.forget(shown_event)
                requested = launch.show()
                shown = self.server.wait_for(shown_event, 10.0, launch.running)
                return None if shown is None else (shown[0] - requested) * 1000
        finally:
            shutil.rmtree(root, ignore_errors=True)

    def measure(self, work, *arguments):
        """work(*arguments), trying again when the subject ended early. The application hands
        off and exits when another instance of it, from another session on this machine,
        holds its single-instance socket; that run measures nothing, so it is tried again."""
        for attempt in range(1, self.args.attempts + 1):
            try:
                return work(*arguments)
            except SubjectExited as exited:
                print(f"  attempt {attempt}: {exited}", file=sys.stderr, flush=True)
                time.sleep(self.args.retry_delay)
        return None


def empty_run():
    return {metric: None for metric, _, _ in report.METRICS} | {"pss_by_name": {}}


def rotated(subjects, round_index):
    """The subjects in a different order each round: a subject started right after another
    meets that one's teardown (a browser's exit, its profile's removal), so the same order
    every round would charge one subject with it each time."""
    shift = round_index % len(subjects)
    return subjects[shift:] + subjects[:shift]


def run_rounds(bench, args):
    """{"start": {page: {subject: [figures of each counted round]}}, "show": {subject: [ms]}};
    a run that measured nothing keeps its place as an empty one, so that rounds stay paired."""
    results = {"start": {page: {subject: [] for subject in args.subjects} for page in args.pages},
               "show": {subject: [] for subject in SHOW_SUBJECTS if subject in args.subjects}}
    for round_index in range(args.warmup + args.rounds):
        counted = round_index >= args.warmup
        kind = f"round {round_index - args.warmup + 1}" if counted else "warm-up"
        for page in args.pages:
            for subject in rotated(args.subjects, round_index):
                figures = bench.measure(bench.start, subject, page)
                if counted:
                    results["start"][page][subject].append(figures or empty_run())
                if figures:
                    shown = ", ".join(f"{key} {value:.0f}" for key, value in figures.items()
                                      if key.endswith(("_ms", "_mib")) and value is not None)
                    print(f"{kind} {page} {subject}: {shown}", file=sys.stderr, flush=True)
        for subject in results["show"]:
            elapsed = bench.measure(bench.show, subject)
            if counted:
                results["show"][subject].append(elapsed)
            print(f"{kind} show {subject}: {elapsed}", file=sys.stderr, flush=True)
    return results


class DayRun:
    """One subject of the day in a session of its own: its launch and its measured windows."""

    def __init__(self, session, subject, kind, round_index):
        self.session = session
        self.subject = subject
        self.kind = kind  # "hidden" (busy page, hidden) or "idle" (plain page, visible)
        self.round = round_index
        self.root = tempfile.mkdtemp(prefix=f"uxa-day-{subject}-")
        self.launch = None
        self.page = None
        self.hidden_at = None
        self.loaded_at = None
        self.seen = set()
        self.samples = {}
        self.figures = {}

    def tree(self):
        pids = process_tree.descendants(self.launch.popen.pid)
        self.seen.update(pids)
        return pids

    def end(self):
        if self.launch is not None:
            self.seen.update(self.tree() if self.launch.running() else [])
            self.seen.add(self.launch.popen.pid)
            process_tree.end_all(sorted(self.seen), reap=self.launch.popen.poll)
        shutil.rmtree(self.root, ignore_errors=True)


def sample(run):
    pids = run.tree()
    return time.monotonic(), process_tree.cpu_ticks(pids), process_tree.context_switches(pids)


def spent(run, before):
    """CPU (% of a core) and wake-ups a minute of the tree, and of its WebKit web process,
    since the sample `before`."""
    after = sample(run)
    window_s = after[0] - before[0]
    ticks = process_tree.spent_between(before[1], after[1])
    switches = process_tree.spent_between(before[2], after[2])
    per_minute = 60.0 / window_s
    return {"window_s": window_s,
            "cpu_percent": 100.0 * sum(ticks.values()) / (process_tree.CLOCK_TICKS * window_s),
            "wakeups_per_minute": sum(switches.values()) * per_minute,
            "web_wakeups_per_minute": switches[WEB_PROCESS] * per_minute if WEB_PROCESS in switches else None,
            "wakeups_by_name": {name: count * per_minute for name, count in switches.items()}}


def start_day_run(run, server, bin_dir, args):
    """Starts the run's subject on its page and waits for the load; False when it never loaded."""
    page = "tiny" if run.kind == "idle" else "busy"
    for _attempt in range(args.attempts):
        server.start_run(page)
        run.launch = Launch(run.session, run.subject, run.root, server.url, bin_dir, args.lang,
                            hide_on_close=run.kind == "hidden")
        loaded = server.wait_for("DOMContentLoaded", args.load_timeout, run.launch.running)
        if loaded is not None:
            run.loaded_at = loaded[0]
            run.page = loaded[1].get("page")
            if run.kind == "hidden":
                server.wait_for("paint", args.load_timeout, run.launch.running)
            print(f"day {run.kind} {run.subject} round {run.round + 1} started", file=sys.stderr, flush=True)
            return True
        print(f"  day {run.subject}: not loaded; output:\n{run.launch.tail()}", file=sys.stderr)
        run.end()
        run.launch = None
        os.makedirs(run.root, exist_ok=True)
    return False


def close_window(run, label, server, opened):
    run.figures[label] = spent(run, run.samples.pop(label))
    if run.kind == "hidden":
        polls = server.polls(run.page, opened, time.monotonic())
        minutes = run.figures[label]["window_s"] / 60
        run.figures[label]["polls"] = len(polls) / minutes
        run.figures[label]["timer_per_s"] = sum(p.get("ticks", 0) for p in polls) / (minutes * 60)
        run.figures[label]["frames_per_s"] = sum(p.get("frames", 0) for p in polls) / (minutes * 60)
        run.figures[label]["states"] = sorted({str(p.get("state")) for p in polls})
    print(f"day {run.subject} round {run.round + 1} {label}: {run.figures[label]['cpu_percent']:.2f} %, "
          f"{run.figures[label]['wakeups_per_minute']:.0f} wake-ups a minute", file=sys.stderr, flush=True)


def run_day(sessions, server, bin_dir, args):
    """The tray app's day: every round's hidden busy pages side by side, each in its own
    session, so that one wait serves them all; within that wait, the plain pages idle visible,
    a batch of rounds at a time (each batch ended once measured, to spare the machine's memory)."""
    hidden = [DayRun(sessions.pop(), subject, "hidden", index) for index in range(args.hidden_rounds)
              for subject in HIDDEN_SUBJECTS]
    idle = [DayRun(sessions.pop(), subject, "idle", index) for index in range(args.idle_rounds)
            for subject in IDLE_SUBJECTS]
    events = []  # (moment, order, action, run, label): order keeps a window's close before a later open

    def schedule(moment, action, run, label=""):
        events.append((moment, len(events), action, run, label))
        events.sort(key=lambda event: (event[0], event[1]))

    try:
        for run in hidden:
            if start_day_run(run, server, bin_dir, args):
                time.sleep(1.0)
                run.launch.hide()
                run.hidden_at = time.monotonic()
                for delay in args.hidden_at:
                    schedule(run.hidden_at + delay, "open", run, f"hidden {delay:g} s")
        # The first batch starts once every early hidden window is open, so that no start
        # holds one back; each later one once the batch before is measured.
        batch_size = args.idle_batch * len(IDLE_SUBJECTS)
        first_batch = time.monotonic() + min(args.hidden_at, default=0) + 1
        for first in range(0, len(idle), batch_size):
            schedule(first_batch + (first // batch_size) * (args.idle_start + args.idle + 5), "start",
                     idle[first:first + batch_size])
        opened = {}
        while events:
            moment, _, action, run, label = events.pop(0)
            time.sleep(max(0.0, moment - time.monotonic()))
            if action == "start":
                for one in run:
                    if start_day_run(one, server, bin_dir, args):
                        schedule(one.loaded_at + args.idle_start, "open", one, "idle")
            elif action == "open":
                run.samples[label] = sample(run)
                opened[(id(run), label)] = time.monotonic()
                schedule(time.monotonic() + args.idle, "close", run, label)
            else:
                close_window(run, label, server, opened.pop((id(run), label)))
                if run.kind == "idle":
                    run.end()
        for run in hidden:
            if run.subject in SHOW_SUBJECTS and run.launch is not None:
                server.forget(("shown", run.page))
                requested = run.launch.show()
                shown = server.wait_for(("shown", run.page), 10.0, run.launch.running)
                run.figures["shown_ms"] = None if shown is None else (shown[0] - requested) * 1000
    finally:
        for run in hidden + idle:
            run.end()
    results = {"idle": {}, "hidden": {}}
    for run in hidden + idle:
        results[run.kind].setdefault(run.subject, []).append(run.figures)
    return results


def run_slow(session, bin_dir, args):
    """{subject: [figures]} of the tiny page over the delayed path with TLS: spawn to the first
    SYN, to the network process, and to DOMContentLoaded on the page's own clock."""
    import slow_link  # noqa: PLC0415 (needs root and namespaces: only this part of the bench does)

    results = {subject: [] for subject in SLOW_SUBJECTS}
    with tempfile.TemporaryDirectory() as folder, slow_link.SlowLink(args.rtt_ms) as link:
        authority = slow_link.TestAuthority(folder)
        authority.trust()
        server = page_server.PageServer(8443, link.listen(8443), authority.server_context())
        try:
            for round_index in range(args.warmup + args.slow_rounds):
                for subject in SLOW_SUBJECTS:
                    figures = slow_once(session, server, link, subject, bin_dir, args)
                    if round_index >= args.warmup:
                        results[subject].append(figures)
                    print(f"slow round {round_index + 1 - args.warmup} {subject}: {figures}", file=sys.stderr,
                          flush=True)
        finally:
            server.close()
    return results


def slow_once(session, server, link, subject, bin_dir, args):
    root = tempfile.mkdtemp(prefix=f"uxa-slow-{subject}-")
    server.start_run("tiny")
    launch = Launch(session, subject, root, server.url, bin_dir, args.lang, app="uxa-desktop-slow-path")
    seen = {launch.popen.pid}
    network_started = None
    try:
        loaded = server.wait_for("DOMContentLoaded", args.load_timeout, launch.running)
        # Read once the page is in, rather than watched for, so that the watching costs the
        # subject nothing while it starts; the start time is the kernel's.
        pids = process_tree.descendants(launch.popen.pid)
        seen.update(pids)
        network = [pid for pid, name in process_tree.names(pids).items() if name == NETWORK_PROCESS]
        if network:
            with contextlib.suppress(OSError):
                network_started = process_tree.start_seconds(network[0])
        syns = [moment for moment in link.syn_times() if moment >= launch.spawned]
        syn_ms = (syns[0] - launch.spawned) * 1000 if syns else None
        network_ms = None if network_started is None else (network_started - launch.spawned_boot) * 1000
        epoch = loaded[1].get("epoch_ms") if loaded else None
        return {"syn_ms": syn_ms, "network_process_ms": network_ms,
                "syn_after_network_ms": None if syn_ms is None or network_ms is None else syn_ms - network_ms,
                "dom_content_loaded_ms": None if epoch is None else epoch - launch.spawned_wall * 1000}
    finally:
        seen.update(process_tree.descendants(launch.popen.pid) if launch.running() else [])
        process_tree.end_all(sorted(seen), reap=launch.popen.poll)
        shutil.rmtree(root, ignore_errors=True)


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
                        help=f"start-up subjects, comma-separated, of {', '.join(LABELS)} "
                             f"(default {','.join(DEFAULT_SUBJECTS)})")
    parser.add_argument("--pages", default=",".join(page_server.START_PAGES),
                        help=f"comma-separated, of {', '.join(page_server.START_PAGES)} (default all)")
    parser.add_argument("--settle", type=float, default=2.0, help="seconds after load before PSS (default 2)")
    parser.add_argument("--hidden-for", type=float, default=3.0,
                        help="seconds a round's busy page stays hidden before it is shown (default 3)")
    parser.add_argument("--idle-start", type=float, default=30.0,
                        help="seconds after load when the visible idle window opens (default 30)")
    parser.add_argument("--idle", type=float, default=60.0, help="every CPU and wake-up window (default 60 s)")
    parser.add_argument("--idle-rounds", type=int, default=9,
                        help="plain pages idling visible, side by side, per subject (default 9; 0 for none)")
    parser.add_argument("--idle-batch", type=int, default=3,
                        help="rounds of idle plain pages running at once (default 3)")
    parser.add_argument("--hidden-rounds", type=int, default=9,
                        help="busy pages hidden, side by side, per subject (default 9; 0 for none)")
    parser.add_argument("--hidden-at", default="30,360",
                        help="seconds after hiding when the hidden windows open (default 30,360)")
    parser.add_argument("--slow-rounds", type=int, default=9,
                        help="counted rounds over the delayed path with TLS (default 9; 0 for none)")
    parser.add_argument("--rtt-ms", type=float, default=150.0, help="the delayed path's round trip (default 150)")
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
    unknown = [page for page in args.pages if page not in page_server.START_PAGES]
    if unknown:
        parser.error(f"unknown pages: {', '.join(unknown)}")
    args.hidden_at = [float(delay) for delay in args.hidden_at.split(",")]
    return args


def check_programs(bin_dir, subjects, slow):
    needed = {"app": "uxa-desktop-loopback", "app-unconfined": "uxa-desktop-loopback",
              "bare": "startup_bare_window", "bare-shm": "startup_bare_window",
              "bare-confined": "startup_bare_window"}
    programs = {"startup_map_watcher", "startup_x_request", *(needed[s] for s in subjects if s in needed)}
    if slow:
        programs.add("uxa-desktop-slow-path")
    for program in sorted(programs):
        if not os.access(bin_dir / program, os.X_OK):
            raise SystemExit(f"{bin_dir / program} is missing: build the startup_bench target first")
    if "chromium" in subjects and shutil.which("chromium") is None:
        raise SystemExit("chromium is not installed (scripts/setup installs it)")
    if "gnome-web" in subjects and shutil.which("epiphany") is None:
        raise SystemExit("GNOME Web is not installed (scripts/setup installs it)")


def main():
    args = parse_arguments()
    bin_dir = pathlib.Path(args.build).resolve() / "bin"
    check_programs(bin_dir, args.subjects, args.slow_rounds > 0)
    port = args.port or loopback_port(args.build)
    began = time.monotonic()
    server = page_server.PageServer(port)
    day_count = args.idle_rounds * len(IDLE_SUBJECTS) + args.hidden_rounds * len(HIDDEN_SUBJECTS)
    with contextlib.ExitStack() as stack:
        stack.callback(server.close)
        session = stack.enter_context(harness.start_session())
        # The day's sessions start before the bench becomes a subreaper, so that their bus
        # daemons, which fork away, stay out of every tree; they wait idle until the day.
        day_sessions = [stack.enter_context(harness.start_session()) for _ in range(day_count)]
        excluded = {pid for day in day_sessions for pid in (day._xvfb.pid, day.window_manager.popen.pid)}
        watcher = MapWatcher(bin_dir, session.env)
        stack.callback(watcher.close)
        excluded.add(x_requester(session, bin_dir).popen.pid)
        process_tree.become_subreaper()
        results = run_rounds(Bench(session, server, watcher, bin_dir, args, excluded), args)
        results.update(run_day(day_sessions, server, bin_dir, args))
        results["slow"] = run_slow(session, bin_dir, args) if args.slow_rounds > 0 else {}
    minutes = (time.monotonic() - began) / 60
    print(f"Date: {datetime.date.today().isoformat()}; {os.cpu_count()} CPUs; "
          f"{os.sysconf('SC_PHYS_PAGES') * os.sysconf('SC_PAGE_SIZE') / 2**30:.1f} GiB of memory; "
          f"{args.rounds} rounds after {args.warmup} warm-up; settle {args.settle:g} s; {args.idle_rounds} idle "
          f"and {args.hidden_rounds} hidden rounds side by side; {args.slow_rounds} rounds over a "
          f"{args.rtt_ms:g} ms path; {minutes:.1f} minutes in all")
    print()
    print(report.markdown(results, args.subjects, LABELS, args.pages))
    print()
    print("Median PSS per process name, tiny page:")
    print()
    print(report.breakdown(results["start"].get(args.pages[0], {}), args.subjects, LABELS))
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(results, out, indent=1)


if __name__ == "__main__":
    with contextlib.suppress(KeyboardInterrupt):
        main()
