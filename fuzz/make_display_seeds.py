#!/usr/bin/env python3
"""Writes the seed corpus of the decode request target (TextDisplay): a
header (strings per file - 1, language | gender << 7, word count), the
words of an encoded string, then a block of string records. Templates carry
parameter tags and grammar fix-up tags of several languages; strings nest;
one block is cut short and one template holds a control character.
"""
import os
import struct

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "TextDisplay")


def words(*ws):
    return b"".join(struct.pack("<H", w) for w in ws)


def raw(text):
    payload = text.encode("utf-16-le")
    return struct.pack("<HHBB", 6 + len(payload), 0, 16, 0) + payload


def block(texts, per_file):
    return b"".join(raw(texts.get(n, "")) for n in range(per_file))


def seed(per_file, language, gender, ws, blk):
    return struct.pack("<BBH", per_file - 1, language | gender << 7, len(ws) // 2) + ws + blk


def main():
    os.makedirs(CORPUS, exist_ok=True)
    en = {0: "You find [an] %str1%.", 1: "%str1% sword[s]", 2: "old", 3: "%num1% coin[s] of %str2%"}
    de = {0: "Du findest [einen] %str1%.", 1: "[m]Schild", 2: "%num1% Schwert[er]", 3: "Held[f:\"Heldin\"]"}
    it = {0: "[il] %str1%", 1: "studente", 2: "[un] [f]amica", 3: "[p]libro[i]"}
    ko = {0: "%str1%[\uc774\uac00] %num1%[sep]", 1: "\ucc45", 2: "\ub098\ubb34", 3: "x"}
    nested = words(0x0100, 0x010A, 0x0101, 0x010A, 0x0102, 0x0001, 0x0001)
    seeds = {
        "english-nested": seed(4, 0, 0, nested, block(en, 4)),
        "english-number": seed(4, 0, 0, words(0x0103, 0x0101, 0x8101, 0x0100, 0x0108, 0x41, 0x5C, 0x5B, 0x0001),
                               block(en, 4)),
        "german-gender": seed(4, 3, 1, words(0x0103, 0x0002, 0x0100, 0x010A, 0x0101, 0x0001), block(de, 4)),
        "german-plural": seed(4, 3, 0, words(0x0100, 0x010A, 0x0102, 0x0101, 0x0105, 0x0001), block(de, 4)),
        "italian": seed(4, 4, 0, words(0x0100, 0x010A, 0x0101, 0x0001, 0x0002, 0x0102, 0x0002, 0x0103),
                        block(it, 4)),
        "korean": seed(4, 1, 0, words(0x0100, 0x010A, 0x0101, 0x0001, 0x0101, 0x8101, 0x0100), block(ko, 4)),
        "id-twice": seed(4, 0, 0, words(0x0101, 0x010A, 0x0102, 0x0001, 0x010B, 0x0102, 0x0001), block(en, 4)),
        "second-file": seed(2, 0, 0, words(0x0103, 0x0101, 0x0101, 0x0109, 0x61, 0x0001), block(en, 4)),
        "cut-block": seed(4, 0, 0, nested, block(en, 4)[:20]),
        "control-char": seed(2, 2, 0, words(0x0100), raw("a\u0005b[le] arbre") + raw("")),
        "not-encoded": seed(4, 0, 0, words(0x0003, 0x41, 0x0001), block(en, 4)),
        "open-tag": seed(1, 5, 0, words(0x0100), raw("[el [pf]casas \\[x] [xyz")),
    }
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
