#!/usr/bin/env python3
"""An outside model of the input rules of the store's account pages,
written from their descriptions: the login name, the password with its
repetition.

Makes random texts (ASCII letters, digits, marks, blanks and a few
letters beyond ASCII) and writes each with the rule's verdict.
Usage: store_account_model.py SEED COUNT

Lines (a text is its UTF-16 units in hex, joined by ',', or '-' empty):
  N text verdict            the login name rule
  P text repeat verdict     the password rule
"""
import random
import sys

ALPHABET = ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
            " -_.!@#\u00e9\u00c9\u00df\u0416\u65e5")


def units(text):
    if not text:
        return "-"
    return ",".join("%x" % ord(c) for c in text)


def ascii_letter(c):
    return ("a" <= c <= "z") or ("A" <= c <= "Z")


def name_rule(name):
    return len(name) > 4 and ascii_letter(name[0])


def fold(c):
    return c.lower() if ascii_letter(c) else c


def password_rule(password, repeat):
    p, r = password[:16], repeat[:16]
    if len(p) != len(r) or any(fold(a) != fold(b) for a, b in zip(p, r)):
        return False
    return len(p) > 7 and ascii_letter(p[0]) and any(not ascii_letter(c) for c in p[1:])


def text(rng, low, high):
    return "".join(rng.choice(ALPHABET) for _ in range(rng.randint(low, high)))


def main():
    rng = random.Random(int(sys.argv[1]))
    for _ in range(int(sys.argv[2])):
        name = text(rng, 0, 13)
        print("N", units(name), int(name_rule(name)))
        password = text(rng, 6, 20)
        # Mostly a repetition that differs in ASCII case or not at all.
        kind = rng.randrange(4)
        if kind == 0:
            repeat = text(rng, 6, 20)
        elif kind == 1:
            repeat = "".join(c.swapcase() if ascii_letter(c) and rng.random() < 0.5 else c for c in password)
        elif kind == 2:
            repeat = password[:16] + text(rng, 0, 4)
        else:
            repeat = password
        print("P", units(password), units(repeat), int(password_rule(password, repeat)))


if __name__ == "__main__":
    main()
