#!/usr/bin/env python3
"""The name, e-mail and chat checks, written from their rules alone.

Checks its own character ranges against python's unicodedata first (an
outside classification of Latin letters, Hangul syllables, kana and CJK
ideographs) and exits 1 on a disagreement. Then prints one case per line,
texts as runs of four hex digits ("-" for the empty text):

  range <first> <last> <index>                       the script range of a run of code units (bisect)
  norm <in> <out> <code>
  email <flags> <capacity> <in> <out> <code>
  name <check 0 name, 1 guild, 2 tag> <type> <capacity> <in> <out> <flags> <remaining>
  chat <region> <allow all> <capacity> <in> <out> <flags> <code>
"""
import bisect
import random
import sys
import unicodedata

# ---------------------------------------------------------------------------
# Character data
# ---------------------------------------------------------------------------
RANGES = [(0x0000, 0x001F), (0x0020, 0x007E), (0x00A1, 0x017F), (0x0391, 0x045F), (0x2010, 0x20B5),
          (0x2100, 0x266A), (0x3000, 0x301F), (0x3041, 0x3094), (0x30A1, 0x30FE), (0x3105, 0x3129),
          (0x3131, 0x318E), (0x4E00, 0x9FA5), (0xAC00, 0xD7A3), (0xF900, 0xFA6A), (0xFF01, 0xFF64),
          (0xFF65, 0xFF9F), (0xFFE0, 0xFFE6)]
LASTS = [r[1] for r in RANGES]


def char_range(c):
    i = bisect.bisect_left(LASTS, c)
    if i < len(RANGES) and RANGES[i][0] <= c:
        return i
    return -1


LETTER_RUNS = [(0x41, 0x5A), (0x61, 0x7A), (0xC0, 0x17F), (0x391, 0x45F), (0x3131, 0x318E), (0xAC00, 0xD7A3),
               (0x3105, 0x3129), (0x3041, 0x3094), (0x30A1, 0x30FE), (0x4E00, 0x9FA5), (0xF900, 0xFA6A),
               (0xFF21, 0xFF3A), (0xFF41, 0xFF5A)]


def is_letter(c):
    return any(a <= c <= b for a, b in LETTER_RUNS)


# The ideograph class bytes as the base's table has them: sixteen fixed
# values, then 0x80 throughout.
CJK_FIRST = [0x55, 0x55, 0x80, 0x55, 0x80, 0x80, 0x80, 0x55, 0x55, 0x55, 0x55, 0x55, 0x40, 0x55, 0x54, 0x80]


def han_flags(c):
    if not 0x4E00 <= c <= 0x9FA5:
        return 0
    i = c - 0x4E00
    return CJK_FIRST[i] if i < 16 else 0x80


def is_hangul(c):
    return 0xAC00 <= c <= 0xD7A3


def is_han(c):
    return 0x4E00 <= c <= 0x9FA5


def is_kana(c):  # the middle dot and the prolonged sound mark apart
    return 0x3041 <= c <= 0x3094 or 0x30A1 <= c <= 0x30FA


def cross_check():
    bad = []
    for c in range(0x10000):
        ch = chr(c)
        try:
            name = unicodedata.name(ch)
        except ValueError:
            name = ''
        cat = unicodedata.category(ch)
        if c < 0x80 and (cat in ('Lu', 'Ll')) != (0x41 <= c <= 0x5A or 0x61 <= c <= 0x7A):
            bad.append(('ascii letter', c))
        if name.startswith('HANGUL SYLLABLE') != is_hangul(c):
            bad.append(('hangul', c))
        if (name.startswith('CJK UNIFIED IDEOGRAPH') and c < 0x9FA6 and c >= 0x4E00) != is_han(c):
            bad.append(('han', c))
        kana = (name.startswith('HIRAGANA LETTER') or name.startswith('KATAKANA LETTER')) and c <= 0x30FA
        if kana != is_kana(c) and c not in (0x3095, 0x3096):  # the two small kana the names leave out
            bad.append(('kana', c))
        if 0 <= char_range(c) and char_range(c) != 0 and cat == 'Cc':
            bad.append(('control in a printable range', c))
    if unicodedata.name('\u30fb') != 'KATAKANA MIDDLE DOT':
        bad.append(('middle dot', 0x30FB))
    if unicodedata.name('\u30fc') != 'KATAKANA-HIRAGANA PROLONGED SOUND MARK':
        bad.append(('prolonged sound mark', 0x30FC))
    if bad:
        print('unicodedata disagrees:', bad[:10])
        sys.exit(1)


# ---------------------------------------------------------------------------
# Normalising
# ---------------------------------------------------------------------------
def normalize(s):
    words = []
    word = ''
    for c in s + [0x20]:
        if 0x09 <= c <= 0x0D or c == 0x20:
            if word:
                words.append(word)
            word = ''
        else:
            word += chr(c)
    out = []
    for w in words:
        if out:
            out.append(0x20)
        for k, ch in enumerate(w):
            c = ord(ch)
            if k == 0 and 0x61 <= c <= 0x7A:
                c -= 0x20
            elif k > 0 and 0x41 <= c <= 0x5A:
                c += 0x20
            out.append(c)
    letters = sum(len(w) for w in words)
    return out, (27 if letters < 2 else 0)


# ---------------------------------------------------------------------------
# E-mail
# ---------------------------------------------------------------------------
def email_char_ok(c, flags):
    if 0x61 <= c <= 0x7A or 0x30 <= c <= 0x39 or chr(c) in '+-.@_':
        return True
    return bool(flags & 4) and chr(c) in ';\\'


def email(s, capacity, flags):
    low = [c + 0x20 if 0x41 <= c <= 0x5A else c for c in s] + [0]
    seps = '@' if flags & 2 else '@.'
    k = 0
    last_match = 0
    plus = 1
    prev = None
    result = 0
    out = []
    for i, c in enumerate(low):
        if c == 0:
            out.append(0)
            return out, (27 if k < len(seps) else result)
        if i == capacity - 1:
            out.append(0)
            return out, 30
        a = 0x40 if (flags & 4 and c == 0x5C) else c
        matched = None
        if k < len(seps) and a == ord(seps[k]):
            if i == last_match:
                result = 27
            last_match = i
            matched = seps[k]
            k += 1
        ok = email_char_ok(c, flags)
        if low[i + 1] == 0 and not (0x30 <= c <= 0x39 or is_letter(c)):
            ok = False
        if a == 0x2B and plus != 1:
            ok = False
        if a == 0x40:
            if matched == '@':
                plus = 0
            else:
                ok = False
        if a in (0x2E, 0x40) and prev in (0x2E, 0x40):
            ok = False
        prev = a
        out.append(c if ok else 0x23)
        if not ok:
            result = 28


# ---------------------------------------------------------------------------
# Names
# ---------------------------------------------------------------------------
OTHER, SPACE, LOWER, UPPER, DIGIT, HANGUL, HAN, KANA, DOT, PROLONG = 1, 2, 4, 8, 16, 32, 64, 128, 256, 512
BAD = 0x400
TYPES = {0: (0x77, 4, 16, 4, 16), 1: (0x77, 3, 16, 3, 16), 2: (0x3B, 3, 19, 3, 31), 3: (0x77, 4, 16, 4, 16),
         4: (0x17, 3, 19, 3, 31)}
HAN_FLAG = {0: 0x40, 1: 0x10, 3: 0x04}


def upper(c):
    return 0x41 <= c <= 0x5A


def lower(c):
    return 0x61 <= c <= 0x7A


def digit(c):
    return 0x30 <= c <= 0x39


def classify(kind, c, prev, mode, rules, hanflag):
    """(class, marked): class with BAD when misplaced or never allowed."""
    def allow(cls, after):
        return (cls, False) if prev in after else (cls | BAD, True)

    def refused():
        return ((DIGIT if digit(c) else SPACE if c == 0x20 else OTHER) | BAD, True)

    wide_after = {'latin': (), 'hangul': (HANGUL,), 'han': (HAN,), 'jp': (HAN, KANA)}[kind]
    small_after = {'latin': (), 'hangul': (DIGIT, HANGUL), 'han': (HAN,), 'jp': (HAN, KANA)}[kind]
    if kind == 'hangul' and is_hangul(c):
        return HANGUL, False
    if kind in ('han', 'jp') and is_han(c):
        return (HAN, False) if han_flags(c) & hanflag else (OTHER | BAD, True)
    if kind == 'jp':
        if c == 0x30FB:
            return allow(DOT, (LOWER, UPPER, DIGIT, HANGUL, HAN, KANA))
        if c == 0x30FC:
            return allow(PROLONG, (HAN, KANA))
        if 0x3041 <= c <= 0x3094 or 0x30A1 <= c <= 0x30FC:
            return KANA, False
    if upper(c):
        return allow(UPPER, (OTHER, SPACE, LOWER, UPPER) + wide_after if mode & 2 else (OTHER, SPACE))
    if lower(c):
        return allow(LOWER, (OTHER, LOWER, UPPER) + small_after)
    if kind == 'hangul' and digit(c):
        return DIGIT, bool(rules & 0x20)
    if c == 0x20 and kind in ('latin', 'hangul'):
        cls, marked = allow(SPACE, (OTHER, LOWER, UPPER, DIGIT, HANGUL, HAN, KANA, DOT, PROLONG))
        return cls, marked or bool(rules & 0x40)
    return refused()


KIND = {0: 'han', 1: 'han', 2: 'latin', 3: 'jp', 4: 'hangul'}
WIDE = {'latin': 0, 'hangul': 0, 'han': HAN, 'jp': HAN | KANA | DOT | PROLONG}


def name_check(s, capacity, typ, check):
    rules0, nmin, nmax, gmin, gmax = TYPES[typ]
    if check == 0:
        rules, lo, hi, mode = rules0, nmin, nmax, 0
    elif check == 1:
        rules, lo, hi, mode = rules0, gmin, gmax, 0
    else:
        rules, lo, hi, mode = 0x73, 2, 4, 6
    kind = KIND[typ]
    s = s + [0]
    prev = OTHER if mode & 2 else SPACE
    remaining = hi
    counted = weighed = 0
    first_over = None
    seen = 0
    classes = []
    out = []
    for i, c in enumerate(s):
        if c == 0:
            out.append(0)
            flags = 0
            if counted < lo:
                flags = 2
                if i == 0:
                    flags |= 8 if kind == 'latin' else 4
            else:
                if counted > hi:
                    flags |= 1
                if seen & (OTHER | BAD):
                    flags |= 0x10
                if seen & DIGIT and (kind != 'hangul' or rules & 0x20):
                    flags |= 0x20
                last = classes[-1] & 0x3FF
                if kind == 'latin':
                    if rules & 0x40:
                        if seen & SPACE:
                            flags |= 0x40
                    else:
                        if last == SPACE:
                            out[i - 1] = 0x23
                            flags |= 0x10
                        if not seen & SPACE and not mode & 1:
                            flags |= 8
                elif kind == 'hangul':
                    if rules & 0x40:
                        if seen & SPACE:
                            flags |= 0x40
                    elif last == SPACE:
                        out[i - 1] = 0x23
                        flags |= 0x10
                    if rules & 4 and not seen & HANGUL:
                        flags |= 4
                elif kind == 'han':
                    if seen & SPACE:
                        flags |= 0x40
                    if rules & 4 and not seen & HAN:
                        flags |= 4
                else:
                    if last in (SPACE, DOT):
                        out[i - 1] = 0x23
                        flags |= 0x10
                    if rules & 4 and not seen & (HAN | KANA):
                        flags |= 4
                    if seen & SPACE:
                        flags |= 0x40
            return out, flags, max(remaining, 0)
        if i == capacity - 1:
            out.append(0)
            if first_over is not None:
                for k in range(first_over, i):
                    out[k] = 0x23
            return out, 1, max(remaining, 0)
        cls, marked = classify(kind, c, prev, mode, rules, HAN_FLAG.get(typ, 0))
        out.append(0x23 if marked else c)
        w = 2 if cls & WIDE[kind] else 1
        remaining -= w
        counted += 1 if mode & 4 else w
        weighed += w
        if weighed > hi and first_over is None:
            first_over = i
        seen |= cls
        classes.append(cls)
        prev = cls & 0x3FF
        if kind == 'latin' and prev == DIGIT:
            prev = OTHER


# ---------------------------------------------------------------------------
# Chat
# ---------------------------------------------------------------------------
def bits(*b):
    return sum(1 << x for x in b)


REGIONS = [(bits(1, 2, 3, 4), 0), (bits(1, 2, 4, 5, 6, 10, 11, 12, 13, 14, 16), 3), (bits(1, 2, 3, 4), 0),
           (bits(1, 2, 4, 5, 6, 9, 11, 13, 14, 16), 0x10), (bits(1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 14, 15, 16), 0xC),
           (bits(1, 2, 4, 6, 11, 13, 14, 16), 0xC0), (bits(1, 2, 4, 6, 11, 13, 14, 16), 0xC0),
           (0xFFFFFFFF, 0xFF)]


def chat(s, capacity, region, allow_all):
    mask, han = REGIONS[region if 0 <= region <= 7 else 0]
    flags = 0
    out = []
    for i, c in enumerate(s + [0]):
        if c == 0:
            out.append(0)
            break
        if i == capacity - 1:
            out.append(0)
            flags |= 1
            break
        r = char_range(c)
        refusal = 0
        if not allow_all:
            if r <= 0:
                refusal = 2
            elif r == 11:
                refusal = 0 if han_flags(c) & han else 8
            else:
                refusal = 0 if mask & (1 << r) else 8
        out.append(0x23 if refusal else c)
        flags |= refusal
    return out, flags, (138 if flags else 0)


# ---------------------------------------------------------------------------
# Cases
# ---------------------------------------------------------------------------
def hexs(s):
    s = [c for c in s if c != 0] if s and s[-1] == 0 else s
    return ''.join('%04x' % c for c in s) or '-'


def u(text):
    return [ord(ch) for ch in text]


def draw(rng, pools, length):
    return [rng.choice(rng.choice(pools)) for _ in range(length)]


def main():
    cross_check()
    # Runs of equal range over every code unit.
    start = 0
    for c in range(1, 0x10001):
        if c == 0x10000 or char_range(c) != char_range(start):
            print('range %d %d %d' % (start, c - 1, char_range(start)))
            start = c

    rng = random.Random(138)
    ascii_up = list(range(0x41, 0x5B))
    ascii_lo = list(range(0x61, 0x7B))
    digits = list(range(0x30, 0x3A))
    spaces = [0x20]
    blanks = [0x09, 0x0A, 0x0D, 0x20]
    hangul = [0xAC00, 0xAC01, 0xB098, 0xD7A3]
    han = list(range(0x4E00, 0x4E10)) + [0x4E2D, 0x9FA5]
    kana = [0x3041, 0x3042, 0x3094, 0x30A1, 0x30A2, 0x30FA, 0x30FB, 0x30FC, 0x30FB, 0x30FC]
    others = [0x21, 0x2D, 0x5F, 0xE9, 0x3095, 0x30FD, 0x3400, 0x9FA6, 0xAC00 - 1, 0xD7A4, 0xFF21]

    for text in ['  aNNa   maria ', ' a ', '', 'x', 'ab', '\tjOHN\r\nsmith\x0b', 'o\'neil mc-DONALD']:
        out, code = normalize(u(text))
        print('norm %s %s %d' % (hexs(u(text)), hexs(out), code))
    for _ in range(300):
        s = draw(rng, [ascii_up, ascii_lo, blanks, others, hangul], rng.randint(0, 12))
        out, code = normalize(s)
        print('norm %s %s %d' % (hexs(s), hexs(out), code))

    mail_pool = [list(map(ord, 'abcz09')), list(map(ord, 'AZ')), list(map(ord, '@.')), list(map(ord, '+-_')),
                 list(map(ord, ';\\')), [0x20, 0xE9, 0x21, 0xAC00]]
    fixed_mail = ['joe@example.com', 'joe@example', 'a..b@c.d', 'a+b@c.d', 'a@b+c.d', '@a.b', 'a@b.c-', 'A@B.C',
                  'a@b@c.d', 'a\\b.c', 'a;b@c.d', 'a@.b', 'a.@b.c', '', 'a@b.c.', 'abcdefghij@k.lm']
    for text in fixed_mail:
        for flags in (0, 2, 4, 6):
            for cap in (64, 8):
                out, code = email(u(text), cap, flags)
                print('email %d %d %s %s %d' % (flags, cap, hexs(u(text)), hexs(out), code))
    for n in range(1500):
        if n % 2:
            s = draw(rng, mail_pool, rng.randint(0, 14))
        else:  # mostly well formed, with a slip now and then
            s = (draw(rng, [mail_pool[0]] * 8 + mail_pool[1:], rng.randint(1, 5)) + [0x40] +
                 draw(rng, [mail_pool[0]] * 8 + mail_pool[1:], rng.randint(1, 5)) + [0x2E] +
                 draw(rng, [mail_pool[0]], rng.randint(1, 3)))
        flags = rng.choice((0, 2, 4, 6))
        cap = rng.choice((64, 64, 64, 10, 1, 2))
        out, code = email(s, cap, flags)
        print('email %d %d %s %s %d' % (flags, cap, hexs(s), hexs(out), code))

    fixed_names = ['Anna Maria', 'Anna', 'Anna maria', 'Anna  Maria', 'Anna Maria ', 'Jo3n Smith', 'AB', '',
                   'McDonald Duck', 'ab', 'a b', '\u4e00' * 8, '\u4e00' * 9, '\u4e00\u4e02', '\u4e0c\u4e0c',
                   '\u3042\u30fc', '\u30fc\u3042', '\u3042\u30fb\u3042', '\u3042\u30fb', 'a\u30fb\u30fb',
                   '\uac00\uac01 1', '\uac001', 'Ab\uac00', 'ab cd', 'A\u4e00b', 'x' * 40]
    for text in fixed_names:
        for check in (0, 1, 2):
            for typ in range(5):
                for cap in (64, 6):
                    out, flags, rem = name_check(u(text), cap, typ, check)
                    print('name %d %d %d %s %s %d %d' % (check, typ, cap, hexs(u(text)), hexs(out), flags, rem))
    own = {0: han, 1: han, 2: ascii_lo, 3: kana + han, 4: hangul}
    for n in range(4000):
        typ = rng.randrange(5)
        if n % 2:
            pools = [ascii_up, ascii_lo, ascii_lo, spaces, digits, others, own[typ], own[typ]]
            s = draw(rng, pools, rng.randint(0, 20))
        else:  # words of the type's script, a slip now and then
            s = []
            for w in range(rng.randint(1, 3)):
                if w:
                    s.append(0x20)
                s += draw(rng, [ascii_up] if rng.random() < 0.8 else [ascii_lo, own[typ]], 1)
                s += draw(rng, [ascii_lo] * 6 + [own[typ]] * 6 + [digits, others, ascii_up], rng.randint(0, 6))
            if typ != 2 and rng.random() < 0.6:
                s = draw(rng, [own[typ]], rng.randint(1, 9))
        check = rng.randrange(3)
        cap = rng.choice((64, 64, 64, 64, 64, 8, 3, 1))
        out, flags, rem = name_check(s, cap, typ, check)
        print('name %d %d %d %s %s %d %d' % (check, typ, cap, hexs(s), hexs(out), flags, rem))

    chat_pools = [[a for a in range(max(lo, 1), min(hi, lo + 40) + 1)] + [hi] for lo, hi in RANGES]
    chat_pools += [[0x7F, 0xA0, 0x180, 0x2000, 0xE000, 0xFFFF]]
    for _ in range(2000):
        s = draw(rng, chat_pools, rng.randint(0, 16))
        region = rng.choice((0, 1, 2, 3, 4, 5, 6, 7, -1, 8))
        allow_all = 1 if rng.random() < 0.1 else 0
        cap = rng.choice((122, 122, 122, 9, 1))
        out, flags, code = chat(s, cap, region, allow_all)
        print('chat %d %d %d %s %s %d %d' % (region, allow_all, cap, hexs(s), hexs(out), flags, code))


if __name__ == '__main__':
    main()
