#!/usr/bin/env python3
"""The result-code messages, written from their tables alone.

Prints one case a line, three tab-separated columns:
  "kind result region loginRegion diag0 diag1 diag2 diag3 minutes reason
   flags sub address last"  (addresses "a.b.c.d:port" or "-")
  the shown code
  the message read back as "id(params)" pieces: numbers in decimal,
  literals as encoded (a new line as "\\n", markup brackets escaped
  "\\["), nested texts in "[...]",
  pieces joined by blanks.
The detail (account name) of every case is "Ann".
"""
import random

GENERIC = {5: 1258, 6: 1255, 7: 1257, 9: 1283, 11: 1265, 12: 1256, 17: 1279, 26: 1264, 34: 1302, 35: 1282,
           41: 1266, 43: 1267, 44: 1268, 45: 1271, 47: 1281, 49: 1263, 58: 1253, 93: 1284, 94: 1299, 95: 1300,
           102: 1244, 103: 1243, 104: 1246, 105: 1247, 107: 1254, 116: 1288, 119: 1250, 120: 1248, 121: 1249,
           122: 1251, 125: 1297, 126: 1298, 133: 1245, 140: 1306, 141: 1305, 164: 1259, 165: 1260, 180: 61773,
           181: 41983, 186: 47358, 207: 59815, 223: 81475, 247: 99707}
for c in (3, 4, 10, 13, 15, 16, 19, 20, 24, 40, 42, 46, 48, 50, 56, 57, 72, 109, 127, 241):
    GENERIC[c] = 1262

SUB = [((1001, 1008), 39379), ((1009, 1021), 39388), ((1022, 1022), 38529), ((1023, 1032), 39401),
       ((1036, 1049), 39411), ((1051, 1071), 39425), ((1072, 1072), 40463), ((1073, 1078), 39446),
       ((1079, 1080), 38534), ((1081, 1082), 39452), ((1083, 1087), 39372), ((1088, 1089), 39454),
       ((1090, 1090), 39377), ((1091, 1092), 39456), ((1093, 1093), 39378), ((1094, 1110), 39458),
       ((1111, 1111), 39387), ((1112, 1125), 39475), ((1126, 1126), 40833), ((1129, 1129), 78168),
       ((1131, 1131), 38529), ((1132, 1132), 77601), ((1133, 1133), 77643), ((1175, 1175), 58887),
       ((1187, 1187), 68153), ((1188, 1188), 77602), ((1189, 1189), 81086), ((1190, 1203), 81326),
       ((1204, 1204), 81088), ((1205, 1238), 81340), ((1239, 1240), 81089), ((1241, 1252), 81374),
       ((1253, 1253), 81091), ((1254, 1255), 81386), ((1256, 1257), 81092), ((1258, 1288), 81388),
       ((1289, 1289), 81094), ((1290, 1296), 81419), ((1297, 1297), 81095), ((1298, 1322), 81426),
       ((1323, 1323), 81096), ((1324, 1338), 81451), ((1339, 1339), 81087), ((1340, 1346), 81466)]

LASTING = {4: 1315, 5: 1309, 6: 1308, 7: 1307, 16: 1311, 17: 1312, 18: 1313, 19: 1314, 20: 81870, 26: 81875,
           27: 81874, 29: 88053, 30: 88053}
HOURS = {1: 1319, 2: 1321, 4: 1322, 5: 1318, 6: 1317, 7: 1316, 10: 1320, 12: 1324, 13: 1325, 14: 1326, 15: 1327,
         16: 1328, 17: 1329, 18: 1330, 19: 1331, 21: 1333, 22: 1334, 25: 79423, 28: 85985, 29: 88053, 30: 88053}
REGION_NAME = {0: 2576, 1: 2580, 2: 2578, 3: 2581, 4: 2579, 5: 2577, 6: 2577, -2: 2575}
DETAIL = "Ann"


def t(i, *params):
    return f"{i}({','.join(str(p) for p in params)})" if params else str(i)


def nested(x):
    return f"[{x}]"


def generic(code):
    if code == 128:
        return t(81872, nested(t(81862)))
    if code == 167:
        return t(31413, nested(t(31412)))
    return t(GENERIC.get(code, 1272))


def addr_text(a):
    return t(8, a)


def server_text(region, address):
    """(message, address shown)"""
    r = nested(t(REGION_NAME.get(region, 100298)))
    if address == "-":
        return t(1295, r, nested(t(17))), False
    return t(1296, r, nested(addr_text(address)), nested(t(17))), True


def login(c):
    code = c["result"]
    shown = False
    if code == 8:
        m, shown = server_text(c["region"], c["address"])
    elif code == 45:
        minutes, reason = c["minutes"], c["reason"]
        if minutes == 0:
            m = t(1271)
        else:
            hours = max((minutes + 59) // 60, 1)
            if hours >= 8760:
                m = t(LASTING.get(reason, 1310))
            elif reason == 25:
                m = t(79423, hours, nested(t(81877)))
            else:
                m = t(HOURS.get(reason, 1323), hours)
    else:
        fixed = {18: t(1280), 21: t(1277, DETAIL), 32: t(1261), 128: t(81872, nested(t(81862))), 224: t(81871),
                 225: t(81873, nested(t(81864))), 226: t(82873), 227: t(89055), 244: t(99708, DETAIL),
                 249: t(1272)}
        m = fixed.get(code) or generic(code)
    if c["diag"][0] != 0:
        d = c["diag"]
        # A literal's markup brackets are escaped by the encoder.
        m += " " + t(8, f"\\n\\n\\[{d[0]}:{d[1]}:{d[2]}:{d[3]}\\]")
    return m, shown


def store(c):
    code, sub = c["result"], c["sub"]
    if code == 173:
        return t(40825), code
    if code == 174:
        return t(41252), code
    if code in (175, 179):
        for (lo, hi), first in SUB:
            if lo <= sub <= hi:
                return t(first + sub - lo), (code * 10000 + sub) & 0xFFFFFFFF
        return generic(code), (code * 10000 + sub) & 0xFFFFFFFF
    return generic(code), code


def message(c):
    """(text, shown code)"""
    kind, code = c["kind"], c["result"]
    shown_code = code
    address = "-"
    shown = False
    if kind == 13:
        m = t(1270, DETAIL) if code == 22 else generic(code)
        address = c["address"]
    elif kind == 14:
        m, shown = login(c)
        address = c["address"]
    elif kind == 16:
        m = t(1270, DETAIL) if code == 22 else t(1252) if code == 70 else generic(code)
    elif kind == 18:
        m = {21: t(1277, DETAIL), 67: t(1278, DETAIL), 68: t(1269)}.get(code) or generic(code)
    elif kind in (22, 30):
        m = generic(code)
        address = c["address"]
    elif kind == 29:
        m = t(1290 if c["flags"] else 1289) if code == 19 else t(1291) if code == 33 else generic(code)
        address = c["address"]
    elif kind == 35:
        if code == 8:
            m, shown = server_text(c["loginRegion"], c["address"])
        else:
            m = generic(code)
        address = c["address"]
    elif kind in (37, 203):
        table = {25: 1273, 29: 1274, 31: 1275}
        if kind == 203:
            table.update({232: 88054, 235: 87738})
        m = t(table[code], DETAIL) if code in table else generic(code)
    elif kind in (55, 59, 60):
        m, shown_code = store(c)
    else:
        m = generic(code)
    if shown:
        address = "-"
    q = addr_text(address) if address != "-" else None
    r = None
    last = c["last"]
    if shown_code == 7 and last != "-" and last != address:
        if q:
            r = addr_text(last)
        else:
            q = addr_text(last)
    if q and r:
        m = t(38864, nested(m), nested(q), nested(r))
    elif q:
        m = t(1241, nested(m), nested(q))
    return m, shown_code


KINDS = (13, 14, 16, 18, 22, 29, 30, 35, 37, 55, 59, 60, 203, 1, 99)
CODES = sorted(set(GENERIC) | {0, 1, 2, 8, 14, 18, 21, 22, 25, 29, 31, 32, 33, 45, 67, 68, 70, 128, 167, 173, 174,
                               175, 179, 224, 225, 226, 227, 232, 235, 244, 249, 999, 4000000000})
ADDRESSES = ("-", "10.0.0.1:6112", "192.168.7.9:9112")


def case(rng):
    c = {
        "kind": rng.choice(KINDS), "result": rng.choice(CODES), "region": rng.choice((-2, -1, 0, 3, 5, 6, 9)),
        "loginRegion": rng.choice((-2, -1, 1, 4, 6)),
        "diag": rng.choice(((0, 0, 0, 0), (0, 5, 6, -7), (-3, 65535, 2, 32767))),
        "minutes": rng.choice((0, 1, 59, 60, 61, 525540, 525541, 4294967295, 4294967236, rng.randrange(1, 600000))),
        "reason": rng.choice(list(HOURS) + list(LASTING) + [0, 3, 31]), "flags": rng.choice((0, 1)),
        "sub": rng.choice((0, 1001, 1008, 1022, 1033, 1050, 1126, 1131, 1346, 1347, rng.randrange(1000, 1350),
                           400000)),
        "address": rng.choice(ADDRESSES), "last": rng.choice(ADDRESSES),
    }
    if rng.random() < 0.3:
        c["kind"] = 14
        c["result"] = rng.choice((8, 45, 45, 45, 21, 244, 249, 7))
    if rng.random() < 0.2:
        c["kind"] = rng.choice((55, 59, 60))
        c["result"] = rng.choice((173, 174, 175, 179))
    return c


FIXED = [
    # the store: a sub-code without an entry, one with
    {"kind": 55, "result": 175, "sub": 1033}, {"kind": 60, "result": 179, "sub": 1022},
    # one minute is one hour; 525,541 minutes last; near 2^32 lasts too
    {"kind": 14, "result": 45, "minutes": 1, "reason": 1}, {"kind": 14, "result": 45, "minutes": 525541, "reason": 5},
    {"kind": 14, "result": 45, "minutes": 4294967295, "reason": 5},
    # code 7 with no request address and a known last one: one address
    {"kind": 22, "result": 7, "address": "-", "last": "10.0.0.1:6112"},
    # a diagnostic suffix only with a first word
    {"kind": 14, "result": 18, "diag": (0, 1, 2, 3)}, {"kind": 14, "result": 18, "diag": (1, 0, 0, 0)},
]


def main():
    rng = random.Random(139)
    base = {"kind": 1, "result": 0, "region": 0, "loginRegion": -1, "diag": (0, 0, 0, 0), "minutes": 0, "reason": 0,
            "flags": 0, "sub": 0, "address": "-", "last": "-"}
    cases = [dict(base, **f) for f in FIXED] + [case(rng) for _ in range(3000)]
    for c in cases:
        text, shown = message(c)
        fields = [c["kind"], c["result"], c["region"], c["loginRegion"], *c["diag"], c["minutes"], c["reason"],
                  c["flags"], c["sub"], c["address"], c["last"]]
        print(" ".join(str(f) for f in fields) + "\t" + str(shown) + "\t" + text)


main()
