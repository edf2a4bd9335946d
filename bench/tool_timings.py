#!/usr/bin/env python3
"""Times halctl's streaming commands on large files with hyperfine and writes the medians as one
Google Benchmark result file, so that results_table.py puts them in the table beside the
benchmarks: `halctl convert` from UTF-8 to each script's code page against iconv(1) on the same
100 MB of text, with halctl's peak resident size, and `halctl id decode` of a file of 10^6
different codes. Each text is the lines of installed manual pages and message catalogues in its
script that the code page can hold, repeated.

Usage: tool_timings.py --halctl PATH --identity-codes PATH RESULT_JSON
"""

import argparse
import gzip
import json
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

TEXT_BYTES = 100 * 1000 * 1000
CODES = 1000 * 1000
RUNS = 5
# The most halctl convert may hold resident, in KiB.
MOST_RESIDENT_KIB = 64 * 1024


class TimingError(Exception):
    """A run that cannot give a correct timing; reported, and no result is written."""


def in_range(first, last):
    return lambda c: first <= c <= last


# Each script with its code page, iconv's name for it, the installed manual pages and message
# catalogues (Debian's manpages-* and the packages' own translations) its text comes from, and
# the characters a line must hold to count as the script's.
SCRIPTS = [
    ("cyrillic", "1251", "CP1251", ["ru"], [], in_range("\u0400", "\u04ff")),
    ("latin", "1252", "CP1252", ["de", "fr", "es"], [], in_range("\u00c0", "\u00ff")),
    ("greek", "1253", "CP1253", [], ["el"], in_range("\u0370", "\u03ff")),
    ("hebrew", "1255", "CP1255", [], ["he"], in_range("\u05d0", "\u05ea")),
    ("arabic", "1256", "CP1256", [], ["ar"], in_range("\u0621", "\u064a")),
    ("cjk", "936", "CP936", ["zh_CN"], ["zh_CN"], in_range("\u4e00", "\u9fff")),
]


def manual_page_lines(language):
    """The text lines (not roff requests) of a language's installed manual pages."""
    for page in sorted(Path("/usr/share/man", language).glob("man*/*.gz")):
        text = gzip.decompress(page.read_bytes()).decode("utf-8", "replace")
        for line in text.splitlines():
            if line and not line.startswith((".", "'", "\\\"")):
                yield line


def catalogue_lines(locale):
    """The lines of the translated messages in a locale's installed message catalogues."""
    for catalogue in sorted(Path("/usr/share/locale", locale, "LC_MESSAGES").glob("*.mo")):
        data = catalogue.read_bytes()
        order = "<" if data[:4] == b"\xde\x12\x04\x95" else ">"
        count, _, translations = struct.unpack(order + "III", data[8:20])
        for index in range(count):
            length, offset = struct.unpack_from(order + "II", data, translations + 8 * index)
            message = data[offset:offset + length].decode("utf-8", "replace")
            yield from message.replace("\0", "\n").splitlines()


def script_lines(script):
    """The lines of a script's sources that its code page encodes and that hold its letters."""
    name, code_page, _, languages, locales, letter = script
    sources = [manual_page_lines(language) for language in languages] + \
        [catalogue_lines(locale) for locale in locales]
    lines = []
    for source in sources:
        for line in source:
            try:
                line.encode("cp" + code_page)
            except UnicodeEncodeError:
                continue
            if any(letter(c) for c in line):
                lines.append(line)
    if not lines:
        raise TimingError(f"no {name} text installed (manual pages {languages}, "
                          f"catalogues {locales})")
    return lines


def write_text_file(path, script):
    """Whole copies of the text up to at least TEXT_BYTES (so no character is cut); the size."""
    block = ("\n".join(script_lines(script)) + "\n").encode("utf-8")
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
    benchmarks = []
    peaks = {}
    try:
        with tempfile.TemporaryDirectory() as folder:
            for script in SCRIPTS:
                name, code_page, iconv_name = script[:3]
                text = Path(folder) / f"{name}.txt"
                size = write_text_file(text, script)
                ours = [arguments.halctl, "convert", "--from", "UTF-8", "--to", code_page,
                        str(text)]
                theirs = ["iconv", "-f", "UTF-8", "-t", iconv_name, str(text)]
                same = subprocess.run(ours, capture_output=True, check=False).stdout == \
                    subprocess.run(theirs, capture_output=True, check=False).stdout
                if not same:
                    raise TimingError(f"halctl convert and iconv disagree on the {name} text")
                peaks[name] = peak_memory_kib(ours)
                case = f"halctl_convert/utf8_to_{code_page}_100MB"
                benchmarks.append(entry(f"{case}/ours",
                                        median_seconds(folder, name, " ".join(ours)), size))
                benchmarks.append(entry(f"{case}/iconv",
                                        median_seconds(folder, name + "-iconv", " ".join(theirs)),
                                        size))
                text.unlink()
                print(f"tool_timings: halctl convert of {size} bytes of {name} text peaked at "
                      f"{peaks[name] // 1024} MiB")
            codes = Path(folder) / "codes.txt"
            write_codes_file(codes, arguments.identity_codes)
            decode = median_seconds(folder, "decode",
                                    f"{arguments.halctl} id decode < {codes}")
    except (OSError, TimingError) as error:
        print(f"tool_timings: {error}", file=sys.stderr)
        return 1
    over = [name for name, kib in peaks.items() if kib > MOST_RESIDENT_KIB]
    if over:
        print(f"tool_timings: halctl convert held more than {MOST_RESIDENT_KIB // 1024} MiB on "
              f"{', '.join(over)}", file=sys.stderr)
    benchmarks.append(entry("halctl_id_decode/file_1M_codes/ours", decode))
    results = {"context": {"executable": "halctl", "halctl_convert_peak_kib": peaks},
               "benchmarks": benchmarks}
    Path(arguments.result).write_text(json.dumps(results, indent=1) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
