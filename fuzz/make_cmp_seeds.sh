#!/usr/bin/env bash
# Writes the seed corpus of the compressed-block reader with the program's own
# encoder (blocks of both modes, with and without a reference) and damaged
# copies; CmpCorrupt.SeedCorpusReplays replays it against the model decoder,
# together with the hand-made seeds beside them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Test -DVD_BUILD_TESTS=ON >/dev/null
cmake --build "$root/build/test" --target vd_cmp_seeds
rm -f "$root"/fuzz/corpus/Cmp/seed-*  # the written seeds; hand-made ones stay
"$root/build/test/fuzz/vd_cmp_seeds" "$root/fuzz/corpus/Cmp"
