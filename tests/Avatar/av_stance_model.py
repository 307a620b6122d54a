#!/usr/bin/env python3
"""The weapon stance and weapon sound class rules, written from the rules'
tables, over every main-hand and off-hand item type 0..46 (46 = no item),
both answers of the item client's test, and sound kinds 0..15.

Usage: av_stance_model.py
Prints one line per case: "S main off test stance" and "C main kind class".
"""

# main-hand type -> stance letter index in the stance table
STANCE = {2: 2, 5: 4, 15: 3, 22: 7, 26: 8, 27: 2, 28: 5, 42: 5, 32: 9, 35: 10, 36: 11}
# main-hand type -> weapon sound class (22 and 26: from the sound kind)
SOUND = {2: 2, 5: 1, 6: 0, 15: 3, 27: 7, 28: 0, 42: 0, 32: 4, 35: 5, 36: 6}
# sound kind -> sound class; any other kind 3
KIND_CLASS = {3: 9, 4: 12, 5: 13, 6: 8, 7: 10, 13: 10, 8: 14, 11: 11}


def stance(main, off, test):
    if main == 6:
        s = 3 if test else 6
    else:
        s = STANCE.get(main, 0)
    if off == 24 and main not in (22, 36):
        s = 1
    return s


def sound(main, kind):
    if main in (22, 26):
        return KIND_CLASS.get(kind, 3)
    return SOUND.get(main, 0)


def main():
    out = []
    for m in range(47):
        for o in range(47):
            for t in (0, 1):
                out.append("S %d %d %d %d" % (m, o, t, stance(m, o, t)))
        for k in range(16):
            out.append("C %d %d %d" % (m, k, sound(m, k)))
    print("\n".join(out))


if __name__ == "__main__":
    main()
