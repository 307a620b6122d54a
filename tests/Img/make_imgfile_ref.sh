#!/usr/bin/env bash
# Rebuilds data/files: TGA, BMP, PCX, DCX and PSD files written by
# ImageMagick (convert-im6.q16) and Pillow from seeded random RGBA pictures,
# each with the writing tool's own decoding as raw RGBA (<file>.rgba; for a
# DCX one dump per page, <file>.P<k>.rgba). PCX widths are even: both tools
# pad odd lines to an even length. Needs Debian's imagemagick and
# python3-pil; the tests need neither. Made with ImageMagick 6.9.11-60 Q16,
# Pillow 9.4.0 and Python 3.11.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/data/files"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
rm -f "$out"/*
im=convert-im6.q16
py=/usr/bin/python3

# A picture of w x h as raw RGBA: smooth colour with noise; alpha 255 unless
# asked for, then 0, 255 and values between.
picture() {
  "$py" - "$1" "$2" "$3" "$4" <<'PY'
import random, sys, zlib
path, w, h, alpha = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "alpha"
rnd = random.Random(zlib.crc32(path.encode()) ^ (w * 131 + h))
px = bytearray()
for y in range(h):
    for x in range(w):
        r = (x * 255 // max(1, w - 1) + rnd.randrange(40)) & 255
        g = (y * 255 // max(1, h - 1) + rnd.randrange(40)) & 255
        b = rnd.choice([0, 64, 200, rnd.randrange(256)])
        a = rnd.choice([0, 255, rnd.randrange(256)]) if alpha else 255
        px += bytes((r, g, b, a))
open(path, "wb").write(px)
PY
}

# ImageMagick: name w h alpha|opaque coder (or -) options...
imfile() {
  local name=$1 w=$2 h=$3 kind=$4 coder=$5
  shift 5
  [ "$coder" = - ] && coder=""
  picture "$tmp/src.rgba" "$w" "$h" "$kind"
  "$im" -size "${w}x${h}" -depth 8 "rgba:$tmp/src.rgba" "$@" "$coder$out/$name"
  "$im" "$out/$name[0]" -depth 8 "rgba:$out/$name.rgba"
}

imfile im_rle32.tga 7 5 alpha - -compress RLE
imfile im_raw32.tga 6 4 alpha - -compress None
imfile im_raw24.tga 5 3 opaque - -compress None
imfile im_pal.tga 9 4 opaque - -type Palette
imfile im_grey.tga 5 6 opaque - -colorspace Gray -type Grayscale
imfile im_pal8.bmp 7 5 opaque BMP3: -type Palette
imfile im_rle8.bmp 16 6 opaque BMP3: -type Palette -compress RLE
imfile im_rgb24.bmp 5 3 opaque BMP3: -type TrueColor
imfile im_argb32.bmp 4 3 alpha BMP: -type TrueColorAlpha
imfile im_rgb565.bmp 6 2 opaque BMP: -define bmp:subtype=RGB565
imfile im_rgb.pcx 6 4 opaque - -type TrueColor
imfile im_pal.pcx 8 3 opaque - -type Palette
imfile im_rle.psd 5 4 alpha - -compress RLE
imfile im_raw.psd 3 5 opaque - -compress None
imfile im_grey.psd 4 4 opaque - -colorspace Gray -type Grayscale

# DCX: frames of 8x8, 4x4 and 2x2.
args=()
for s in 8 4 2; do
  picture "$tmp/f$s.rgba" "$s" "$s" opaque
  args+=(-size "${s}x${s}" -depth 8 "rgba:$tmp/f$s.rgba")
done
"$im" "${args[@]}" -type TrueColor "DCX:$out/im_pages.dcx"
for k in 0 1 2; do
  "$im" "$out/im_pages.dcx[$k]" -depth 8 "rgba:$out/im_pages.dcx.P$k.rgba"
done

# ImageMagick 6.9.11 reads its own bottom-up TGA files upside down (Pillow
# and the format's origin bit agree with each other), and its first image
# of a PSD with a layer is not the flattened image: those files are
# checked against Pillow's decoding.
"$py" - "$out" <<'PY'
import glob, os, sys
from PIL import Image
out = sys.argv[1]
for path in glob.glob(os.path.join(out, "im_*.tga")) + [os.path.join(out, "im_rle.psd")]:
    with Image.open(path) as image:
        open(path + ".rgba", "wb").write(image.convert("RGBA").tobytes())
PY

# Pillow, with its own decoding.
"$py" - "$out" "$tmp" <<'PY'
import os, random, sys, zlib
from PIL import Image
out, tmp = sys.argv[1], sys.argv[2]

def picture(name, w, h, alpha):
    rnd = random.Random(zlib.crc32(name.encode()))
    px = bytearray()
    for y in range(h):
        for x in range(w):
            px += bytes(((x * 255 // max(1, w - 1) + rnd.randrange(40)) & 255,
                         (y * 255 // max(1, h - 1) + rnd.randrange(40)) & 255,
                         rnd.choice([0, 64, 200, rnd.randrange(256)]),
                         rnd.choice([0, 255, rnd.randrange(256)]) if alpha else 255))
    return Image.frombytes("RGBA", (w, h), bytes(px))

def save(name, image, **options):
    path = os.path.join(out, name)
    image.save(path, **options)
    with Image.open(path) as back:
        open(path + ".rgba", "wb").write(back.convert("RGBA").tobytes())

save("pil_rle32.tga", picture("a", 6, 5, True), rle=True)
save("pil_top24.tga", picture("b", 5, 4, False).convert("RGB"), orientation=1)
save("pil_pal.tga", picture("c", 7, 3, False).convert("RGB").quantize(40), rle=True)
save("pil_grey.tga", picture("d", 4, 4, False).convert("L"))
save("pil_rgb.bmp", picture("e", 5, 3, False).convert("RGB"))
save("pil_pal.bmp", picture("f", 6, 4, False).convert("RGB").quantize(30))
save("pil_rgb.pcx", picture("g", 6, 3, False).convert("RGB"))
save("pil_pal.pcx", picture("h", 4, 5, False).convert("RGB").quantize(20))
save("pil_grey.pcx", picture("i", 8, 2, False).convert("L"))
PY
ls -la "$out"
