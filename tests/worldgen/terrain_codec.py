"""Coders of the compact terrain payload's heights and of the terrain's
run-length shadows, written from the format descriptions only (the height
tile layout, the canonical code, the shadow runs), never from the C++
decoders. The generator's Terrain chunk and the terrain tests both use them.

Heights: each 32 x 32 tile is 64 blocks of 4 x 4; a block is 16 integer
coefficients X of a two-level Haar step. The decoder turns X back into
heights with H(a, b, c, d) = (a - b - c, a - b + c, a + b - d, a + b + d)
over the columns, then over the rows, in integers; heights that no integer
X produces cannot be coded exactly (block_coefficients raises, and
representable_block gives the nearest heights that can).
"""
import heapq
from fractions import Fraction

TILE = 32
ESCAPE = 1023
MAX_LENGTH = 18
SHADOW_SIDE = 272
SHADOW_STRIDE = 34


# ---------------------------------------------------------------------------
# Bit store: most significant bit first.
# ---------------------------------------------------------------------------
class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.pending = 0

    def write(self, n, value):
        assert 0 <= value < (1 << n), (n, value)
        self.acc = (self.acc << n) | value
        self.pending += n
        while self.pending >= 8:
            self.pending -= 8
            self.out.append((self.acc >> self.pending) & 0xFF)
        self.acc &= (1 << self.pending) - 1

    def align(self):
        if self.pending:
            self.write(8 - self.pending, 0)

    def getvalue(self):
        tail = bytes([(self.acc << (8 - self.pending)) & 0xFF]) if self.pending else b""
        return bytes(self.out) + tail


class BitReader:
    """Zeros past the end; held() is the count of real bits left."""

    def __init__(self, data):
        self.data = data
        self.pos = 0

    def read(self, n):
        v = 0
        for _ in range(n):
            byte = self.pos // 8
            bit = (self.data[byte] >> (7 - self.pos % 8)) & 1 if byte < len(self.data) else 0
            v = 2 * v + bit
            self.pos += 1
        return v

    def held(self):
        return max(0, 8 * len(self.data) - self.pos)

    def align(self):
        self.pos += -self.pos % 8


# ---------------------------------------------------------------------------
# Canonical code.
# ---------------------------------------------------------------------------
def code_lengths(freq):
    """Huffman code lengths {symbol: length} for {symbol: count}; a lone
    symbol gets length 1."""
    symbols = [s for s, c in freq.items() if c]
    if len(symbols) == 1:
        return {symbols[0]: 1}
    heap = [(c, i, [s]) for i, (s, c) in enumerate(sorted((s, freq[s]) for s in symbols))]
    heapq.heapify(heap)
    lengths = {s: 0 for s in symbols}
    order = len(heap)
    while len(heap) > 1:
        c1, _, s1 = heapq.heappop(heap)
        c2, _, s2 = heapq.heappop(heap)
        for s in s1 + s2:
            lengths[s] += 1
        heapq.heappush(heap, (c1 + c2, order, s1 + s2))
        order += 1
    assert max(lengths.values()) <= MAX_LENGTH
    return lengths


def canonical_codes(lengths):
    """{symbol: (code, length)} and the symbol list in table order (by
    length, then symbol)."""
    listed = sorted(lengths, key=lambda s: (lengths[s], s))
    codes, c, i = {}, 0, 0
    for length in range(1, MAX_LENGTH + 1):
        while i < len(listed) and lengths[listed[i]] == length:
            codes[listed[i]] = (c, length)
            c += 1
            i += 1
        c *= 2
    return codes, listed


def write_table(w, lengths, k=None):
    """The code table: 8 bits k, 18 counts of k + 1 bits, the symbols of 10
    bits each in canonical order."""
    counts = [0] * (MAX_LENGTH + 1)
    for length in lengths.values():
        counts[length] += 1
    if k is None:
        k = max(max(counts).bit_length(), 1) - 1
    w.write(8, k)
    for length in range(1, MAX_LENGTH + 1):
        w.write(k + 1, counts[length])
    _, listed = canonical_codes(lengths)
    for s in listed:
        w.write(10, s)


def read_table(r):
    """(first-level table, per-length decoding rows) or None when invalid."""
    k = r.read(8)
    if k > 30:
        return None
    counts = [0] + [r.read(k + 1) for _ in range(MAX_LENGTH)]
    if not r.held() or sum(counts) > 1024:
        return None
    symbols = [r.read(10) for _ in range(sum(counts))]
    table, c, index = {}, 0, 0
    for length in range(1, MAX_LENGTH + 1):
        if c + counts[length] > (1 << length):
            return None
        for j in range(counts[length]):
            table[(length, c + j)] = symbols[index + j]
        c = (c + counts[length]) * 2
        index += counts[length]
    return table


def decode_symbol(r, table):
    v = 0
    for length in range(1, MAX_LENGTH + 1):
        v = 2 * v + r.read(1)
        if (length, v) in table:
            return table[(length, v)]
    return 0


# ---------------------------------------------------------------------------
# Heights.
# ---------------------------------------------------------------------------
def _h(a, b, c, d):
    return (a - b - c, a - b + c, a + b - d, a + b + d)


def _h_inverse(y0, y1, y2, y3):
    """Exact rationals a, b, c, d with _h(a, b, c, d) = (y0, y1, y2, y3)."""
    return (Fraction(y0 + y1 + y2 + y3, 4), Fraction(y2 + y3 - y0 - y1, 4), Fraction(y1 - y0, 2),
            Fraction(y3 - y2, 2))


def block_heights(x):
    """The 4 x 4 heights (row-major list of 16) of coefficients x."""
    m = [list(x[4 * i:4 * i + 4]) for i in range(4)]
    for j in range(4):
        col = _h(m[0][j], m[1][j], m[2][j], m[3][j])
        for i in range(4):
            m[i][j] = col[i]
    return [v for i in range(4) for v in _h(*m[i])]


def block_coefficients(heights):
    """The integer coefficients of a block of 16 heights; ValueError when the
    heights are not exactly representable."""
    m = [[Fraction(heights[4 * i + j]) for j in range(4)] for i in range(4)]
    for i in range(4):
        m[i] = list(_h_inverse(*m[i]))
    for j in range(4):
        col = _h_inverse(m[0][j], m[1][j], m[2][j], m[3][j])
        for i in range(4):
            m[i][j] = col[i]
    x = [m[i][j] for i in range(4) for j in range(4)]
    if any(v.denominator != 1 for v in x):
        raise ValueError("block heights not representable")
    return [int(v) for v in x]


def representable_block(heights):
    """The heights of the coefficients nearest to those of the block."""
    m = [[Fraction(int(round(heights[4 * i + j]))) for j in range(4)] for i in range(4)]
    for i in range(4):
        m[i] = list(_h_inverse(*m[i]))
    for j in range(4):
        col = _h_inverse(m[0][j], m[1][j], m[2][j], m[3][j])
        for i in range(4):
            m[i][j] = col[i]
    return block_heights([int(round(m[i][j])) for i in range(4) for j in range(4)])


def tile_blocks(tile):
    """The 64 blocks (lists of 16) of a 32 x 32 tile (list of rows), block
    rows from the top, blocks from the left."""
    return [[tile[4 * p + i][4 * q + j] for i in range(4) for j in range(4)] for p in range(8) for q in range(8)]


def encode_tile(w, tile):
    """Appends one tile (32 rows of 32 integer heights) to the writer at a
    byte boundary; leaves it at the next one."""
    encode_tile_coefficients(w, [block_coefficients(b) for b in tile_blocks(tile)])


def encode_tile_coefficients(w, blocks):
    """The same from the 64 blocks' coefficients (lists of 16 integers)."""
    firsts = [x[0] for x in blocks]
    a0 = min(firsts)
    wa = max(max(f - a0 for f in firsts).bit_length(), 1)
    escapes = [v for x in blocks for v in x[1:] if not -512 <= v <= 510]
    b0 = min(escapes) if escapes else 0
    wb = max(max((v - b0 for v in escapes), default=0).bit_length(), 1)
    if not (-32768 <= a0 <= 32767 and wa <= 16 and -32768 <= b0 <= 32767 and wb <= 16):
        raise ValueError("tile out of the codec's range")
    symbols = [[ESCAPE if not -512 <= v <= 510 else v + 512 for v in x[1:]] for x in blocks]
    freq = {}
    for row in symbols:
        for s in row:
            freq[s] = freq.get(s, 0) + 1
    lengths = code_lengths(freq)
    codes, _ = canonical_codes(lengths)
    w.write(16, a0 & 0xFFFF)
    w.write(4, wa - 1)
    w.write(16, b0 & 0xFFFF)
    w.write(4, wb - 1)
    w.align()
    write_table(w, lengths)
    for x, row in zip(blocks, symbols):
        w.write(wa, x[0] - a0)
        for v, s in zip(x[1:], row):
            c, length = codes[s]
            w.write(length, c)
            if s == ESCAPE:
                w.write(wb, v - b0)
    w.align()


def _signed16(v):
    return v - 65536 if v >= 32768 else v


def decode_tile(r):
    """32 rows of 32 heights, or None where the decoder fails."""
    a0 = _signed16(r.read(16))
    wa = r.read(4) + 1
    b0 = _signed16(r.read(16))
    wb = r.read(4) + 1
    r.align()
    table = read_table(r)
    if table is None:
        return None
    tile = [[0] * TILE for _ in range(TILE)]
    for p in range(8):
        for q in range(8):
            if not r.held():
                return None
            x = [r.read(wa) + a0]
            for _ in range(15):
                if not r.held():
                    return None
                s = decode_symbol(r, table)
                x.append(r.read(wb) + b0 if s == ESCAPE else s - 512)
            h = block_heights(x)
            for i in range(4):
                for j in range(4):
                    tile[4 * p + i][4 * q + j] = h[4 * i + j]
    r.align()
    return tile


def encode_heights(rows):
    """The coded heights record of a map given as rows (lists) of integer
    heights, width and height multiples of 32: tiles row of tiles by row of
    tiles, left to right."""
    w = BitWriter()
    for ty in range(len(rows) // TILE):
        for tx in range(len(rows[0]) // TILE):
            encode_tile(w, [r[TILE * tx:TILE * tx + TILE] for r in rows[TILE * ty:TILE * ty + TILE]])
    return w.getvalue()


# ---------------------------------------------------------------------------
# Shadows.
# ---------------------------------------------------------------------------
def _runs(n):
    out = []
    while n > 254:
        out.append(255)
        n -= 254
    out.append(n)
    return out


def encode_shadow_rows(rows):
    """rows: lists of bits (0/1); the run bytes of all rows."""
    out = []
    for bits in rows:
        value, run = bits[0], 1
        if value:
            out.append(0)
        for b in bits[1:]:
            if b == value:
                run += 1
            else:
                out += _runs(run)
                value, run = b, 1
        out += _runs(run)
    return bytes(out)


def decode_shadow_rows(coded, length, count):
    """Lists of bits, or None when a row's runs do not add up to its
    length."""
    rows, p = [], 0
    for _ in range(count):
        bits, value = [], 0
        while len(bits) < length and p < len(coded):
            b = coded[p]
            p += 1
            a = 254 if b == 255 else b
            bits += [value] * a
            if b != 255:
                value ^= 1
        if len(bits) != length:
            return None
        rows.append(bits)
    return rows


def pack_rows(rows, stride):
    """Rows of bits as bytes at the stride, bit 7 leftmost."""
    out = bytearray()
    for bits in rows:
        row = bytearray(stride)
        for i, b in enumerate(bits):
            if b:
                row[i // 8] |= 0x80 >> (i % 8)
        out += row
    return bytes(out)


def flat_shadow():
    """The coded form of a chunk without shadows."""
    return encode_shadow_rows([[0] * SHADOW_SIDE] * SHADOW_SIDE)
