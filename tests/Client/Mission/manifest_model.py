#!/usr/bin/env python3
"""A model of the map manifest's phase buffer: u16 count, u32 first id, then
one step per further id (b < 254 adds b + 1; 254 + u16 v adds v + 255; 255 +
u32 v adds v, all modulo 2**32).

Writes test vectors to the file named by the first argument, one a line:
  OK <hex buffer> <ids...>    the buffer decodes to the ids
  BAD <hex buffer>            the buffer is malformed: no ids
"""
import random
import struct
import sys

M32 = 0xFFFFFFFF


def encode(ids, count=None):
    if not ids:
        return struct.pack('<H', 0)
    out = bytearray(struct.pack('<HI', len(ids) if count is None else count, ids[0]))
    for prev, cur in zip(ids, ids[1:]):
        d = (cur - prev) & M32
        if 1 <= d <= 254:
            out.append(d - 1)
        elif 255 <= d <= 255 + 0xFFFF:
            out += bytes([254]) + struct.pack('<H', d - 255)
        else:
            out += bytes([255]) + struct.pack('<I', d)
    return bytes(out)


def decode(buf):
    """The ids, or None for a malformed buffer."""
    if not buf:
        return []
    if len(buf) < 2:
        return None
    (count,) = struct.unpack_from('<H', buf)
    if count == 0:
        return []
    if len(buf) < 6:
        return None
    (cur,) = struct.unpack_from('<I', buf, 2)
    ids, at = [cur], 6
    while at < len(buf):
        b = buf[at]
        at += 1
        if b < 254:
            cur += b + 1
        elif b == 254:
            if at + 2 > len(buf):
                return None
            cur += struct.unpack_from('<H', buf, at)[0] + 255
            at += 2
        else:
            if at + 4 > len(buf):
                return None
            cur += struct.unpack_from('<I', buf, at)[0]
            at += 4
        cur &= M32
        ids.append(cur)
    return ids


def random_ids(rng, n):
    cur = rng.randrange(0, 1 << 32)
    ids = [cur]
    for _ in range(n - 1):
        kind = rng.randrange(4)
        if kind == 0:
            gap = rng.randrange(1, 255)
        elif kind == 1:
            gap = rng.choice([254, 255, 256, 255 + 0xFFFF, rng.randrange(255, 255 + 0x10000)])
        elif kind == 2:
            gap = rng.choice([0, 255 + 0x10000, M32, rng.randrange(0, 1 << 32)])
        else:
            gap = 1
        cur = (cur + gap) & M32
        ids.append(cur)
    return ids


def line(buf):
    ids = decode(buf)
    if ids is None:
        return 'BAD %s' % buf.hex()
    return ' '.join(['OK', buf.hex() or '-'] + [str(i) for i in ids])


def main():
    rng = random.Random(20261216)
    lines = []
    example = bytes([4, 0]) + struct.pack('<I', 100) + bytes([0, 254, 1, 0, 255, 0x10, 0, 0, 0])
    assert decode(example) == [100, 101, 357, 373]
    lines.append(line(example))
    for _ in range(200):
        ids = random_ids(rng, rng.randrange(1, 60))
        buf = encode(ids, count=rng.choice([None, 1, 0xFFFF]))
        assert decode(buf) == ids
        lines.append(line(buf))
    # Every prefix of a few buffers: cut inside a step is malformed, cut at a
    # step boundary a shorter list.
    for _ in range(4):
        buf = encode(random_ids(rng, 24))
        lines.extend(line(buf[:n]) for n in range(len(buf)))
    with open(sys.argv[1], 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
