#!/usr/bin/env python3
"""A model of the character creation context: the looks it draws, the
requests it sends to the creation server with their throttles, the local
messages it posts and whether a character can be created, over a run of
operations on an injected clock.

Input (JSON, argv[1]): the random seed, the mode, the campaign masks, the
colour tables (counts and first records per campaign, sex and profession),
the records' flags, the stored values of the pickers' choices, the style
counts and the operations. Output: one line per event, as the C++ test logs
them.
"""
import json
import sys

PROFESSION_MUSIC = [0, 0xBD8403A2, 0xBFC032E8, 0x84342CB6, 0x4362D1C8, 0xC7B94686,
                    0x57339EEC, 0xA068CDB1, 0xD22A5138, 0xBD6A64DC, 0xBEC4444D]
SLOT_EQUIP = [4, 2, 3, 6, 5, 0, 1, 9, 9]
FIELDS = [(15, 5), (10, 5), (24, 6), (20, 4), (30, 2), (1, 4), (0, 1), (5, 5)]
OFFERED = [9, 2, 3, 4, 5, 6, 7, 8]
MSG = {"field": 0x20000000, "sex": 0x20000001, "chapter": 0x20000002, "can": 0x20000003,
       "slot": 0x20000004, "flags": 0x20000005, "profession": 0x20000006, "step": 0x20000008}


def put(word, field, value):
    shift, width = FIELDS[field]
    mask = ((1 << width) - 1) << shift
    return (word & ~mask) | ((value << shift) & mask)


def get(word, field):
    shift, width = FIELDS[field]
    return (word >> shift) & ((1 << width) - 1)


class Model:
    def __init__(self, plan):
        self.plan = plan
        self.rand_state = plan["seed"]
        self.now = 0
        self.out = []
        self.equipped = {}     # equipment slot -> item
        self.item_slot = {}    # item -> equipment slot

    def random(self):
        x = self.rand_state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.rand_state = x
        return x

    def style_count(self, kind, c, p):
        return (kind * 7 + c * 3 + p) % 5

    def candidates(self, hair, c, s, p):
        key = "%d %d %d" % (c, s, p)
        count, first = self.plan["hair" if hair else "skin"][key]
        flags = self.plan["hairFlags" if hair else "skinFlags"]
        return [j for j in range(min(count, 32)) if flags[first + j] & 1]

    def value(self, field, choice, c, s, p):
        table = self.plan["values"].get("%d %d %d %d" % (field, c, s, p))
        return table[choice] if table and choice < len(table) else choice

    def random_look(self, c, p, s):
        faces = self.style_count(11 - s, c, p)
        styles = self.style_count(13 - s, c, p)
        hair = self.candidates(True, c, s, p)
        skin = self.candidates(False, c, s, p)
        if not faces or not styles or not hair or not skin:
            return 0
        face = self.random() % faces
        style = self.random() % styles
        hc = hair[self.random() % len(hair)]
        sc = skin[self.random() % len(skin)]
        height = ((self.random() & 15) - 8) & 0xFFFFFFFF
        w = put(0, 5, height)
        w = put(w, 7, self.value(7, sc, c, s, p))
        w = put(w, 1, self.value(1, hc, c, s, p))
        w = put(w, 2, self.value(2, style, c, s, p))
        w = put(w, 0, self.value(0, face, c, s, p))
        w = put(w, 4, c)
        w = put(w, 3, p)
        w = put(w, 6, s)
        return w

    # ------------------------------------------------------------- context
    def create(self):
        self.step, self.pending_prof, self.profession, self.chapter, self.campaign = 6, 11, 1, 0, 0
        self.name_valid = self.sent = self.busy = self.flags = 0
        self.sex = self.random() & 1
        self.looks = [0] * 66
        for c in range(3):
            for s in range(2):
                for p in range(11):
                    self.looks[c * 22 + s * 11 + p] = self.random_look(c, p, s)
        colour = OFFERED[self.random() % 8]
        self.colours = [colour] * 9
        self.change = [0] * 9
        self.slot_item = [0] * 9
        self.in_flight = self.pending_slots = 0
        self.last_colour = self.last_prof = 0
        if self.plan["pvp"]:
            self.flags |= 2
        self.set_step(0)

    def post(self, name, data=0):
        self.out.append("msg %x %d" % (MSG[name], data))

    def can_create(self):
        return int(bool(self.name_valid and not self.busy and not self.pending_slots and self.pending_prof == 11))

    def pvp(self):
        return 1 if self.flags & 2 else 0

    def index(self):
        return self.campaign * 22 + self.sex * 11 + self.profession

    def music(self):
        if self.step == 1 and 1 <= self.profession <= 10:
            self.out.append("music %x" % PROFESSION_MUSIC[self.profession])

    def set_step(self, s):
        if s != self.step:
            self.step = s
            self.post("step")
            self.music()

    def slot_item_of(self, slot):
        equip = SLOT_EQUIP[slot]
        return 0 if equip == 9 else self.equipped.get(equip, 0)

    def set_busy(self):
        assert not self.busy
        self.busy = 1

    def send_profession(self, p):
        self.pending_prof = 11
        self.last_prof = self.now
        self.set_busy()
        self.out.append("req102 %d %d %d" % (self.now, 0 if self.pvp() else self.chapter, p))
        for slot in range(7):
            self.out.append("req138 %d %d %d" % (self.now, SLOT_EQUIP[slot], self.colours[slot]))

    def make_pending(self, p):
        self.pending_prof = p
        self.last_prof = self.now

    def select_profession(self, p):
        if not 1 <= p <= 10:
            return
        if self.sent or self.busy or (self.now - self.last_prof) & 0xFFFFFFFF < 50:
            self.make_pending(p)
        else:
            self.send_profession(p)

    def available(self, p):
        g = self.plan["professionChapter"][p]
        return g == 0 or g == self.chapter

    def campaign_of(self, k):
        campaign = 0
        if k in (0, -1):
            mask = self.plan["maskD"] if self.pvp() else self.plan["mask"]
            for i in range(1, 6):
                if mask >> i & 1:
                    campaign = i - 1
                    break
        elif k > 0:
            campaign = k - 1
        return campaign if campaign < 3 else 0

    def set_chapter(self, k):
        self.chapter = k
        if k:
            self.campaign = self.campaign_of(k)
            i = self.index()
            self.looks[i] = put(self.looks[i], 4, self.campaign)
            p = self.profession if self.available(self.profession) else 1
            if not self.sent and not self.busy:
                self.send_profession(p)
            else:
                self.make_pending(p)
        else:
            self.pending_prof = 11
        self.post("chapter", k)

    def set_slot_colour(self, slot, colour):
        if self.colours[slot] == colour:
            return
        self.colours[slot] = colour
        self.change[slot] |= 1
        if SLOT_EQUIP[slot] == 9:
            return
        if not self.slot_item_of(slot) and self.pvp():
            self.pending_slots &= ~(1 << slot)
            return
        if self.sent or self.busy or (self.now - self.last_colour) & 0xFFFFFFFF < 500:
            self.pending_slots |= 1 << slot
            self.last_colour = self.now
            return
        self.send_colour(slot)

    def send_colour(self, slot):
        self.in_flight |= 1 << slot
        self.last_colour = self.now
        self.set_busy()
        self.out.append("req138 %d %d %d" % (self.now, SLOT_EQUIP[slot], self.colours[slot]))
        self.change[slot] = 0

    def on_profession(self, p):
        if not 1 <= p <= 10:
            self.busy = 0
            return
        self.profession = p
        self.post("profession")
        self.post("field", 3)
        self.busy = 0
        self.music()

    def item_added(self, item):
        equip = self.item_slot.get(item, 9) if item else 9
        for slot in range(9):
            if equip != 9 and SLOT_EQUIP[slot] == equip:
                self.slot_item[slot] = item
                self.in_flight &= ~(1 << slot)
                self.post("slot", slot)
                break
        self.busy = 0

    def item_removed(self, item):
        for slot in range(9):
            if item and self.slot_item[slot] == item:
                self.slot_item[slot] = 0
                self.in_flight &= ~(1 << slot)
                self.post("slot", slot)
                break
        self.busy = 0

    def update(self):
        if self.sent or self.busy:
            return
        if self.pending_prof != 11:
            if (self.now - self.last_prof) & 0xFFFFFFFF >= 50:
                self.send_profession(self.pending_prof)
            return
        if not self.pending_slots or (self.now - self.last_colour) & 0xFFFFFFFF < 500:
            return
        for slot in range(9):
            if self.pending_slots >> slot & 1:
                self.pending_slots &= ~(1 << slot)
                self.send_colour(slot)
                return

    def set_field(self, field, choice):
        c = get(self.looks[self.index()], 4)
        v = self.value(field, choice, c, self.sex, self.profession)
        i = self.index()
        w = put(self.looks[i], field, v)
        if w != self.looks[i]:
            self.looks[i] = w
            self.post("field", field)

    def run(self):
        self.create()
        self.out.append("created sex %d colour %d" % (self.sex, self.colours[0]))
        for op in self.plan["ops"]:
            kind, a, b = op
            before = self.can_create()
            watched = kind not in ("step", "sex", "field", "flags", "advance", "equip")
            if kind == "advance":
                self.now = (self.now + a) & 0xFFFFFFFF
            elif kind == "profession":
                self.select_profession(a)
            elif kind == "chapter":
                self.set_chapter(a)
            elif kind == "colour":
                self.set_slot_colour(a, b)
            elif kind == "name":
                self.name_valid = a
            elif kind == "sex":
                if a != self.sex:
                    self.sex = a
                    self.post("sex")
            elif kind == "step":
                self.set_step(a)
            elif kind == "field":
                self.set_field(a, b)
            elif kind == "flags":
                old = self.flags
                self.flags = self.flags | 1 if a else self.flags & ~1
                if self.flags != old:
                    self.post("flags")
            elif kind == "answer":
                self.on_profession(a)
            elif kind == "equip":  # equipment slot a gets item b
                self.item_slot[b] = a
                self.equipped[a] = b
            elif kind == "added":
                self.item_added(a)
            elif kind == "removed":
                equip = self.item_slot.get(a)
                if equip is not None and self.equipped.get(equip) == a:
                    del self.equipped[equip]
                self.item_removed(a)
            elif kind == "update":
                if not (self.sent or self.busy):
                    self.update()
            if watched and self.can_create() != before:
                self.post("can")
            self.out.append("can %d" % self.can_create())
        self.out.append("looks " + " ".join("%x" % w for w in self.looks))


def main():
    with open(sys.argv[1]) as f:
        plan = json.load(f)
    model = Model(plan)
    model.run()
    print("\n".join(model.out))


if __name__ == "__main__":
    main()
