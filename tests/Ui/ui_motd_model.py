#!/usr/bin/env python3
"""The message of the day's weekly entries, written apart from the program.

Reads the rotations' cycles from src/Const/data/WeeklyRotation.inc and a file
of whole minutes since 2001-01-01 00:00 UTC, one a line, and prints for each
minute the header text ids of rotation A's and rotation B's entry (0 when the
week's value has no entry).

The week index: the weeks begin on Monday 2001-06-04 15:00 UTC, minute
222,660; the index is (minute - 222660) / 10080 taken as an unsigned 32-bit
number, so that a minute before the first week wraps, modulo the cycle's
length.
"""
import re
import sys

FIRST_WEEK = 222660
WEEK = 10080

# The rotations' values and their entries' header texts.
HEADERS_A = {24: 100075, 12: 100069, 25: 100073, 23: 100081, 128: 100085,
             129: 100079, 130: 100071, 131: 100077, 132: 100083}
HEADERS_B = {28: 100057, 9: 100065, 14: 100063, 92: 100067, 6: 100059, 30: 100061}


def cycles(path):
    a, b = [], []
    for kind, value in re.findall(r'^ROTATION_([AB])\((\d+)\)', open(path).read(), re.M):
        (a if kind == 'A' else b).append(int(value))
    return a, b


def main():
    a, b = cycles(sys.argv[1])
    for line in open(sys.argv[2]):
        minute = int(line)
        week = ((minute - FIRST_WEEK) % 2**32) // WEEK
        print(HEADERS_A.get(a[week % len(a)], 0), HEADERS_B.get(b[week % len(b)], 0))


if __name__ == '__main__':
    main()
