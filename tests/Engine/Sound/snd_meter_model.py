#!/usr/bin/env python3
"""The level meter, modelled in numpy single floats, over test signals.

  snd_meter_model.py DIR   writes DIR/NAME.pcm (16-bit little-endian values)
                           and prints, per signal, one line:
                           NAME RATE CHANNELS CAPACITY ENTRIES LAST READS...
                           (LAST: the latest level; READS: what reads from
                           entry 200 give with elapsed 1, 2, 3, 1, 2, 3, ...
                           until they give 0; floats as hex words), and
                           after the square wave: rise ENTRY0..ENTRY299
"""
import sys

import numpy as np

F = np.float32
SCALE = F(2.746582e-05)
DOWN, UP = F(-0.00004), F(0.00009)


def hexf(v):
    return '%08x' % int(np.array([v], dtype=np.float32).view(np.uint32)[0])


def meter(values, rate, capacity):
    window = rate // 1000
    n = len(values)
    entries = (n - 1) // window if window and n else (n if n else 0)
    mags = np.abs(values.astype(np.float32))
    if window:
        peaks = mags[:entries * window].reshape(entries, window).max(axis=1)
    else:
        peaks = np.zeros(entries, dtype=np.float32)  # each value stored before it counts
    level, rate_of_change = F(0), F(0)
    table = np.zeros(capacity, dtype=np.float32)
    for i in range(entries):
        target = F(peaks[i] * SCALE)
        change = F(F(target - level) - rate_of_change)
        change = DOWN if change < DOWN else UP if change > UP else change
        rate_of_change = F(rate_of_change + change)
        level = F(level + rate_of_change)
        if level < F(0):
            level, rate_of_change = F(0), F(0)
        elif level > F(0.4):
            level, rate_of_change = F(0.4), F(0)
        table[i % capacity] = level
    write = entries % capacity
    reads, at, k = [], 200 % capacity, 0
    while at != write:
        reads.append(table[at])
        ahead = (write + capacity - at) % capacity
        at = (at + min(1 + k % 3, ahead)) % capacity
        k += 1
    return entries, level, reads, table[:min(entries, capacity)]


def signals():
    t = np.arange(2 * 44100)
    square = np.where((t // 50) % 2 == 0, 32767, -32767).astype(np.int16)
    g = np.random.default_rng(94)
    burst = (g.standard_normal(2 * 22050) * 9000 * np.exp(-np.arange(2 * 22050) / 20000.0)).astype(np.int16)
    tone = (np.sin(np.arange(8000) * 0.3) * np.minimum(np.arange(8000) * 3, 20000)).astype(np.int16)
    return [
        ('silence', 44100, 1, 100000, np.zeros(44100, dtype=np.int16)),
        ('square', 44100, 1, 100000, square),
        ('burst', 22050, 2, 100000, np.repeat(burst, 2)),
        ('tone8k', 8000, 1, 100000, tone),
        ('ring', 44100, 1, 700, square[:44100]),
    ]


def main():
    folder = sys.argv[1]
    for name, rate, channels, capacity, values in signals():
        values.astype('<i2').tofile('%s/%s.pcm' % (folder, name))
        entries, last, reads, table = meter(values, rate, capacity)
        print(name, rate, channels, capacity, entries, hexf(last), ' '.join(hexf(r) for r in reads))
        if name == 'square':
            print('rise', ' '.join(hexf(v) for v in table[:300]))


main()
