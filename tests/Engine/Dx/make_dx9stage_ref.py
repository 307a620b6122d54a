#!/usr/bin/python3
"""Writes data/dx9stage_cases.txt for Dx9StageVisualTest: passes of solid
texture stages over the engine's operation table, each pass's stage chain
computed in numpy from the texture-stage equations of the Direct3D 9
documentation (per channel, 0..1) and blended onto the frame by its blend
mode's source and destination factors.

Stage arguments: the texture-side argument is the stage's texture; the
second is the texture factor on stage 0 and the current colour (the stage
before) on the others. Swapped operations trade the two.

Line format: profiles (d default, t two textures) | texture factor ARGB |
passes separated by ';', each "mode:stage,stage..." with a stage
"op.alphaop.ARGB" | expected RGB of every pixel of the 32x32 target.
"""
import os
import numpy as np

SIZE = 32
CLEAR = 0xFF203040


def unpack(argb):
    return (np.array([(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF], dtype=np.float64) / 255.0,
            ((argb >> 24) & 0xFF) / 255.0)


def colour_op(op, tex, tex_a, cur, cur_a):
    """The colour of one stage: tex is the texture-side argument, cur the second."""
    a1, a2 = tex, cur
    if op in (19, 22):  # swapped
        a1, a2 = cur, tex
    if op == 0:
        return a1
    if op == 3:
        return np.minimum(a1 + a2, 1.0)
    if op in (5, 19):  # arg1 + arg1's alpha x arg2
        alpha1 = cur_a if op == 19 else tex_a
        return np.minimum(a1 + alpha1 * a2, 1.0)
    if op == 6:
        return np.minimum(a1 + a2 - a1 * a2, 1.0)
    if op == 7:
        return a1 * tex_a + a2 * (1.0 - tex_a)
    if op == 11:
        return np.minimum(a1 + a2 * (1.0 - tex_a), 1.0)
    if op == 13:
        return a1 * a2
    if op == 14:
        return np.minimum(2.0 * a1 * a2, 1.0)
    if op == 15:
        return (1.0 - a1) * a2
    if op in (21, 22):
        return a1 * cur_a + a2 * (1.0 - cur_a)
    raise ValueError(op)


def alpha_op(op, tex_a, cur_a):
    if op == 0:
        return tex_a
    if op == 13:
        return tex_a * cur_a
    if op == 16:
        return cur_a
    raise ValueError(op)


# (source, destination, alpha tested) of the blend modes used.
def blend(mode, src, src_a, dst):
    one, zero = np.ones(3), np.zeros(3)
    sa, isa = np.full(3, src_a), np.full(3, 1.0 - src_a)
    table = {
        0: (one, zero), 3: (one, one), 4: (sa, one), 7: (sa, isa), 9: (src, 1.0 - src),
        11: (one, isa), 12: (isa, one), 13: (dst, zero), 14: (dst, src), 15: (zero, 1.0 - src),
    }
    s, d = table[mode]
    return np.clip(src * s + dst * d, 0.0, 1.0)


def composite(factor, passes):
    frame, _ = unpack(CLEAR)
    tf, tf_a = unpack(factor)
    for mode, stages in passes:
        cur, cur_a = tf, tf_a
        for k, (op, aop, colour) in enumerate(stages):
            tex, tex_a = unpack(colour)
            new = colour_op(op, tex, tex_a, cur, cur_a)
            cur_a = alpha_op(aop, tex_a, cur_a)
            cur = new
        frame = blend(mode, cur, cur_a, frame)
    pixel = np.rint(frame * 255.0).astype(np.uint32)
    return [pixel] * (SIZE * SIZE)


A = 0xFF5A3C1E
B = 0xC0A0D040
C = 0x80306090
D = 0xFFE0A060
E = 0x40F02080
CASES = [
    ("dt", 0xFF808080, [(0, [(0, 0, A)])]),
    ("dt", 0xFF808080, [(0, [(13, 13, A), (3, 16, B)])]),
    ("dt", 0xFF404040, [(0, [(14, 0, D), (15, 13, C)]), (3, [(0, 0, B)])]),
    ("dt", 0xFFFFFFFF, [(0, [(0, 0, A)]), (7, [(0, 0, C), (6, 16, D)])]),
    ("dt", 0xFF102030, [(0, [(0, 0, D), (7, 13, E)]), (13, [(0, 0, B)])]),
    ("dt", 0x80FFFFFF, [(0, [(0, 0, A), (21, 16, B)]), (9, [(0, 0, C), (11, 13, E)])]),
    ("dt", 0xFF000000, [(0, [(0, 0, C), (5, 0, B)]), (11, [(13, 13, E), (19, 16, A)])]),
    ("dt", 0xFF808080, [(4, [(0, 0, B), (22, 13, D)]), (12, [(0, 0, D)])]),
    ("dt", 0xFF808080, [(0, [(0, 0, D)]), (14, [(0, 0, C)]), (15, [(0, 0, A)])]),
    ("d", 0xFF606060, [(0, [(0, 0, A), (3, 16, C), (13, 13, D), (6, 16, E)])]),
]

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "dx9stage_cases.txt")
with open(out, "w") as f:
    for profiles, factor, passes in CASES:
        pixels = " ".join("%02X%02X%02X" % tuple(p) for p in composite(factor, passes))
        text = ";".join("%d:%s" % (mode, ",".join("%d.%d.%08X" % s for s in stages)) for mode, stages in passes)
        f.write("%s|%08X|%s|%s\n" % (profiles, factor, text, pixels))
