#!/usr/bin/env python3
"""Writes one benchmark run (the Google Benchmark JSON files of scripts/bench) into bench/README.md
as tables of the library against its peers, between two marker lines, with the speed targets of
targets.txt marked met or missed, and optionally a chart of every ratio against its target (an SVG
drawn with matplotlib, the one module beyond the standard library, needed only for the chart).
Everything outside the markers stays as written by hand.

Usage: results_table.py RESULTS_DIR README [--targets FILE] [--machine TEXT] [--chart SVG]
"""

import argparse
import datetime
import json
import os
import statistics
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

BEGIN_MARKER = "<!-- results table: begin (written by scripts/bench, do not edit by hand) -->"
END_MARKER = "<!-- results table: end -->"
OURS = "ours"
DEFAULT_TARGETS = Path(__file__).with_name("targets.txt")

SECONDS_PER_UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


class TableError(Exception):
    """Input that cannot give a correct table; reported without touching the README."""


@dataclass
class Rate:
    """The median throughput of one benchmark: what it counts ("bytes", "items" or "calls") per
    second, or None when the benchmark reported an error or measured no time."""

    kind: str
    per_second: float | None


@dataclass
class Target:
    """At least least_ratio times the peer's throughput; with the peer "ours", at least that rate
    itself (per second, in what the row counts), for workloads that have no peer."""

    row: str
    peer: str
    least_ratio: float

    @property
    def absolute(self):
        return self.peer == OURS

    @property
    def label(self):
        return self.row if self.absolute else f"{self.row} vs {self.peer}"


@dataclass
class Executable:
    """The results of one benchmark executable: rows "workload/case" in registration order, each
    mapping an implementation to its rate."""

    name: str
    rows: dict
    load_average: float | None
    date: str | None
    repetition_counts: set


def rate_of(entry):
    """A benchmark's throughput: its byte counter, else its item counter, else calls per second of
    CPU time (the time Google Benchmark's own rates use)."""
    if "bytes_per_second" in entry:
        return Rate("bytes", float(entry["bytes_per_second"]))
    if "items_per_second" in entry:
        return Rate("items", float(entry["items_per_second"]))
    seconds = float(entry["cpu_time"]) * SECONDS_PER_UNIT[entry.get("time_unit", "ns")]
    return Rate("calls", 1.0 / seconds if seconds > 0 else None)


def read_executable(path):
    """Reads one JSON file. Medians come from the "median" aggregates when the run reported them,
    otherwise they are taken over the repetitions."""
    try:
        data = json.loads(path.read_text(encoding="utf-8"))
        return read_entries(path.stem, data["benchmarks"], data.get("context", {}))
    except (OSError, ValueError, KeyError, TypeError, AttributeError) as error:
        raise TableError(f"{path}: not a benchmark result file ({error!r})") from None


def read_entries(name_of_executable, entries, context):
    order = {}
    medians = {}
    repetitions = {}
    failed = set()
    counts = set()
    for entry in entries:
        name = entry.get("run_name", entry.get("name", ""))
        order.setdefault(name, (entry.get("family_index", 0),
                                entry.get("per_family_instance_index", 0), len(order)))
        if entry.get("error_occurred"):
            failed.add(name)
        elif entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") == "median":
                medians[name] = rate_of(entry)
                counts.add(int(entry.get("repetitions", 1)))
        else:
            repetitions.setdefault(name, []).append(rate_of(entry))
    rows = {}
    for name in sorted(order, key=order.get):
        if "/" not in name:
            print(f"results_table: {name_of_executable}: {name} is not named "
                  "workload/case/implementation", file=sys.stderr)
            continue
        row, implementation = name.rsplit("/", 1)
        if name in failed:
            rate = Rate("failed", None)
        elif name in medians:
            rate = medians[name]
        elif name in repetitions:
            rates = repetitions[name]
            counts.add(len(rates))
            values = [r.per_second for r in rates if r.per_second is not None]
            rate = Rate(rates[0].kind, statistics.median(values) if values else None)
        else:
            continue
        rows.setdefault(row, {})[implementation] = rate
    load = context.get("load_avg") or [None]
    return Executable(name_of_executable, rows, load[0], context.get("date"), counts)


def read_results(directory):
    paths = sorted(Path(directory).glob("*.json"))
    if not paths:
        raise TableError(f"{directory}: no benchmark results (*.json)")
    return [read_executable(path) for path in paths]


def parse_ratio(text):
    """A ratio, or a rate for an absolute target: "2.5", "1/1.3" (within 1.3 times the time)."""
    numerator, _, denominator = text.partition("/")
    value = float(numerator) / float(denominator) if denominator else float(numerator)
    if not value > 0:
        raise ValueError(text)
    return value


def read_targets(path):
    targets = []
    try:
        lines = Path(path).read_text(encoding="utf-8").splitlines()
    except OSError as error:
        raise TableError(f"{path}: {error.strerror}") from None
    for number, line in enumerate(lines, 1):
        fields = line.split("#", 1)[0].split()
        if not fields:
            continue
        try:
            if len(fields) != 3:
                raise ValueError(line)
            targets.append(Target(fields[0], fields[1], parse_ratio(fields[2])))
        except (ValueError, ZeroDivisionError):
            message = f"expected 'workload/case peer ratio', got {line!r}"
            raise TableError(f"{path}:{number}: {message}") from None
    return targets


def format_rate(rate):
    if rate.per_second is None:
        return "failed"
    if rate.kind == "bytes":
        step, units = 1024.0, ["B/s", "KiB/s", "MiB/s", "GiB/s", "TiB/s", "PiB/s"]
    else:
        step, units = 1000.0, [f"{rate.kind}/s"] + [f"{p} {rate.kind}/s" for p in "kMGTP"]
    value = rate.per_second
    unit = 0
    while value >= 1000 and unit + 1 < len(units):
        value /= step
        unit += 1
    digits = 0 if value >= 100 else 1 if value >= 10 else 2
    return f"{value:.{digits}f} {units[unit]}"


def ratio_of(ours, peer):
    """ours / peer when both measured the same kind of throughput, else None."""
    if ours is None or ours.per_second is None or peer.per_second is None:
        return None
    if ours.kind != peer.kind or peer.per_second == 0:
        return None
    return ours.per_second / peer.per_second


def format_duration(seconds):
    for unit in ("s", "ms", "us", "ns"):
        value = seconds / SECONDS_PER_UNIT[unit]
        if value >= 1 or unit == "ns":
            return f"{value:.3g} {'µs' if unit == 'us' else unit}"
    return None  # not reached: the loop ends at ns


def target_share(target, implementations):
    """How far the measurement is from the target: its ratio over least_ratio (1.0 exactly at the
    target), or None when it cannot be judged."""
    ours = implementations.get(OURS)
    if target.absolute:
        if ours is None or ours.per_second is None:
            return None
        return ours.per_second / target.least_ratio
    peer = implementations.get(target.peer)
    ratio = None if peer is None else ratio_of(ours, peer)
    return None if ratio is None else ratio / target.least_ratio


def target_verdict(target, implementations):
    if target.absolute:
        kind = implementations[OURS].kind if OURS in implementations else "calls"
        if kind == "calls":
            wanted = f"≤ {format_duration(1.0 / target.least_ratio)} a call"
        else:
            wanted = f"≥ {format_rate(Rate(kind, target.least_ratio))}"
    else:
        wanted = f"≥ {target.least_ratio:.2f}× {target.peer}"
    if not target.absolute and target.peer not in implementations:
        return wanted + ": not measured", None
    share = target_share(target, implementations)
    if share is None:
        return wanted + (": not measured" if target.absolute else ": no ratio"), None
    # Rounded so that a ratio exactly at its target, also written as 1/x, meets it.
    met = round(share, 9) >= 1.0
    return f"{wanted}: {'met' if met else 'missed'}", met


def format_ratio(ratio):
    return f"{ratio:.2f}×" if ratio >= 0.1 else f"{ratio:.2g}×"


def peer_groups(rows):
    """Consecutive rows measured against the same peers, each group one table."""
    groups = []
    for row, implementations in rows.items():
        peers = [name for name in implementations if name != OURS]
        if not groups or groups[-1][0] != peers:
            groups.append((peers, {}))
        groups[-1][1][row] = implementations
    return groups


def render_table(peers, rows, targets_by_row):
    has_targets = any(row in targets_by_row for row in rows)
    header = ["workload/case", OURS] + peers + (["target"] if has_targets else [])
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    verdicts = []
    for row, implementations in rows.items():
        ours = implementations.get(OURS)
        cells = [row, format_rate(ours) if ours else "–"]
        for name in peers:
            peer = implementations[name]
            ratio = ratio_of(ours, peer)
            shown = format_rate(peer)
            cells.append(shown if ratio is None else f"{shown} ({format_ratio(ratio)})")
        if has_targets:
            marks = [target_verdict(t, implementations) for t in targets_by_row.get(row, [])]
            verdicts += [met for _, met in marks]
            cells.append("; ".join(text for text, _ in marks) or "–")
        lines.append("| " + " | ".join(cells) + " |")
    return lines + [""], verdicts


def render_executable(executable, targets_by_row):
    lines = [f"### `{executable.name}`", ""]
    verdicts = []
    for peers, rows in peer_groups(executable.rows):
        table, marks = render_table(peers, rows, targets_by_row)
        lines += table
        verdicts += marks
    return lines, verdicts


def describe_run(executables, machine):
    dates = [e.date for e in executables if e.date]
    loads = [e.load_average for e in executables if e.load_average is not None]
    counts = set().union(*(e.repetition_counts for e in executables))
    parts = []
    if dates:
        start = datetime.datetime.fromisoformat(min(dates)).astimezone(datetime.timezone.utc)
        parts.append(f"Measured {start:%Y-%m-%d %H:%M} UTC")
    else:
        parts.append("Measured")
    if machine:
        parts.append(f" on {machine}")
    text = "".join(parts)
    if loads:
        low, high = min(loads), max(loads)
        span = f"{low:.1f}" if round(low, 1) == round(high, 1) else f"{low:.1f}–{high:.1f}"
        text += f", load average {span} as each executable started"
    text += ". "
    if counts == {1}:
        text += "One repetition of each benchmark"
    elif counts:
        low, high = min(counts), max(counts)
        text += f"Medians of {low if low == high else f'{low} to {high}'} repetitions"
    else:
        text += "No measurements"
    return (text + "; in parentheses the throughput ratio ours / peer of the same run. "
            "Rates count bytes (binary prefixes) unless the benchmark counts items or calls.")


def render(executables, targets, targets_link, machine=None):
    """The lines between the markers; targets_link is where the README finds the targets file."""
    targets_by_row = {}
    for target in targets:
        targets_by_row.setdefault(target.row, []).append(target)
    body = []
    verdicts = []
    for executable in executables:
        lines, marks = render_executable(executable, targets_by_row)
        body += lines
        verdicts += marks
    measured_rows = {row for e in executables for row in e.rows}
    unmeasured = [t for t in targets if t.row not in measured_rows]
    for target in unmeasured:
        print(f"results_table: no results for the target {target.label}", file=sys.stderr)
    summary = (f"Targets ([{Path(targets_link).name}]({targets_link})): "
               f"{sum(1 for v in verdicts if v)} met, "
               f"{sum(1 for v in verdicts if v is False)} missed")
    unjudged = sum(1 for v in verdicts if v is None) + len(unmeasured)
    if unjudged:
        summary += f", {unjudged} without a measurement"
    summary += "."
    if unmeasured:
        summary += " Not in this run: " + ", ".join(t.label for t in unmeasured) + "."
    return ["", describe_run(executables, machine), "", summary, ""] + body


def chart_rows(executables, targets):
    """(label, ratio shown, target shown, met) for every target that has a measurement, in the
    order of the targets file. An absolute target is shown as the rate over the target rate."""
    measured = {}
    for executable in executables:
        measured.update(executable.rows)
    rows = []
    for target in targets:
        implementations = measured.get(target.row)
        share = None if implementations is None else target_share(target, implementations)
        if share is None:
            continue
        met = round(share, 9) >= 1.0
        if target.absolute:
            rows.append((f"{target.label} (÷ target)", share, 1.0, met))
        else:
            rows.append((target.label, share * target.least_ratio, target.least_ratio, met))
    return rows


CHART_RANGE = (0.1, 20.0)  # ratios outside are drawn at the edge, their value written beside


def write_chart(path, rows):
    """An SVG of each ratio as a bar (green when it meets its target) with its target as a black
    mark, on a logarithmic axis so that 0.25× and 4× lie as far from 1×, each bar's value written
    at its end. The same rows give the same file: no date, fixed identifiers."""
    try:
        import matplotlib
        matplotlib.use("svg")
        from matplotlib import pyplot
    except ImportError:
        raise TableError("the chart needs matplotlib (Debian: python3-matplotlib)") from None
    if not rows:
        raise TableError("no target has a measurement to chart")
    matplotlib.rcParams["svg.hashsalt"] = "results-chart"
    low, high = CHART_RANGE
    positions = list(range(len(rows)))
    drawn = [min(max(ratio, low), high) for _, ratio, _, _ in rows]
    figure, axes = pyplot.subplots(figsize=(9, 0.8 + 0.2 * len(rows)))
    axes.barh(positions, drawn, height=0.6,
              color=["#4c9a2a" if met else "#c0392b" for _, _, _, met in rows])
    axes.scatter([target for _, _, target, _ in rows], positions, marker="|", s=120,
                 color="black", zorder=3, label="target")
    for position, bar, (_, ratio, _, _) in zip(positions, drawn, rows):
        axes.text(bar * 1.04, position, format_ratio(ratio), va="center", fontsize=6)
    axes.set_xscale("log")
    axes.set_xlim(low, high)
    axes.axvline(1.0, color="grey", linewidth=0.8)
    axes.set_yticks(positions, [label for label, _, _, _ in rows], fontsize=6)
    axes.set_ylim(len(rows) - 0.5, -0.5)
    axes.set_xlabel("throughput ours ÷ peer (green: target met, red: missed)")
    axes.legend(loc="lower right", fontsize=7)
    figure.tight_layout()
    try:
        figure.savefig(path, format="svg", metadata={"Date": None})
    except OSError as error:
        raise TableError(f"{path}: {error.strerror}") from None
    finally:
        pyplot.close(figure)


def replace_between_markers(text, lines, name="the README"):
    """text with everything between its marker lines replaced by lines; the markers stay."""
    old = text.splitlines()
    begins = [i for i, line in enumerate(old) if line.strip() == BEGIN_MARKER]
    ends = [i for i, line in enumerate(old) if line.strip() == END_MARKER]
    if len(begins) != 1 or len(ends) != 1 or begins[0] > ends[0]:
        raise TableError(f"{name}: expected one line {BEGIN_MARKER!r} followed by one line "
                         f"{END_MARKER!r}")
    new = old[: begins[0] + 1] + lines + old[ends[0]:]
    return "\n".join(new) + "\n"


def write_atomically(path, text):
    directory = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=directory, prefix=".results_table.")
    try:
        with os.fdopen(handle, "w", encoding="utf-8") as stream:
            stream.write(text)
        os.chmod(temporary, os.stat(path).st_mode & 0o777)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("results", help="folder of Google Benchmark JSON files")
    parser.add_argument("readme", help="Markdown file with the two marker lines")
    parser.add_argument("--targets", default=DEFAULT_TARGETS, help="speed targets file")
    parser.add_argument("--machine", help="what the run was measured on, for the text")
    parser.add_argument("--chart", help="SVG file to draw every ratio against its target into, "
                        "shown in the README above the tables")
    arguments = parser.parse_args(argv)
    try:
        try:
            text = Path(arguments.readme).read_text(encoding="utf-8")
        except OSError as error:
            raise TableError(f"{arguments.readme}: {error.strerror}") from None
        targets_link = os.path.relpath(arguments.targets, os.path.dirname(
            os.path.abspath(arguments.readme)))
        executables = read_results(arguments.results)
        targets = read_targets(arguments.targets)
        lines = render(executables, targets, targets_link, arguments.machine)
        if arguments.chart:
            write_chart(arguments.chart, chart_rows(executables, targets))
            chart_link = os.path.relpath(arguments.chart, os.path.dirname(
                os.path.abspath(arguments.readme)))
            lines[4:4] = ["", f"![Every ratio against its target]({chart_link})"]
        print("\n".join(lines))
        write_atomically(arguments.readme, replace_between_markers(text, lines, arguments.readme))
    except TableError as error:
        print(f"results_table: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
