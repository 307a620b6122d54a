"""Checks a chat dump file against its byte format, written from the format's
description: the text as UTF-16 little-endian without a byte-order mark,
every line feed written as CR LF, then one 0 character.

Usage: chat_dump_check.py FILE EXPECTED_UTF8_FILE
Exit 0 when the bytes agree, 1 with the difference printed otherwise."""
import codecs
import struct
import sys

data = open(sys.argv[1], "rb").read()
plain = open(sys.argv[2], "rb").read().decode("utf-8")
want = plain.replace("\n", "\r\n").encode("utf-16-le") + struct.pack("<H", 0)
problems = []
if data.startswith(codecs.BOM_UTF16_LE) or data.startswith(codecs.BOM_UTF16_BE):
    problems.append("starts with a byte-order mark")
if len(data) % 2:
    problems.append("odd byte count %d" % len(data))
if data != want:
    problems.append("bytes differ: got %r want %r" % (data[:80], want[:80]))
if not problems:
    units = struct.unpack("<%dH" % (len(data) // 2), data)
    if units[-1] != 0 or 0 in units[:-1]:
        problems.append("the 0 character is not only at the end")
    lone = [i for i, u in enumerate(units) if u == 10 and (i == 0 or units[i - 1] != 13)]
    if lone:
        problems.append("line feeds without CR at %r" % lone)
print("\n".join(problems))
sys.exit(1 if problems else 0)
