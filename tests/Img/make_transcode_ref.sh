#!/usr/bin/env bash
# Rebuilds data/transcode_ref.zlib: libsquish's decoding of random DXT1 and
# DXT5 blocks (MakeTranscodeRef.cc), an independent decoder for the
# transcoder tests, compressed with zlib. Needs Debian's libsquish-dev; the
# tests themselves do not. Made with libsquish 1.15.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
c++ -O1 -o "$tmp/makeref" "$here/MakeTranscodeRef.cc" -lsquish
"$tmp/makeref" > "$tmp/ref.bin"
python3 - "$tmp/ref.bin" "$here/data/transcode_ref.zlib" <<'PY'
import sys, zlib
raw = open(sys.argv[1], 'rb').read()
assert len(raw) == 512 * (1 + 8 + 64) + 512 * (1 + 16 + 64)
open(sys.argv[2], 'wb').write(zlib.compress(raw, 9))
PY
