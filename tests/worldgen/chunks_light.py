"""Writers of the Light, VisData and Occluders chunks, and the test map that
holds them. Written from the chunk descriptions only (docs/formats
/map-frame-chunks.md states the same), never from the C++ readers. The three
chunks are the same in the compact and the full form.
"""
import worldgen as wg
from worldgen import u8, u16, u32, i32, f32

LIGHT_MAGIC = b"LITE"
VISD_MAGIC = b"VISD"
BCUF_MAGIC = b"BCUF"
BLOCK_ENTRIES = 256
NO_BLOCK = 0xFFFFFFFF


# ---------------------------------------------------------------------------
# Light: magic, version byte, u16 count, 24-byte entries.
# ---------------------------------------------------------------------------
def light(entries=(), version=2, count=None, cut=None):
    """entries: (i32 x, y, z, u32 range start, range end, (3 colour bytes),
    intensity code); count: the declared count (default: the entries)."""
    n = len(entries) if count is None else count
    data = LIGHT_MAGIC + u8(version) + u16(n)
    for x, y, z, start, end, colour, code in entries:
        data += i32(x) + i32(y) + i32(z) + u32(start) + u32(end) + bytes(colour) + u8(code)
    if cut is not None:
        data = data[:cut]
    return wg.Chunk(wg.LIGHT, data)


def light_intensity(code):
    return code * 0.234375 - 30.0


# ---------------------------------------------------------------------------
# VisData: magic, a zero word, the sight margin, the data size, the data: a
# u32 offset per block (columns x rows, row by row; none 0xffffffff), then
# block records {f32 scale, f32 bias, run-length codes of 256 entries}.
# ---------------------------------------------------------------------------
def rle(codes):
    """The run-length stream of 256 codes: a code byte stands for one entry;
    the same byte again is followed by a count of further entries, after
    which the next byte starts afresh."""
    assert len(codes) == BLOCK_ENTRIES
    out = bytearray()
    i = 0
    while i < len(codes):
        c = codes[i]
        run = 1
        while i + run < len(codes) and codes[i + run] == c and run < 257:
            run += 1
        out += bytes([c]) if run == 1 else bytes([c, c, run - 2])
        i += run
    return bytes(out)


def rle_decode(stream):
    """The 256 codes of a stream (the model the tests compare with)."""
    codes, previous, at = [], None, 0
    while len(codes) < BLOCK_ENTRIES:
        c = stream[at]
        at += 1
        codes.append(c)
        if c == previous:
            codes += [c] * stream[at]
            at += 1
            previous = None
        else:
            previous = c
    assert len(codes) == BLOCK_ENTRIES
    return codes


def visdata(columns=2, rows=2, blocks=None, margin=300.0, zero=0, streams=None, size=None):
    """blocks: {(bx, by): (scale, bias, 256 codes)}; streams: {(bx, by):
    raw stream bytes} in place of coded ones; size: the declared data size."""
    blocks = blocks or {}
    streams = streams or {}
    table_size = 4 * columns * rows
    offsets, records = [], b""
    for by in range(rows):
        for bx in range(columns):
            if (bx, by) in blocks:
                scale, bias, codes = blocks[(bx, by)]
                offsets.append(table_size + len(records))
                records += f32(scale) + f32(bias) + streams.get((bx, by), rle(codes) if codes else b"")
            else:
                offsets.append(NO_BLOCK)
    body = b"".join(u32(o) for o in offsets) + records
    data = VISD_MAGIC + u32(zero) + f32(margin) + u32(len(body) if size is None else size) + body
    return wg.Chunk(wg.VISDATA, data)


# ---------------------------------------------------------------------------
# Occluders: magic, version, tag 0, u16 count, entries {u8 point count, u32
# id, points of 3 x f32}, tag 0xff (tags alone in every form).
# ---------------------------------------------------------------------------
def occluders(entries=(), version=1, end=True):
    body = u16(len(entries))
    for oid, points in entries:
        body += u8(len(points)) + u32(oid) + b"".join(f32(v) for p in points for v in p)
    data = BCUF_MAGIC + u32(version) + wg.tag(wg.FORM_STRIPPED, 0, body)
    if end:
        data += wg.tag(wg.FORM_STRIPPED, 0xFF, b"")
    return wg.Chunk(wg.OCCLUDERS, data)


def quad(cx, cy, cz, half=100.0):
    """A vertical square around (cx, cy, cz), corners in order."""
    return [(cx - half, cy, cz - half), (cx + half, cy, cz - half), (cx + half, cy, cz + half),
            (cx - half, cy, cz + half)]


wg.register_chunk(wg.LIGHT, light)
wg.register_chunk(wg.VISDATA, visdata)
wg.register_chunk(wg.OCCLUDERS, occluders)


# ---------------------------------------------------------------------------
# The test map of these chunks: a 6144 x 6144 map (2 x 2 blocks) with three
# lights, vis data on two blocks (one of them without a record) and three
# occluders, one of them a triangle the loader skips.
# ---------------------------------------------------------------------------
FRAME_LIGHTS = [(100, -200, -300, 50, 400, (10, 20, 30), 128), (-1, 2, 3, 0, 0, (255, 0, 128), 0),
                (3000, 3000, -10, 1000, 5000, (1, 2, 3), 255)]
FRAME_VIS_CODES = [0] * 16 + [5] * 16 + [(i * 7) % 256 for i in range(224)]
FRAME_VIS_BLOCKS = {(0, 0): (-10.0, 100.0, FRAME_VIS_CODES), (1, 1): (-1.0, 0.0, [200] * 256)}
FRAME_VIS_MARGIN = 320.0
FRAME_OCCLUDERS = [(7, quad(0.0, 0.0, -100.0)), (8, [(0.0, 0.0, 0.0)] * 3), (9, quad(500.0, 500.0, -50.0))]


def frame_map():
    import chunks_small as cs
    return [wg.header_chunk(), cs.params(rect=(-3072.0, -3072.0, 3072.0, 3072.0)),
            light(FRAME_LIGHTS), visdata(2, 2, FRAME_VIS_BLOCKS, FRAME_VIS_MARGIN), occluders(FRAME_OCCLUDERS)]


wg.register_map("frame", frame_map)
