#!/usr/bin/env python3
"""Writes the chat filter fuzz target's seeds into fuzz/corpus/ChatFilter:
a level byte, then a line as little-endian UTF-16."""
import hashlib
import os

LINES = [
    (1, "ab abcd bcde cd q"),
    (2, "a.b-c d x y z x y z x y z x y z x y z x"),
    (3, "\uFF21\uFF22\uFF23\uFF24 \u30CD\u30B3 \uFF88\uFF7A"),
    (1, "xabcdex qq q"),
    (0, "ab"),
    (5, "abcd"),
    (2, "x" * 700 + " abcd"),
    (1, ""),
]

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "ChatFilter")
os.makedirs(out, exist_ok=True)
for level, text in LINES:
    data = bytes([level]) + text.encode("utf-16-le")
    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)
