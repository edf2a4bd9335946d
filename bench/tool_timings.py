#!/usr/bin/env python3
"""Times halctl's streaming commands on large files with hyperfine and writes the medians as one
Google Benchmark result file, so that results_table.py puts them in the table beside the
benchmarks: `halctl convert` from UTF-8 to 1251 against `iconv -f UTF-8 -t CP1251` on the same
100 MB of Cyrillic text, and `halctl id decode` of a file of 10^6 different codes. The text is the
prose of the installed Russian manual pages, cut to the lines 1251 can hold, repeated.

Usage: tool_timings.py --halctl PATH --identity-codes PATH RESULT_JSON
"""

import argparse
import gzip
import json
import subprocess
import sys
import tempfile
from pathlib import Path

MANUAL_PAGES = Path("/usr/share/man/ru/man1")
TEXT_BYTES = 100 * 1000 * 1000
CODES = 1000 * 1000
RUNS = 5


class TimingError(Exception):
    """A run that cannot give a correct timing; reported, and no result is written."""


def cyrillic_lines():
    """The text lines (not roff requests) of the Russian manual pages that 1251 encodes."""
    lines = []
    for page in sorted(MANUAL_PAGES.glob("*.gz")):
        for line in gzip.decompress(page.read_bytes()).decode("utf-8", "replace").splitlines():
            if not line or line.startswith((".", "'", "\\\"")):
                continue
            try:
                line.encode("cp1251")
            except UnicodeEncodeError:
                continue
            if any("\u0400" <= c <= "\u04ff" for c in line):
                lines.append(line)
    if not lines:
        raise TimingError(f"{MANUAL_PAGES}: no Russian manual pages (Debian: manpages-ru)")
    return lines


def write_text_file(path):
    """Whole copies of the text up to at least TEXT_BYTES (so no character is cut); the size."""
    block = ("\n".join(cyrillic_lines()) + "\n").encode("utf-8")
    copies = -(-TEXT_BYTES // len(block))
    with open(path, "wb") as out:
        for _ in range(copies):
            out.write(block)
    return copies * len(block)


def write_codes_file(path, generator):
    with open(path, "wb") as out:
        done = subprocess.run([generator, str(CODES)], stdout=out, check=False)
    if done.returncode != 0:
        raise TimingError(f"{generator} exited {done.returncode}")


# Run in a process of its own, whose only child is the command: its children's peak is the
# command's own.
PEAK_OF_CHILD = """
import resource, subprocess, sys
done = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss if done.returncode == 0 else -1)
"""


def peak_memory_kib(command):
    """The peak resident memory of one run of the command, output discarded."""
    done = subprocess.run([sys.executable, "-c", PEAK_OF_CHILD] + command, capture_output=True,
                          text=True, check=False)
    kib = int(done.stdout.strip() or -1)
    if kib < 0:
        raise TimingError(f"{command[0]} failed")
    return kib


def median_seconds(folder, name, command):
    """hyperfine's median wall time of the command (output through a pipe, as a user's would be)."""
    exported = Path(folder) / f"{name}.json"
    done = subprocess.run(["hyperfine", "--style", "basic", "--warmup", "1", "--runs", str(RUNS),
                           "--output", "pipe", "--export-json", str(exported), command],
                          check=False)
    if done.returncode != 0:
        raise TimingError(f"hyperfine failed on {command!r}")
    return json.loads(exported.read_text(encoding="utf-8"))["results"][0]["median"]


def entry(name, seconds, processed_bytes=None):
    result = {"name": name, "run_name": name, "run_type": "aggregate", "aggregate_name": "median",
              "repetitions": RUNS, "cpu_time": seconds, "real_time": seconds, "time_unit": "s"}
    if processed_bytes is not None:
        result["bytes_per_second"] = processed_bytes / seconds
    return result


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--halctl", required=True)
    parser.add_argument("--identity-codes", required=True, help="the generator of codes")
    parser.add_argument("result", help="the Google Benchmark JSON file to write")
    arguments = parser.parse_args(argv)
    try:
        with tempfile.TemporaryDirectory() as folder:
            text = Path(folder) / "cyrillic.txt"
            codes = Path(folder) / "codes.txt"
            size = write_text_file(text)
            write_codes_file(codes, arguments.identity_codes)
            ours = [arguments.halctl, "convert", "--from", "UTF-8", "--to", "1251", str(text)]
            theirs = ["iconv", "-f", "UTF-8", "-t", "CP1251", str(text)]
            same = subprocess.run(ours, capture_output=True, check=False).stdout == \
                subprocess.run(theirs, capture_output=True, check=False).stdout
            if not same:
                raise TimingError("halctl convert and iconv disagree on the text")
            memory = peak_memory_kib(ours)
            convert = median_seconds(folder, "convert", " ".join(ours))
            iconv = median_seconds(folder, "iconv", " ".join(theirs))
            decode = median_seconds(folder, "decode",
                                    f"{arguments.halctl} id decode < {codes}")
    except (OSError, TimingError) as error:
        print(f"tool_timings: {error}", file=sys.stderr)
        return 1
    print(f"tool_timings: halctl convert of {size} bytes peaked at {memory // 1024} MiB")
    results = {"context": {"executable": "halctl", "halctl_convert_peak_kib": memory},
               "benchmarks": [
                   entry("halctl_convert/utf8_to_1251_100MB/ours", convert, size),
                   entry("halctl_convert/utf8_to_1251_100MB/iconv", iconv, size),
                   entry("halctl_id_decode/file_1M_codes/ours", decode)]}
    Path(arguments.result).write_text(json.dumps(results, indent=1) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
