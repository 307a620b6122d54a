"""The Terrain chunk (type 2) in both forms: the compact payload the file
servers deliver and the full form its expansion must produce, written from
the payload descriptions only (records, packed header, bit-packed lists,
the light intensity model), with the height and shadow coders of
terrain_codec.

A terrain is described by a TerrainShape; terrain_chunk() turns it into a
worldgen.Chunk, and the parts (compact_records, full_records) are open to
tests that cut or change single records.
"""
import struct

import numpy as np

import terrain_codec as codec
import terrain_light as light
import worldgen as wg
from worldgen import u8, u16, u32, f32

MAGIC = 0x87821134
VERSION = 17
END = 0xFF
SAMPLE_STEP = 96
CHUNK_SIDE = 3072.0


def f32_value(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def angle_of(code):
    """c x 282.74335 x 0.000021872265 in extended precision, then f32
    (c x pi / 508)."""
    ld = np.longdouble
    return np.float32(ld(code) * ld(282.74335) * ld(0.000021872265))


def term_of(code):
    """An ambient or diffuse code / 127.5 in single precision."""
    return np.float32(code) / np.float32(127.5)


def pack_list(values, width=None):
    """A bit-packed byte list: 8 bits n, then (n > 0) 3 bits w and n values
    of w bits, ending at a byte boundary."""
    w = codec.BitWriter()
    w.write(8, len(values))
    if values:
        if width is None:
            width = max(1, max(values).bit_length())
        w.write(3, width)
        for v in values:
            w.write(width, v)
    w.align()
    return w.getvalue()


def random_heights(width, height, rng, relief):
    """Whole-number heights the height coder represents exactly: every 4 x 4
    block made from random coefficients (a slowly varying first one, small
    differences, now and then one beyond the coded range that takes an
    escape)."""
    rows = np.zeros((height, width), dtype=np.int64)
    for by in range(height // 4):
        for bx in range(width // 4):
            base = int(relief * np.sin(bx / 5.0) * np.cos(by / 7.0)) // 4
            x = [base] + [int(v) for v in rng.integers(-6, 7, 15)]
            if rng.random() < 0.05:
                x[1 + int(rng.integers(0, 15))] = int(rng.integers(-2000, 2000))
            rows[4 * by:4 * by + 4, 4 * bx:4 * bx + 4] = np.array(codec.block_heights(x)).reshape(4, 4)
    return rows


def random_shadow_image(rng):
    """272 rows of 272 bits: runs of random lengths, some longer than 254."""
    rows = []
    for _ in range(codec.SHADOW_SIDE):
        bits, value = [], int(rng.integers(0, 2))
        while len(bits) < codec.SHADOW_SIDE:
            bits += [value] * int(rng.choice([1, 3, 17, 90, 260]))
            value ^= 1
        rows.append(bits[:codec.SHADOW_SIDE])
    return rows


class TerrainShape:
    """Everything a Terrain chunk holds. Sizes in samples (multiples of 32);
    heights: a row-major whole-number array the height coder can represent;
    shadows: None (no compact tag-7 record) or a list per chunk (row-major)
    of (coded bytes, 128-byte block); detail: None or 17 bytes."""

    def __init__(self, width=64, height=64, seed=1, radius=5, angle_code=90, shadow_colour=0x1234,
                 ambient_code=70, diffuse_code=89, textures=3, shadows=True, detail=True, relief=400):
        rng = np.random.default_rng(seed)
        self.width, self.height = width, height
        self.radius = radius
        self.angle_code, self.shadow_colour = angle_code, shadow_colour
        self.ambient_code, self.diffuse_code = ambient_code, diffuse_code
        self.heights = random_heights(width, height, rng, relief)
        self.texture_index = rng.integers(0, max(textures, 1), (height, width), dtype=np.uint8)
        self.priorities = [int(v) for v in rng.integers(0, 128, textures)]
        self.surfaces = [int(v) for v in rng.integers(0, 128, textures)]
        self.variants = rng.integers(0, 256, (height, width // 4), dtype=np.uint8)
        if shadows:
            self.shadows = []
            for _ in range((width // 32) * (height // 32)):
                image = random_shadow_image(rng)
                block = rng.integers(0, 256, 128, dtype=np.uint8).tobytes()
                self.shadows.append((codec.encode_shadow_rows(image), block))
        else:
            self.shadows = None
        self.detail = bytes(rng.integers(0, 256, 1, dtype=np.uint8)) + b"".join(
            f32(v) for v in (1.5, 200.0, 0.25, 0.75)) if detail else None

    def rect(self, x0=-3072.0, y1=3072.0):
        return (x0, y1 - SAMPLE_STEP * self.height, x0 + SAMPLE_STEP * self.width, y1)

    def angle(self):
        return angle_of(self.angle_code)


def variant_tiles(variants):
    """The row-major variant bytes (height x width/4) in tiles of 32 rows
    of 8 bytes, tiles in tile order."""
    height, row_bytes = variants.shape
    tiles = variants.reshape(height // 32, 32, row_bytes // 8, 8).transpose(0, 2, 1, 3)
    return np.ascontiguousarray(tiles).tobytes()


def compact_header(shape):
    word = shape.radius | 2 << 6 | SAMPLE_STEP << 8 | (shape.height // 32 - 1) << 16 | (shape.width // 32 - 1) << 24
    return u32(word) + u8(shape.angle_code) + u16(shape.shadow_colour) + u8(shape.ambient_code) + u8(shape.diffuse_code)


def full_header(shape):
    return (u32(shape.width) + u32(shape.height) + f32(shape.radius * CHUNK_SIDE) + shape.angle().tobytes() +
            u16(shape.shadow_colour) + term_of(shape.ambient_code).tobytes() + term_of(shape.diffuse_code).tobytes())


def shadow_table(shape):
    """The shadow table, one entry per chunk: u32 n, n coded bytes, the
    128-byte block. Without shadows every entry is empty with a zero block."""
    chunks = (shape.width // 32) * (shape.height // 32)
    entries = shape.shadows if shape.shadows is not None else [(b"", bytes(128))] * chunks
    return b"".join(u32(len(coded)) + coded + block for coded, block in entries)


def intensity_tiles(shape):
    return light.rows_to_tiles(light.intensity_rows(shape.heights.astype(np.float32), shape.angle()))


def compact_records(shape):
    """(tag or None, bytes) in payload order; tag None is the untagged
    magic."""
    records = [
        (None, u32(MAGIC) + u32(VERSION)),
        (0, compact_header(shape)),
        (1, codec.encode_heights(shape.heights.tolist())),
        (2, light.rows_to_tiles(shape.texture_index)),
        (4, pack_list(shape.priorities)),
        (5, pack_list(shape.surfaces)),
        (3, variant_tiles(shape.variants)),
    ]
    if shape.shadows is not None:
        records.append((7, shadow_table(shape)))
    if shape.detail is not None:
        records.append((3, shape.detail))
    records.append((END, b""))
    return records


def full_records(shape):
    records = [
        (None, u32(MAGIC) + u32(VERSION)),
        (0, full_header(shape)),
        (1, light.rows_to_tiles(shape.heights.astype("<f4"))),
        (2, light.rows_to_tiles(shape.texture_index)),
        (4, u8(len(shape.priorities)) + bytes(shape.priorities)),
        (5, u8(len(shape.surfaces)) + bytes(shape.surfaces)),
        (3, variant_tiles(shape.variants)),
        (9, intensity_tiles(shape)),
        (7, shadow_table(shape)),
    ]
    if shape.detail is not None:
        records.append((3, shape.detail))
    records.append((END, b""))
    return records


def join(records, form):
    return b"".join(data if t is None else wg.tag(form, t, data) for t, data in records)


def terrain_chunk(shape=None, **params):
    shape = shape or TerrainShape(**params)
    return wg.Chunk(wg.TERRAIN, join(compact_records(shape), wg.FORM_STRIPPED),
                    join(full_records(shape), wg.FORM_BLOATED))


wg.register_chunk(wg.TERRAIN, terrain_chunk)


# ---------------------------------------------------------------------------
# Test maps of the terrain: the header, the map settings with the terrain's
# rectangle, and the Terrain chunk.
# ---------------------------------------------------------------------------
def terrain_map(**params):
    def build():
        shape = TerrainShape(**params)
        return [wg.header_chunk(), wg.make(wg.PARAMS, rect=shape.rect()), terrain_chunk(shape)]
    return build


# Every record, shadows and a detail record.
wg.register_map("terrain", terrain_map())
# Empty texture lists, no compact shadow table, no detail record; lit
# from straight above with no ambient light.
wg.register_map("terrain-bare", terrain_map(seed=2, textures=0, shadows=False, detail=False, angle_code=254,
                                            ambient_code=0, diffuse_code=255))
# Three chunks across, two down; a low sun and steep ground.
wg.register_map("terrain-wide", terrain_map(width=96, height=64, seed=3, angle_code=20, relief=3000, radius=63))
# The import benchmark's terrain: 1024 x 1024 samples.
wg.register_map("terrain-bench", terrain_map(width=1024, height=1024, seed=4, shadows=False), bench=True)
