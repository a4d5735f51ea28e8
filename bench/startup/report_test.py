"""The bench's verdicts: a target read the wrong way round, or against the wrong subject,
would print "met" for a figure that misses it."""

import unittest

import report


def start_runs(app, floor, metric):
    return {"app": [{metric: value} for value in app], report.FLOOR: [{metric: value} for value in floor],
            "bare-shm": [{metric: 1.0} for _ in app]}


def verdict(results, pages, label_start):
    found = [verdict for label, verdict in report.targets(results, pages) if label.startswith(label_start)]
    if len(found) != 1:
        raise AssertionError(f"{len(found)} targets start with {label_start!r}")
    return found[0]


class TargetTest(unittest.TestCase):
    def test_start_up_ratios_are_paired_medians_against_the_sandboxed_floor(self):
        cases = [
            # (app, floor, verdict): round by round ratios 0.9, 0.9, 1.2 give a median of 0.9.
            ([90, 180, 120], [100, 200, 100], "met (0.90×)"),
            ([100, 200, 130], [100, 200, 100], "not met (1.00×)"),
            # A round the app did not load leaves the pairs of the others.
            ([None, 90, 90], [100, 100, 100], "met (0.90×)"),
        ]
        for app, floor, expected in cases:
            with self.subTest(app=app, floor=floor):
                results = {"start": {"tiny": start_runs(app, floor, "dom_content_loaded_ms")}}
                self.assertEqual(verdict(results, ["tiny"], "DOMContentLoaded ≤ 0.95"), expected)

    def test_heavy_pages_allow_the_floor_itself(self):
        results = {"start": {page: start_runs([100, 100], [100, 100], "first_paint_ms") for page in ("literals", "dom")}}
        self.assertEqual(verdict(results, ["literals", "dom"], "First paint ≤ 1.0 × the sandboxed floor's, dom"),
                         "met (1.00×)")

    def test_hidden_page_reads_against_chromium_at_each_delay(self):
        def runs(values):
            return [{"hidden 30 s": {"cpu_percent": early}, "hidden 360 s": {"cpu_percent": late}}
                    for early, late in values]
        results = {"hidden": {"app": runs([(0.6, 0.3), (0.6, 0.3)]), report.FLOOR: runs([(9, 9), (9, 9)]),
                              "chromium": runs([(0.5, 0.2), (0.5, 0.2)])}}
        self.assertEqual(verdict(results, [], "Hidden busy page, CPU, 30 s"), "met (1.20×)")
        self.assertEqual(verdict(results, [], "Hidden busy page, CPU, 360 s"), "not met (1.50×)")

    def test_idle_wake_ups_allow_five_a_minute_above_the_floor(self):
        cases = [([45, 49], [40, 44], "met (+5 a minute)"), ([52, 50], [40, 44], "not met (+9 a minute)")]
        for app, floor, expected in cases:
            with self.subTest(app=app):
                results = {"idle": {"app": [{"idle": {"web_wakeups_per_minute": v}} for v in app],
                                    report.FLOOR: [{"idle": {"web_wakeups_per_minute": v}} for v in floor]}}
                self.assertEqual(verdict(results, [], "Plain page idle"), expected)

    def test_the_first_syn_must_lead_the_floor_s(self):
        cases = [([250, 260], [290, 300], "met (40 ms ahead)"), ([290, 300], [250, 260], "not met (-40 ms ahead)")]
        for app, floor, expected in cases:
            with self.subTest(app=app):
                results = {"slow": {"app": [{"syn_ms": v} for v in app], report.FLOOR: [{"syn_ms": v} for v in floor]}}
                self.assertEqual(verdict(results, [], "150 ms path with TLS: first SYN"), expected)

    def test_show_and_sign_in(self):
        results = {"show": {"app": [40, None, 50], "chromium": [200, 190, 100]},
                   "start": {"tiny": {"app": [{"sign_in_ms": 13.0}, {"sign_in_ms": 25.0}, {"sign_in_ms": 14.0}]}}}
        self.assertEqual(verdict(results, ["tiny"], "Show from hidden"), "not met (0.35×)")
        self.assertEqual(verdict(results, ["tiny"], "Sign-in link"), "met (14.0 ms)")

    def test_a_figure_nobody_measured_says_so(self):
        self.assertEqual(verdict({}, ["tiny"], "150 ms path with TLS: DOMContentLoaded"), "not measured")


if __name__ == "__main__":
    unittest.main()
