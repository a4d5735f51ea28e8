"""The results tables: the application's paired ratios to each peer first, then each
subject's own figures, then the targets the application must meet."""

import statistics

# (key, title, format). Idle CPU is counted in clock ticks; a difference of one tick over the
# idle window is the resolution of the measurement, not work of our own.
METRICS = [
    ("first_request_ms", "Spawn to first page request (ms)", "{:.0f}"),
    ("window_map_ms", "Spawn to window mapped (ms)", "{:.0f}"),
    ("dom_content_loaded_ms", "Spawn to DOMContentLoaded (ms)", "{:.0f}"),
    ("first_paint_ms", "Spawn to first paint (ms)", "{:.0f}"),
    ("pss_mib", "PSS of the process tree (MiB)", "{:.0f}"),
    ("idle_cpu_percent", "Idle CPU of the tree (% of one core)", "{:.2f}"),
    ("wakeups_per_minute", "Idle wake-ups of the tree (per minute)", "{:.0f}"),
]
RATIO_METRICS = ["window_map_ms", "dom_content_loaded_ms", "first_paint_ms", "pss_mib"]
FLOOR = "bare-shm"
# The app confines its web processes and the floor does not; this floor does, like for like.
CONFINED_FLOOR = "bare-confined"
FLOOR_NAMES = {FLOOR: "the floor's", CONFINED_FLOOR: "the sandboxed floor's"}


def summary(values):
    """(median, min, max) of the values that were measured, or None when there are none."""
    values = [value for value in values if value is not None]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def paired_ratio(ours, theirs, metric):
    """Median over the rounds where both were measured of ours / theirs, or None."""
    ratios = [a[metric] / b[metric] for a, b in zip(ours, theirs)
              if a.get(metric) is not None and b.get(metric) and b[metric] > 0]
    return statistics.median(ratios) if ratios else None


def _cell(values, fmt):
    stats = summary(values)
    if stats is None:
        return "n/a"
    median, low, high = stats
    return f"{fmt.format(median)} ({fmt.format(low)}–{fmt.format(high)})"


def ratio_table(results, subjects, labels, pages):
    peers = [subject for subject in subjects if subject != "app"]
    titles = dict((key, title) for key, title, _ in METRICS)
    lines = ["| paired median, app / peer | " + " | ".join(labels[p] for p in peers) + " |",
             "|---|" + "---|" * len(peers)]
    for metric in RATIO_METRICS:
        for page in pages:
            runs = results.get(page, {})
            cells = []
            for peer in peers:
                ratio = paired_ratio(runs.get("app", []), runs.get(peer, []), metric)
                cells.append("n/a" if ratio is None else f"{ratio:.2f}")
            lines.append(f"| {titles[metric]}, {page} page | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def absolute_table(results, subjects, labels, page):
    runs = results.get(page, {})
    lines = [f"| {page} page | " + " | ".join(labels[s] for s in subjects) + " |",
             "|---|" + "---|" * len(subjects)]
    for metric, title, fmt in METRICS:
        values = [[run.get(metric) for run in runs.get(s, [])] for s in subjects]
        if all(value is None for column in values for value in column):
            continue
        lines.append(f"| {title} | " + " | ".join(_cell(column, fmt) for column in values) + " |")
    lines.append("| Runs that loaded | " + " | ".join(
        f"{sum(r.get('dom_content_loaded_ms') is not None for r in runs.get(s, []))}/{len(runs.get(s, []))}"
        for s in subjects) + " |")
    return "\n".join(lines)


def targets(results, pages, idle_window_s, clock_ticks):
    """[(target, verdict)] for the application against each floor that ran, from the paired ratios."""
    def ratio_check(metric, page, floor, limit, label):
        runs = results.get(page, {})
        ratio = paired_ratio(runs.get("app", []), runs.get(floor, []), metric)
        if ratio is None:
            return label, "not measured"
        return label, f"{'met' if ratio <= limit else 'missed'} ({ratio:.2f}×)"

    checks = []
    for floor, name in FLOOR_NAMES.items():
        if floor == CONFINED_FLOOR and floor not in results.get(pages[0], {}):
            continue
        for page in pages:
            checks.append(ratio_check("dom_content_loaded_ms", page, floor, 0.95,
                                      f"DOMContentLoaded ≤ 0.95 × {name}, {page} page"))
            checks.append(ratio_check("first_paint_ms", page, floor, 0.95,
                                      f"First paint ≤ 0.95 × {name}, {page} page"))
        checks.append(ratio_check("pss_mib", pages[0], floor, 1.0, f"PSS ≤ 1.0 × {name}, {pages[0]} page"))
    runs = results.get(pages[0], {})
    ours = summary(run.get("idle_cpu_percent") for run in runs.get("app", []))
    floor = summary(run.get("idle_cpu_percent") for run in runs.get(FLOOR, []))
    label = "No idle CPU of our own (≤ the floor's + one clock tick)"
    if ours is None or floor is None:
        checks.append((label, "not measured"))
    else:
        extra = ours[0] - floor[0]
        tick_percent = 100.0 / (clock_ticks * idle_window_s)
        verdict = "met" if extra <= tick_percent + 1e-9 else f"missed by {extra - tick_percent:.2f} points"
        checks.append((label, f"{verdict} ({ours[0]:.2f} % against {floor[0]:.2f} %)"))
    return checks


def markdown(results, subjects, labels, pages, idle_window_s, clock_ticks):
    lines = [ratio_table(results, subjects, labels, pages), ""]
    for page in pages:
        lines += [absolute_table(results, subjects, labels, page), ""]
    lines += ["Median (min–max). Targets for the application:", ""]
    lines += [f"- {label}: {verdict}" for label, verdict in targets(results, pages, idle_window_s, clock_ticks)]
    return "\n".join(lines)


def breakdown(runs_by_subject, subjects, labels):
    """Median PSS, idle ticks and idle wake-ups per minute per process name."""
    lines = []
    for subject in subjects:
        runs = [run for run in runs_by_subject.get(subject, []) if run.get("pss_by_name")]
        idle_runs = [run for run in runs if run.get("idle_ticks_by_name") is not None]
        names = sorted({name for run in runs for name in run["pss_by_name"]})
        parts = []
        for name in names:
            part = f"{name} {statistics.median(run['pss_by_name'].get(name, 0) for run in runs) / 1024:.0f} MiB"
            if idle_runs:
                ticks = statistics.median(run["idle_ticks_by_name"].get(name, 0) for run in idle_runs)
                wakeups = statistics.median(run["wakeups_by_name"].get(name, 0) for run in idle_runs)
                part += f" / {ticks:g} ticks / {wakeups:.0f} wake-ups a minute"
            parts.append(part)
        lines.append(f"- {labels[subject]}: " + ("; ".join(parts) if parts else "n/a"))
    return "\n".join(lines)
