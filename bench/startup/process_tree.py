"""What a subject's processes cost, read from /proc.

A subject is every process below the benchmark except the desktop session's own. The
benchmark makes itself a child subreaper, so a helper that a subject double-forks away (a
crash handler, say) lands below the benchmark and still counts, and is still ended.
"""

import contextlib
import ctypes
import os
import signal
import time

_PR_SET_CHILD_SUBREAPER = 36
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def _stat_fields(pid):
    """The fields of /proc/PID/stat after the command name, which may hold spaces."""
    with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as stat:
        text = stat.read()
    return text[text.rindex(")") + 2:].split()


def _processes():
    """{pid: (state, parent pid)} of every process on the machine."""
    processes = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            with contextlib.suppress(OSError, ValueError, IndexError):
                fields = _stat_fields(entry)
                processes[int(entry)] = (fields[0], int(fields[1]))
    return processes


def _running_children():
    """{parent pid: [pids of its running children]}."""
    children = {}
    for pid, (state, parent) in _processes().items():
        if state != "Z":
            children.setdefault(parent, []).append(pid)
    return children


def _trees(children, roots):
    """The roots and every pid below them in `children`."""
    found = []
    pending = list(roots)
    while pending:
        pid = pending.pop()
        found.append(pid)
        pending.extend(children.get(pid, []))
    return found


def subject_processes(excluded_roots):
    """Running pids below this process, leaving out the trees rooted at excluded_roots."""
    children = _running_children()
    return _trees(children, [pid for pid in children.get(os.getpid(), []) if pid not in excluded_roots])


def descendants(root):
    """root and the running pids below it."""
    return _trees(_running_children(), [root])


def start_seconds(pid):
    """When the process started, in seconds on CLOCK_BOOTTIME, to one clock tick."""
    return int(_stat_fields(pid)[19]) / CLOCK_TICKS


def names(pids):
    """{pid: name} of the pids still running."""
    return {pid: _name(pid) for pid in pids}


def _name(pid):
    with contextlib.suppress(OSError):
        with open(f"/proc/{pid}/comm", encoding="utf-8", errors="replace") as comm:
            return comm.read().strip()
    return "?"


def pss_kib(pids):
    """{pid: (name, PSS in KiB)} of the pids that still have an address space."""
    sizes = {}
    for pid in pids:
        with contextlib.suppress(OSError):
            with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        sizes[pid] = (_name(pid), int(line.split()[1]))
                        break
    return sizes


def cpu_ticks(pids):
    """{(pid, start time): (name, ticks)}: user and system time of each process and of the
    children it has reaped, keyed so that a reused pid is not taken for the same process."""
    ticks = {}
    for pid in pids:
        with contextlib.suppress(OSError, ValueError, IndexError):
            fields = _stat_fields(pid)
            # After the name: state is [0], utime..cstime are [11]..[14], starttime is [19].
            ticks[(pid, int(fields[19]))] = (_name(pid), sum(int(value) for value in fields[11:15]))
    return ticks


def context_switches(pids):
    """{(pid, thread id, thread start time): (name, switches)}: the voluntary and involuntary
    context switches of every thread of each process. Each one is a time the process woke up or
    was preempted, which is what keeps an idle machine's processor out of its sleep states.
    Threads are kept apart because one that ends between two samples takes its count with it,
    and keyed by their own start time because a thread id is reused within the process: a new
    thread taken for an old one would subtract the old one's count from its own."""
    switches = {}
    for pid in pids:
        with contextlib.suppress(OSError, ValueError, IndexError):
            name = _name(pid)
            for task in os.listdir(f"/proc/{pid}/task"):
                with contextlib.suppress(OSError, ValueError, IndexError):
                    start = int(_stat_fields(f"{pid}/task/{task}")[19])
                    with open(f"/proc/{pid}/task/{task}/status", encoding="ascii", errors="replace") as status:
                        total = sum(int(line.split()[1]) for line in status
                                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")))
                    switches[(pid, int(task), start)] = (name, total)
    return switches


def spent_between(before, after):
    """{name: amount} spent between two samples of cpu_ticks or context_switches; a process
    born in between counts whole."""
    used = {}
    for key, (name, total) in after.items():
        spent = total - before[key][1] if key in before else total
        used[name] = used.get(name, 0) + spent
    return used


def _reap_own_zombies():
    """Reaps the dead children of this process: as a subreaper it inherits those of the subjects."""
    for pid, (state, parent) in _processes().items():
        if state == "Z" and parent == os.getpid():
            with contextlib.suppress(ChildProcessError):
                os.waitpid(pid, os.WNOHANG)


def end_all(pids, reap, timeout=10.0):
    """Kills every pid, reaps what comes back to this process, and waits until none is left,
    not even as a zombie that would come back here once its parent is gone."""
    for pid in pids:
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGKILL)
    deadline = time.monotonic() + timeout
    while True:
        reap()
        _reap_own_zombies()
        processes = _processes()
        left = [pid for pid in pids if pid in processes]
        if not left:
            return
        if time.monotonic() > deadline:
            raise RuntimeError(f"processes still present after SIGKILL: {left}")
        time.sleep(0.05)
