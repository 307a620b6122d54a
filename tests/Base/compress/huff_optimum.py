#!/usr/bin/env python3
"""Optimal prefix-code lengths of at most L bits, by package-merge.

Reads lines "L f0 f1 ... f(n-1)" (frequencies by symbol, 0 for an absent
symbol) and writes, per line, the lengths by symbol of an optimal code whose
lengths are at most L: the code that minimises sum(f * length). With L = 0
the line gets instead the cost of Huffman's (unlimited) code, by merging the
two lightest weights until one is left. The textbook
form: every item carries its weight and how often it holds each leaf; the
deepest list is the leaves; each list above merges the leaves with the pairs
of the list below (a leaf goes first on equal weights); the 2n - 2 cheapest
items of the top list are chosen, and a leaf's length is how often they hold
it. Equal frequencies give the lower symbol the shorter length (leaves are
ordered by frequency, then by descending symbol). One used symbol gets length 0: the compressed block format writes no bits
for a single-symbol code.
"""
import heapq
import sys

import numpy as np


def huffman_cost(freqs):
    heap = [f for f in freqs if f]
    heapq.heapify(heap)
    cost = 0
    while len(heap) > 1:
        merged = heapq.heappop(heap) + heapq.heappop(heap)
        cost += merged
        heapq.heappush(heap, merged)
    return cost


def optimal_lengths(freqs, limit):
    used = [s for s, f in enumerate(freqs) if f]
    lengths = [0] * len(freqs)
    n = len(used)
    if n < 2:
        return lengths
    assert (1 << limit) >= n, "no code of that limit holds every symbol"
    leaves = sorted(used, key=lambda s: (freqs[s], -s))
    leaf_w = np.array([freqs[s] for s in leaves], dtype=np.int64)
    leaf_c = np.eye(n, dtype=np.int32)
    w, c = leaf_w, leaf_c
    for _ in range(limit - 1):
        pairs = len(w) // 2
        pack_w = w[0 : 2 * pairs : 2] + w[1 : 2 * pairs : 2]
        pack_c = c[0 : 2 * pairs : 2] + c[1 : 2 * pairs : 2]
        all_w = np.concatenate([leaf_w, pack_w])
        kind = np.concatenate([np.zeros(n, np.int64), np.ones(pairs, np.int64)])
        rank = np.concatenate([np.arange(n), np.arange(pairs)])
        order = np.lexsort((rank, kind, all_w))
        w = all_w[order]
        c = np.concatenate([leaf_c, pack_c])[order]
    depth = c[: 2 * n - 2].sum(axis=0)
    for i, s in enumerate(leaves):
        lengths[s] = int(depth[i])
    return lengths


def main():
    with open(sys.argv[1]) as src, open(sys.argv[2], "w") as out:
        for line in src:
            fields = [int(x) for x in line.split()]
            if fields and fields[0] == 0:
                out.write("%d\n" % huffman_cost(fields[1:]))
            elif fields:
                out.write(" ".join(map(str, optimal_lengths(fields[1:], fields[0]))) + "\n")
    print("done")


if __name__ == "__main__":
    main()
