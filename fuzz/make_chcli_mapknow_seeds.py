#!/usr/bin/env python3
# Seeds of the map knowledge fuzz target (ChCliMapKnowFuzz.cpp): explored
# streams announced and sent in pieces (whole, cut short, overrun, a piece
# after the end, a new announcement half way), cells marked at the edges,
# markers set, changed and removed, location sets replaced, set and
# cleared, entry lists, values, compass points, sizes past the limits and
# raw band streams. Writes fuzz/corpus/ChCliMapKnow/<name>.
import os
import struct

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'ChCliMapKnow')
os.makedirs(out, exist_ok=True)


def u(*values):
    return b''.join(struct.pack('<I', v & 0xFFFFFFFF) for v in values)


def small(v):
    return 0xA5000000 | v


def announce(w, h, size): return bytes([0]) + u(small(w), small(h), small(size))
def announce_raw(w, h, size): return bytes([0]) + u(w, h, size)


def pieces(stream, step):
    stream = stream + bytes(-len(stream) % 4)
    words = [struct.unpack_from('<I', stream, i)[0] for i in range(0, len(stream), 4)]
    data = b''
    for i in range(0, len(words), step):
        chunk = words[i:i + step]
        data += bytes([1, len(chunk)]) + u(*chunk)
    return data


def mark(x, y): return bytes([2]) + u(small(x), small(y))
def marker(i, name): return bytes([3]) + u(small(i)) + struct.pack('<ff', 1.5, -3.0) + bytes([2, 7]) + u(8, 9) + bytes([len(name)]) + u(*[ord(c) for c in name])
def remove(i): return bytes([4]) + u(small(i))
def byte_value(i, b): return bytes([5]) + u(small(i)) + bytes([b])
def value2(i, v): return bytes([6]) + u(small(i), v)
def sets(*arrays): return bytes([7]) + b''.join(bytes([len(a)]) + u(*a) for a in arrays)
def bit(n, flags): return bytes([8]) + u(n, flags)
def bit5(n, b): return bytes([9]) + u(n) + bytes([b])
def view(x, y): return bytes([10]) + struct.pack('<ff', x, y) + u(1, 0)
def entry(b, *v): return bytes([11, b]) + u(*v)
def entry_list(b, title): return bytes([12, b, len(title)]) + u(*[ord(c) for c in title])
def values(*f): return bytes([13]) + u(*f)
def compass(a, b, *w): return bytes([14]) + u(a, b) + bytes([len(w)]) + u(*w)
def raw(shape, stream): return bytes([15, shape]) + stream


band_full = bytes([4, 0, 0, 255, 255, 1])  # a 32-wide band all set
band_31 = bytes([2, 0, 0x1f, 0x00])
stream = band_full + band_31 + bytes([1, 0, 0])

seeds = {
    'stream_whole': announce(32, 48, len(stream)) + pieces(stream, 64) + mark(0, 0) + mark(31, 47),
    'stream_pieces': announce(32, 48, len(stream)) + pieces(stream, 1),
    'stream_cut': announce(32, 48, len(stream) + 40) + pieces(stream, 2),
    'stream_after_end': announce(32, 16, 4) + pieces(band_31, 1) + pieces(band_31, 1),
    'stream_restart': announce(64, 32, 100) + pieces(stream, 1) + announce(32, 48, len(stream)) + pieces(stream, 3),
    'stream_empty': announce(96, 32, 0) + mark(95, 31) + mark(96, 0) + mark(0, 32),
    'sizes_past_limits': announce_raw(4096, 4097, 10) + announce_raw(65536, 65536, 0) + announce_raw(33, 16, 0)
    + announce_raw(32, 16, 0x7FFFFFFF) + pieces(band_31, 1),
    'overrun_runs': raw(0x40, bytes([5, 0, 0, 255, 255, 255, 0, 2, 0, 31, 0])) + raw(0x13, bytes([200, 0, 0, 63])),
    'markers': marker(4, 'Tolv') + marker(2, 'Vd') + byte_value(4, 70) + value2(4, 90) + remove(4) + value2(4, 1)
    + remove(4) + value2(0, 6) + marker(0, ''),
    'location': sets([5, 0, 0], [0, 1], [], [5], [1] * 32) + bit(70, 5) + bit(70, 6) + bit(32, 0) + bit(0xFFFF0003, 1)
    + bit5(200, 17) + sets([1] * 33, [], [], [], []),
    'posts': view(10.0, 20.0) + entry(1, 2, 3, 4) + entry(5, 6, 7, 8) + entry_list(9, 'Ab') + entry_list(3, '')
    + values(0xFF, 6, 11, 12, 13) + values(1, 2, 0, 12, 0) + compass(7, 8, 0xFFFF0002, 0x8000012C)
    + compass(1, 2, *range(18)),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
