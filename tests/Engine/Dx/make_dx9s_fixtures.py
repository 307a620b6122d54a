#!/usr/bin/python3
"""Fixtures of the precompiled shader program tests and seeds of the DX9S
fuzz target, written with dx9s_writer (the chunk's documented layout) and
the published-format shader assembler.

Writes:
  tests/Engine/Dx/data/dx9s/<name>.bin   whole "DX9S" chunks
  tests/Engine/Dx/data/dx9s/cases.txt    name|expectation|what it holds
      expectation: "valid", "invalid" (the checks refuse it) or "refused"
      (sound data whose vertex program the device does not take)
  tests/Engine/Dx/data/dx9s/material.qmat  a material file of the sound
      chunk of the damaged cases
  tests/Engine/Dx/data/dx9s/pixel.qmat   the pixel check's chunk in a
      material file of one texture
  tests/Engine/Dx/data/dx9s/pixel.txt    the pixel check: its inputs (lines
      "texels", "model", "vdUvScale", "vdTint"), then per sampled pixel
      "x y argb" of the numpy model (make_shader_goldens' vs_1_1 and ps_1_1
      machines run on the pixel's interpolated inputs)
  fuzz/corpus/Dx9sChunk/<name>.bin       every chunk above as a seed

Run: /usr/bin/python3 tests/Engine/Dx/make_dx9s_fixtures.py
"""
import os
import struct
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import dx9s_writer as w  # noqa: E402

goldens = w.goldens
F = np.float32
ROOT = os.path.normpath(os.path.join(HERE, '..', '..', '..'))
DATA = os.path.join(HERE, 'data', 'dx9s')
CORPUS = os.path.join(ROOT, 'fuzz', 'corpus', 'Dx9sChunk')

# The pixel check's programs. Vertex: position through grWorldViewProj,
# coordinates scaled by a material constant, a tint from another as the
# diffuse colour. Pixel: texture times diffuse plus the model colour.
VS_LINES = ['m4x4 oPos, v0, c0', 'mul oT0, v1, c4', 'mov oD0, c5']
VS_INPUTS = [(w.DCL_POSITION, 0, 0), (w.DCL_TEXCOORD, 0, 1)]
VS_CONSTANTS = [('grWorldViewProj', 0, 4), ('vdUvScale', 4, 1), ('vdTint', 5, 1)]
PS_LINES = ['tex t0', 'mul r0, t0, v0', 'add r0, r0, c1']
PS_CONSTANTS = [('grModelColor', 1, 1)]
# What the test feeds the programs (it uploads these values).
UV_SCALE = [1.0, 1.0, 0.0, 0.0]
TINT = [0.75, 0.5, 1.0, 1.0]
MODEL_COLOUR = 0x40102030  # ARGB; the draw passes it as grModelColor
TEXELS = [0xFF000000 | (i * 0x0F0B07 + 0x102030) & 0xFFFFFF for i in range(16)]  # 4 x 4, rows from the top
SIZE = 32


def vs():
    return w.Shader(w.vertex_program(VS_LINES, VS_INPUTS), VS_CONSTANTS)


def ps(n=0):
    """A pixel program; n varies its constant so that programs differ."""
    return w.Shader(w.pixel_program(['tex t0', 'mul r0, t0, v0', 'add r0, r0, c%d' % (1 + n)]),
                    [('grModelColor', 1 + n, 1)])


def point(first):
    return w.StateRecord(first, {w.D3DSAMP_MINFILTER: w.D3DTEXF_POINT, w.D3DSAMP_MAGFILTER: w.D3DTEXF_POINT})


def linear(first):
    return w.StateRecord(first, {w.D3DSAMP_MINFILTER: w.D3DTEXF_LINEAR, w.D3DSAMP_MAGFILTER: w.D3DTEXF_LINEAR,
                                 w.D3DSAMP_MIPFILTER: w.D3DTEXF_LINEAR})


def named(names, versions=None):
    """One technique per name; technique i's single pass samples through
    state record i, whose first word is 100 + i."""
    versions = versions or [(0x0101, 0x0101)] * len(names)
    techniques = [w.Technique(n, [w.Pass(1, 0, stages=[i], stage_words=[0], bindings=[0])], *v)
                  for i, (n, v) in enumerate(zip(names, versions))]
    return w.Chunk([point(100 + i) for i in range(len(names))], [vs(), ps()], techniques)


def base():
    """The sound chunk the damaged cases start from: two state records, a
    vertex and a pixel program, one technique of two passes."""
    p0 = w.Pass(1, 0, render={w.D3DRS_SRCBLEND: 2, w.D3DRS_DESTBLEND: 1}, stages=[0, 1], stage_words=[0, 1],
                bindings=[0, 1 | 0x100], key_flags=0x1, pass_flags=0x1)
    p1 = w.Pass(1, None, stages=[1], stage_words=[0], bindings=[0xFFFFFFFF])
    return w.Chunk([point(0), linear(1)], [vs(), ps()], [w.Technique('high', [p0, p1])])


def u32(data, pos, value):
    data = bytearray(data)
    struct.pack_into('<I', data, pos, value & 0xFFFFFFFF)
    return bytes(data)


def get(data, pos):
    return struct.unpack_from('<I', data, pos)[0]


def damaged():
    """(name, chunk, what) for every check: one field of the sound chunk."""
    data, L = base().build()
    size = len(data)
    shader0, shader1 = L['shader']
    state0 = L['state'][0]
    tech = L['technique'][0]
    pass0 = L['pass'][0][0]
    cases = []

    def add(name, chunk, what):
        cases.append((name, chunk, what))

    add('short_header', u32(data[:24], 4, 16), 'a chunk shorter than its header')
    add('table_before_chunk', u32(data, 12, -12 - 64), 'the state table offset points before the chunk')
    add('table_past_end', u32(data, 28, size), 'the technique table offset points past the end')
    add('count_overflow', u32(data, 8, 0x40000001), 'a state count whose table size wraps 32 bits')
    add('misaligned', u32(data, 20, get(data, 20) + 2), 'the shader table at a position that is not 4-aligned')
    add('state_values_mismatch', u32(data, state0 + 4, 1), 'a state record whose value count is not its mask\'s')
    add('sampler_unmanaged', u32(data, state0 + 8 + get(data, state0 + 8),
                                 (1 << w.D3DSAMP_ADDRESSW) | (1 << w.D3DSAMP_MINFILTER)),
        'a sampler block naming a state the blocks do not manage')
    add('shader_short_length', u32(data, shader0 + 4, 16), 'a shader record shorter than its fields')
    add('shader_past_end', u32(data, shader1 + 4, size), 'a shader record running past the chunk')
    add('tokens_past_record', u32(data, shader0 + 8, get(data, shader0 + 4)),
        'a token count reaching past the record the cache copies')
    tokens0 = shader0 + 12 + get(data, shader0 + 12)
    count0 = get(data, shader0 + 8)
    add('tokens_unended', u32(data, tokens0 + 4 * (count0 - 1), 0), 'a token stream without its end token')
    add('constants_outside_record', u32(data, shader1 + 20, get(data, shader1 + 20) - (shader1 - shader0)),
        'pixel constant words pointing into the record before it')
    words1 = shader1 + 20 + get(data, shader1 + 20)
    add('constant_no_registers', u32(data, words1, 1), 'a constant word of zero registers')
    add('constant_register_range', u32(data, words1, 1 << 16 | 8), 'a pixel constant beyond register 7')
    names1 = shader1 + 24 + get(data, shader1 + 24)
    add('name_past_record', u32(data, names1, get(data, names1) + 64), 'a constant name past its record')
    add('technique_tag', u32(data, tech, 0x54434554), 'a technique record without its tag')
    add('pass_tag', u32(data, pass0, 0x53534151), 'a pass record without its tag')
    # A name whose bytes run to the end of the chunk without a terminator.
    tail = data + b'AAAA'
    tail = u32(tail, 4, len(tail) - 8)
    add('name_unterminated', u32(tail, tech + 8, len(tail) - 4 - (tech + 8)), 'a technique name without its end')
    add('state_index', u32(data, pass0 + 20 + get(data, pass0 + 20), 2), 'a state record index beyond the table')
    add('pixel_index', u32(data, pass0 + 24, 2), 'a pixel program index beyond the table')
    add('pixel_is_vertex', u32(data, pass0 + 24, 0), 'a pixel program index naming a vertex program')
    add('vertex_is_pixel', u32(data, pass0 + 28, 1), 'a vertex program index naming a pixel program')
    add('coord_stages', u32(data, pass0 + 32, 8), 'eight texture coordinate stages')
    add('sampler_stages', u32(data, pass0 + 16, 8), 'eight sampler stages')
    add('render_count', u32(data, pass0 + 8, 3), 'a render-state word count that is not its masks\'')
    render0 = pass0 + 12 + get(data, pass0 + 12)
    add('render_unmanaged', u32(data, render0, (1 << w.D3DRS_ZENABLE) | (1 << w.D3DRS_SRCBLEND)),
        'a render block naming a state the blocks do not manage')
    words = pass0 + 36 + get(data, pass0 + 36)
    add('stage_word', u32(data, words, 14), 'a stage word of vector 14')
    return cases


def refused():
    """Sound data whose vertex program the device refuses (vs_2_0)."""
    shader = vs()
    shader.tokens[0] = 0xFFFE0200
    return w.Chunk([point(0)], [shader, ps()], [w.Technique('high', [w.Pass(1, 0, stages=[0])])]).build()[0]


def aniso(stages):
    """One pass over state records 0..n-1."""
    return w.Chunk(stages, [vs(), ps()], [w.Technique('high', [w.Pass(1, 0, stages=list(range(len(stages))))])])


def fog_chunk():
    passes = [w.Pass(1, 0, render={w.D3DRS_FOGCOLOR: 0x00123456}, pass_flags=f)
              for f in (0, 0x80, 0x100, 0x200, 0x180)]
    return w.Chunk([], [vs(), ps()], [w.Technique('high', passes)])


def projected_chunk():
    p0 = w.Pass(1, 0, stages=[0, 0], stage_words=[0x100, 0], bindings=[0, 0])
    p1 = w.Pass(1, 0, stages=[0, 0], stage_words=[0, 0x100 | 1], bindings=[0, 0])
    p2 = w.Pass(1, 0, stages=[0], stage_words=[0, 0x100], bindings=[0, 0])  # stage 1 has no sampler stage
    return w.Chunk([point(0)], [vs(), ps()], [w.Technique('high', [p0, p1, p2])])


def heavy_chunk():
    words = [0x2438 | 0x10000, 0x2428 | 0x10000, 0x2418 | 0x8000, 0x30 | 0x10000, 0x2C | 0x20000, 0x0D,
             0x2B | 0x40000 | 0x20000]
    p = w.Pass(1, None, stages=[0], stage_words=words, bindings=[0] * 7, key_flags=0x1F)
    return w.Chunk([point(0)], [vs(), ps()], [w.Technique('high', [p])])


def pixel_chunk():
    p = w.Pass(1, 0, render={w.D3DRS_CULLMODE: 1}, stages=[0], stage_words=[0], bindings=[0xFFFFFFFF])
    return w.Chunk([w.StateRecord(0, {w.D3DSAMP_MINFILTER: w.D3DTEXF_POINT, w.D3DSAMP_MAGFILTER: w.D3DTEXF_POINT})],
                   [vs(), w.Shader(w.pixel_program(PS_LINES), PS_CONSTANTS)], [w.Technique('high', [p])])


def pixel_model():
    """The expected colour of sampled pixels: the quad spans the target with
    coordinates (0, 0) at the top left and (1, 1) at the bottom right; both
    programs are affine in their inputs, so running the vertex program on a
    pixel's interpolated inputs gives its interpolated outputs."""
    vs_program, _ = goldens.assemble(VS_LINES, pixel=False)
    ps_program, _ = goldens.assemble(PS_LINES, pixel=True)
    constants = np.zeros((goldens.VS_CONSTANTS, 4), dtype=F)
    constants[0:4] = np.eye(4, dtype=F)  # grWorldViewProj, uploaded transposed
    constants[4] = UV_SCALE
    constants[5] = TINT
    out = []
    # Pixel centres in the middle of each texel's 8 x 8 block.
    for y in range(4, SIZE, 8):
        for x in range(4, SIZE, 8):
            u, v = (x + 0.5) / SIZE, (y + 0.5) / SIZE
            inputs = np.zeros((16, 4), dtype=F)
            inputs[0] = [u * 2 - 1, 1 - v * 2, 0.5, 1]
            inputs[1] = [u, v, 0, 1]
            m = goldens.VsMachine(inputs, constants)
            m.run(vs_program)
            case = dict(diffuse=0, specular=0, coords=np.zeros((4, 4), dtype=F),
                        constants=np.zeros((8, 4), dtype=F),
                        textures=[dict(kind=goldens.TEX_ARGB, texels=TEXELS)] +
                        [dict(kind=goldens.TEX_NONE, texels=[0] * 16)] * 3,
                        bump=np.zeros((4, 6), dtype=F))
            case['coords'][0] = m.out['t0']
            case['constants'][1] = goldens.unpack_argb(MODEL_COLOUR)
            p = goldens.PsMachine(case)
            p.v[0] = m.out['d0']
            out.append((x, y, goldens.rgba_to_argb_bytes(p.run(ps_program))))
    return out


def main():
    os.makedirs(DATA, exist_ok=True)
    os.makedirs(CORPUS, exist_ok=True)
    chunks = [
        ('quality', named(['high', 'medium', 'low']).build()[0], 'valid', 'techniques high, medium, low'),
        ('high_medium', named(['high', 'medium']).build()[0], 'valid', 'techniques high and medium only'),
        ('odd_name', named(['xtra', 'high']).build()[0], 'valid', 'a technique of another first letter first'),
        ('versions', named(['high', 'medium'], [(0x0200, 0x0101), (0x0101, 0x0101)]).build()[0], 'valid',
         'high needs ps 2.0'),
        ('no_vertex', named(['high']).build()[0], 'valid', 'replaced below'),
        ('base', base().build()[0], 'valid', 'two passes, the second without a vertex program'),
        ('aniso_point_first', aniso([point(0), linear(1)]).build()[0], 'valid', 'stage 0 point filtered'),
        ('aniso_stop', aniso([linear(0), point(1), linear(2)]).build()[0], 'valid', 'stage 1 point filtered'),
        ('pixel', pixel_chunk().build()[0], 'valid', 'the pixel check'),
        ('refused', refused(), 'refused', 'a vs_2_0 program'),
        ('fog', fog_chunk().build()[0], 'valid', 'passes of fog colour bits 0, 7, 8, 9 and 7 with 8'),
        ('stage_words', heavy_chunk().build()[0], 'valid', 'seven generated coordinate stages of every kind'),
        ('projected', projected_chunk().build()[0], 'valid', 'a pass projecting stage 0, one projecting none'),
    ]
    no_vertex = w.Chunk([point(0)], [vs(), ps()], [w.Technique('high', [w.Pass(1, None, stages=[0])])])
    chunks[4] = ('no_vertex', no_vertex.build()[0], 'valid', 'a pass whose vertex index is the shader count')
    for name, data, what in damaged():
        chunks.append((name, data, 'invalid', what))
    with open(os.path.join(DATA, 'cases.txt'), 'w') as f:
        for name, data, expect, what in chunks:
            with open(os.path.join(DATA, name + '.bin'), 'wb') as out:
                out.write(data)
            with open(os.path.join(CORPUS, name + '.bin'), 'wb') as out:
                out.write(data)
            f.write('%s|%s|%s\n' % (name, expect, what))
    # The sound chunk inside a material file, as the core keeps it.
    chunk = base().build()[0]
    with open(os.path.join(DATA, 'material.qmat'), 'wb') as f:
        f.write(w.qmat([('GRMT', w.grmt(0)), ('DX9S', chunk[8:])]))
    # The pixel check's chunk in a material file of one texture.
    with open(os.path.join(DATA, 'pixel.qmat'), 'wb') as f:
        f.write(w.qmat([('GRMT', w.grmt(1)), ('DX9S', pixel_chunk().build()[0][8:])]))
    with open(os.path.join(DATA, 'pixel.txt'), 'w') as f:
        f.write('texels %s\n' % ' '.join('%08x' % t for t in TEXELS))
        f.write('model %08x\n' % MODEL_COLOUR)
        f.write('vdUvScale %s\n' % ' '.join(repr(v) for v in UV_SCALE))
        f.write('vdTint %s\n' % ' '.join(repr(v) for v in TINT))
        for x, y, argb in pixel_model():
            f.write('%d %d %08x\n' % (x, y, argb))


if __name__ == '__main__':
    main()
