#!/usr/bin/env python3
"""A model of character select's list orders and of the purchase panel's
choice, written from the rules alone, for UiChSelectTest.

Reads a file of cases, one per line, and prints one answer line per case:

  sort ORDER STORED ENTRY...
      ORDER 0, 1 or 2; STORED the stored slot order as hex bytes ("-" for
      none); each ENTRY "units/kind/bad" where units are the name's UTF-16
      units in hex joined by "." ("-" for an empty slot), kind the summary's
      kind flag and bad 1 when the summary does not decode. The entries come
      in the list's order (named ones by name, then the empty slots).
    -> the entries' indices in display order, then "|" and the rewritten
       stored order as hex ("-" when it is not rewritten).

  offer CONTENT EXTRA FLAGS COUNTS
      the masks and flags in hex; COUNTS "id:value,..." ("-" for none).
    -> offer title other picture sourceX sourceWidth measureWidth measureHeight
"""
import sys
from functools import cmp_to_key


def parse_entry(text):
    units, kind, bad = text.split("/")
    name = [] if units == "-" else [int(u, 16) for u in units.split(".")]
    return {"name": name, "kind": int(kind), "bad": int(bad), "slot": -1}


def signed(byte):
    return byte - 256 if byte >= 128 else byte


def apply_order(entries, stored):
    n = len(entries)
    taken = set()
    invalid = False
    for k in range(min(len(stored), n)):
        pos = signed(stored[k]) - 1
        if 0 <= pos < n and pos not in taken:
            entries[k]["slot"] = pos
            taken.add(pos)
        else:
            invalid = True
    for e in entries:
        if e["slot"] < 0:
            free = 0
            while free in taken:
                free += 1
            e["slot"] = free
            taken.add(free)
    return invalid


def encode(entries):
    out = []
    for e in entries:
        if not e["name"]:
            continue
        byte = e["slot"] + 1
        if byte < 1 or byte > 0x7F or len(out) >= 510:
            break
        out.append(byte)
    return out


def kind_key(e):
    if not e["name"]:
        return (2,)
    if e["bad"]:
        return (1, 0, e["name"])
    return (0, 0 if e["kind"] else 1, e["name"])


def sort_case(words):
    order = int(words[0])
    stored = [] if words[1] == "-" else list(bytes.fromhex(words[1]))
    entries = [parse_entry(w) for w in words[2:]]
    for i, e in enumerate(entries):
        e["index"] = i
    rewritten = "-"
    if order == 1:
        shown = entries
    elif order == 2:
        shown = sorted(entries, key=kind_key)
    else:
        if apply_order(entries, stored):
            rewritten = bytes(encode(entries)).hex() or "00"
        shown = sorted(entries, key=lambda e: e["slot"])
    return "".join(str(e["index"]) + " " for e in shown) + "| " + rewritten


# The offer table: (offer, owns, ownsExtra, lacks, lacksExtra, count, exclusions).
def offer_rows():
    rows = [
        (31, 0, 0, 0x1, 0x3F80, None, []),
        (14, 0, 0, 0x4, 0, None, []),
        (7, 0, 0, 0x2, 0, None, []),
    ]
    for offer, lacks_extra, excl in [
        (17, 0x20000, []),
        (87, 0, [(91, 2)]),
        (61, 0, [(90, 2)]),
        (58, 0, [(91, 2)]),
        (62, 0, [(93, 1)]),
        (19, 0, [(1, 5)]),
        (56, 0x200000000, []),
        (49, 0, [(28, 1), (15, 1), (17, 1), (18, 1)]),
    ]:
        for a in (0x1, 0x2, 0x4):
            rows.append((offer, a, 0, 0, lacks_extra, None, excl))
    rows += [
        (50, 0x1, 0, 0, 0, None, [(29, 1), (15, 1)]),
        (50, 0, 0, 0, 0, 27, [(29, 1), (15, 1)]),
        (51, 0x2, 0, 0, 0, None, [(30, 1), (17, 1)]),
        (51, 0, 0, 0, 0, 27, [(30, 1), (17, 1)]),
        (52, 0x4, 0, 0, 0, None, [(31, 1), (18, 1)]),
        (52, 0, 0, 0, 0, 27, [(31, 1), (18, 1)]),
        (53, 0, 0x20000, 0, 0, None, [(32, 1)]),
        (53, 0, 0, 0, 0, 27, [(32, 1)]),
    ]
    assert len(rows) == 35
    return rows


def choose(content, extra, counts):
    for offer, owns, owns_x, lacks, lacks_x, count, excl in offer_rows():
        if owns and not content & owns:
            continue
        if owns_x and not extra & owns_x:
            continue
        if lacks and content & lacks == lacks:
            continue
        if lacks_x and extra & lacks_x == lacks_x:
            continue
        if count is not None and not counts.get(count, 0):
            continue
        if any(counts.get(e, 0) >= m for e, m in excl):
            continue
        return offer
    return 100


def offer_texts(offer):
    table = {
        (7, 14): (81805, 1), (17,): (82399, 1), (19,): (82394, 82397), (31,): (82398, 1),
        (49, 50, 51, 52, 53): (82393, 82396), (56,): (82392, 82395), (58,): (87710, 82396),
        (61,): (87712, 82396), (62,): (87711, 82396), (64, 65, 66): (88927, 88925),
        (68, 69): (89043, 1), (71, 72): (90032, 1), (87,): (82397, 94065), (90, 91): (96311, 1),
        (93, 94): (97696, 1),
    }
    for offers, texts in table.items():
        if offer in offers:
            return texts
    return (33141, 1)


def offer_picture(offer):
    m48 = {7: 344374, 14: 344376, 17: 344378, 19: 344382, 31: 344372, 49: 344380, 50: 344380,
           51: 344380, 52: 344380, 53: 344380, 56: 344370, 58: 350614, 61: 350610, 62: 350612,
           64: 353692, 65: 353692, 66: 353692}
    m6 = {68: 354845, 69: 354845, 71: 357496, 72: 357496, 74: 361131, 75: 361131, 83: 365006,
          87: 369091, 90: 371690, 91: 371690}
    if offer in m48:
        return m48[offer], 48
    if offer in m6:
        return m6[offer], 6
    return 344384, 20


FLAGS = [  # flag, only with extra 0x20000 clear, text1, text2, picture or ("offer", n)
    (0x4, False, 78771, 78769, 347724), (0x20, False, 90032, 1, 357496), (0x8, False, 88095, 1, 350610),
    (0x40, False, 92292, 1, 361131), (0x40000, False, 97696, 1, 373559), (0x100, True, 92305, 1, 353692),
    (0x80, False, 92301, 1, 368342), (0x80000, False, 97847, 1, 375814), (0x100, False, 92305, 1, 353692),
    (0x200, False, 93070, 1, 365006), (0x800, False, 94065, 88094, ("offer", 87)),
    (0x1000, False, 1, 88094, ("offer", 68)), (0x2000, False, 88093, 88094, ("offer", 61)),
    (0x4000, False, 94707, 94706, 369579), (0x8000, False, 94707, 94706, 369577),
    (0x10000, False, 94707, 94706, 369573), (0x20000, False, 96311, 1, 371690),
]


def offer_case(words):
    content, extra, flags = (int(w, 16) for w in words[:3])
    counts = {}
    if words[3] != "-":
        for pair in words[3].split(","):
            k, v = pair.split(":")
            counts[int(k)] = int(v)
    offer = choose(content, extra, counts)
    title, other = offer_texts(offer)
    shown_offer = offer
    row = next((r for r in FLAGS if flags & r[0] and not (r[1] and extra & 0x20000)), None)
    if row:
        title, other = row[2], row[3]
    if row and not isinstance(row[4], tuple):
        picture = row[4]
        x, w = (249, 263) if row[0] == 0x4 else (6, 244)
    else:
        if row:
            shown_offer = row[4][1]
        picture, margin = offer_picture(shown_offer)
        x, w = margin, 256 - 2 * margin
    if flags & 0x4:
        mw, mh = 263, 392
    elif flags & (0x20 | 0x8 | 0x40 | 0x40000 | 0x100 | 0x80 | 0x80000 | 0x200 | 0x20000):
        mw, mh = 244, 256
    else:
        margin = 6 if shown_offer in (68, 69, 71, 72, 87, 90, 91) else 20 if shown_offer == 100 else 48
        mw, mh = 256 - 2 * margin, 256
    return " ".join(str(v) for v in (offer, title, other, picture, x, w, mw, mh))


def main():
    with open(sys.argv[1]) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == "sort":
                print(sort_case(words[1:]))
            elif words[0] == "offer":
                print(offer_case(words[1:]))
            else:
                raise SystemExit("unknown case " + words[0])


if __name__ == "__main__":
    main()
