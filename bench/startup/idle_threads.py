"""Who wakes up in an idle subject: context switches by process and thread, over a minute
starting 30 s after the tiny page loaded, window shown.

Threads are sampled every 100 ms, so one that starts and ends within the minute is counted
too (up to its last sample). With --strace, the web process's system calls over the same
minute are also counted by thread (strace -f -c cannot split by thread, so each call is
logged and summed here). Run in namespaces of its own, as the loopback build's port is fixed:

    unshare -mn bash -c 'ip link set lo up && python3 bench/startup/idle_threads.py --build build'

Standard library only.
"""

import argparse
import collections
import contextlib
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
import run

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402 (found through the path set just above)


def _read(path):
    with open(path, encoding="ascii", errors="replace") as file:
        return file.read()


def thread_switches(pids):
    """{(pid, tid, start): (process name, thread name, switches)}."""
    found = {}
    for pid in pids:
        with contextlib.suppress(OSError):
            process = _read(f"/proc/{pid}/comm").strip()
            for task in os.listdir(f"/proc/{pid}/task"):
                with contextlib.suppress(OSError, ValueError, IndexError):
                    stat = _read(f"/proc/{pid}/task/{task}/stat")
                    start = int(stat[stat.rindex(")") + 2:].split()[19])
                    status = _read(f"/proc/{pid}/task/{task}/status")
                    switches = sum(int(value) for value in
                                   re.findall(r"^(?:non)?voluntary_ctxt_switches:\s+(\d+)", status, re.M))
                    name = _read(f"/proc/{pid}/task/{task}/comm").strip()
                    found[(pid, int(task), start)] = (process, name, switches)
    return found


def strace_summary(log, names):
    """{(thread name, call): count} from an strace -f log."""
    counts = collections.Counter()
    with open(log, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            match = re.match(r"(?:\[pid\s+)?(\d+)\]?\s+\d\d:\d\d:\d\d\.\d+ (\w+)\(", line)
            if match:
                counts[(names.get(int(match.group(1)), match.group(1)), match.group(2))] += 1
    return counts


def measure(session, server, bin_dir, subject, start_after, seconds, use_strace, roots):
    root = tempfile.mkdtemp(prefix=f"uxa-idle-{subject}-")
    argv, extra = run.subject_command(subject, bin_dir, server.url, os.path.join(root, "profile"))
    env = {key: value for key, value in session.env.items() if not key.startswith("WEBKIT_")}
    env.update(run.private_folders(root))
    env.update(extra)
    env["LANG"] = "fr_FR.UTF-8"
    server.start_run("tiny")
    popen = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    seen = set()
    tracer = None
    try:
        loaded = server.wait_for("DOMContentLoaded", 60, lambda: popen.poll() is None)
        if loaded is None:
            raise SystemExit(f"{subject} did not load its page")
        time.sleep(max(0.0, loaded[0] + start_after - time.monotonic()))
        pids = process_tree.subject_processes(roots)
        seen.update(pids)
        if use_strace:
            web = [pid for pid in pids if _read(f"/proc/{pid}/comm").startswith("WebKitWebProces")]
            log = os.path.join(root, "strace.log")
            tracer = subprocess.Popen(["strace", "-f", "-tt", "-qq", "-o", log, "-p", str(web[0])],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1)
        first = thread_switches(pids)
        last = dict(first)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            time.sleep(0.1)
            pids = process_tree.subject_processes(roots)
            seen.update(pids)
            last.update(thread_switches(pids))
        by_thread = collections.Counter()
        names = {}
        for key, (process, thread, switches) in last.items():
            before = first[key][2] if key in first else 0
            by_thread[(process, thread)] += switches - before
            names[key[1]] = thread
        calls = None
        if tracer is not None:
            tracer.terminate()
            tracer.wait()
            calls = strace_summary(log, names)
        return by_thread, calls
    finally:
        if tracer is not None and tracer.poll() is None:
            tracer.kill()
        seen.update(process_tree.subject_processes(roots))
        seen.add(popen.pid)
        process_tree.end_all(sorted(seen), reap=popen.poll)
        shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--subjects", default="app,bare-confined")
    parser.add_argument("--start", type=float, default=30.0)
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--strace", action="store_true")
    arguments = parser.parse_args()
    bin_dir = pathlib.Path(arguments.build).resolve() / "bin"
    server = page_server.PageServer(run.loopback_port(arguments.build))
    try:
        with harness.start_session() as session:
            process_tree.become_subreaper()
            roots = {session._xvfb.pid, session.window_manager.popen.pid}
            for subject in arguments.subjects.split(","):
                by_thread, calls = measure(session, server, bin_dir, subject, arguments.start, arguments.seconds,
                                           arguments.strace, roots)
                per_minute = 60.0 / arguments.seconds
                total = sum(by_thread.values()) * per_minute
                print(f"{subject}: {total:.0f} switches a minute", flush=True)
                for (process, thread), count in sorted(by_thread.items(), key=lambda item: -item[1]):
                    if count:
                        print(f"  {process:16} {thread:16} {count * per_minute:6.0f}")
                if calls:
                    print("  web process system calls by thread:")
                    for (thread, call), count in calls.most_common(25):
                        print(f"    {thread:16} {call:18} {count * per_minute:6.0f}")
    finally:
        server.close()


if __name__ == "__main__":
    main()
