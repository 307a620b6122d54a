#!/usr/bin/env python3
"""The chat log's rewriting of a decoded line, as an independent model.

The part after "<quote>" is the player's own text. On channel 11 every
"<p>" in it goes and the pieces between are rewritten one by one. On every
channel but 3 and 12 a template link is "[" name ";" code "]" with at least
one character on each side of the ";", the ";" the first after the "[" and
the "]" the first after the ";"; a code of a kind above 1 ends the search.
Everything else becomes counted runs "<quote=n>" and n characters. Links
get ids from 2; the bracket pieces are coloured "@Quest", the name by the
channel's text colour.

The test's world: a code's kind is 0 when it starts with "a", 1 with "b",
else 2; the kind names are "Skills" and "Gear"; the name filter turns "p"
into "*".

Prints one case a line: channel, input, expected output, link count,
separated by tabs (UTF-8).
"""
import random
import re
import sys

TEXT_COLOURS = {0: 0xFFE0E0E0, 3: 0xFFFFFFFF, 9: 0xFFE0E0E0, 11: 0xFFE0E0E0, 12: 0xFFFFC4C0, 14: 0xFFE0E0E0}
KIND_NAMES = ["Skills", "Gear"]
LINK = re.compile(r"\[([^;]*);([^\]]*)\]", re.S)


def kind_of(code):
    return 0 if code.startswith("a") else 1 if code.startswith("b") else 2


def counted(s):
    return "<quote=%d>%s" % (len(s), s) if s else ""


def piece(channel, text, state):
    out, plain, at = [], [], 0
    if channel in (3, 12):
        return counted(text)
    while at < len(text):
        if text[at] != "[":
            plain.append(text[at])
            at += 1
            continue
        m = LINK.match(text, at)
        if not m:
            break
        name, code = m.group(1), m.group(2)
        if not name:
            plain.append("[")
            at += 1
            continue
        if not code:
            plain.append(text[at:m.end()])
            at = m.end()
            continue
        kind = kind_of(code)
        if kind > 1:
            break
        link = state["next"]
        state["next"] += 1
        state["links"] += 1
        shown = name.replace("p", "*")
        out.append(counted("".join(plain)))
        plain = []
        out.append("<a=%d color=@Quest>[%s</a>" % (link, KIND_NAMES[kind]))
        out.append("<a=%d color=%d>%s</a>" % (link, TEXT_COLOURS[channel], counted(shown)))
        out.append("<a=%d color=@Quest>]</a>" % link)
        at = m.end()
    plain.append(text[at:])
    out.append(counted("".join(plain)))
    return "".join(out)


def rewrite(channel, line):
    head, sep, player = line.partition("<quote>")
    if not sep:
        return line, 0
    state = {"next": 2, "links": 0}
    pieces = player.split("<p>") if channel == 11 else [player]
    return head + "".join(piece(channel, p, state) for p in pieces), state["links"]


def main():
    rng = random.Random(1152)
    alphabet = list("[;]<p>ab") + ["é", "ü", "한", "中"]
    prefixes = ["", "Ann: ", "<a=1>Ann</a>: "]
    for _ in range(600):
        channel = rng.choice(sorted(TEXT_COLOURS))
        player = "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 24)))
        if rng.random() < 0.4:
            player += "[%s;%s]" % (rng.choice(["pal", "x", "é"]), rng.choice(["a1", "b2", "c3"]))
        line = rng.choice(prefixes) + ("<quote>" if rng.random() < 0.92 else "") + player
        out, links = rewrite(channel, line)
        sys.stdout.write("%d\t%s\t%s\t%d\n" % (channel, line, out, links))


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8")
    main()
