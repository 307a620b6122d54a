#!/usr/bin/env python3
"""Model of the character client's table kinds, written from their rules.

Replays seeded random operations on a sorted table (unsigned first-word
keys, lower-bound search, unique keys), an indexed table (grown zero-filled
to the index written, reads past the end find nothing) and a bit set
(setting bit n grows the word count to n / 32 + 1), and writes one line per
operation with the result the implementation must give:

  lb K POS            lower-bound position of K
  ins K SEQ NEW POS   find-or-insert K (payload SEQ stored when new)
  find K PAYLOAD      payload of K, -1 when absent
  rem K R             1 when K was there
  keys K...           the sorted table's keys and payloads, in order
  touch N V COUNT     write V into record N; the table's count after
  get N V             the value of record N, -1 past the end
  bset B COUNT / bclr B COUNT / btest B V  bit operations, word count after
"""
import bisect
import random
import sys


def main(path):
    rnd = random.Random(9811)
    out = []
    keys, payloads = [], []
    indexed = []
    words = []
    seq = 0
    # Keys from a narrow range so that repeats happen, and a few from the
    # top of the unsigned range so that comparisons must be unsigned.
    def key():
        r = rnd.random()
        if r < 0.1:
            return rnd.randrange(0x80000000, 0x100000000)
        return rnd.randrange(0, 60)

    for _ in range(4000):
        op = rnd.choice(["lb", "ins", "ins", "find", "rem", "touch", "get", "bset", "bclr", "btest", "keys"])
        if op == "lb":
            k = key()
            out.append(f"lb {k} {bisect.bisect_left(keys, k)}")
        elif op == "ins":
            k = key()
            seq += 1
            pos = bisect.bisect_left(keys, k)
            if pos < len(keys) and keys[pos] == k:
                out.append(f"ins {k} {seq} 0 {pos}")
            else:
                keys.insert(pos, k)
                payloads.insert(pos, seq)
                out.append(f"ins {k} {seq} 1 {pos}")
        elif op == "find":
            k = key()
            pos = bisect.bisect_left(keys, k)
            found = payloads[pos] if pos < len(keys) and keys[pos] == k else -1
            out.append(f"find {k} {found}")
        elif op == "rem":
            k = key()
            pos = bisect.bisect_left(keys, k)
            if pos < len(keys) and keys[pos] == k:
                del keys[pos]
                del payloads[pos]
                out.append(f"rem {k} 1")
            else:
                out.append(f"rem {k} 0")
        elif op == "keys":
            out.append("keys " + " ".join(f"{k} {p}" for k, p in zip(keys, payloads)))
        elif op == "touch":
            n = rnd.randrange(0, 300)
            v = rnd.randrange(1, 1 << 32)
            if n >= len(indexed):
                indexed.extend([0] * (n + 1 - len(indexed)))
            indexed[n] = v
            out.append(f"touch {n} {v} {len(indexed)}")
        elif op == "get":
            n = rnd.randrange(0, 320)
            out.append(f"get {n} {indexed[n] if n < len(indexed) else -1}")
        else:
            b = rnd.randrange(0, 400)
            w = b // 32
            if op == "bset":
                if w >= len(words):
                    words.extend([0] * (w + 1 - len(words)))
                words[w] |= 1 << (b % 32)
                out.append(f"bset {b} {len(words)}")
            elif op == "bclr":
                if w < len(words):
                    words[w] &= ~(1 << (b % 32))
                out.append(f"bclr {b} {len(words)}")
            else:
                v = (words[w] >> (b % 32)) & 1 if w < len(words) else 0
                out.append(f"btest {b} {v}")
    out.append("keys " + " ".join(f"{k} {p}" for k, p in zip(keys, payloads)))
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
