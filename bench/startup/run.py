"""Start-up benchmark: the application against a bare WebKitGTK window and Chromium's app mode.

Every subject opens the same page from a server on 127.0.0.1, in one virtual desktop session
(Xvfb, openbox, a private D-Bus session bus), each run with a fresh HOME and XDG folders so
no state carries over. Runs are interleaved subject by subject, after an uncounted warm-up
round that fills the file cache and starts the bus services for everyone alike. Every process
a run starts is killed before the next one.

    cmake --build BUILD --target startup_bench
    /usr/bin/python3 bench/startup/run.py --build BUILD --rounds 7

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
import time

import page_server
import process_tree
import report

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402 (found through the path set just above)

LABELS = {
    "app": "App (uxa-desktop-loopback)",
    "bare": "Bare WebKitGTK window",
    "bare-shm": "Bare window, DMA-BUF renderer off",
    "chromium": "Chromium --app",
}
DEFAULT_SUBJECTS = ["app", "bare", "chromium"]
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
    if subject == "bare":
        return [str(bin_dir / "startup_bare_window"), url], {}
    if subject == "bare-shm":
        return [str(bin_dir / "startup_bare_window"), url], {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}
    argv = ["chromium", f"--app={url}", f"--user-data-dir={profile}", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-quic", f"--window-size={WINDOW_SIZE[0]},{WINDOW_SIZE[1]}"]
    if os.geteuid() == 0:
        argv.append("--no-sandbox")  # Chromium refuses to start as root with its sandbox
    return argv, {}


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


class SubjectExited(Exception):
    """The subject ended before its page loaded: no figures, but the run may be tried again."""


class Bench:
    def __init__(self, session, server, bin_dir, args):
        self.session = session
        self.server = server
        self.bin_dir = bin_dir
        self.args = args
        self.session_roots = {session._xvfb.pid, session.window_manager.popen.pid}

    def run_once(self, subject):
        root = tempfile.mkdtemp(prefix=f"uxa-startup-{subject}-")
        log_path = os.path.join(root, "output.log")
        argv, extra = subject_command(subject, self.bin_dir, self.server.url, os.path.join(root, "profile"))
        # WebKit reads its rendering choice from the environment; only the subject that asks gets one.
        env = {key: value for key, value in self.session.env.items() if not key.startswith("WEBKIT_")}
        env.update(private_folders(root))
        env.update(extra)
        seen = set()
        popen = None
        try:
            with open(log_path, "wb") as log:
                self.server.start_run()
                spawned = time.monotonic()
                popen = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                         start_new_session=True)
                load = self.server.wait_for_load(self.args.load_timeout, lambda: popen.poll() is None)
            if load is None:
                seen.update(self.processes())
                with open(log_path, encoding="utf-8", errors="replace") as log:
                    tail = log.read()[-1500:]
                if popen.poll() is not None:
                    raise SubjectExited(f"{subject} exited with status {popen.returncode} before the page "
                                        f"loaded; output:\n{tail}")
                print(f"  {subject}: no DOMContentLoaded within {self.args.load_timeout:.0f} s; output:\n{tail}",
                      file=sys.stderr)
                return None
            first_request, loaded, page_report = load
            time.sleep(self.args.settle)
            pids = self.processes()
            seen.update(pids)
            pss = process_tree.pss_kib(pids)
            before = process_tree.cpu_ticks(pids)
            time.sleep(self.args.idle)
            pids = self.processes()
            seen.update(pids)
            used = process_tree.cpu_used(before, process_tree.cpu_ticks(pids))
            pss_by_name = {}
            for name, size in pss.values():
                pss_by_name[name] = pss_by_name.get(name, 0) + size
            return {
                "first_request_ms": (first_request - spawned) * 1000 if first_request else None,
                "dom_content_loaded_ms": (loaded - spawned) * 1000,
                "page_dom_content_loaded_ms": page_report.get("page_ms"),
                "pss_mib": sum(size for _, size in pss.values()) / 1024,
                "idle_cpu_percent": 100.0 * sum(used.values()) / (process_tree.CLOCK_TICKS * self.args.idle),
                "processes": len(pss),
                "pss_by_name": pss_by_name,
                "idle_ticks_by_name": used,
            }
        finally:
            if popen is not None:
                seen.update(self.processes())
                seen.add(popen.pid)
                process_tree.end_all(sorted(seen), reap=popen.poll)
            shutil.rmtree(root, ignore_errors=True)

    def processes(self):
        return process_tree.subject_processes(self.session_roots)

    def measure(self, subject):
        """Figures of one run, retrying runs whose subject ended early. The application hands
        off and exits when another instance of it, from another session on this machine,
        holds its single-instance socket; that run measures nothing, so it is tried again."""
        for attempt in range(1, self.args.attempts + 1):
            try:
                return self.run_once(subject)
            except SubjectExited as exited:
                print(f"  attempt {attempt}: {exited}", file=sys.stderr, flush=True)
                time.sleep(self.args.retry_delay)
        return None


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="the build folder (its bin/ holds the programs)")
    parser.add_argument("--rounds", type=int, default=7, help="counted rounds (default 7)")
    parser.add_argument("--warmup", type=int, default=1, help="uncounted rounds first (default 1)")
    parser.add_argument("--port", type=int, help="page server port (default: UXA_LOOPBACK_PORT of the build)")
    parser.add_argument("--subjects", default=",".join(DEFAULT_SUBJECTS),
                        help=f"comma-separated, of {', '.join(LABELS)} (default {','.join(DEFAULT_SUBJECTS)})")
    parser.add_argument("--settle", type=float, default=3.0, help="seconds after load before PSS (default 3)")
    parser.add_argument("--idle", type=float, default=10.0, help="idle window for CPU, seconds (default 10)")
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
    return args


def check_programs(bin_dir, subjects):
    needed = {"app": "uxa-desktop-loopback", "bare": "startup_bare_window", "bare-shm": "startup_bare_window"}
    for subject in subjects:
        if subject in needed and not os.access(bin_dir / needed[subject], os.X_OK):
            raise SystemExit(f"{bin_dir / needed[subject]} is missing: build the startup_bench target first")
    if "chromium" in subjects and shutil.which("chromium") is None:
        raise SystemExit("chromium is not installed (scripts/setup installs it)")


def main():
    args = parse_arguments()
    bin_dir = pathlib.Path(args.build).resolve() / "bin"
    check_programs(bin_dir, args.subjects)
    port = args.port or loopback_port(args.build)
    results = {subject: [] for subject in args.subjects}
    server = page_server.PageServer(port)
    try:
        with harness.start_session() as session:
            # Set only now, so the session's bus daemon, which forks away, stays out of every tree.
            process_tree.become_subreaper()
            bench = Bench(session, server, bin_dir, args)
            for round_index in range(args.warmup + args.rounds):
                counted = round_index >= args.warmup
                for subject in args.subjects:
                    figures = bench.measure(subject)
                    if counted:
                        results[subject].append(figures or {metric: None for metric, _, _ in report.METRICS}
                                                | {"pss_by_name": {}, "idle_ticks_by_name": {}})
                    kind = f"round {round_index - args.warmup + 1}" if counted else "warm-up"
                    if figures:
                        print(f"{kind} {subject}: first request {figures['first_request_ms']:.0f} ms, "
                              f"DOMContentLoaded {figures['dom_content_loaded_ms']:.0f} ms, "
                              f"PSS {figures['pss_mib']:.0f} MiB in {figures['processes']} processes, "
                              f"idle CPU {figures['idle_cpu_percent']:.2f} %", file=sys.stderr, flush=True)
    finally:
        server.close()
    print(f"Date: {datetime.date.today().isoformat()}; {os.cpu_count()} CPUs; "
          f"{os.sysconf('SC_PHYS_PAGES') * os.sysconf('SC_PAGE_SIZE') / 2**30:.1f} GiB of memory; "
          f"{args.rounds} rounds after {args.warmup} warm-up, settle {args.settle:g} s, idle window {args.idle:g} s")
    print()
    print(report.markdown(results, args.subjects, LABELS, args.idle, process_tree.CLOCK_TICKS))
    print()
    print("Median PSS and idle clock ticks per process name:")
    print()
    print(report.breakdown(results, args.subjects, LABELS))
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(results, out, indent=1)


if __name__ == "__main__":
    with contextlib.suppress(KeyboardInterrupt):
        main()
