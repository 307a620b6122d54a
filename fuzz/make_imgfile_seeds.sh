#!/usr/bin/env bash
# Writes the seed corpus of the TGA, BMP, DCX, PCX and PSD readers
# (fuzz/corpus/ImgFile): the ImageMagick and Pillow files of the image tests
# (tests/Engine/Img/make_imgfile_ref.sh) and a few cut and patched copies.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
src="$root/../tests/Engine/Img/data/files"
out="$root/corpus/ImgFile"
mkdir -p "$out"
rm -f "$out"/*
for f in "$src"/*.tga "$src"/*.bmp "$src"/*.pcx "$src"/*.dcx "$src"/*.psd; do
  cp "$f" "$out/"
done
/usr/bin/env python3 - "$out" <<'PY'
import os, sys
out = sys.argv[1]
for name in sorted(os.listdir(out)):
    data = open(os.path.join(out, name), "rb").read()
    # The file cut short, and with a byte of its header or data flipped.
    open(os.path.join(out, name + ".cut"), "wb").write(data[: len(data) * 2 // 3])
    patched = bytearray(data)
    patched[len(data) // 2] ^= 0xFF
    open(os.path.join(out, name + ".flip"), "wb").write(bytes(patched))
PY
ls "$out" | wc -l
