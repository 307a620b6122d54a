#!/usr/bin/env python3
"""Checks a run of Vd that opened the in-game store at character select
(the road's stage "vendor-store") from its log and its captured start page
with the frame tree beside it (the JSON of the picture).

Arguments: LOG START.png DETAILS.png CART.png CHECKOUT.png FILLED.png
CONFIRM.png LEFT.png ORDERS (the order run), or --leave LOG CART.png
LEAVE.png LEFT.png (the leave run).

The log: one "OnAccountLogin err=0", the screens character select then
store, and no refused price list. The tree: the store window
("StoreWindow") shown, with its start page's children shown: the
navigation bar (child 16, "StoreNavBar") whose checkout button (its child
1) is disabled while the cart is empty, the start page (17,
"StoreStartPage") with its banner, and the top bar (19). The logo (13)
belongs to every page but the start page: it is not in the start page's
tree.
The picture is the window's size; at the points outside every panel
(no shown frame smaller than the window covers them) it shows the
backdrop's clear colour on its way from the store's first colour
(1, 0, 0) to the start page's (77, 37, 26): the critically damped spring
moves the three channels by one fraction of their distance, so each
channel must sit within 2 levels of that common fraction, which lies
strictly between 0 and 1 (the colour moved, and the spring of time
constant 1 s cannot have reached the target within the run).

With the later captures (the run clicked the start page's tile of
product 49, then the details view's "add to cart"): the log shows page 9
or 10 and the details of product 49 after the start page; at DETAILS the
catalog page (child 18) is shown with a details view whose "add to cart"
(its child 0) is shown and enabled; at CART the bar's cart list (its child
3) is shown with exactly one row, and its checkout is enabled.

With CHECKOUT (the run then pressed the bar's checkout): the log shows
the press of the bar's child 1 and then page 0, the checkout (the test
account's store account is linked); at CHECKOUT that page's panel (child
5, "StoreCheckoutPage") is shown and the catalog page (18) is not, and the
log says the cart was priced in currency 1 with one payment method (the
world's answer).

At FILLED (the run typed the billing address: street, city and postal
code, and chose the country list's fourth item: the test world serves no
names, so the list has no order by name) the address form's edits show
the typed texts and "CheckoutNext" (the store's child 6) is enabled: the
address is complete, method 13 needs no card, the cart is priced. The run
then clicked it: ORDERS, the peer's decoded requests, holds exactly one
order, of method 13, with one line of quantity 1, the typed street, city
and postal code, a country code other than "US", state "Ot" (outside the
US), no region or
province and no card holder or bank fields. The log shows page 1, the
confirmation, after the order, and the page saying it showed order 4242,
the peer's number; at CONFIRM its page (child 7, "StoreConfirmPage") is
shown with its order text and its totals. The run then clicked the
confirmation's leave: at LEFT no store window is left and character select
(UiCharSelect) shows, the screens' last being character select again.

The virtual X server's run (--xvfb LOG START.png HEADLESS-START.png
LEFT.png): its start page passes the start page's checks and lays out
every frame of the store window as the headless run's does (the test
world's store draws no art: its pictures hold the backdrop's clear colour
alone, which runs by the clock and is checked on its way in each); the
run then pressed the bar's
leave with the cart empty, which closes the store without a question: at
LEFT character select is back.

The leave run (--leave LOG CART LINK LOGIN LINKED LEAVE LEFT LOGINS): the
world answers its store's open with 176, no store account. At CART the
bar's cart list shows one row; the checkout's press then showed page 4,
the link choice (at LINK its page, child 11, "StoreLinkPage"), page 5, the
login, where the run chose an existing account and typed a name and a
password (at LOGIN the name's edit shows it, the password's its stars,
and "LoginNext", child 12, is enabled), and after "LoginNext" the
checkout, page 0 (at LINKED its page is shown); LOGINS, the peer's decoded
requests, holds exactly that one login with a password. The run went back
to the start page and pressed the bar's leave with the product in the
cart: at LEAVE the store's
child 22, the leave question, is shown with the cart's row still in it;
the log says the cart was emptied (0 lines left) after the question's
confirming press; LEFT is as above.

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

STORE_CHILDREN = {16: ("the navigation bar", "StoreNavBar"), 17: ("the start page", "StoreStartPage"),
                  19: ("the top bar", None)}
LOGO = 13
CHECKOUT_PAGE = 5
PAGE_CHECKOUT = 0
BAR_CHECKOUT = 1
BAR_CART = 3
CATALOG = 18
DETAILS_ADD = 0
PRODUCT = 49
LEAVE_QUESTION = 22
PAGE_CONFIRM = 1
PAGE_LINK_CHOICE = 4
PAGE_LINK_LOGIN = 5
LINK_PAGE = 11
LOGIN_NEXT = 12
LOGIN_NAME = "Shopper7"
LOGIN_PASSWORD = "secret7"
CONFIRM_PAGE = 7
ORDER_BUTTON = 6
ORDER_NUMBER = 4242
TYPED = ("12 Harbour Road", "Vendral", "10115")
CLEAR_FROM = np.array([1.0, 0.0, 0.0])
CLEAR_START = np.array([77.0, 37.0, 26.0])


def check(ok, what):
    global failures
    print(("ok   " if ok else "FAIL ") + what, file=sys.stderr, flush=True)
    if not ok:
        failures += 1


def screens(log):
    out = []
    for name in re.findall(r"Ui: screen (\S+)", log):
        if not out or out[-1] != name:
            out.append(name)
    return out


def check_log(log):
    check(log.count("OnAccountLogin err=0") == 1, "one login, result 0")
    seen = screens(log)
    check("character-select" in seen and "store" in seen
          and seen.index("character-select") < seen.index("store"),
          "the screens character select, then store (seen: %s)" % ", ".join(seen))
    check("Store: price list refused" not in log, "the price list was taken")


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def main():
    if sys.argv[1:2] == ["--xvfb"]:
        if len(sys.argv) != 6:
            print(__doc__, file=sys.stderr)
            sys.exit(2)
        log_path, start, headless, left = sys.argv[2:]
        log = read(log_path)
        check_log(log)
        check_start(start)
        check_same(start, headless)
        pressed = log.find('Ui: press "StoreNavBar 2"')
        check(pressed >= 0, "the bar's leave was pressed")
        check("Store: left with the cart emptied" not in log, "with the cart empty the store closed without asking")
        check_left(log, pressed, left)
        sys.exit(1 if failures else 0)
    if sys.argv[1:2] == ["--leave"]:
        if len(sys.argv) != 10:
            print(__doc__, file=sys.stderr)
            sys.exit(2)
        log_path, cart, link, login, linked, leave, left, logins = sys.argv[2:]
        log = read(log_path)
        check_log(log)
        check_cart_row(cart)
        check_login(log, link, login, linked, logins)
        check_leave(log, leave, left)
        sys.exit(1 if failures else 0)
    if len(sys.argv) != 10:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    log_path, png, details, cart, checkout, filled, confirm, left, orders = sys.argv[1:]
    log = read(log_path)
    check_log(log)
    check_start(png)
    check_cart(log, details, cart)
    check_checkout(log, checkout)
    check_order(log, filled, confirm, orders)
    check_left(log, log.find("Store: confirmation of order"), left)
    sys.exit(1 if failures else 0)


def check_start(png):
    if not os.path.exists(png):
        check(False, "%s written" % os.path.basename(png))
        return
    picture = np.asarray(Image.open(png).convert("RGB")).astype(np.int64)
    with open(png[:-4] + ".json", encoding="utf-8") as f:
        tree = json.load(f)
    check(picture.shape == (tree["height"], tree["width"], 3), "the picture is the window's size")
    frames = tree["frames"]
    height, width = picture.shape[:2]
    panels = [f["rect"] for f in frames if f.get("shown") and f["rect"][2] * f["rect"][3] < width * height
              and f["rect"][2] > 0 and f["rect"][3] > 0]
    outside = [(x, y) for y in range(2, height, 37) for x in range(2, width, 41)
               if not any(r[0] <= x < r[0] + r[2] and r[1] <= y < r[1] + r[3] for r in panels)]
    check(len(outside) > 0, "points outside every panel (%d)" % len(outside))
    if outside:
        colours = np.array([picture[y, x] for x, y in outside], dtype=np.float64)
        check(bool((colours.max(axis=0) - colours.min(axis=0) <= 1).all()),
              "one clear colour outside the panels")
        colour = colours.mean(axis=0)
        fraction = float(((colour - CLEAR_FROM) / (CLEAR_START - CLEAR_FROM)).mean())
        model = CLEAR_FROM + fraction * (CLEAR_START - CLEAR_FROM)
        check(0.0 < fraction < 1.0 and bool((abs(colour - model) <= 2.0).all()),
              "the clear colour (%d, %d, %d) is on the spring's way to the start page's, %.2f of it"
              % (colour[0], colour[1], colour[2], fraction))
    store = next((f for f in frames if "StoreWindow" in f.get("procs", []) and f.get("shown")), None)
    check(store is not None, "the store window is shown")
    if store is None:
        return
    children = {f["childId"]: f for f in frames if f.get("parent") == store["id"]}
    for child, (name, proc) in sorted(STORE_CHILDREN.items()):
        f = children.get(child)
        check(f is not None and f.get("shown") and (proc is None or proc in f.get("procs", [])),
              "%s (child %d%s) is shown" % (name, child, ", " + proc if proc else ""))
    check(LOGO not in children, "the logo is not on the start page")
    start = children.get(17)
    check(start is not None and any(f.get("parent") == start["id"] and "StoreStartBanner" in f.get("procs", [])
                                    and f.get("shown") for f in frames), "the start page shows its banner")
    bar = children.get(16)
    checkout = next((f for f in frames if bar and f.get("parent") == bar["id"] and f["childId"] == BAR_CHECKOUT),
                    None)
    check(checkout is not None and not checkout.get("enabled"), "the bar's checkout is disabled with an empty cart")


def tree_of(png):
    if not os.path.exists(png):
        check(False, "%s written" % os.path.basename(png))
        return None
    with open(png[:-4] + ".json", encoding="utf-8") as f:
        return json.load(f)["frames"]


def store_child(frames, child):
    store = next((f for f in frames if "StoreWindow" in f.get("procs", []) and f.get("shown")), None)
    return next((f for f in frames if store and f.get("parent") == store["id"] and f["childId"] == child), None)


def below(frames, parent, proc):
    out, todo = [], [parent["id"]] if parent else []
    while todo:
        fid = todo.pop()
        for f in frames:
            if f.get("parent") == fid:
                todo.append(f["id"])
                if not proc or proc in f.get("procs", []):
                    out.append(f)
    return out


def check_cart(log, details_png, cart_png):
    start = log.find("Store: page 8 shown")
    pages = [int(p) for p in re.findall(r"Store: page (\d+) shown", log[start:])] if start >= 0 else []
    check(any(p in (9, 10) for p in pages[1:]), "the tile's click showed page 9 or 10 (pages %s)" % pages)
    check("Store: details of product %d shown" % PRODUCT in log[start:],
          "the details view showed product %d" % PRODUCT)
    frames = tree_of(details_png)
    if frames is not None:
        catalog = store_child(frames, CATALOG)
        check(catalog is not None and catalog.get("shown"), "the catalog page (child %d) is shown" % CATALOG)
        views = [v for v in below(frames, catalog, "StoreDetailsView") if v.get("shown")]
        adds = [f for v in views for f in frames if f.get("parent") == v["id"] and f["childId"] == DETAILS_ADD]
        check(len(adds) == 1 and adds[0].get("shown") and adds[0].get("enabled"),
              "one details view shows \"add to cart\" enabled")
    check_cart_row(cart_png)


def cart_rows(frames):
    bar = store_child(frames, 16)
    cart = next((f for f in frames if bar and f.get("parent") == bar["id"] and f["childId"] == BAR_CART), None)
    return cart, [r for r in below(frames, cart, "StoreCartRow") if r.get("shown")]


def check_cart_row(cart_png):
    frames = tree_of(cart_png)
    if frames is None:
        return
    cart, rows = cart_rows(frames)
    check(cart is not None and cart.get("shown") and len(rows) == 1,
          "the bar's cart list is shown with one row (%d)" % len(rows))
    bar = store_child(frames, 16)
    checkout = next((f for f in frames if bar and f.get("parent") == bar["id"] and f["childId"] == BAR_CHECKOUT),
                    None)
    check(checkout is not None and checkout.get("enabled"), "the bar's checkout is enabled with the product")


def texts_below(frames, parent):
    return [f["text"] for f in below(frames, parent, "") if f.get("text")]


def check_order(log, filled_png, confirm_png, orders):
    frames = tree_of(filled_png)
    if frames is not None:
        form = next((f for f in frames if "StoreAddressForm" in f.get("procs", []) and f.get("shown")), None)
        typed = texts_below(frames, form)
        for text in TYPED:
            check(text in typed, "the address form shows the typed \"%s\" (texts %s)" % (text, typed))
        order = store_child(frames, ORDER_BUTTON)
        check(order is not None and order.get("shown") and order.get("enabled"),
              "\"CheckoutNext\" (child %d) is enabled with the address typed" % ORDER_BUTTON)
    entries = [e for e in orders.split("; ") if e.startswith("order ")]
    check(len(entries) == 1, "the peer took one order (%d)" % len(entries))
    if entries:
        order = entries[0]
        fields = dict(re.findall(r'(\w+)="([^"]*)"', order))
        lines = re.search(r"order method (\d+) lines((?: \d+x\d+)*) ", order)
        check(lines is not None and lines.group(1) == "13", "the order's method is 13 (%s)" % order[:40])
        items = lines.group(2).split() if lines else []
        check(len(items) == 1 and items[0].endswith("x1"), "the order holds one line of quantity 1 (%s)" % items)
        # The country names are not served in the test world either, so
        # the list keeps no order by name: the fourth item is some country.
        check(re.fullmatch(r"[A-Z]{2}", fields.get("country", "")) is not None
              and fields.get("country") not in ("US",),
              "the order's country is a chosen one outside the US (%r)" % fields.get("country"))
        want = {"street": TYPED[0], "city": TYPED[1], "postal": TYPED[2], "state": "Ot",
                "region": "", "province": "", "holder": "", "tail": "", "bank": "", "bank2": "", "bank3": ""}
        for name, value in want.items():
            check(fields.get(name) == value, "the order's %s is \"%s\" (%r)" % (name, value, fields.get(name)))
    placed = log.find("Store: cart priced in currency 1")
    sent = log.find("Ui: screen character-select", placed)
    pages = [int(p) for p in re.findall(r"Store: page (\d+) shown", log[placed:sent])] if placed >= 0 else []
    check(pages[-1:] == [PAGE_CONFIRM], "the order showed page %d, the confirmation (pages %s)" % (PAGE_CONFIRM, pages))
    frames = tree_of(confirm_png)
    if frames is None:
        return
    page = store_child(frames, CONFIRM_PAGE)
    check(page is not None and page.get("shown") and "StoreConfirmPage" in page.get("procs", []),
          "the confirmation page (child %d, StoreConfirmPage) is shown" % CONFIRM_PAGE)
    # The order text's string is not served in the test world: the page
    # says which number it showed.
    text = next((f for f in frames if page and f.get("parent") == page["id"] and f["childId"] == 2), None)
    check(text is not None, "it holds its order text (child 2)")
    check("Store: confirmation of order %d shown" % ORDER_NUMBER in log[placed:sent],
          "the confirmation showed the order number %d" % ORDER_NUMBER)
    totals = next((f for f in frames if page and f.get("parent") == page["id"] and f["childId"] == 3), None)
    check(totals is not None and totals.get("shown"), "its totals are shown")


def store_layout(png):
    frames = tree_of(png)
    if frames is None:
        return None
    store = next((f for f in frames if "StoreWindow" in f.get("procs", []) and f.get("shown")), None)
    if store is None:
        return None
    rows = []
    for f in below(frames, store, ""):
        rows.append((tuple(f.get("procs", [])), f["childId"], tuple(f["rect"]), f.get("shown"), f.get("enabled")))
    return sorted(rows)


def check_same(png, other):
    # The test world's store draws no art: the picture is the backdrop's
    # clear colour alone, whose spring runs by the clock (checked against
    # the spring's path in each picture), so the two starts agree in their
    # frames: every frame of the store window in the same place and state.
    a, b = store_layout(png), store_layout(other)
    check(a is not None and a == b,
          "the virtual X server's start page lays out the store's %d frames as the headless one does"
          % (len(a) if a else 0))


def check_login(log, link_png, login_png, linked_png, logins):
    pressed = log.find('Ui: press "StoreNavBar 1"')
    pages = [int(p) for p in re.findall(r"Store: page (\d+) shown", log[pressed:])] if pressed >= 0 else []
    # Each page once at least, in this order: the link choice, the login,
    # the checkout.
    order = [p for i, p in enumerate(pages) if i == 0 or pages[i - 1] != p]
    check(order[:3] == [PAGE_LINK_CHOICE, PAGE_LINK_LOGIN, PAGE_CHECKOUT],
          "without a store account the checkout asked for one, then showed (pages %s)" % pages)
    frames = tree_of(link_png)
    if frames is not None:
        page = store_child(frames, LINK_PAGE)
        check(page is not None and page.get("shown") and "StoreLinkPage" in page.get("procs", []),
              "the link page (child %d, StoreLinkPage) is shown" % LINK_PAGE)
    frames = tree_of(login_png)
    if frames is not None:
        page = store_child(frames, LINK_PAGE)
        edits = {f["childId"]: e for f in frames if page and f.get("parent") == page["id"]
                 for e in frames if e.get("parent") == f["id"] and "CtlEditProc" in e.get("procs", [])}
        name, password = edits.get(3), edits.get(4)
        check(name is not None and name.get("text") == LOGIN_NAME,
              "the login's name shows \"%s\" (%r)" % (LOGIN_NAME, name.get("text") if name else None))
        check(password is not None and password.get("text") == "*" * len(LOGIN_PASSWORD),
              "the login's password shows as %d stars" % len(LOGIN_PASSWORD))
        button = store_child(frames, LOGIN_NEXT)
        check(button is not None and button.get("shown") and button.get("enabled"),
              "\"LoginNext\" (child %d) is enabled with both typed" % LOGIN_NEXT)
    entries = [e for e in logins.split("; ") if e.startswith("login ")]
    check(entries == ["login %s password given" % LOGIN_NAME],
          "the peer took one store login of %s with a password (%s)" % (LOGIN_NAME, entries))
    frames = tree_of(linked_png)
    if frames is not None:
        page = store_child(frames, CHECKOUT_PAGE)
        check(page is not None and page.get("shown") and "StoreCheckoutPage" in page.get("procs", []),
              "after the login the checkout page (child %d) is shown" % CHECKOUT_PAGE)


def check_leave(log, leave_png, left_png):
    pressed = log.find('Ui: press "StoreNavBar 2"')
    check(pressed >= 0, "the bar's leave was pressed")
    frames = tree_of(leave_png)
    if frames is not None:
        question = store_child(frames, LEAVE_QUESTION)
        check(question is not None and question.get("shown"),
              "leaving with the product asks first (the store's child %d)" % LEAVE_QUESTION)
        rows = cart_rows(frames)[1]
        check(len(rows) == 1, "the cart still holds its row while the question shows (%d)" % len(rows))
    yes = log.find('Ui: press "StoreWindow %d 6"' % LEAVE_QUESTION)
    check(pressed >= 0 and yes > pressed, "the question's confirming button was pressed after the leave")
    emptied = re.search(r"Store: left with the cart emptied \((\d+) lines\)", log[yes:]) if yes >= 0 else None
    check(emptied is not None and emptied.group(1) == "0", "the confirmation emptied the cart")
    check_left(log, yes, left_png)


def check_left(log, pressed, left_png):
    seen = screens(log[pressed:]) if pressed >= 0 else []
    check(pressed >= 0 and seen[-1:] == ["character-select"],
          "the store closed back to character select (screens %s)" % seen)
    frames = tree_of(left_png)
    if frames is None:
        return
    check(not any("StoreWindow" in f.get("procs", []) for f in frames), "no store window is left")
    check(any("UiCharSelect" in f.get("procs", []) and f.get("shown") for f in frames),
          "character select shows after the store")


def check_checkout(log, checkout_png):
    pressed = log.find('Ui: press "StoreNavBar 1"')
    check(pressed >= 0, "the bar's checkout was pressed")
    # Up to the order's price, when the run goes on.
    priced = log.find("Store: cart priced", pressed)
    shown = log[pressed:priced] if priced >= 0 else log[pressed:]
    pages = [int(p) for p in re.findall(r"Store: page (\d+) shown", shown)] if pressed >= 0 else []
    check(pages[-1:] == [PAGE_CHECKOUT], "the press showed page %d, the checkout (pages %s)" % (PAGE_CHECKOUT, pages))
    check("Store: cart priced in currency 1, 1 payment methods" in log[pressed:],
          "the checkout's cart was priced in currency 1 with one payment method")
    frames = tree_of(checkout_png)
    if frames is None:
        return
    page = store_child(frames, CHECKOUT_PAGE)
    check(page is not None and page.get("shown") and "StoreCheckoutPage" in page.get("procs", []),
          "the checkout page (child %d, StoreCheckoutPage) is shown" % CHECKOUT_PAGE)
    catalog = store_child(frames, CATALOG)
    check(catalog is None or not catalog.get("shown"), "the catalog page is no longer shown")


if __name__ == "__main__":
    main()
