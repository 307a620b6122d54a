#!/usr/bin/env bash
# Rebuilds data/widen_ref.zlib: the reference library's widening of every
# 16-bit RGB 565, ARGB 1555 and ARGB 4444 value (MakeWidenRef.c). Each byte
# is stored minus the byte four before it (the same channel of the previous
# pixel) and the whole compressed with zlib, so the tests need neither the
# library nor a large file.
# Needs Debian's libyuv-dev; the tests themselves do not.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cc -O1 -o "$tmp/makeref" "$here/MakeWidenRef.c" -lyuv
"$tmp/makeref" > "$tmp/widen.bin"
python3 - "$tmp/widen.bin" "$here/data/widen_ref.zlib" <<'PY'
import sys, zlib
raw = open(sys.argv[1], 'rb').read()
assert len(raw) == 3 * 65536 * 4
delta = bytes((raw[i] - (raw[i - 4] if i >= 4 else 0)) & 255 for i in range(len(raw)))
open(sys.argv[2], 'wb').write(zlib.compress(delta, 9))
PY
