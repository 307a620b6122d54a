#!/usr/bin/env python3
"""Checks a run of Vd that played Shopper at the world's merchant (the road's
stage "vendor-store"): it clicked the merchant, bought 3 of the material
and sold the stack again, captured at four points with the frame tree
beside each picture.

Arguments: LOG OPEN.png BUY.png SELL.png SOLD.png RECORDS [XVFB-BUY.png]

RECORDS: what the merchant's server read, "code:w,w,...;..." (the words of
each record after its code word; tests/Net/Peer/WorldShop.h).

The server's records: the dialogue request 63 for the merchant, the
purchase 83 {1, 30 gold, no items given, 1 received: the material, 3},
the sale 80 {11, no gold given, 1 item given: the bought stack, 15 gold
received, none received}, in that order. The log: the carried gold 1,000,
then 970, then 985; the stack (quantity 3) entering bag 0, then leaving
it, and the vendor window's two pages added with the titles 964 and 1045
(their strings are not served, so the window says their ids). The trees:
the vendor window with two tabs; at the purchase the buy
page shown with its detail ("Detail", child 4) and an enabled "BtnBuy"
(child 0), the quantity's edit holding 3; at the sale the sell page with
the stack's row shown and selected in its detail, "BtnSell" (child 1)
enabled; after it the stack's row gone. The pixels: the quantity's edit
shows the typed 3 in place of the 1 it opened with. (The selection
highlight and the gold texts draw nothing yet in the road: the item
entry's "Selection" is a plain frame until the game windows' highlight
exists, and the money texts need the string files the road has not.)

XVFB-BUY.png: the same capture of the purchase from a run in a window on a
virtual X server; inside the vendor window (less the focused edit, whose
caret blinks by the clock) it agrees with BUY.png within 2 per channel.

Prints "ok   <what>" or "FAIL <what>" a check on standard error; exits 1
when a check failed, 2 on bad arguments.
"""
import json
import os
import re
import sys

import numpy as np
from PIL import Image

failures = 0

MERCHANT = 22
MATERIAL, VALUE = 201, 5
BOUGHT = 501  # the first item a purchase makes
QUANTITY = 3
BUY_KIND, SELL_KIND = 1, 11
TITLES = (964, 1045)  # the buy and sell tabs' title texts
GOLD = [1000, 1000 - 2 * VALUE * QUANTITY, 1000 - 2 * VALUE * QUANTITY + VALUE * QUANTITY]
# The buy page's children, the sell page's and its inventory list's.
BUY_BTN, BUY_DETAIL, BUY_QUANTITY = 0, 4, 5
SELL_BTN, SELL_DETAIL, SELL_INVENTORY = 1, 2, 3


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what, file=sys.stderr, flush=True)
    if not ok:
        failures += 1


def records(text):
    out = []
    for part in filter(None, text.split(";")):
        code, _, words = part.partition(":")
        out.append((int(code), [int(w) for w in words.split(",") if w]))
    return out


class Tree:
    def __init__(self, png):
        with open(png[:-4] + ".json", encoding="utf-8") as f:
            tree = json.load(f)
        self.frames = tree["frames"]
        self.by_id = {f["id"]: f for f in self.frames}
        self.picture = np.asarray(Image.open(png).convert("RGB")).astype(np.int64)
        self.window = next((f for f in self.frames if "VnFrame" in f.get("procs", []) and f.get("shown")), None)

    def child(self, parent, child_id):
        if parent is None:
            return None
        return next((f for f in self.frames if f["parent"] == parent["id"] and f["childId"] == child_id), None)

    def below(self, parent, proc):
        """The frames of a procedure anywhere under parent."""
        if parent is None:
            return []
        out, todo = [], [parent["id"]]
        while todo:
            fid = todo.pop()
            for f in self.frames:
                if f["parent"] == fid:
                    todo.append(f["id"])
                    if proc in f.get("procs", []):
                        out.append(f)
        return out

    def pages(self):
        return self.child(self.window, 0)

    def page(self, n):
        return self.child(self.pages(), n)

    def pixels(self, frame):
        x, y, w, h = frame["rect"]
        return self.picture[y:y + h, x:x + w]


def changed(a, b, frame_a, frame_b, what):
    pa, pb = a.pixels(frame_a), b.pixels(frame_b)
    check(pa.shape == pb.shape and pa.size > 0 and int(np.abs(pa - pb).max()) > 8, what)


def main():
    if len(sys.argv) not in (7, 8):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    log_path, open_png, buy_png, sell_png, sold_png, text = sys.argv[1:7]
    xvfb_png = sys.argv[7] if len(sys.argv) == 8 else None

    got = records(text)
    check([c for c, _ in got] == [63, 83, 80], "the server read 63, 83 and 80 in order (%s)"
          % ", ".join(str(c) for c, _ in got))
    by_code = dict(got)
    talk = by_code.get(63, [])
    check(talk[:1] == [MERCHANT], "63 names the merchant (%s)" % talk[:2])
    buy = by_code.get(83, [])
    if len(buy) >= 43:
        deal = (buy[0], buy[1], buy[2], buy[25], buy[26], buy[43] & 0xFF)
        check(deal == (BUY_KIND, 2 * VALUE * QUANTITY, 0, 1, MATERIAL, QUANTITY),
              "83 {kind, gold given, items given, items received, [good], [quantity]} = %s" % (deal,))
    else:
        check(False, "83 was read whole (%u words)" % len(buy))
    sell = by_code.get(80, [])
    if len(sell) >= 21:
        deal = (sell[0], sell[1], sell[2], sell[3], sell[19], sell[20])
        check(deal == (SELL_KIND, 0, 1, BOUGHT, VALUE * QUANTITY, 0),
              "80 {kind, gold given, items given, [item], gold received, items received} = %s" % (deal,))
    else:
        check(False, "80 was read whole (%u words)" % len(sell))

    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()
    gold = []
    for g in re.findall(r"Game: gold (\d+)", log):
        if not gold or gold[-1] != int(g):
            gold.append(int(g))
    check(gold == GOLD, "the gold went %s (logged: %s)" % (GOLD, gold))
    entered = log.find("Game: item %d in bag 0 quantity %d" % (BOUGHT, QUANTITY))
    left = log.find("Game: item %d left bag 0" % BOUGHT)
    check(0 <= entered < left, "the stack of %d entered bag 0, then left it" % QUANTITY)

    for png in (open_png, buy_png, sell_png, sold_png):
        if not os.path.exists(png):
            check(False, "%s written" % os.path.basename(png))
            sys.exit(1)
    opened, bought, selling, sold = (Tree(p) for p in (open_png, buy_png, sell_png, sold_png))
    windows = all(t.window for t in (opened, bought, selling, sold))
    check(windows, "the vendor window is shown in every capture")
    if not windows:
        sys.exit(1)
    tabs = [opened.child(opened.pages(), i) for i in (-1, -2)]
    check(all(t is not None and t.get("shown") for t in tabs) and opened.child(opened.pages(), -3) is None,
          "the window has two tabs, buy and sell")
    titles = [int(t) for t in re.findall(r"Vendor: page of kind \d+ added, title (\d+)", log)]
    check(titles[:2] == list(TITLES), "the tabs' titles are %s, buy then sell (%s)" % (list(TITLES), titles))
    page = bought.page(0)
    detail = bought.child(page, BUY_DETAIL)
    button = bought.child(page, BUY_BTN)
    check(page is not None and page.get("shown"), "the buy page is shown at the purchase")
    check(detail is not None and detail.get("shown"), "its detail (\"Detail\") is shown after the selection")
    check(button is not None and button.get("enabled"), "\"BtnBuy\" is enabled after the selection")
    edits = [f for f in bought.below(bought.child(detail, BUY_QUANTITY), "CtlEditProc")]
    check(len(edits) == 1 and edits[0].get("text") == str(QUANTITY),
          "the quantity's edit holds %d (%s)" % (QUANTITY, [e.get("text") for e in edits]))
    rows = {f["childId"] for f in bought.below(bought.child(page, 2), "VnBuyItem")}
    check(sorted(rows) == [MATERIAL, MATERIAL + 1], "the buy page lists the two goods (%s)" % sorted(rows))
    # What the player typed shows: the edit's pixels change from the 1 the
    # page opened with.
    edit_open = opened.below(opened.child(opened.child(opened.page(0), BUY_DETAIL), BUY_QUANTITY), "CtlEditProc")
    if len(edits) == 1 and len(edit_open) == 1:
        changed(opened, bought, edit_open[0], edits[0], "the quantity's edit shows the typed 3 in place of 1")

    page = selling.page(1)
    check(page is not None and page.get("shown"), "the sell page is shown at the sale")
    entries = {f["childId"]: f for f in selling.below(selling.child(page, SELL_INVENTORY), "VnSellItem")}
    check(BOUGHT in entries and entries[BOUGHT].get("shown"), "the bought stack's row is on the sell page")
    check(selling.child(page, SELL_DETAIL) is not None and selling.child(page, SELL_DETAIL).get("shown")
          and selling.child(page, SELL_BTN) is not None and selling.child(page, SELL_BTN).get("enabled"),
          "its detail is shown and \"BtnSell\" enabled")
    after = {f["childId"] for f in sold.below(sold.child(sold.page(1), SELL_INVENTORY), "VnSellItem")}
    check(BOUGHT not in after and {101, 102} <= after, "the sold stack's row is gone, the carried items stay")
    if xvfb_png:
        if not os.path.exists(xvfb_png):
            check(False, "%s written" % os.path.basename(xvfb_png))
        else:
            shown = Tree(xvfb_png)
            a, b = bought.pixels(bought.window), shown.pixels(bought.window)
            diff = 999
            if a.shape == b.shape and a.size:
                # The focused edit's caret blinks by the clock, not the
                # frames: its box is left out.
                delta = np.abs(a - b).max(axis=2)
                wx, wy = bought.window["rect"][:2]
                for e in edits:
                    x, y, w, h = e["rect"]
                    delta[max(y - wy, 0):y - wy + h, max(x - wx, 0):x - wx + w] = 0
                diff = int(delta.max())
            check(shown.window is not None and shown.window["rect"] == bought.window["rect"] and diff <= 2,
                  "the virtual X server's picture of the purchase agrees inside the window (%d)" % diff)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
