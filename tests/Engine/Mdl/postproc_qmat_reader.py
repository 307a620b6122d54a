"""An independent reader of the post-processing pass materials: the "QMAT"
container with its "GRMT" header and the "DX9S" technique chunk, read by the
documented layouts (docs/formats/qmat.md, docs/formats/dx9s.md). Checks
every offset, count and name, the shader programs' version and end tokens
and the shader model 1.1 limits; prints "ok N" for N files read."""
import os
import struct
import sys

NAMES = {"BloomAmount", "BlurParams", "DistortAFT", "MotionBlur", "Levels", "PostProcSaturation",
         "ScreenDimsInv", "PostProcTintColor", "PostProcTintColorComp", "TransferAmount"}
VS11, PS11 = 0xFFFE0101, 0xFFFF0101


class Bad(Exception):
    pass


def need(cond, what):
    if not cond:
        raise Bad(what)


class Chunk:
    def __init__(self, data):
        self.d = data

    def u32(self, pos):
        need(0 <= pos and pos + 4 <= len(self.d), "u32 at %d outside the chunk" % pos)
        return struct.unpack_from("<I", self.d, pos)[0]

    def target(self, field, size=0, aligned=True):
        off = struct.unpack("<i", struct.pack("<I", self.u32(field)))[0]
        pos = field + off
        need(not aligned or pos % 4 == 0, "offset at %d to an unaligned %d" % (field, pos))
        need(0 <= pos and pos + size <= len(self.d), "offset at %d leaves the chunk" % field)
        return pos

    def name(self, pos, end):
        stop = self.d.find(b"\0", pos, end)
        need(stop >= 0, "name at %d unterminated" % pos)
        return self.d[pos:stop].decode("ascii")


def walk_program(tokens, pixel):
    need(tokens[0] == (PS11 if pixel else VS11), "version token %08x" % tokens[0])
    i, tex, arith, slots = 1, 0, 0, 0
    while i < len(tokens):
        t = tokens[i]
        op = t & 0xFFFF
        need(not t & 0x80000000, "operand where an instruction belongs at %d" % i)
        if op == 0xFFFF:
            need(i == len(tokens) - 1, "tokens after the end")
            need(not pixel or tex <= 4 and arith <= 8, "pixel limits: %d samples, %d arithmetic" % (tex, arith))
            need(slots <= 128, "vertex slots")
            return
        if op == 81:  # def: a register and four values
            i += 6
            continue
        if op == 31:  # dcl: usage and register
            i += 3
            continue
        n = 0
        while i + 1 + n < len(tokens) and tokens[i + 1 + n] & 0x80000000:
            n += 1
        need(n >= 1, "instruction %d without operands" % op)
        if pixel:
            if op == 66:
                tex += 1
            elif not t & 0x40000000:
                arith += 1
        else:
            slots += {19: 3, 78: 1}.get(op, 1)
        for k in range(n):
            reg = tokens[i + 1 + k]
            kind = (reg >> 28) & 7
            if kind == 2 and pixel:
                need(reg & 0x7FF < 8, "pixel constant beyond c7")
        i += 1 + n
    raise Bad("no end token")


def read_dx9s(c, textures):
    need(c.d[:4] == b"DX9S", "tag")
    need(c.u32(4) + 8 == len(c.d), "length")
    nstate, ntech = c.u32(8), c.u32(24)
    nshader = c.u32(16)
    states = c.target(12, 4 * nstate)
    shaders = c.target(20, 4 * nshader)
    techs = c.target(28, 4 * ntech)
    for i in range(nstate):
        r = c.target(states + 4 * i, 12)
        need(c.u32(r) < textures, "state record samples a missing texture")
        count = c.u32(r + 4)
        block = c.target(r + 8, 4 + 4 * count)
        need(bin(c.u32(block)).count("1") == count, "state mask and values")
    kinds = []
    for i in range(nshader):
        r = c.target(shaders + 4 * i, 28)
        end = r + 8 + c.u32(r + 4)
        need(end <= len(c.d), "shader record past the chunk")
        ntok = c.u32(r + 8)
        tok = c.target(r + 12, 4 * ntok)
        need(tok + 4 * ntok <= end, "tokens past the record")
        tokens = [c.u32(tok + 4 * k) for k in range(ntok)]
        pixel = tokens[0] == PS11
        walk_program(tokens, pixel)
        kinds.append(pixel)
        nconst = c.u32(r + 16)
        words = c.target(r + 20, 4 * nconst)
        names = c.target(r + 24, 4 * nconst)
        need(words + 4 * nconst <= end and names + 4 * nconst <= end, "constants past the record")
        for k in range(nconst):
            w = c.u32(words + 4 * k)
            need(w >> 16 >= 1, "constant of no registers")
            need(not pixel or (w & 0xFFFF) + (w >> 16) <= 8, "pixel constant register")
            name = c.name(c.target(names + 4 * k, aligned=False), end)
            need(name in NAMES, "unknown constant %r" % name)
    need(ntech == 1, "one technique")
    t = c.target(techs, 28)
    need(c.d[t:t + 4] == b"TECH", "technique tag")
    need(c.name(c.target(t + 8, aligned=False), len(c.d)) == "high", "technique name")
    need(c.u32(t + 16) == 1, "one pass")
    need(c.u32(t + 24) == 0x01010101, "minimum versions 1.1")
    p = c.target(c.target(t + 20, 4), 52)
    need(c.d[p:p + 4] == b"PASS", "pass tag")
    masks = c.target(p + 12, 8)
    words = c.u32(p + 8)
    need(words == 2 + bin(c.u32(masks)).count("1") + bin(c.u32(masks + 4)).count("1"), "render-state words")
    c.target(p + 12, 4 * words)
    nstages = c.u32(p + 16)
    need(nstages in (textures, 4) and nstages <= 7, "sampler stages")
    stages = c.target(p + 20, 4 * nstages)
    for k in range(nstages):
        need(c.u32(stages + 4 * k) < nstate, "state record index")
    ps, vs = c.u32(p + 24), c.u32(p + 28)
    need(ps < nshader and kinds[ps], "pixel program index")
    need(vs < nshader and not kinds[vs], "vertex program index")
    need(c.u32(p + 32) <= 7, "coordinate stages")


def read_qmat(data):
    need(data[:4] == b"QMAT" and struct.unpack_from("<I", data, 4)[0] == 4, "signature and version")
    pos, chunks = 8, {}
    while pos < len(data):
        need(pos + 8 <= len(data), "chunk header")
        tag, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        need(pos + 8 + size <= len(data), "chunk past the file")
        chunks[tag] = (pos, data[pos:pos + 8 + size])
        pos += 8 + size
    need(b"GRMT" in chunks and b"DX9S" in chunks, "GRMT and DX9S chunks")
    grmt = chunks[b"GRMT"][1][8:]
    need(len(grmt) == 24, "GRMT size")
    need(grmt[0] <= 8 and grmt[2] <= 8, "array and transform ranges")
    textures = grmt[1]
    need(textures in (1, 2), "texture count")
    for level in range(4):
        need(struct.unpack_from("<I", grmt, 8 + 4 * level)[0] == (1 << textures) - 1, "texture masks")
    start, dx9s = chunks[b"DX9S"]
    need(start % 4 == 0, "DX9S chunk aligned")
    read_dx9s(Chunk(dx9s), textures)


def main():
    folder = sys.argv[1]
    n = 0
    for name in sorted(os.listdir(folder)):
        try:
            read_qmat(open(os.path.join(folder, name), "rb").read())
        except Bad as e:
            print("%s: %s" % (name, e))
            return 1
        n += 1
    print("ok %d" % n)
    return 0


if __name__ == "__main__":
    sys.exit(main())
