#!/usr/bin/env python3
"""An outside model of the input rules of the store's account pages,
written from their descriptions: the login name, the password with its
repetition, the telephone text and the age from the birth date.

Makes random texts (ASCII letters, digits, marks, blanks and a few
letters beyond ASCII) and writes each with the rule's verdict.
Usage: store_account_model.py SEED COUNT

Lines (a text is its UTF-16 units in hex, joined by ',', or '-' empty):
  N text verdict            the login name rule
  P text repeat verdict     the password rule
  T text cleaned digits removed
                            the telephone text as cleaned, its digits, and
                            1 when a character went
  B year month day  year month day  verdict
                            born on the first date, more than 12 years old
                            on the second (UTC) with datetime's dates
"""
import datetime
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


TELEPHONE_KEPT = set("0123456789 ()+-/Xx\\")
TELEPHONE_ALPHABET = "0123456789 ()+-/Xx\\abcWyz.#*\u00e9"


def telephone(text):
    cleaned = "".join(c for c in text if c in TELEPHONE_KEPT)
    return cleaned, sum(c.isdigit() for c in cleaned), int(cleaned != text)


def older_than_12(born, today):
    age = today.year - born.year - ((today.month, today.day) < (born.month, born.day))
    return age > 12


def years_back(day, years):
    try:
        return day.replace(year=day.year - years)
    except ValueError:  # 29 February in a common year
        return None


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
        phone = "".join(rng.choice(TELEPHONE_ALPHABET) for _ in range(rng.randint(0, 20)))
        cleaned, digits, removed = telephone(phone)
        print("T", units(phone), units(cleaned), digits, removed)
        today = datetime.date(1950, 1, 1) + datetime.timedelta(days=rng.randrange(40000))
        # 13 years ago today and the days around it, or any day before.
        edge = years_back(today, 13)
        if edge and rng.random() < 0.6:
            born = edge + datetime.timedelta(days=rng.randint(-2, 2))
        else:
            born = today - datetime.timedelta(days=rng.randrange(30000))
        if born.year >= 1900:
            print("B", born.year, born.month, born.day, today.year, today.month, today.day,
                  int(older_than_12(born, today)))


if __name__ == "__main__":
    main()
