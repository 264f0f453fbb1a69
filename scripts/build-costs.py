#!/usr/bin/env python3
"""Where a build's time went, from Ninja's log of its last run.

    scripts/build-costs.py [build folder] [--top N]

Sums the steps' durations (on a parallel build that is CPU time, roughly) by kind and by
target, and lists the longest steps. Only the newest entry of each output counts, so run it
after a clean build to see the whole cost; after an incremental one it shows what that cost.
"""
import argparse
import collections
import os
import re
import sys


def newest_entries(log_path):
    """Step -> duration in seconds, for the newest run of each output. A step with several
    outputs (moc's, rcc's) has a line for each, with one start, end and command: it counts
    once, under the first of its outputs."""
    runs = {}
    with open(log_path, encoding="utf-8", errors="replace") as log:
        header = log.readline()
        if not header.startswith("# ninja log"):
            sys.exit(f"{log_path}: not a Ninja log")
        for line in log:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 5:
                continue
            runs[fields[3]] = (int(fields[0]), int(fields[1]), fields[4])
    steps = {}
    for output, run in sorted(runs.items()):
        steps.setdefault(run, output)
    return {output: (end - start) / 1000.0 for (start, end, _), output in steps.items()}


def kind_of(output):
    if output.endswith(".gch") or "cmake_pch" in output:
        return "precompiled headers"
    if "_autogen" in output:
        return "compile: moc output" if output.endswith(".o") else "moc, uic, rcc"
    if output.endswith(".o"):
        if "/fuzz/" in output or output.startswith("fuzz/"):
            return "compile: fuzz entries"
        if output.startswith("bench/"):
            return "compile: benchmarks"
        if "/tests/" in output or "_tests.dir" in output or "tests.dir" in output:
            return "compile: tests"
        return "compile: libraries and programs"
    if output.endswith(".a"):
        return "archive"
    if re.search(r"\.(ninja|cmake|stamp|txt)$", output) or "CMakeFiles" in output:
        return "other"
    return "link"


def target_of(output):
    m = re.search(r"CMakeFiles/([^/]+)\.dir/", output) or re.search(r"([^/]+)_autogen", output)
    return m.group(1) if m else os.path.basename(output)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.environ.get("VDSX_BUILD_DIR", "build"))
    parser.add_argument("--top", type=int, default=15)
    args = parser.parse_args()
    entries = newest_entries(os.path.join(args.build, ".ninja_log"))

    by_kind = collections.Counter()
    count = collections.Counter()
    by_target = collections.Counter()
    for output, seconds in entries.items():
        kind = kind_of(output)
        by_kind[kind] += seconds
        count[kind] += 1
        by_target[target_of(output) if kind != "link" else "link " + os.path.basename(output)] += seconds

    total = sum(by_kind.values())
    print(f"{len(entries)} steps, {total / 60:.1f} min in all")
    for kind, seconds in by_kind.most_common():
        print(f"  {seconds / 60:7.1f} min {100 * seconds / total:5.1f} %  {count[kind]:5d}  {kind}")
    print(f"\ntargets by cost (top {args.top}):")
    for target, seconds in by_target.most_common(args.top):
        print(f"  {seconds:7.0f} s  {target}")
    print(f"\nlongest steps (top {args.top}):")
    for output, seconds in sorted(entries.items(), key=lambda e: -e[1])[: args.top]:
        print(f"  {seconds:7.1f} s  {output}")


if __name__ == "__main__":
    main()
