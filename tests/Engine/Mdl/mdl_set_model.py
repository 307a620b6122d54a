"""Which material set acquisitions share a set: one set per distinct
(effect key, slot textures, build flags), the build flags derived from the
instance flags with the capture counter at 0. Reads one acquisition a line
(key, six slot texture numbers or -1, instance flags); prints the group
number of each."""
import sys


def build_flags(f):
    d = 0
    if not f & 0x20:
        d |= 2
    if f & 0x40:
        d |= 0x1000
    if f & 0x80:
        d |= 0x100
    if f & 0x100:
        d |= 0x800
    return d


def main(path):
    groups = {}
    out = []
    with open(path) as f:
        for line in f:
            words = [int(w) for w in line.split()]
            key = (words[0], tuple(words[1:7]), build_flags(words[7]))
            out.append(groups.setdefault(key, len(groups)))
    print(" ".join(str(g) for g in out))


if __name__ == "__main__":
    main(sys.argv[1])
