"""Model of the numeric text order, written from its description.

Reads lines "a<TAB>b" (UTF-8) and prints one of -1, 0, 1 per line: the
order of a against b. Both texts are walked together with two number slots
that start at 0; when both current characters are decimal digits, the slots
decide if they differ, else both digit runs are read as whole numbers into
the slots; otherwise the first differing character decides by its UTF-16
unit, and at the end of both texts the slots decide.
"""
import sys

DIGITS = set("0123456789")


def utf16_units(text):
    data = text.encode("utf-16-le")
    return [int.from_bytes(data[k:k + 2], "little") for k in range(0, len(data), 2)]


def sign(x):
    return (x > 0) - (x < 0)


def order(a, b):
    a, b = utf16_units(a) + [0], utf16_units(b) + [0]
    i = j = 0
    slot_a = slot_b = 0
    while True:
        ca, cb = a[i], b[j]
        if chr(ca) in DIGITS and chr(cb) in DIGITS:
            if slot_a != slot_b:
                return sign(slot_a - slot_b)
            start = i
            while chr(a[i]) in DIGITS:
                i += 1
            slot_a = int("".join(map(chr, a[start:i])))
            start = j
            while chr(b[j]) in DIGITS:
                j += 1
            slot_b = int("".join(map(chr, b[start:j])))
            continue
        if ca != cb:
            return 1 if ca > cb else -1
        if ca == 0:
            return sign(slot_a - slot_b)
        i += 1
        j += 1


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            a, b = line.rstrip("\n").split("\t")
            print(order(a, b))


if __name__ == "__main__":
    main()
