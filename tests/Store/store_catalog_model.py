#!/usr/bin/env python3
"""An outside model of the order of the store catalog's rows: the catalog
indexes given, in the order their list holds them, sorted by the row key
table, equal keys in the given order.

Usage: store_catalog_model.py INDEX... ; prints the sorted indexes.
"""
import sys

KEYS = [2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 10, 99, 99, 99, 99, 99, 99, 99, 38, 39,
        40, 41, 2, 3, 4, 5, 6, 7, 50, 50, 50, 50, 50, 50, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 29, 50,
        20, 21, 22, 11, 61, 1, 2, 3, 4, 1, 30, 31, 0, 36, 37, 0, 45, 46, 0, 32, 33, 0, 40, 41, 42, 0, 43, 44, 0, 23,
        24, 25, 38, 39, 0, 47, 48, 0, 34, 35, 0, 0]
assert len(KEYS) == 100

print(*sorted((int(a) for a in sys.argv[1:]), key=lambda e: KEYS[e]))
