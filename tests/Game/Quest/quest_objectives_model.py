#!/usr/bin/env python3
"""The quest pane's split of an objectives text into rows, written from the
rule: at the cursor one token ("{s}" an open objective, "{sc}" a completed
one) may be read; a cursor then at the end makes no row; else the row runs
from the cursor up to the next '{' after the cursor's first character (or
the end), and the walk goes on from there.

Output: one case a line, "case <code points>" then "row <completed> <code
points>" for each row; words are decimal code points.
"""
import random

TOKENS = [("{sc}", 1), ("{s}", 0)]  # the longer first: "{sc}" is never read as "{s}"


def split(text):
    rows, i = [], 0
    while i < len(text):
        done = 0
        for token, value in TOKENS:
            if text.startswith(token, i):
                i += len(token)
                done = value
                break
        if i >= len(text):
            break
        nxt = text.find("{", i + 1)
        end = len(text) if nxt < 0 else nxt
        rows.append((done, text[i:end]))
        i = end
    return rows


def words(s):
    return " ".join(str(ord(c)) for c in s)


rng = random.Random(242)
pieces = ["{s}", "{sc}", "{", "}", "{x}", "a", "Find", " the ", "ford", "é", "{s", "sc}"]
cases = ["", "{sc}", "{s}", "plain", "{s}One{sc}Two", "Before{s}After", "{s}{sc}x"]
cases += ["".join(rng.choice(pieces) for _ in range(rng.randrange(1, 12))) for _ in range(300)]
for text in cases:
    print("case", words(text))
    for done, row in split(text):
        print("row", done, words(row))
