#!/usr/bin/env bash
# Rebuilds data/dds: DDS files written by ImageMagick from seeded random
# RGBA pictures, and ImageMagick's own decoding of every level as raw RGBA
# (<name>.L<k>.rgba), and its -flop, -flip and both of two of them.
# ImageMagick reads only the first level of a file, so each level is handed
# to it as a file of its own, cut from the written one at the place the
# layout gives. Needs Debian's imagemagick (convert-im6.q16)
# and python3; the tests need neither. Made with ImageMagick 6.9.11-60 Q16
# and Python 3.11.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/data/dds"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
rm -f "$out"/*

# name width height compression mipmaps(-1: none asked)
cases=(
  "dxt1_16x16 16 16 dxt1 4"
  "dxt1_16x8 16 8 dxt1 2"
  "dxt5_16x16 16 16 dxt5 4"
  "dxt5_8x16 8 16 dxt5 3"
  "argb_8x8 8 8 none 3"
  "argb_8x4 8 4 none 0"
)
for row in "${cases[@]}"; do
  read -r name w h comp mips <<<"$row"
  /usr/bin/python3 - "$tmp/src.rgba" "$w" "$h" "$name" <<'PY'
import random, sys, zlib
path, w, h, name = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
rnd = random.Random(zlib.crc32(name.encode()))
px = bytearray()
for y in range(h):
    for x in range(w):
        # smooth colour with noise, and alpha that takes 0, 255 and values between
        r = (x * 255 // max(1, w - 1) + rnd.randrange(40)) & 255
        g = (y * 255 // max(1, h - 1) + rnd.randrange(40)) & 255
        b = rnd.randrange(256)
        a = rnd.choice([0, 255, rnd.randrange(256)])
        px += bytes((r, g, b, a))
open(path, "wb").write(px)
PY
  convert-im6.q16 -size "${w}x${h}" -depth 8 "rgba:$tmp/src.rgba" \
    -define "dds:compression=$comp" -define "dds:mipmaps=$mips" "$out/$name.dds"
  /usr/bin/python3 - "$out/$name.dds" "$tmp" <<'PY'
import struct, sys
path, tmp = sys.argv[1], sys.argv[2]
data = open(path, "rb").read()
hsize, flags, h, w = struct.unpack_from("<4I", data, 4)
mips = struct.unpack_from("<I", data, 28)[0] if flags & 0x20000 else 1
pf_flags, fourcc, bits = struct.unpack_from("<I4sI", data, 80)
off = 4 + hsize
for k in range(mips):
    lw, lh = max(1, w >> k), max(1, h >> k)
    if pf_flags & 4:
        n = ((lw + 3) // 4) * ((lh + 3) // 4) * (8 if fourcc == b"DXT1" else 16)
    else:
        n = lw * lh * bits // 8
    head = bytearray(data[:4 + hsize])
    struct.pack_into("<II", head, 12, lh, lw)
    struct.pack_into("<I", head, 8, flags & ~0x20000)
    struct.pack_into("<I", head, 28, 0)
    open("%s/L%d.dds" % (tmp, k), "wb").write(bytes(head) + data[off:off + n])
    off += n
print(mips)
PY
  mips_written=$(/usr/bin/python3 -c "import struct,sys;d=open('$out/$name.dds','rb').read();f=struct.unpack_from('<I',d,8)[0];print(struct.unpack_from('<I',d,28)[0] if f&0x20000 else 1)")
  for ((k = 0; k < mips_written; k++)); do
    convert-im6.q16 "$tmp/L$k.dds" -depth 8 "rgba:$out/$name.L$k.rgba"
  done
done
# ImageMagick's mirror images of two decoded levels, for the flips.
for name in argb_8x8.L0:8x8 dxt1_16x8.L0:16x8; do
  base="${name%%:*}"
  size="${name##*:}"
  convert-im6.q16 -size "$size" -depth 8 "rgba:$out/$base.rgba" -flop "rgba:$out/$base.flop.rgba"
  convert-im6.q16 -size "$size" -depth 8 "rgba:$out/$base.rgba" -flip "rgba:$out/$base.flip.rgba"
  convert-im6.q16 -size "$size" -depth 8 "rgba:$out/$base.rgba" -flip -flop "rgba:$out/$base.flipflop.rgba"
done
ls -la "$out"
