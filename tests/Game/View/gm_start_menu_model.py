"""The start menu's two flag groups, written from the entry table: for every
observed state (one line of input: instance type, observing, flag B, flag C,
map type, map flags, campaign, a used score record) prints the shown and
enabled bits of the 17 entries as two 17-bit masks."""
import itertools

AVAIL = [0x48, 0x48, 0x40, 0, 0, 0, 0, 0x48, 0, 0x4, 0x480, 0x100, 0, 0x10, 0x1200, 0x40, 0x2000]


def shown(f, s):
    itype, observing, b, c = s["itype"], s["observing"], s["b"], s["c"]
    return not ((f & 0x1 and not b) or (f & 0x2 and not (b or c)) or (f & 0x10 and itype != 1)
                or (f & 0x200 and itype != 0) or (f & 0x100 and not observing) or (f & 0x80 and observing))


def enabled(f, s):
    check = s["itype"] == 1 and bool(s["mflags"] & 0x40000)
    type5 = s["campaign"] == 5
    if f & 0x800 and not check:
        return False
    if f & 0x400 and s["itype"] != 0:
        return False
    if f & 0x40 and s["observing"]:
        return False
    if f & 0x4 and s["mtype"] == 4:
        return False
    if f & 0x1000 and s["mflags"] & 0x80000:
        return False
    if f & 0x2000 and not (check or s["used"]):
        return False
    if f & 0x8 and s["itype"] == 1 and type5:
        return False
    return True


for itype, observing, b, c, mtype, mflags, campaign, used in itertools.product(
        (0, 1, 2), (0, 1), (0, 1), (0, 1), (2, 4), (0, 0x40000, 0x80000, 0xC0000), (0, 5), (0, 1)):
    s = dict(itype=itype, observing=observing, b=b, c=c, mtype=mtype, mflags=mflags, campaign=campaign, used=used)
    sm = sum(1 << e for e, f in enumerate(AVAIL) if shown(f, s))
    em = sum(1 << e for e, f in enumerate(AVAIL) if enabled(f, s))
    print(itype, observing, b, c, mtype, mflags, campaign, used, sm, em)
