#!/usr/bin/python3
"""Writer of "DX9S" chunks (precompiled vs/ps techniques of material files)
and of the QMAT files that carry them, written from the chunk's documented
layout (docs/formats/dx9s.md), never from the reader's code. Shader tokens
come from the published-format assembler of
tests/Platform/D3d/golden/make_shader_goldens.py; vertex programs get their
vs_1_1 input declarations here.

Interface (import it with tests/Engine/Dx on sys.path):

  StateRecord(first_word, samplers)
      samplers: {sampler state type: value}; the record's mask block.
  Shader(tokens, constants=())
      tokens: list of u32; constants: [(name, first register, count)].
  vertex_program(lines, inputs)   -> tokens of a vs_1_1 program
      inputs: [(usage, usage index, input register)], e.g. (0, 0, 0) for
      the position in v0 and (5, 0, 1) for texture coordinates 0 in v1.
  pixel_program(lines)            -> tokens of a ps_1_1 program
  Pass(pixel, vertex=None, render=None, stages=(), stage_words=(),
       bindings=(), key_flags=0, pass_flags=0)
      pixel / vertex: shader record indices (vertex None: no vertex
      program, written as the shader count); render: {render state: value};
      stages: state record indices, one per sampler stage; stage_words and
      bindings: one per texture coordinate stage.
  Technique(name, passes, min_ps=0x0101, min_vs=0x0101)
  Chunk(states, shaders, techniques).build() -> (bytes, layout)
      bytes: the whole chunk, its "DX9S" header included; layout: the byte
      positions of its records ('states', 'shaders', 'techniques': the
      tables; 'state', 'shader', 'technique': lists of record positions;
      'pass': per technique a list of pass record positions), so that tests
      can damage one field of a sound chunk.
  qmat(chunks)                    -> bytes of a version-4 material file
      chunks: [(tag, payload)] in order, e.g. [('GRMT', grmt()), ('DX9S',
      chunk_payload)]; qmat() adds each chunk's header.
  grmt(texture_count=0)           -> a 24-byte GRMT payload

Every record is 4-aligned; offsets are signed and relative to their own
field.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'Platform', 'D3d', 'golden'))
import make_shader_goldens as goldens  # noqa: E402

TAG_TECHNIQUE = 0x48434554  # "TECH"
TAG_PASS = 0x53534150  # "PASS"

# Direct3D 9 state numbers the tests use.
D3DRS_FILLMODE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_CULLMODE = 8, 19, 20, 22
D3DRS_ALPHABLENDENABLE, D3DRS_FOGCOLOR, D3DRS_ZENABLE = 27, 34, 7
D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW = 1, 2, 3
D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER, D3DSAMP_MAXANISOTROPY = 5, 6, 7, 10
D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC = 0, 1, 2, 3
DCL_POSITION, DCL_TEXCOORD, DCL_COLOR = 0, 5, 10


class StateRecord:
    def __init__(self, first_word, samplers):
        self.first_word, self.samplers = first_word, dict(samplers)


class Shader:
    def __init__(self, tokens, constants=()):
        self.tokens, self.constants = list(tokens), list(constants)


class Pass:
    def __init__(self, pixel, vertex=None, render=None, stages=(), stage_words=(), bindings=(), key_flags=0,
                 pass_flags=0):
        self.pixel, self.vertex = pixel, vertex
        self.render = dict(render or {})
        self.stages, self.stage_words, self.bindings = list(stages), list(stage_words), list(bindings)
        self.key_flags, self.pass_flags = key_flags, pass_flags


class Technique:
    def __init__(self, name, passes, min_ps=0x0101, min_vs=0x0101):
        self.name, self.passes, self.min_ps, self.min_vs = name, list(passes), min_ps, min_vs


def vertex_program(lines, inputs):
    """vs_1_1 tokens: the version, one dcl per input, then the program."""
    _, words = goldens.assemble(lines, pixel=False)
    dcls = []
    for usage, index, reg in inputs:
        dcls += [0x0000001F, 0x80000000 | index << 16 | usage,
                 0x80000000 | goldens.REG_INPUT << 28 | 0xF << 16 | reg]
    return [words[0]] + dcls + words[1:]


def pixel_program(lines):
    return goldens.assemble(lines, pixel=True)[1]


class _Out:
    """A growing byte image with offset fields patched once targets exist."""

    def __init__(self):
        self.data = bytearray()

    def pos(self):
        return len(self.data)

    def align(self):
        while len(self.data) % 4:
            self.data.append(0)

    def u32(self, *values):
        at = self.pos()
        for v in values:
            self.data += struct.pack('<I', v & 0xFFFFFFFF)
        return at

    def u16(self, *values):
        for v in values:
            self.data += struct.pack('<H', v)

    def offset(self):
        """A placeholder offset field; patch() points it at a target."""
        return self.u32(0)

    def patch(self, field, target):
        struct.pack_into('<i', self.data, field, target - field)


def _mask_block(out, states, masks):
    """{masks..., values in bit order}: masks 1 (samplers) or 2 (render)."""
    words = [0] * masks
    for t in states:
        words[t // 32] |= 1 << (t % 32)
    out.u32(*words)
    for t in sorted(states):
        out.u32(states[t])


class Chunk:
    def __init__(self, states, shaders, techniques):
        self.states, self.shaders, self.techniques = states, shaders, techniques

    def build(self):
        o = _Out()
        layout = {'state': [], 'shader': [], 'technique': [], 'pass': []}
        o.u32(0x53395844, 0)  # "DX9S", length patched at the end
        o.u32(len(self.states))
        state_table_field = o.offset()
        o.u32(len(self.shaders))
        shader_table_field = o.offset()
        o.u32(len(self.techniques))
        technique_table_field = o.offset()

        # State records, each followed by its mask block.
        layout['states'] = o.pos()
        o.patch(state_table_field, o.pos())
        fields = [o.offset() for _ in self.states]
        for field, s in zip(fields, self.states):
            o.patch(field, o.pos())
            layout['state'].append(o.pos())
            o.u32(s.first_word, len(s.samplers))
            block_field = o.offset()
            o.patch(block_field, o.pos())
            _mask_block(o, s.samplers, 1)

        # Shader records: everything a record points to lies inside its own
        # 8 + length bytes, which is all the cache keeps of it.
        layout['shaders'] = o.pos()
        o.patch(shader_table_field, o.pos())
        fields = [o.offset() for _ in self.shaders]
        for field, sh in zip(fields, self.shaders):
            o.patch(field, o.pos())
            start = o.pos()
            layout['shader'].append(start)
            o.u32(0)
            length_field = o.u32(0)
            o.u32(len(sh.tokens))
            tokens_field = o.offset()
            o.u32(len(sh.constants))
            constants_field = o.offset()
            names_field = o.offset()
            o.patch(tokens_field, o.pos())
            o.u32(*sh.tokens)
            o.patch(constants_field, o.pos())
            for _, first, count in sh.constants:
                o.u32(first | count << 16)
            o.patch(names_field, o.pos())
            name_fields = [o.offset() for _ in sh.constants]
            for nf, (name, _, _) in zip(name_fields, sh.constants):
                o.patch(nf, o.pos())
                o.data += name.encode('ascii') + b'\0'
            o.align()
            struct.pack_into('<I', o.data, length_field, o.pos() - start - 8)

        # Techniques: records, names, pass tables, passes and their arrays.
        layout['techniques'] = o.pos()
        o.patch(technique_table_field, o.pos())
        fields = [o.offset() for _ in self.techniques]
        for field, t in zip(fields, self.techniques):
            o.patch(field, o.pos())
            layout['technique'].append(o.pos())
            o.u32(TAG_TECHNIQUE, 0)
            name_field = o.offset()
            o.u32(0, len(t.passes))
            pass_table_field = o.offset()
            o.u16(t.min_ps, t.min_vs)
            o.patch(name_field, o.pos())
            o.data += t.name.encode('ascii') + b'\0'
            o.align()
            o.patch(pass_table_field, o.pos())
            pass_fields = [o.offset() for _ in t.passes]
            positions = []
            for pf, p in zip(pass_fields, t.passes):
                o.patch(pf, o.pos())
                positions.append(o.pos())
                vertex = len(self.shaders) if p.vertex is None else p.vertex
                o.u32(TAG_PASS, 0, 2 + len(p.render))
                render_field = o.offset()
                o.u32(len(p.stages))
                stages_field = o.offset()
                o.u32(p.pixel, vertex, len(p.stage_words))
                words_field = o.offset()
                bindings_field = o.offset()
                o.u32(p.key_flags, p.pass_flags)
                o.patch(render_field, o.pos())
                _mask_block(o, p.render, 2)
                o.patch(stages_field, o.pos())
                o.u32(*p.stages)
                o.patch(words_field, o.pos())
                o.u32(*p.stage_words)
                o.patch(bindings_field, o.pos())
                o.u32(*p.bindings)
            layout['pass'].append(positions)
        struct.pack_into('<I', o.data, 4, o.pos() - 8)
        return bytes(o.data), layout


def grmt(texture_count=0):
    return bytes([0, texture_count, 0, 0]) + struct.pack('<HH4I', 0, 0, 0, 0, 0, 0)


def qmat(chunks):
    out = bytearray(b'QMAT' + struct.pack('<I', 4))
    for tag, payload in chunks:
        out += tag.encode('ascii') + struct.pack('<I', len(payload)) + payload
    return bytes(out)
