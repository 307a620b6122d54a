#!/usr/bin/env python3
"""An independent model of the markup tag language, for the engine's tests.

Reads a corpus file (one marked-up text a line; "\\n", "\\\\" and "\\uXXXX"
escapes; lines starting with "//" and empty lines are skipped) and prints,
for every text, what a walk must report when every run fits: the tags read
with their parameters, the runs with the style in force, the images placed
and the log lines, in the order they happen.

    case <n>
    tag <code> mask=<m> artSize=<w>,<h> halign=.. consumeV=.. fileId=..
        textFlow=.. color=.. size=.. hoverColor=.. viewPos=.. viewSize=.. value=..
    run <linkId> <linkColour> <linkTextFlags> <hoverColour> <textColour>
        <textFlags> <textStyle> <indentDepth> <linkActive> |<text>|
    img size=.. art=.. viewPos=.. viewSize=..
    log <text>
    end

The walk is given two image materials and no archive; text styles 0 "Body"
and 2 "Header" exist.
"""
import struct
import sys

BLANKS = set(chr(c) for c in range(9, 14)) | {" "}

TAGS = {
    "<br": 0, "<brx": 1, "<img": 2, "<p": 3, "<quote": 4,
}
for name, code in (("a", 5), ("b", 6), ("c", 7), ("font", 8), ("indent", 9), ("li", 10), ("u", 11), ("s", 12)):
    TAGS["<" + name] = code | 0x40000000
    TAGS["</" + name] = code | 0xC0000000

# index: (name, kind)
PARAMS = [
    ("halign=", "align"), ("artsize=", "coord"), ("consumev=", "unsigned"), ("fileid=", "unsigned"),
    ("color=", "colour"), ("size=", "coord"), ("hovercolor=", "colour"), ("textflow=", "unsigned"),
    ("viewpos=", "coord"), ("viewsize=", "coord"), ("=", "unsigned"),
]
FIELD = ["halign", "artSize", "consumeV", "fileId", "color", "size", "hoverColor", "textFlow", "viewPos",
         "viewSize", "value"]
ALIGN = {"center": 1, "left": 2, "right": 3}
COLOURS = {
    "cinname": 0xFFFFD373, "itemassign": 0xFF6CC16D, "itemcommon": 0xFFFFFFFF, "itemcustom": 0xFFA0A0A0,
    "itemenhance": 0xFFA0F5F8, "itemrestrict": 0xFFF67D4D, "itemuncommon": 0xFFB38AEC, "itemsell": 0xFFFFFF00,
    "itemrare": 0xFFFFD24F, "label": 0xFFFFEAB8, "itemunique": 0xFF00FF00, "quest": 0xFF00FF00,
    "itemuniquepvp": 0xFFED1C24, "skilldull": 0xFFA0A0A0, "itemdull": 0xFFA0A0A0, "warning": 0xFFED0002,
    "itembasic": 0xFFFFFFFF, "itembonus": 0xFFA0F5F8,
}
STYLES = {"body": 0, "header": 2}
IMAGE_COUNT = 2

M_HEX = ('CtlTextMl::ConvertParamUnsigned() ERROR: A non-hex character was found in some text that should be a '
         'set of six hex digits. Both upper and lower case letters are accepted. Example of a correct number: '
         '"#32F00d". Context: "%s".')
M_SEP = ('CtlTextMl::ConvertParamUnsigned() WARNING: An unexpected digit separator was found inside of text for an '
         'unsigned integer. If this is because of a numerical substitution being made during text decoding, please '
         'use "[nosep]" to remove these digit serperators. Context: "%s".')
M_PAREN = ('CtlTextMl::ConvertParamCoordinateFloat() ERROR: Coordinates must begin with a left parenthesis. '
           'Example: "(200, 100)" Context: "%s".')
M_DIMS = ('CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but only %u dimension(s) '
          'could be parsed out. Context: "%s".')
M_DELIM = ('CtlTextMl::ConvertParamCoordinateFloat() ERROR: A dimension delimeter was expected, but could not be '
           'found. Context: "%s".')
M_END = ('CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but the coordinate\'s end '
         'was not found after %u dimensions were parsed out. Context: "%s".')
M_PNAME = 'CtlTextMl::ConvertParamSeries() ERROR: Invalid parameter name detected. Context: "%s".'
M_REDUNDANT = 'CtlTextMl::ConvertParamSeries() WARNING: Redundant tag parameter found and ignored. Full Context: "%s".'
M_KIND = {
    "align": 'CtlTextMl::ConvertParamSeries() ERROR: Unknown alignment name detected. Context: "%s".',
    "colour": 'CtlTextMl::ConvertParamSeries() ERROR: Invalid color detected. Context: "%s".',
    "coord": 'CtlTextMl::ConvertParamSeries() ERROR: Invalid coordinate format detected. Context: "%s".',
    "unsigned": 'CtlTextMl::ConvertParamSeries() ERROR: Invalid unsigned integer detected. Context: "%s".',
}
M_TAG = 'CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: "%s".'
M_VIEW = ('CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify a view size without also '
          'specifying the artwork size. Context: "%s".')
M_BOTH = ('CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify both an image index and a file '
          'ID. Only one will be used. Context: "%s".')
M_INDEX = ('CtlTextMl::MarkupTagImage() ERROR: The image index of an image tag is %u, but only %u image filenames '
           'have been specified (max image index = %u). Context: "%s".')
M_NOSOURCE = ('CtlTextMl::MarkupTagImage() ERROR: Either the image index or file ID of an image tag must be '
              'specified. Examples: "img=3" or "img fileId=1337". Context: "%s".')
M_NOFILE = ('CtlTextMl::MarkupTagImage() ERROR: The image file specified using file ID %u does not exist in this '
            'client\'s archive. Context: "%s".')
M_NOSIZE = ('CtlTextMl::MarkupTagImage() ERROR: The placement size of an image tag must be specified. Example: '
            '"size=(32,32)" Context: "%s".')
M_ZERO = ('CtlTextMl::MarkupTagImage() ERROR: All size parameters must have dimensions greater than zero. '
          'Context: "%s".')


def f32(v):
    return struct.unpack("<f", struct.pack("<f", float(v)))[0]


def fmt(v):
    return "%g" % v


class Model:
    def __init__(self, text):
        self.s = text
        self.out = []

    def log(self, template, *args):
        line = (template.replace("%u", "%d") % args)[:1023]
        cut = line.find(">")
        if cut >= 0:
            line = line[:cut + 1]
        self.out.append("log " + line)

    def ctx(self, i):
        return self.s[i:]

    def at(self, i):
        return self.s[i] if i < len(self.s) else None

    # -- values -------------------------------------------------------------
    def unsigned(self, i, warn):
        """(position after, value) or (None, None)."""
        s = self.s
        c = self.at(i)
        if c is None:
            return None, None
        if c == "#":
            digits = s[i + 1:i + 7]
            if len(digits) < 6 or any(d not in "0123456789abcdefABCDEF" for d in digits):
                self.log(M_HEX, self.ctx(i))
                return None, None
            return i + 7, 0xFF000000 | int(digits, 16)
        if c in "@$":
            j = i + 1
            while j < len(s) and s[j] not in BLANKS and s[j] != ">":
                j += 1
            name = s[i + 1:j]
            if not name or len(name) > 80:
                return None, None
            table = COLOURS if c == "@" else STYLES
            key = name.lower()
            if key not in table:
                return None, None
            return j, table[key]
        if s.startswith("0x", i):
            j = i + 2
            while j < len(s) and j < i + 10 and s[j] in "0123456789abcdefABCDEF":
                j += 1
            return j, int(s[i + 2:j] or "0", 16)
        if "0" <= c <= "9":
            j = i
            while j < len(s) and "0" <= s[j] <= "9":
                j += 1
            if warn and j < len(s) and s[j] in ",.":
                self.log(M_SEP, self.ctx(i))
            return j, int(s[i:j]) % (1 << 32)
        return None, None

    def skip_blanks(self, i):
        while i < len(self.s) and self.s[i] in BLANKS:
            i += 1
        return i

    def skip_word(self, i):
        while i < len(self.s) and self.s[i] not in BLANKS and self.s[i] != ">":
            i += 1
        return i

    def coords(self, i, dims=2):
        s = self.s
        if self.at(i) != "(":
            self.log(M_PAREN, self.ctx(i))
            return None, None
        start = i
        i += 1
        values = []
        for d in range(dims):
            i = self.skip_blanks(i)
            if i >= len(s) or s[i] in ")>":
                self.log(M_DIMS, dims, d, self.ctx(start))
                return None, None
            after, v = self.unsigned(i, False)
            if after is None:
                return None, None
            values.append(f32(v))
            i = self.skip_blanks(after)
            if d < dims - 1:
                if i < len(s) and s[i] == ",":
                    i += 1
                else:
                    self.log(M_DELIM, self.ctx(i))
                    return None, None
        if i >= len(s):
            return i, values
        if s[i] == ")":
            return i + 1, values
        if s[i] == ">":
            return i, values
        self.log(M_END, dims, dims, self.ctx(start))
        return None, None

    def series(self, i):
        s = self.s
        p = {"mask": 0}
        for f in FIELD:
            p[f] = [0.0, 0.0] if f in ("artSize", "size", "viewPos", "viewSize") else 0
        first = self.skip_blanks(i)
        while i < len(s) and s[i] != ">":
            if s[i] in BLANKS:
                i += 1
                continue
            j = i
            while j < len(s) and s[j] not in BLANKS and s[j] not in ">=":
                j += 1
            name = s[i:j + 1].lower() if j < len(s) and s[j] == "=" else None
            index = next((k for k, (n, _) in enumerate(PARAMS) if n == name), None)
            if index is None:
                self.log(M_PNAME, self.ctx(i))
                i = self.skip_word(i)
                continue
            value = j + 1
            if p["mask"] & (1 << index):
                self.log(M_REDUNDANT, self.ctx(first))
                i = value
                continue
            kind = PARAMS[index][1]
            if kind == "align":
                k = self.skip_word(value)
                word = s[value:k].lower()
                after, v = (k, ALIGN[word]) if word in ALIGN else (None, None)
            elif kind == "coord":
                after, v = self.coords(value)
            else:
                after, v = self.unsigned(value, True)
            if after is not None:
                p[FIELD[index]] = v
                p["mask"] |= 1 << index
                i = after
                continue
            self.log(M_KIND[kind], self.ctx(i))
            i = self.skip_word(value)
        return i, p

    # -- the walk -------------------------------------------------------------
    def style_of(self, stack):
        st = dict(linkId=0, linkColour=0xFF64BEEB, linkTextFlags=256, hoverColour=0xFF78D2FF, textColour=0,
                  textFlags=0, textStyle=0xFFFFFFFF, indentDepth=0, linkActive=0)
        for code, p in stack:
            has = lambda n: p["mask"] & (1 << n)
            kind = code & 0xFFFF
            if kind == 5:
                st["linkActive"] = 1
                st["linkId"] = p["value"] if has(10) else 0xFFFFFFFF
                if has(4):
                    st["linkColour"] = p["color"]
                    c = p["color"]
                    st["hoverColour"] = (c & 0xFF000000) | sum(
                        min(((c >> sh) & 0xFF) + 30, 255) << sh for sh in (0, 8, 16))
                if has(6):
                    st["hoverColour"] = p["hoverColor"]
            elif kind == 6:
                st["textFlags"] |= 1
            elif kind == 11:
                st["textFlags"] |= 0x100
            elif kind == 12:
                st["textFlags"] |= 0x80
            elif kind == 7:
                st["textColour"] = p["value"] if has(10) else 0xFFFFFFFF
            elif kind == 8:
                st["textStyle"] = p["value"] if has(10) else 0xFFFFFFFF
            elif kind in (9, 10):
                st["indentDepth"] += 1
        return st

    def image(self, p, tag_at):
        has = lambda n: p["mask"] & (1 << n)
        ctx = self.ctx(tag_at)
        if has(9) and not has(1):
            self.log(M_VIEW, ctx)
        if has(10) and has(3):
            self.log(M_BOTH, ctx)
        if has(10):
            if p["value"] >= IMAGE_COUNT:
                self.log(M_INDEX, p["value"], IMAGE_COUNT, IMAGE_COUNT - 1, ctx)
                return
        elif not has(3):
            self.log(M_NOSOURCE, ctx)
            return
        else:
            self.log(M_NOFILE, p["fileId"], ctx)  # the tests run without an archive
            return
        if not has(5):
            self.log(M_NOSIZE, ctx)
            return
        size = p["size"]
        art = p["artSize"] if has(1) else size
        view_pos = p["viewPos"] if has(8) else [0.0, 0.0]
        view_size = p["viewSize"] if has(9) else size
        if min(size + art + view_size) <= 0:
            self.log(M_ZERO, ctx)
            return
        pair = lambda v: "%s,%s" % (fmt(v[0]), fmt(v[1]))
        self.out.append("img size=%s art=%s viewPos=%s viewSize=%s" %
                        (pair(size), pair(art), pair(view_pos), pair(view_size)))

    def walk(self):
        s = self.s
        i = 0
        stack = []
        style = self.style_of(stack)
        quote = 0
        while i < len(s):
            if s[i] == "<" and quote == 0:
                j = i + 1
                while j < len(s) and s[j] not in BLANKS and s[j] not in "=>":
                    j += 1
                code = TAGS.get(s[i:j].lower())
                if code is None:
                    self.log(M_TAG, self.ctx(i))
                    k = s.find(">", j)
                    i = len(s) if k < 0 else k + 1
                    continue
                close, p = self.series(j)
                tag_at = i
                i = min(close + 1, len(s))
                self.out.append(
                    "tag %08x mask=%x artSize=%s,%s halign=%d consumeV=%d fileId=%d textFlow=%d color=%08x "
                    "size=%s,%s hoverColor=%08x viewPos=%s,%s viewSize=%s,%s value=%d" %
                    (code, p["mask"], fmt(p["artSize"][0]), fmt(p["artSize"][1]), p["halign"], p["consumeV"],
                     p["fileId"], p["textFlow"], p["color"], fmt(p["size"][0]), fmt(p["size"][1]),
                     p["hoverColor"], fmt(p["viewPos"][0]), fmt(p["viewPos"][1]), fmt(p["viewSize"][0]),
                     fmt(p["viewSize"][1]), p["value"]))
                if code & 0xC0000000 == 0xC0000000:
                    for k in range(len(stack) - 1, -1, -1):
                        if stack[k][0] & 0xFFFF == code & 0xFFFF:
                            del stack[k]
                            break
                    style = self.style_of(stack)
                elif code & 0x40000000:
                    stack.append((code, p))
                    style = self.style_of(stack)
                elif code == 4:
                    quote = p["value"] if p["mask"] & (1 << 10) else 0xFFFFFFFF
                elif code == 2:
                    self.image(p, tag_at)
                continue
            if quote:
                n = min(quote, len(s) - i)
                if quote != 0xFFFFFFFF:
                    quote -= n
            else:
                k = s.find("<", i)
                n = (len(s) if k < 0 else k) - i
            run = s[i:i + n]
            i += n
            shown = "".join(c if 32 <= ord(c) < 127 and c != "\\" else "\\u%04x" % ord(c) for c in run)
            self.out.append("run %d %08x %d %08x %08x %d %d %d %d |%s|" % (
                style["linkId"] if style["linkId"] < 0x80000000 else style["linkId"] - (1 << 32),
                style["linkColour"], style["linkTextFlags"], style["hoverColour"], style["textColour"],
                style["textFlags"],
                style["textStyle"] if style["textStyle"] < 0x80000000 else style["textStyle"] - (1 << 32),
                style["indentDepth"], style["linkActive"], shown))
        return self.out


def unescape(line):
    out = []
    i = 0
    while i < len(line):
        c = line[i]
        if c == "\\" and i + 1 < len(line):
            n = line[i + 1]
            if n == "n":
                out.append("\n")
                i += 2
                continue
            if n == "\\":
                out.append("\\")
                i += 2
                continue
            if n == "u":
                out.append(chr(int(line[i + 2:i + 6], 16)))
                i += 6
                continue
        out.append(c)
        i += 1
    return "".join(out)


def main():
    sys.stdout.reconfigure(encoding="utf-8")
    with open(sys.argv[1], encoding="utf-8") as f:
        cases = [unescape(l.rstrip("\n")) for l in f if l.strip() and not l.startswith("//")]
    for n, text in enumerate(cases):
        print("case %d" % n)
        for line in Model(text).walk():
            print(line)
        print("end")


if __name__ == "__main__":
    main()
