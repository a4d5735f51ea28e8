"""The results tables: the application's paired ratios to each peer first, then each
subject's own figures, then the day's and the delayed path's, then the targets the
application must meet, each met or not."""

import statistics

# (key, title, format) of a start-up run.
METRICS = [
    ("first_request_ms", "Spawn to first page request (ms)", "{:.0f}"),
    ("window_map_ms", "Spawn to window mapped (ms)", "{:.0f}"),
    ("dom_content_loaded_ms", "Spawn to DOMContentLoaded (ms)", "{:.0f}"),
    ("first_paint_ms", "Spawn to first paint (ms)", "{:.0f}"),
    ("pss_mib", "PSS of the process tree (MiB)", "{:.0f}"),
]
RATIO_METRICS = ["window_map_ms", "dom_content_loaded_ms", "first_paint_ms", "pss_mib"]
# The app confines its web processes; so does this floor, like for like. Every target reads
# against it; the unconfined window stays in the tables for information.
FLOOR = "bare-confined"
PEER = "chromium"
PAGE_TITLES = {"tiny": "tiny page", "literals": "literal-heavy page (2 MB of record literals)",
               "dom": "DOM-heavy page (a 5,000-row table)", "warm": "warm start, literal-heavy page cached"}
DAY_METRICS = [("cpu_percent", "CPU (% of one core)", "{:.2f}"), ("wakeups_per_minute", "Wake-ups a minute", "{:.0f}"),
               ("web_wakeups_per_minute", "Web process wake-ups a minute", "{:.0f}"),
               ("timer_per_s", "Page timer runs a second", "{:.1f}"), ("frames_per_s", "Page frames a second", "{:.1f}"),
               ("polls", "Page fetches a minute", "{:.0f}")]
SLOW_METRICS = [("syn_ms", "Spawn to first SYN (ms)", "{:.0f}"),
                ("network_process_ms", "Spawn to network process (ms, to 10 ms)", "{:.0f}"),
                ("syn_after_network_ms", "Network process to first SYN (ms, to 10 ms)", "{:.0f}"),
                ("dom_content_loaded_ms", "Spawn to DOMContentLoaded (ms, page's clock)", "{:.0f}")]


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


def paired_difference(ours, theirs, metric):
    """Median over the rounds where both were measured of ours - theirs, or None."""
    differences = [a[metric] - b[metric] for a, b in zip(ours, theirs)
                   if a.get(metric) is not None and b.get(metric) is not None]
    return statistics.median(differences) if differences else None


def _cell(values, fmt):
    stats = summary(values)
    if stats is None:
        return "n/a"
    median, low, high = stats
    return f"{fmt.format(median)} ({fmt.format(low)}–{fmt.format(high)})"


def _ratio(value):
    return "n/a" if value is None else f"{value:.2f}"


def ratio_table(start, subjects, labels, pages):
    peers = [subject for subject in subjects if subject != "app"]
    titles = dict((key, title) for key, title, _ in METRICS)
    lines = ["| paired median, app / peer | " + " | ".join(labels[p] for p in peers) + " |",
             "|---|" + "---|" * len(peers)]
    for metric in RATIO_METRICS:
        for page in pages:
            runs = start.get(page, {})
            cells = [_ratio(paired_ratio(runs.get("app", []), runs.get(peer, []), metric)) for peer in peers]
            lines.append(f"| {titles[metric]}, {page} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def absolute_table(start, subjects, labels, page):
    runs = start.get(page, {})
    lines = [f"| {PAGE_TITLES.get(page, page)} | " + " | ".join(labels[s] for s in subjects) + " |",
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


def warm_table(start, subjects, labels):
    """What the second start on a profile that cached the bundle gains over a cold one."""
    if "warm" not in start or "literals" not in start:
        return ""
    lines = ["| paired median, warm / cold start, literal-heavy page | " + " | ".join(labels[s] for s in subjects)
             + " |", "|---|" + "---|" * len(subjects)]
    for metric, title in (("dom_content_loaded_ms", "DOMContentLoaded"), ("first_paint_ms", "First paint")):
        cells = [_ratio(paired_ratio(start["warm"].get(s, []), start["literals"].get(s, []), metric))
                 for s in subjects]
        lines.append(f"| {title} | " + " | ".join(cells) + " |")
    lines.append("| Second starts that asked for the cached script again | " + " | ".join(
        f"{sum(bool(run.get('cached_script_requests')) for run in start['warm'].get(s, []))}"
        f"/{len(start['warm'].get(s, []))}" for s in subjects) + " |")
    return "\n".join(lines)


def day_table(runs_by_subject, labels, window):
    subjects = list(runs_by_subject)
    lines = [f"| {window} | " + " | ".join(labels[s] for s in subjects) + " |", "|---|" + "---|" * len(subjects)]
    for metric, title, fmt in DAY_METRICS:
        values = [[run.get(window, {}).get(metric) for run in runs_by_subject[s]] for s in subjects]
        if all(value is None for column in values for value in column):
            continue
        lines.append(f"| {title} | " + " | ".join(_cell(column, fmt) for column in values) + " |")
    lines.append("| Rounds measured | " + " | ".join(
        f"{sum(window in run for run in runs_by_subject[s])}/{len(runs_by_subject[s])}" for s in subjects) + " |")
    return "\n".join(lines)


def _window_runs(runs, window):
    return [run.get(window, {}) for run in runs]


def slow_table(slow, labels):
    subjects = list(slow)
    lines = ["| tiny page over a 150 ms path with TLS | " + " | ".join(labels[s] for s in subjects) + " |",
             "|---|" + "---|" * len(subjects)]
    for metric, title, fmt in SLOW_METRICS:
        lines.append(f"| {title} | " + " | ".join(_cell([r.get(metric) for r in slow[s]], fmt) for s in subjects)
                     + " |")
    return "\n".join(lines)


def targets(results, pages):
    """[(target, verdict)] for the application against the sandboxed floor and Chromium."""
    checks = []

    def check(label, value, limit, shown="{:.2f}×", at_least=False):
        if value is None:
            checks.append((label, "not measured"))
            return
        met = value >= limit if at_least else value <= limit
        checks.append((label, f"{'met' if met else 'not met'} ({shown.format(value)})"))

    start = results.get("start", {})
    limits = {"tiny": (0.95, 0.95, 1.0), "literals": (1.0, 1.0, None), "dom": (1.0, 1.0, None)}
    for page in pages:
        if page not in limits:
            continue
        runs = start.get(page, {})
        ours, floor = runs.get("app", []), runs.get(FLOOR, [])
        loaded, painted, mapped = limits[page]
        check(f"DOMContentLoaded ≤ {loaded} × the sandboxed floor's, {page} page",
              paired_ratio(ours, floor, "dom_content_loaded_ms"), loaded)
        check(f"First paint ≤ {painted} × the sandboxed floor's, {page} page",
              paired_ratio(ours, floor, "first_paint_ms"), painted)
        if mapped is not None:
            check(f"Window mapped ≤ {mapped} × the sandboxed floor's, {page} page",
                  paired_ratio(ours, floor, "window_map_ms"), mapped)
    for page in pages:
        if page in limits:
            runs = start.get(page, {})
            check(f"PSS ≤ 1.02 × the sandboxed floor's, {page} page",
                  paired_ratio(runs.get("app", []), runs.get(FLOOR, []), "pss_mib"), 1.02)

    hidden = results.get("hidden", {})
    for window, limit in (("hidden 360 s", 1.0), ("hidden 30 s", 1.5)):
        ours, peer = _window_runs(hidden.get("app", []), window), _window_runs(hidden.get(PEER, []), window)
        for metric, name in (("cpu_percent", "CPU"), ("wakeups_per_minute", "wake-ups")):
            check(f"Hidden busy page, {name}, {window.split()[1]} s after hiding: ≤ {limit} × Chromium minimized",
                  paired_ratio(ours, peer, metric), limit)

    idle = results.get("idle", {})
    ours, floor = _window_runs(idle.get("app", []), "idle"), _window_runs(idle.get(FLOOR, []), "idle")
    check("Plain page idle and visible: web process wake-ups ≤ the sandboxed floor's + 5 a minute",
          paired_difference(ours, floor, "web_wakeups_per_minute"), 5.0, "{:+.0f} a minute")

    shows = results.get("show", {})
    pairs = [a / b for a, b in zip(shows.get("app", []), shows.get(PEER, [])) if a is not None and b]
    check("Show from hidden to the second frame ≤ 0.3 × Chromium's restore",
          statistics.median(pairs) if pairs else None, 0.3)
    sign_in = summary(run.get("sign_in_ms") for run in start.get("tiny", {}).get("app", []))
    check("Sign-in link to the server's request < 20 ms", sign_in[0] if sign_in else None, 20.0, "{:.1f} ms")

    slow = results.get("slow", {})
    ours, floor = slow.get("app", []), slow.get(FLOOR, [])
    lead = paired_difference(floor, ours, "syn_ms")
    check("150 ms path with TLS: first SYN ≥ 30 ms before the sandboxed floor's", lead, 30.0, "{:.0f} ms ahead",
          at_least=True)
    check("150 ms path with TLS: DOMContentLoaded ≤ 0.95 × the sandboxed floor's, tiny page",
          paired_ratio(ours, floor, "dom_content_loaded_ms"), 0.95)
    return checks


def markdown(results, subjects, labels, pages):
    start = results.get("start", {})
    lines = [ratio_table(start, subjects, labels, pages), ""]
    for page in pages:
        lines += [absolute_table(start, subjects, labels, page), ""]
    warm = warm_table(start, subjects, labels)
    if warm:
        lines += [warm, ""]
    shows = results.get("show", {})
    if shows:
        lines += ["| Show a busy page hidden 3 s, to its second frame (ms) | " + " | ".join(labels[s] for s in shows)
                  + " |", "|---|" + "---|" * len(shows),
                  "| Alt+Space for the app, a restore for Chromium | " +
                  " | ".join(_cell(shows[s], "{:.0f}") for s in shows) + " |", ""]
    hidden = results.get("hidden", {})
    windows = sorted({window for runs in hidden.values() for run in runs for window in run
                      if window.startswith("hidden")}, key=lambda window: float(window.split()[1]))
    for window in windows:
        lines += [day_table(hidden, labels, window), ""]
    if any("shown_ms" in run for runs in hidden.values() for run in runs):
        shown = {s: [run.get("shown_ms") for run in runs] for s, runs in hidden.items()
                 if any("shown_ms" in run for run in runs)}
        lines += ["| Show after the day's hidden minutes, to the second frame (ms) | " +
                  " | ".join(labels[s] for s in shown) + " |", "|---|" + "---|" * len(shown),
                  "| Median (min–max) | " + " | ".join(_cell(v, "{:.0f}") for v in shown.values()) + " |", ""]
    idle = results.get("idle", {})
    if idle:
        lines += [day_table(idle, labels, "idle"), ""]
    slow = results.get("slow", {})
    if slow:
        lines += [slow_table(slow, labels), ""]
    sign_in = summary(run.get("sign_in_ms") for run in start.get("tiny", {}).get("app", []))
    if sign_in:
        lines += [f"Sign-in link, second launch's spawn to the server's request: {sign_in[0]:.1f} ms "
                  f"({sign_in[1]:.1f}–{sign_in[2]:.1f}).", ""]
    lines += ["Median (min–max). Targets for the application:", ""]
    lines += [f"- {label}: {verdict}" for label, verdict in targets(results, pages)]
    return "\n".join(lines)


def breakdown(runs_by_subject, subjects, labels):
    """Median PSS per process name."""
    lines = []
    for subject in subjects:
        runs = [run for run in runs_by_subject.get(subject, []) if run.get("pss_by_name")]
        names = sorted({name for run in runs for name in run["pss_by_name"]})
        parts = [f"{name} {statistics.median(run['pss_by_name'].get(name, 0) for run in runs) / 1024:.0f} MiB"
                 for name in names]
        lines.append(f"- {labels[subject]}: " + ("; ".join(parts) if parts else "n/a"))
    return "\n".join(lines)
