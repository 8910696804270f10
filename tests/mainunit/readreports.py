#!/usr/bin/env python3
"""Reads two reports of the check with Python's csv module and compares them.

    readreports.py WINDOW_REPORT CONVERTER_REPORT

Both must be CSV as RFC 4180 has it, every row of seven fields, and hold the same rows but
for their Date row. Prints the finding rows (those after the header row) of the first, one a
line, the fields separated by tabs, with backslash, tab, carriage return and line feed
escaped; exits with 1, saying why, when the reports differ.
"""
import csv
import sys

HEADER = ["Entry", "Userid", "Field", "Kind", "What was read", "What was written", "Finding"]


def rows(path):
    with open(path, newline="", encoding="utf-8") as report:
        return list(csv.reader(report, strict=True))


def escaped(field):
    return (field.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r")
            .replace("\n", "\\n"))


def main():
    window, converter = rows(sys.argv[1]), rows(sys.argv[2])
    for name, report in (("window", window), ("converter", converter)):
        widths = {len(row) for row in report}
        if widths != {len(HEADER)}:
            sys.exit(f"the {name}'s report has rows of {sorted(widths)} fields")
        if HEADER not in report:
            sys.exit(f"the {name}'s report has no header row")
    undated = [[row for row in report if row[0] != "Date"] for report in (window, converter)]
    if undated[0] != undated[1]:
        for a, b in zip(*undated):
            if a != b:
                sys.exit(f"the reports differ: {a} against {b}")
        sys.exit(f"the reports differ in length: {len(undated[0])} against {len(undated[1])}")
    sys.stdout.reconfigure(encoding="utf-8", newline="\n")
    for row in window[window.index(HEADER) + 1:]:
        print("\t".join(escaped(field) for field in row))


if __name__ == "__main__":
    main()
