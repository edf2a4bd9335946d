#!/usr/bin/env python3
"""Runs results_table.py on the fixed results in testdata/ and checks the table it writes: medians
picked or computed, ratios and met/missed marks, and that only the text between the markers
changes. Nothing here is timed. matplotlib keeps its settings and font cache in a temporary
folder of the test's own, removed at the end, so a run writes nothing in the user's home."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
SCRIPT = HERE / "results_table.py"
DATA = HERE / "testdata"
BEGIN = "<!-- results table: begin (written by scripts/bench, do not edit by hand) -->"
END = "<!-- results table: end -->"


class ResultsTableTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # One folder for every run, so that the font cache is built once.
        cls.matplotlib_folder = tempfile.mkdtemp()
        cls.environment = dict(os.environ, MPLCONFIGDIR=cls.matplotlib_folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.matplotlib_folder)

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder)
        self.readme = self.folder / "README.md"
        shutil.copy(DATA / "README.md", self.readme)

    def run_table(self, targets=DATA / "targets.txt", results=DATA / "results", chart=None):
        return subprocess.run(
            [sys.executable, str(SCRIPT), str(results), str(self.readme), "--targets",
             str(targets), "--machine", "4 CPUs (Test CPU)"] +
            (["--chart", str(chart)] if chart else []),
            capture_output=True, text=True, check=False, env=self.environment)

    def table_rows(self):
        return {line.split(" | ")[0].lstrip("| "): line
                for line in self.readme.read_text(encoding="utf-8").splitlines()
                if line.startswith("| ") and not line.startswith("| workload/case")}

    def test_rows_show_medians_ratios_and_verdicts(self):
        done = self.run_table()
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = self.table_rows()
        # Median aggregates are used and the means beside them ignored; one target met, one missed.
        self.assertEqual(rows["hash/1KiB"], "| hash/1KiB | 200 MiB/s | 100 MiB/s (2.00×) | "
                         "≥ 1.50× peer: met; ≥ 2.50× peer: missed |")
        # A peer that reported an error gives no ratio and no verdict.
        self.assertEqual(rows["hash/64KiB"], "| hash/64KiB | 100 MiB/s | 80.0 MiB/s (1.25×) | "
                         "failed | ≥ 1.00× peer: met; ≥ 1.00× broken: no ratio |")
        # Without aggregates the median is taken over the repetitions (100, 300, 200 MiB/s);
        # a ratio exactly at its target meets it, also when written as 1/x.
        self.assertEqual(rows["convert/text"], "| convert/text | 200 MiB/s | 50.0 MiB/s (4.00×) | "
                         "≥ 4.00× other: met |")
        # Without counters, calls per second of CPU time, whatever the time unit.
        self.assertEqual(rows["number/int32"], "| number/int32 | 25.0 M calls/s | "
                         "50.0 M calls/s (0.50×) | ≥ 0.50× to_chars: met |")
        # Targets without a peer: a time a call (calls), a least rate (items).
        self.assertEqual(rows["build/periodic"],
                         "| build/periodic | 1.25 k calls/s | ≤ 1 ms a call: met |")
        self.assertEqual(rows["decode/batch"],
                         "| decode/batch | 400 k items/s | ≥ 500 k items/s: missed |")
        text = self.readme.read_text(encoding="utf-8")
        self.assertIn("5 met, 2 missed, 2 without a measurement. "
                      "Not in this run: absent/case vs peer.", text)
        self.assertIn("Measured 2026-01-02 02:10 UTC on 4 CPUs (Test CPU), "
                      "load average 0.5–2.5 as each executable started", text)
        self.assertIn("no results for the target absent/case vs peer", done.stderr)

    def test_only_the_text_between_the_markers_changes(self):
        before = (DATA / "README.md").read_text(encoding="utf-8")
        self.assertEqual(self.run_table().returncode, 0)
        first = self.readme.read_text(encoding="utf-8")
        head, _, rest = first.partition(BEGIN + "\n")
        table, _, tail = rest.partition(END + "\n")
        self.assertEqual(head + BEGIN + "\n", before.partition(BEGIN + "\n")[0] + BEGIN + "\n")
        self.assertEqual(tail, before.partition(END + "\n")[2])
        self.assertNotIn("a stale table", table)
        self.assertIn("### `alpha_bench`", table)
        self.assertLess(table.index("### `alpha_bench`"), table.index("### `beta_bench`"))
        # A second run over the same results writes the same file.
        self.assertEqual(self.run_table().returncode, 0)
        self.assertEqual(self.readme.read_text(encoding="utf-8"), first)

    def test_chart_draws_every_judged_target_the_same_way_each_time(self):
        chart = self.folder / "results.svg"
        done = self.run_table(chart=chart)
        self.assertEqual(done.returncode, 0, done.stderr)
        svg = chart.read_text(encoding="utf-8")
        self.assertTrue(svg.lstrip().startswith("<?xml"), svg[:80])
        # Matplotlib writes each label as text (comments) in the SVG; unjudged targets are left out.
        for label in ["hash/1KiB vs peer", "hash/64KiB vs peer", "convert/text vs other",
                      "number/int32 vs to_chars", "build/periodic (÷ target)",
                      "decode/batch (÷ target)"]:
            self.assertIn(label, svg)
        for absent in ["vs broken", "absent/case"]:
            self.assertNotIn(absent, svg)
        self.assertIn("![Every ratio against its target](results.svg)",
                      self.readme.read_text(encoding="utf-8"))
        self.assertEqual(self.run_table(chart=chart).returncode, 0)
        self.assertEqual(chart.read_text(encoding="utf-8"), svg)

    def test_bad_input_fails_and_leaves_the_readme_alone(self):
        broken_targets = self.folder / "targets.txt"
        broken_targets.write_text("hash/1KiB peer\n", encoding="utf-8")
        empty_results = self.folder / "results"
        empty_results.mkdir()
        damaged_results = self.folder / "damaged"
        damaged_results.mkdir()
        (damaged_results / "cut_bench.json").write_text('{"benchmarks": [{"name": "a/b/ours"',
                                                        encoding="utf-8")
        original = (DATA / "README.md").read_text(encoding="utf-8")
        cases = [
            ("targets line", original, {"targets": broken_targets}, "targets.txt:1"),
            ("no results", original, {"results": empty_results}, "no benchmark results"),
            ("damaged results", original, {"results": damaged_results},
             "cut_bench.json: not a benchmark result file"),
            ("no end marker", original.replace(END, ""), {}, "expected one line"),
            ("two begin markers", original.replace(END, BEGIN + "\n" + END), {},
             "expected one line"),
        ]
        for name, readme, arguments, message in cases:
            with self.subTest(name):
                self.readme.write_text(readme, encoding="utf-8")
                done = self.run_table(**arguments)
                self.assertEqual(done.returncode, 1)
                self.assertIn(message, done.stderr)
                self.assertEqual(self.readme.read_text(encoding="utf-8"), readme)


if __name__ == "__main__":
    unittest.main()
