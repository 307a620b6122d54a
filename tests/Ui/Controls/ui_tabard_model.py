#!/usr/bin/env python3
"""The tabard registry's ids and hash buckets, written from their description.

Keys hash a 32-bit word at a time: each word multiplied by 0xCC9E2D51,
turned left 15, multiplied by 0x1B873593 and folded into h (seed
0x325D1EAE) as h = rotl(h ^ w, 13) * 5 + 0xE6546B64; then h ^= 36 and the
final mix (h ^= h >> 16, * 0x85EBCA6B, h ^= h >> 13, * 0xC2B2AE35,
h ^= h >> 16).
Prints the key pool, one "k index w0 .. w8" a line (colour, flags, seven
design words), then one operation a line:
  "a index | id buckets entries"   acquire the pool's key
  "r id | buckets entries"          release an id once
Ids: slot 0 is never used; a freed id is reused before a new one, the last
freed first. Buckets: 8 to start; before an entry is inserted its bucket
(hash & (buckets - 1)) is looked at, and when it holds 4 entries already and
twice the count stays within 1024 the count doubles.
"""
import random

SEED = 0x325D1EAE
MASK = 0xFFFFFFFF


def rotl(x, r):
    return ((x << r) | (x >> (32 - r))) & MASK


def key_hash(words):
    h = SEED
    for w in words:
        w = (w * 0xCC9E2D51) & MASK
        w = (rotl(w, 15) * 0x1B873593) & MASK
        h = (rotl(h ^ w, 13) * 5 + 0xE6546B64) & MASK
    h ^= 36
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & MASK
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & MASK
    return h ^ (h >> 16)


def main():
    rng = random.Random(162)
    pool = []
    for i in range(220):
        colour = rng.randrange(0, 12)
        no_design = rng.random() < 0.2
        flags = (1 if no_design else 0) | rng.choice([0, 2, 4, 6])
        design = [0] * 7 if no_design else [rng.randrange(0, 32) for _ in range(7)]
        pool.append([colour, flags] + design)
    # Distinct keys only: the pool names each once.
    seen, keys = set(), []
    for k in pool:
        if tuple(k) not in seen:
            seen.add(tuple(k))
            keys.append(k)
    for i, k in enumerate(keys):
        print("k", i, " ".join(str(w) for w in k))

    buckets = 8
    entries = {}       # key index -> [id, uses, hash]
    by_id = {}         # id -> key index
    free = []          # released ids, last released last
    next_id = 1
    chains = {}        # bucket -> count

    def rebuild():
        chains.clear()
        for _, (_, _, h) in entries.items():
            chains[h & (buckets - 1)] = chains.get(h & (buckets - 1), 0) + 1

    for _ in range(4000):
        held = list(by_id)
        if held and rng.random() < 0.35:
            i = rng.choice(held)
            k = by_id[i]
            entries[k][1] -= 1
            if entries[k][1] == 0:
                h = entries[k][2]
                chains[h & (buckets - 1)] -= 1
                del entries[k]
                del by_id[i]
                free.append(i)
            print("r", i, "|", buckets, len(entries))
            continue
        k = rng.randrange(len(keys))
        if k not in entries:
            h = key_hash(keys[k])
            if chains.get(h & (buckets - 1), 0) >= 4 and buckets * 2 <= 1024:
                buckets *= 2
                rebuild()
            if free:
                i = free.pop()
            else:
                i = next_id
                next_id += 1
            entries[k] = [i, 0, h]
            by_id[i] = k
            chains[h & (buckets - 1)] = chains.get(h & (buckets - 1), 0) + 1
        entries[k][1] += 1
        print("a", k, "|", entries[k][0], buckets, len(entries))


if __name__ == "__main__":
    main()
