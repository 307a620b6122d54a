#!/usr/bin/env python3
"""The rejoin record as a reader of the format writes it: 73 bytes, packed
little-endian (version byte, build, service kind, map id, flag, 24-byte
address, connect words A and B, 16-byte character key, minutes since 2001),
closed by the CRC-32 of the 69 bytes before it.

Usage: rejoin_model.py BUILD KIND MAP FLAG ADDRHEX WORDA WORDB KEYHEX MINUTES
Prints the record in hex.
"""
import struct
import sys
import zlib


def record(build, kind, map_id, flag, address, word_a, word_b, key, minutes):
    body = struct.pack('<BIIII24sII16sI', 1, build, kind, map_id, flag, address, word_a, word_b, key, minutes)
    assert len(body) == 69
    return body + struct.pack('<I', zlib.crc32(body) & 0xFFFFFFFF)


def main():
    a = sys.argv[1:]
    if len(a) != 9:
        sys.exit(__doc__)
    out = record(int(a[0]), int(a[1]), int(a[2]), int(a[3]), bytes.fromhex(a[4]), int(a[5]), int(a[6]),
                 bytes.fromhex(a[7]), int(a[8]))
    print(out.hex())


if __name__ == '__main__':
    main()
