#!/usr/bin/env bash
# Writes the seed corpus of the TGA, BMP, DCX, PCX and PSD readers
# (fuzz/corpus/ImgFile): the ImageMagick and Pillow files of the image tests
# (tests/Img/make_imgfile_ref.sh) and a few cut and patched copies;
# one file of each format also joins the whole reader list's corpus
# (fuzz/corpus/ImgRead), whose P 8 results the graphics core depalettizes.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
src="$root/../tests/Img/data/files"
out="$root/corpus/ImgFile"
mkdir -p "$out"
# Inputs the fuzzer found (found-*) stay.
find "$out" -type f ! -name 'found-*' -delete
for f in "$src"/*.tga "$src"/*.bmp "$src"/*.pcx "$src"/*.dcx "$src"/*.psd; do
  cp "$f" "$out/"
done
/usr/bin/env python3 - "$out" <<'PY'
import os, sys
out = sys.argv[1]
for name in sorted(n for n in os.listdir(out) if not n.startswith("found-")):
    data = open(os.path.join(out, name), "rb").read()
    # The file cut short, and with a byte of its header or data flipped.
    open(os.path.join(out, name + ".cut"), "wb").write(data[: len(data) * 2 // 3])
    patched = bytearray(data)
    patched[len(data) // 2] ^= 0xFF
    open(os.path.join(out, name + ".flip"), "wb").write(bytes(patched))
PY
for f in im_pal.tga im_rle8.bmp im_pal.pcx im_pages.dcx im_rle.psd; do
  cp "$src/$f" "$root/corpus/ImgRead/$f"
done
ls "$out" | wc -l
