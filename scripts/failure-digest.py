#!/usr/bin/env python3
"""Prints, for each failed test in a ctest log, the first lines that say why it failed.

ctest's own summary names the failed tests but not the reason, and a log that is read from
its end (a CI page, a terminal's scroll-back) keeps only that summary.
"""
import re
import sys

REASON = re.compile(r"Failure|FAILED  \]|Expected|Which is|Value of|Actual|error:|"
                    r"timed? ?out|Timeout|Segmentation|Abort|Sanitizer|terminate|Fatal")
MAX_LINES = 8


def sections(text):
    """Yields (test name, output, passed) for each test the log records."""
    parts = re.split(r"^\d+/\d+ Testing: (\S+)\n", text, flags=re.M)
    for name, block in zip(parts[1::2], parts[2::2]):
        # A skip that ctest recognises by its regular expression is logged as a pass reason.
        passed = re.search(r"^Test (Passed|Skipped|Not Run|Pass Reason)", block, flags=re.M)
        yield name, block, bool(passed)


def reasons(lines):
    """The lines that match a reason, each with the few after it (the assertion's message)."""
    picked = []
    for i, line in enumerate(lines):
        if REASON.search(line):
            picked.extend(j for j in range(i, min(i + 4, len(lines))) if j not in picked)
        if len(picked) >= MAX_LINES:
            break
    return [lines[j].rstrip() for j in picked]


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "Testing/Temporary/LastTest.log"
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except OSError as error:
        print(f"failure digest: {error}")
        return 1
    failed = [(name, block) for name, block, ok in sections(text) if not ok]
    if not failed:
        return 0
    print("\n=== why they failed (first lines of each) ===")
    for name, block in failed:
        lines = reasons(block.split("<end of output>")[0].splitlines())
        print(f"- {name}")
        for line in lines[:MAX_LINES] or ["(no assertion text in its output)"]:
            print(f"    {line[:200]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
