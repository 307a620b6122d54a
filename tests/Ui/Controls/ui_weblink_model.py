#!/usr/bin/env python3
"""The web link's addresses and tips, written from their description.

argv[1]: a file of cases, one a line, fields separated by tabs:
  kind, argument, extra (the location's flag), map type (the location's
  record type), and for kind 2 the guild name in UTF-8.
Prints for each case "address<TAB>tip".

Addresses of kinds 1 to 5 are the reference site's page of a key: quest
"Game_link:Quest_%u", guild "Guild:%s" (blanks as "_", the name's UTF-16
units as UTF-8, then escaped: A-Z a-z 0-9 "_" kept, a blank "+", any other
byte "%XX"), location "Game_link:Outpost_%u" for flag 0, else
"Game_link:Explorable_%u" for map type 2, else "Game_link:Mission_%u",
skill "Game_link:Skill_%u", profession "Game_link:Skills_for_profession_%u".
The tip drops a leading "http://" or "https://" (any case) and shows only
the host of a "wiki." address.
"""
import sys

WIKI = "https://wiki.vendral.com/index.php/"


def escape(data):
    out = []
    for b in data:
        c = chr(b)
        if c.isascii() and (c.isalnum() or c == "_"):
            out.append(c)
        elif c == " ":
            out.append("+")
        else:
            out.append("%%%02X" % b)
    return "".join(out)


def utf8_units(text):
    # One UTF-16 unit at a time: the cases hold no surrogates.
    return text.encode("utf-8")


def key(kind, arg, extra, map_type, name):
    if kind == 1:
        return "Game_link:Quest_%u" % arg
    if kind == 2:
        return "Guild:" + escape(utf8_units(name.replace(" ", "_")))
    if kind == 3:
        if extra == 0:
            return "Game_link:Outpost_%u" % arg
        return ("Game_link:Explorable_%u" if map_type == 2 else "Game_link:Mission_%u") % arg
    if kind == 4:
        return "Game_link:Skill_%u" % arg
    if kind == 5:
        return "Game_link:Skills_for_profession_%u" % arg
    raise ValueError(kind)


def tip(address):
    shown = address
    for scheme in ("http://", "https://"):
        if shown.lower().startswith(scheme):
            shown = shown[len(scheme):]
            break
    if "wiki." in shown:
        shown = shown.split("/", 1)[0]
    return shown


def main():
    for line in open(sys.argv[1], encoding="utf-8").read().splitlines():
        fields = line.split("\t")
        kind, arg, extra, map_type = (int(f) for f in fields[:4])
        name = fields[4] if len(fields) > 4 else ""
        address = WIKI + key(kind, arg, extra, map_type, name)
        print(address + "\t" + tip(address))


if __name__ == "__main__":
    main()
