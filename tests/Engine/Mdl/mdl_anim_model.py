"""Key-track sampling and the skeleton walk of model instances in numpy
float32, written from the description of the tracks alone. Reads the cases
the C++ test wrote (whitespace-separated tokens, floats as hex bit patterns)
and prints "ok N" when every transform slot matches within 1e-6 relative.

case: bones ta tb w, then per bone: pivot(3) climb, track set A, track set B;
a track set is three tracks (position, rotation, scale), each a count, the
times, then the values; then the slots: count, 12 floats each.

colour: a part colour track (count, times, {b, g, r, a} bytes per key), the
clock, the sequence time, the material flags byte and the alpha in effect,
then the colour written (four bytes).

const: a material constant's kind bits and its track (count, times, values:
one byte, one float, four bytes or four floats by kind), the clock and the
sequence time, then the four floats written.
"""
import struct
import sys

import numpy as np

f32 = np.float32


def from_hex(word):
    return f32(struct.unpack("<f", struct.pack("<I", int(word, 16)))[0])


def locate(times, t):
    n = len(times)
    if n < 2 or t <= times[0]:
        return 0, f32(0)
    if t >= times[-1]:
        return n - 2, f32(1)
    low, high = 0, n - 1
    while high - low >= 2:
        mid = low + (high - low) // 2
        if t < times[mid]:
            high = mid
        else:
            low = mid
    if times[low] >= times[low + 1]:
        return low, f32(0)
    return low, f32(t - times[low]) / f32(times[low + 1] - times[low])


def sample(track, t):
    times, values = track
    s, u = locate(times, t)
    a = values[s]
    b = values[s + 1] if len(times) >= 2 else a
    return a + u * (b - a)


def normalise(q):
    s = f32(np.sum(q * q, dtype=f32))
    if f32(0.9) <= s <= f32(1.1):
        a = f32(3) - s
        f = a * (f32(12) - s * a * a) / f32(16)
    else:
        f = f32(1) / np.sqrt(s, dtype=f32)
    return q * f


def nlerp(a, b, u):
    wb = -u if f32(np.sum(a * b, dtype=f32)) < 0 else u
    return normalise((f32(1) - u) * a + wb * b)


def rotation(track, t):
    times, values = track
    s, u = locate(times, t)
    b = values[s + 1] if len(times) >= 2 else values[s]
    return nlerp(values[s], b, u)


def rows(q, p):
    x, y, z, w = q
    two, one = f32(2), f32(1)
    return np.array([[one - two * (y * y + z * z), two * (x * y + w * z), two * (x * z - w * y), p[0]],
                     [two * (x * y - w * z), one - two * (x * x + z * z), two * (y * z + w * x), p[1]],
                     [two * (x * z + w * y), two * (y * z - w * x), one - two * (x * x + y * y), p[2]]],
                    dtype=f32)


def matrix(r):
    m = np.eye(4, dtype=f32)
    m[:3] = r
    return m


def translate(p):
    return matrix(np.array([[1, 0, 0, p[0]], [0, 1, 0, p[1]], [0, 0, 1, p[2]]], dtype=f32))


def scale(s):
    return matrix(np.array([[s[0], 0, 0, 0], [0, s[1], 0, 0], [0, 0, s[2], 0]], dtype=f32))


def bone(pivot, a, ta, b, tb, w):
    """The local transform of one bone, single (b None) or blended."""
    pa, ra, sa = a
    if b is None:
        position = pivot + sample(pa, ta) if pa[0] else pivot
        m = matrix(rows(rotation(ra, ta), position)) if ra[0] else translate(position)
        if sa[0]:
            m = m @ scale(sample(sa, ta))
        return m
    pb, rb, sb = b
    wa = f32(1) - w
    position = pivot
    if pa[0]:
        position = position + wa * sample(pa, ta)
    if pb[0]:
        position = position + w * sample(pb, tb)
    if ra[0] or rb[0]:
        ident = np.array([0, 0, 0, 1], dtype=f32)
        qa = rotation(ra, ta) if ra[0] else ident
        qb = rotation(rb, tb) if rb[0] else ident
        m = matrix(rows(nlerp(qa, qb, w), position))
    else:
        m = translate(position)
    if sa[0] or sb[0]:
        one = np.ones(3, dtype=f32)
        m = m @ scale(wa * (sample(sa, ta) if sa[0] else one) + w * (sample(sb, tb) if sb[0] else one))
    return m


def key_time(times, clock, sequence_time, at_sequence_time):
    """The sequence time, or the clock looping over the key span."""
    if at_sequence_time:
        return sequence_time
    span = times[-1] - times[0] if times else 0
    return clock % span if span > 0 else 0


def sample_bytes(times, values, t, factor=None):
    """Bytes interpolated in float32 and truncated; the last of four scaled
    by factor first when one is given."""
    s, u = locate(times, t)
    a = values[s].astype(f32)
    b = values[s + 1].astype(f32) if len(times) >= 2 else a
    v = a + u * (b - a)
    if factor is not None:
        v[3] = v[3] * factor
    return [int(x) for x in v]


def colour_case(take):
    k = int(take())
    times = [int(take()) for _ in range(k)]
    values = np.array([int(take()) for _ in range(4 * k)], dtype=np.int64).reshape(k, 4)
    clock, sequence_time, flags, alpha = int(take()), int(take()), int(take()), int(take())
    got = [int(take()) for _ in range(4)]
    factor = f32(alpha) / f32(255)
    if k == 0:
        want = [255, 255, 255, int(factor * f32(255))]
    else:
        want = sample_bytes(times, values, key_time(times, clock, sequence_time, flags & 4), factor)
    return want == got, f"want {want} got {got}"


def const_case(take):
    kind, k = int(take()), int(take())
    times = [int(take()) for _ in range(k)]
    width = 1 if kind & 2 else 4
    if kind & 4:
        values = np.array([int(take()) for _ in range(width * k)], dtype=np.int64).reshape(k, width)
    else:
        values = np.array([from_hex(take()) for _ in range(width * k)], dtype=f32).reshape(k, width)
    clock, sequence_time = int(take()), int(take())
    got = np.array([from_hex(take()) for _ in range(4)], dtype=f32)
    t = key_time(times, clock, sequence_time, kind & 1)
    if kind & 4:
        b = sample_bytes(times, values, t)
        # bytes are {b, g, r, a}: the constant takes (r, g, b, a)
        v = [b[0]] * 4 if kind & 2 else [b[2], b[1], b[0], b[3]]
        want = np.array(v, dtype=f32) / f32(255)
    else:
        s = sample((times, values), t)
        want = np.array([s[0]] * 4 if kind & 2 else s, dtype=f32)
    return bool(np.allclose(got, want, rtol=1e-6, atol=1e-7)), f"want {want} got {got}"


def main(path):
    tokens = iter(open(path).read().split())
    take = lambda: next(tokens)
    cases = 0
    failures = []
    for word in tokens:
        if word in ("colour", "const"):
            cases += 1
            ok, text = (colour_case if word == "colour" else const_case)(take)
            if not ok:
                failures.append(f"{word} case {cases}: {text}")
            continue
        assert word == "case"
        n, ta, tb, w = int(take()), int(take()), int(take()), from_hex(take())
        top = np.array([from_hex(take()) for _ in range(12)], dtype=f32).reshape(3, 4)

        def track(width):
            k = int(take())
            times = [int(take()) for _ in range(k)]
            values = np.array([from_hex(take()) for _ in range(k * width)], dtype=f32).reshape(k, width)
            return times, values

        stack = [matrix(top)]
        want = []
        for j in range(n):
            pivot = np.array([from_hex(take()) for _ in range(3)], dtype=f32)
            climb = int(take())
            a = (track(3), track(4), track(3))
            b = (track(3), track(4), track(3))
            # The stack keeps the saved tops: climbing c levels goes back to
            # the parent c levels up.
            parent = stack[len(stack) - 1 - climb]
            del stack[len(stack) - climb:]
            m = parent @ bone(pivot, a, ta, None if w == 0 else b, tb, w) @ translate(-pivot)
            stack.append(m)
            want.append(m[:3].reshape(12))
        got = [np.array([from_hex(take()) for _ in range(12)], dtype=f32) for _ in range(int(take()))]
        cases += 1
        for j, (x, y) in enumerate(zip(want, got)):
            if not np.allclose(y, x, rtol=1e-6, atol=1e-6 * max(1.0, float(np.max(np.abs(x))))):
                failures.append(f"case {cases} bone {j}: want {x} got {y}")
        if len(want) != len(got):
            failures.append(f"case {cases}: {len(got)} slots for {len(want)} bones")
    if failures:
        print("\n".join(failures[:10]))
        return 1
    print(f"ok {cases}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
