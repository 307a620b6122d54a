#!/usr/bin/env python3
"""A model of the template codes, written from their description: fields
packed least significant bit first into a list of bits, width codes chosen
from the highest set bit, six bits a character of the 64-character alphabet.
The constant-table facts come from the small rule fixture below, which the
C++ test installs too. Writes one vector a line to the file named by the
first argument:

  WS CODE F1..F35     the model wrote skill fields F as CODE
  WE CODE F1..F50     the same for equipment
  RS CODE OK F1..F35  the model read CODE as a skill code (OK 0/1)
  RE CODE OK F1..F50  the same for equipment
  RA CODE RESULT      the model's classification (0 skill, 1 equipment, 2 neither)
  US F1..F35 USES     whether the template uses its secondary profession
"""
import random
import sys

ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


# The rule fixture (the same formulas as the C++ test's).
def attrib_profession(a):
    return 11 if a % 7 == 6 else a % 10 + 1


def attrib_primary_only(a):
    return 1 if a % 5 == 0 else 0


def skill_flag(s):
    if s % 11 == 3:
        return 2
    return 0 if s % 9 == 4 else 1


def skill_profession(s):
    return s % 11


class Bits:
    def __init__(self, bits=None):
        self.bits = list(bits or [])
        self.pos = 0
        self.error = False

    def put(self, width, value):
        assert 0 <= value < (1 << width), (width, value)
        for i in range(width):
            self.bits.append((value >> i) & 1)

    def get(self, width):
        value = 0
        for i in range(width):
            if self.pos < len(self.bits):
                value |= self.bits[self.pos] << i
                self.pos += 1
            else:
                self.error = True
        return value


def to_text(bits):
    # Whole bytes first (the last one padded with zeros), then six bits a
    # character, the last group padded with zeros.
    b = list(bits) + [0] * (-len(bits) % 8)
    b += [0] * (-len(b) % 6)
    return "".join(ALPHABET[sum(b[i + k] << k for k in range(6))] for i in range(0, len(b), 6))


def from_text(text):
    bits = []
    for c in text:
        if c not in ALPHABET:
            break
        v = ALPHABET.index(c)
        bits += [(v >> k) & 1 for k in range(6)]
    bits += [0] * (-len(bits) % 8)
    return Bits(bits)


def high_bit(v):
    return max(v, 1).bit_length() - 1


def write_skills(t):
    b = Bits()
    b.put(4, 14)
    b.put(4, 0)
    h = high_bit(max(t["primary"], t["secondary"]))
    p = 0 if h + 1 < 5 else (h - 2) // 2
    b.put(2, p)
    b.put(2 * p + 4, t["primary"])
    b.put(2 * p + 4, t["secondary"])
    n = len(t["attribs"])
    b.put(4, n)
    h = high_bit(max([i for i, _ in t["attribs"]] + [0]))
    a = 0 if h + 1 < 5 else h - 3
    b.put(4, a)
    for i, v in t["attribs"]:
        b.put(a + 4, i)
        b.put(4, v)
    h = high_bit(max(t["skills"]))
    s = 0 if h + 1 < 9 else h - 7
    b.put(4, s)
    for k in t["skills"]:
        b.put(s + 8, k)
    return b.bits


def write_equipment(items):
    b = Bits()
    b.put(4, 15)
    b.put(4, 0)
    b.put(4, 9)
    b.put(4, 9)
    b.put(3, len(items))
    for slot, ident, extra, mods in items:
        b.put(3, slot)
        b.put(9, ident)
        b.put(2, len(mods))
        b.put(4, extra)
        for m in mods:
            b.put(9, m)
    return b.bits


def skill_fields(t):
    ids = [i for i, _ in t["attribs"]] + [0] * (12 - len(t["attribs"]))
    vals = [v for _, v in t["attribs"]] + [0] * (12 - len(t["attribs"]))
    return [t["primary"], t["secondary"], t["count"]] + ids + vals + list(t["skills"])


def equipment_fields(count, items):
    words = [count]
    for slot, ident, extra, mods in items:
        words += [slot, ident, len(mods)] + list(mods) + [0] * (3 - len(mods)) + [extra]
    return words + [0] * (50 - len(words))


def read_skill_body(b):
    t = {"attribs": [], "skills": []}
    p = b.get(2)
    t["primary"] = b.get(2 * p + 4)
    t["secondary"] = b.get(2 * p + 4)
    ok = 1 <= t["primary"] <= 10 and t["secondary"] <= 10
    n = b.get(4)
    a = b.get(4)
    t["count"] = n
    ok = ok and n < 12
    profs = (t["primary"], t["secondary"])
    for _ in range(min(n, 12)):
        i = b.get(a + 4)
        v = b.get(4)
        t["attribs"].append((i, v))
        if i > 50 or v > 12:
            ok = False
            continue
        pr = attrib_profession(i)
        if pr == 11 or pr not in profs:
            ok = False
        if attrib_primary_only(i) == 1 and pr != t["primary"]:
            ok = False
    s = b.get(4)
    for _ in range(8):
        k = b.get(s + 8)
        t["skills"].append(k)
        if k and (k >= 3422 or skill_flag(k) != 1 or skill_profession(k) not in (0,) + profs):
            ok = False
    return ok and not b.error, t


def read_equipment_body(b):
    w = b.get(4)
    m = b.get(4)
    c = b.get(3)
    items = []
    ok = True
    for _ in range(c):
        slot = b.get(3)
        ident = b.get(w)
        k = b.get(2)
        extra = b.get(4)
        mods = [b.get(m) for _ in range(k)]
        items.append((slot, ident, extra, mods))
        if ident > 339 or extra > 13 or extra == 1 or any(x >= 390 for x in mods):
            ok = False
    return ok and not b.error, c, items


def read_skills(code):
    b = from_text(code)
    ty = b.get(4)
    if ty == 15 or (ty == 14 and b.get(4) != 0):
        return False, None
    return read_skill_body(b)


def read_equipment(code):
    b = from_text(code)
    ty = b.get(4)
    if ty == 14 or (ty == 15 and b.get(4) != 0):
        return False, None, None
    return read_equipment_body(b)


def read_any(code):
    b = from_text(code)
    ty = b.get(4)
    if ty in (14, 15) and b.get(4) != 0:
        return 2
    if ty in (15, 1):
        return 1 if read_equipment_body(b)[0] else 2
    return 0 if read_skill_body(b)[0] else 2


def uses_secondary(t):
    sec = t["secondary"]
    if not sec:
        return 0
    if any(i <= 50 and attrib_profession(i) == sec for i, _ in t["attribs"]):
        return 1
    return 1 if any(k < 3422 and skill_profession(k) == sec for k in t["skills"]) else 0


def random_skills(rng):
    primary = rng.randint(1, 10)
    secondary = rng.choice([0] + list(range(1, 11)))
    profs = (primary, secondary)
    usable = [i for i in range(51) if attrib_profession(i) != 11 and attrib_profession(i) in profs
              and (attrib_primary_only(i) != 1 or attrib_profession(i) == primary)]
    n = rng.randint(0, 11) if usable else 0
    attribs = [(rng.choice(usable), rng.randint(0, 12)) for _ in range(n)]
    limit = rng.choice([256, 3422])
    allowed = [k for k in range(1, limit) if skill_flag(k) == 1 and skill_profession(k) in (0,) + profs]
    skills = [rng.choice(allowed) if rng.random() < 0.8 else 0 for _ in range(8)]
    return {"primary": primary, "secondary": secondary, "count": n, "attribs": attribs, "skills": skills}


def random_equipment(rng):
    items = []
    for _ in range(rng.randint(0, 7)):
        mods = [rng.randint(0, 389) for _ in range(rng.randint(0, 3))]
        items.append((rng.randint(0, 7), rng.randint(0, 339), rng.choice([0] + list(range(2, 14))), mods))
    return items


def mutate(rng, code):
    kind = rng.randint(0, 4)
    if kind == 0 and code:
        return code[:rng.randint(0, len(code))]
    if kind == 1 and code:
        i = rng.randrange(len(code))
        return code[:i] + rng.choice(ALPHABET) + code[i + 1:]
    if kind == 2:
        return code + rng.choice(["=", "-", "!", "A=="]) + rng.choice(["", "ABC"])
    if kind == 3:
        return "".join(rng.choice(ALPHABET) for _ in range(rng.randint(1, 40)))
    # An older code: the version dropped and another type in front.
    bits = from_text(code).bits
    t = rng.choice([0, 1, 2, 7, 13])
    return to_text([(t >> k) & 1 for k in range(4)] + bits[8:])


def main():
    rng = random.Random(20261216)
    out = []
    codes = []
    for _ in range(400):
        t = random_skills(rng)
        code = to_text(write_skills(t))
        codes.append(code)
        out.append("WS %s %s" % (code, " ".join(map(str, skill_fields(t)))))
        out.append("US %s %d" % (" ".join(map(str, skill_fields(t))), uses_secondary(t)))
    for _ in range(400):
        items = random_equipment(rng)
        code = to_text(write_equipment(items))
        codes.append(code)
        out.append("WE %s %s" % (code, " ".join(map(str, equipment_fields(len(items), items)))))
    for code in codes + [mutate(rng, rng.choice(codes)) for _ in range(3000)]:
        if not code:
            continue
        ok, t = read_skills(code)
        out.append("RS %s %d %s" % (code, ok, " ".join(map(str, skill_fields(t))) if ok else ""))
        ok, c, items = read_equipment(code)
        out.append("RE %s %d %s" % (code, ok, " ".join(map(str, equipment_fields(c, items))) if ok else ""))
        out.append("RA %s %d" % (code, read_any(code)))
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
