"""The results table: medians with their range, and the targets the application must meet."""

import statistics

# Idle CPU is counted in clock ticks; a difference of one tick over the idle window is the
# resolution of the measurement, not work of our own.
METRICS = [
    ("first_request_ms", "Spawn to first page request (ms)", "{:.0f}"),
    ("dom_content_loaded_ms", "Spawn to DOMContentLoaded (ms)", "{:.0f}"),
    ("pss_mib", "PSS of the process tree (MiB)", "{:.0f}"),
    ("idle_cpu_percent", "Idle CPU of the tree (% of one core)", "{:.2f}"),
]


def summary(values):
    """(median, min, max) of the values that were measured, or None when there are none."""
    values = [value for value in values if value is not None]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def _cell(values, fmt):
    stats = summary(values)
    if stats is None:
        return "n/a"
    median, low, high = stats
    return f"{fmt.format(median)} ({fmt.format(low)}–{fmt.format(high)})"


def _median(results, subject, metric):
    stats = summary(run[metric] for run in results.get(subject, []))
    return None if stats is None else stats[0]


def targets(results, idle_window_s, clock_ticks):
    """[(target, verdict)] for the application against the other subjects' medians."""
    def ratio_check(metric, other, limit, unit, label):
        ours, theirs = _median(results, "app", metric), _median(results, other, metric)
        if ours is None or theirs is None:
            return label, "not measured"
        allowed = limit * theirs
        verdict = "met" if ours <= allowed else f"missed by {ours - allowed:.0f} {unit}"
        return label, f"{verdict} ({ours:.0f} {unit} against {theirs:.0f} {unit}, {ours / theirs:.2f}×)"

    checks = [
        ratio_check("dom_content_loaded_ms", "chromium", 0.8, "ms", "DOMContentLoaded ≤ 0.8 × Chromium's"),
        ratio_check("dom_content_loaded_ms", "bare", 1.0, "ms", "DOMContentLoaded ≤ bare WebKitGTK window's"),
        ratio_check("pss_mib", "chromium", 0.6, "MiB", "PSS ≤ 0.6 × Chromium's"),
    ]
    ours, bare = _median(results, "app", "idle_cpu_percent"), _median(results, "bare", "idle_cpu_percent")
    tick_percent = 100.0 / (clock_ticks * idle_window_s)
    label = "No idle CPU of our own (≤ bare window's + one clock tick)"
    if ours is None or bare is None:
        checks.append((label, "not measured"))
    else:
        extra = ours - bare
        verdict = "met" if extra <= tick_percent + 1e-9 else f"missed by {extra - tick_percent:.2f} points"
        checks.append((label, f"{verdict} ({ours:.2f} % against {bare:.2f} %)"))
    return checks


def markdown(results, subjects, labels, idle_window_s, clock_ticks):
    lines = ["| Measure | " + " | ".join(labels[s] for s in subjects) + " |",
             "|---|" + "---|" * len(subjects)]
    for metric, title, fmt in METRICS:
        lines.append(f"| {title} | " + " | ".join(_cell([r[metric] for r in results.get(s, [])], fmt)
                                                 for s in subjects) + " |")
    lines.append("| Runs that loaded | " + " | ".join(
        f"{sum(r['dom_content_loaded_ms'] is not None for r in results.get(s, []))}/{len(results.get(s, []))}"
        for s in subjects) + " |")
    lines += ["", "Median (min–max). Targets for the application:", ""]
    lines += [f"- {label}: {verdict}" for label, verdict in targets(results, idle_window_s, clock_ticks)]
    return "\n".join(lines)


def breakdown(results, subjects, labels):
    """Median PSS and idle ticks per process name, to show where each subject spends."""
    lines = []
    for subject in subjects:
        runs = [run for run in results.get(subject, []) if run["pss_by_name"]]
        names = sorted({name for run in runs for name in run["pss_by_name"]})
        parts = []
        for name in names:
            pss = statistics.median(run["pss_by_name"].get(name, 0) for run in runs) / 1024
            ticks = statistics.median(run["idle_ticks_by_name"].get(name, 0) for run in runs)
            parts.append(f"{name} {pss:.0f} MiB / {ticks:g} ticks")
        lines.append(f"- {labels[subject]}: " + ("; ".join(parts) if parts else "n/a"))
    return "\n".join(lines)
