#!/usr/bin/env python3
"""Reference keys of the map settings' GUID words, written from the text of
the string hash's description alone (not from the C++ code).

The key of a map name is (hash(name[1:]) << 1) XOR hash(name), where hash is
the case-blind wide-string hash: h = 0x325D1EAE, x = 0xE2C15C9D,
y = 0x2170A28A; for each UTF-16 unit c (a-z taken as A-Z):
x = (x << 3) ^ c; y = y + S[x & 15]; h = h ^ (y + x), all in 32 bits.

Writes data/params_ref.txt: one line per name, the name's UTF-16 units in
hex separated by commas, then the key in hex.
"""
import os

S = [0x92B9A528, 0x25D4FC88, 0xEDCBEFB8, 0x51063A80, 0x91341C61, 0x0261229D, 0x726F48ED, 0xCE1C088C,
     0x76253EB5, 0x31E3A0DE, 0xA2AAD215, 0xCA7D6D27, 0xA5F98970, 0x0541C365, 0x3C14FF04, 0x5056AF4F]
M = 0xFFFFFFFF


def hash_nocase(units):
    h, x, y = 0x325D1EAE, 0xE2C15C9D, 0x2170A28A
    for c in units:
        if ord('a') <= c <= ord('z'):
            c -= 0x20
        x = ((x << 3) ^ c) & M
        y = (y + S[x & 15]) & M
        h ^= (y + x) & M
    return h


def key(units):
    return ((hash_nocase(units[1:]) << 1) ^ hash_nocase(units)) & M


def pseudo(file_id, stream=None):
    """The archive pseudo name of a file id: two units (three with a stream)."""
    n = file_id - 1
    units = [0x100 + n % 0xFF00, 0x100 + n // 0xFF00]
    if stream is not None:
        units.append(0x100 + stream)
    return units


def units_of(text):
    return [ord(ch) for ch in text]


NAMES = [
    units_of("Map0"),          # the name of an expansion's scratch settings
    units_of("map0"),          # case does not matter
    units_of("M"),             # one unit: the second hash is of the empty string
    units_of("maps/Tolvaric harbour.map"),
    units_of("{|}~\x7f"),      # just above 'z': not folded
    [0x00E9, 0x00C9, 0x4E2D],  # outside a-z: not folded
    pseudo(900001),
    pseudo(900001, 1),
    pseudo(0xFF00 * 0xFF00, 1),
]


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "params_ref.txt")
    with open(out, "w") as f:
        f.write("# name units (hex), key: written by make_params_ref.py\n")
        for units in NAMES:
            f.write("%s %08x\n" % (",".join("%x" % u for u in units), key(units)))


if __name__ == "__main__":
    main()
