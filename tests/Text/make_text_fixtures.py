#!/usr/bin/env python3
"""Writes the text tests' fixtures from the word format and the record layout
of docs/formats/textstring.md, independently of the program's code:

  values.txt    value, then its coded words (python big integers)
  records.txt   name, one string record in hex, then the template's words
  *.bin         text string files: records for consecutive ids

Run from anywhere: python3 tests/Text/make_text_fixtures.py
"""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
RANGE = 0x7F00
BASE = 0x100
MORE = 0x8000

# The table in code order: 1..7 digits 0..6, then s t r n u m ...
COMMON = ["\0", "0", "1", "2", "3", "4", "5", "6", "s", "t", "r", "n", "u", "m", "(", ")",
          "[", "]", "<", ">", "%", "#", "/", ":", "-", "'", '"', " ", ",", ".", "!", "\n"]


def code_value(v):
    digits = []
    while True:
        digits.append(v % RANGE)
        v //= RANGE
        if v == 0:
            break
    digits.reverse()
    return [d + BASE + (MORE if i + 1 < len(digits) else 0) for i, d in enumerate(digits)]


def raw_record(text):
    payload = text.encode("utf-16-le")
    return struct.pack("<HHBB", 6 + len(payload), 0, 16, 0) + payload


def pack_codes(codes, bits):
    acc = 0
    for i, c in enumerate(codes):
        assert 0 <= c < (1 << bits)
        acc |= c << (i * bits)
    total = len(codes) * bits
    return acc.to_bytes((total + 7) // 8, "little")


def text_codes(text, base):
    codes = []
    for ch in text:
        if ch in COMMON[1:]:
            codes.append(COMMON.index(ch))
        else:
            codes.append(ord(ch) - base + 32)
            assert codes[-1] >= 32
    return codes + [0]


def packed_record(text, base, bits, payload=None):
    if payload is None:
        payload = pack_codes(text_codes(text, base), bits)
    return struct.pack("<HHBB", 6 + len(payload), base, bits, 0) + payload


def unpack(record):
    """The template a record decodes to, as words (reference reading)."""
    size, base, bits = struct.unpack_from("<HHB", record)
    payload = record[6:size]
    if base == 0 and bits == 16 and len(payload) % 2 == 0:
        return [w for (w,) in struct.iter_unpack("<H", payload)]
    n = len(payload) * 8 // bits + 1
    acc = int.from_bytes(payload, "little")
    out = []
    for i in range(n):
        c = (acc >> (i * bits)) & ((1 << bits) - 1)
        out.append(ord(COMMON[c]) if c < 32 else (base + c - 32) & 0xFFFF)
    return out[:out.index(0)] if 0 in out else out


def block(first, count, texts, form=lambda t: raw_record(t)):
    out = b""
    for n in range(first, first + count):
        out += form(texts[n]) if n in texts else struct.pack("<HHBB", 6, 0, 16, 0)
    return out


def main():
    os.makedirs(HERE, exist_ok=True)
    values = [0, 1, 255, 32511, 32512, 32513, 65535, 100297, 100298, 1057030143, 1057030144,
              2**31, 2**32 - 1]
    keys = [32512, 2**32, 0x0123456789ABCDEF, 2**63, 2**64 - 1]
    with open(os.path.join(HERE, "values.txt"), "w") as f:
        f.write("# value, then its coded words (hex)\n")
        for v in values + keys:
            f.write("%d %s\n" % (v, " ".join("%04x" % w for w in code_value(v))))

    records = {
        "empty_raw": struct.pack("<HHBB", 6, 0, 16, 0),
        "empty_packed": struct.pack("<HHBB", 6, 0x400, 5, 0),
        "raw": raw_record("Hi there"),
        "odd_raw": struct.pack("<HHBB", 9, 0, 16, 0) + bytes([0x48, 0x00, 0x69]),
        "tag_codes": packed_record(None, 0, 5, pack_codes([20, 11, 12, 13, 2, 20, 0], 5)),
        "seven_bits": packed_record(None, 0x40, 7, bytes([0x41, 0x42, 0x43, 0x44, 0xC5])),
        "cyrillic": packed_record("Привет, мир!", 0x400, 8),
        "latin_wide": packed_record("A wide %str1% [sep] word", 0x40, 7),
    }
    with open(os.path.join(HERE, "records.txt"), "w") as f:
        f.write("# name, the record (hex), then the template's words (hex)\n")
        for name, rec in records.items():
            f.write("%s %s %s\n" % (name, rec.hex(), " ".join("%04x" % w for w in unpack(rec)) or "-"))

    texts = {0: "Zero", 5: "%num1% items", 700: "Seven hundred", 1023: "Last of the first file",
             1024: "First of the second file", 1030: "Wrapped: %str1%!", 1100: "Nested %str1% and %str2%"}
    packed = lambda t: packed_record(t, 0x40, 7)
    with open(os.path.join(HERE, "lang0_file0.bin"), "wb") as f:
        f.write(block(0, 1024, texts))
    with open(os.path.join(HERE, "lang0_file1.bin"), "wb") as f:
        f.write(block(1024, 1024, texts, packed))
    # Every record holds a string: a block that fills the cache.
    with open(os.path.join(HERE, "full.bin"), "wb") as f:
        f.write(block(0, 1024, {n: "s%d" % n for n in range(1024)}))
    # A third record that runs past the end of the data.
    with open(os.path.join(HERE, "truncated.bin"), "wb") as f:
        f.write(raw_record("one") + raw_record("two") + struct.pack("<HHBB", 200, 0, 16, 0) + b"x\0")
    # Records the decoder cannot read: size below 6, no bits per character.
    with open(os.path.join(HERE, "short_size.bin"), "wb") as f:
        f.write(raw_record("one") + struct.pack("<HHBB", 4, 0, 16, 0) + raw_record("three"))
    with open(os.path.join(HERE, "zero_bits.bin"), "wb") as f:
        f.write(raw_record("one") + struct.pack("<HHBB", 7, 0, 0, 0) + b"\x01" + raw_record("three"))

    # Display text: per-language blocks of example templates, and python's
    # own readings of the Korean final consonants and thousands separators.
    english = {5: "You find [an] %str1%.", 1030: "%str1% sword", 2050: "old"}
    for n in range(3):
        with open(os.path.join(HERE, "display_en_file%d.bin" % n), "wb") as f:
            f.write(block(1024 * n, 1024, english, packed if n == 1 else raw_record))
    german = {5: "Du findest [einen] %str1%.", 6: "[m]Schild", 7: "%num1% Schwert[er]"}
    with open(os.path.join(HERE, "display_de_file0.bin"), "wb") as f:
        f.write(block(0, 1024, german))
    korean = {5: "%str1%[\uc774\uac00] %str2%[\uc744\ub97c] %num1%%% \uc5f4\uc5c8\ub2e4."}
    with open(os.path.join(HERE, "display_ko_file0.bin"), "wb") as f:
        f.write(block(0, 1024, korean))
    import unicodedata
    with open(os.path.join(HERE, "hangul_classes.txt"), "w") as f:
        f.write("# one line per 28 syllables from U+AC00: 0 with a final consonant "
                "(NFD gives three jamo), 1 without\n")
        syllables = "".join("0" if len(unicodedata.normalize("NFD", chr(c))) == 3 else "1"
                            for c in range(0xAC00, 0xD7A4))
        assert len(syllables) == 11172
        for n in range(0, len(syllables), 28):
            f.write(syllables[n:n + 28] + "\n")
    with open(os.path.join(HERE, "separators.txt"), "w") as f:
        f.write("# value, then format(value, ',')\n")
        for v in [0, 1, 12, 999, 1000, 9999, 65535, 100000, 999999, 1000000, 1234567, 2**31, 4294967295]:
            f.write("%d %s\n" % (v, format(v, ",")))


if __name__ == "__main__":
    main()
