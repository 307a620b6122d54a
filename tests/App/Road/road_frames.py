"""What the road's checkers of played stages share: their check lines
("ok   ..." or "FAIL ...", which the road turns into checks), the world
peer game's records of the client's requests, and a capture's frame tree
beside its picture (Ui/UiTree.cpp's JSON)."""
import json
import os
import sys

import numpy as np
from PIL import Image

_failures = 0


def check(ok, what):
    global _failures
    print(("ok   " if ok else "FAIL ") + what, file=sys.stderr, flush=True)
    if not ok:
        _failures += 1


def failures():
    return _failures


def records(text):
    """"code:w,w,...;..." ("-" for none) as [(code, [words])]."""
    out = []
    for part in filter(None, "" if text == "-" else text.split(";")):
        code, _, words = part.partition(":")
        out.append((int(code), [int(w) for w in words.split(",") if w]))
    return out


def capture_blocks(log):
    """The log's lines before each capture, by the capture's file name."""
    blocks, lines = {}, []
    for line in log.splitlines():
        if "Ui: captured frame " in line and " into " in line:
            path = line.split(" into ", 1)[1].split(";", 1)[0]
            blocks[os.path.basename(path)] = lines
            lines = []
        else:
            lines.append(line)
    return blocks


class FrameTree:
    """A capture: its frames and picture; ok when both were written."""
    VIEW_NAME = "GmView"

    def __init__(self, png):
        self.ok = os.path.exists(png) and os.path.exists(png[:-4] + ".json")
        self.frames, self.picture, self.view, self.by_id = [], None, None, {}
        if not self.ok:
            return
        with open(png[:-4] + ".json", encoding="utf-8") as f:
            self.frames = json.load(f)["frames"]
        self.picture = np.asarray(Image.open(png).convert("RGB")).astype(np.int64)
        self.view = next((f for f in self.frames if f["proc"] == self.VIEW_NAME), None)
        self.by_id = {f["id"]: f for f in self.frames}

    def window(self, child_id):
        """The game view's child of that id when shown."""
        if not self.ok or self.view is None:
            return None
        return next((f for f in self.frames
                     if f["parent"] == self.view["id"] and f["childId"] == child_id and f["shown"]), None)

    def children(self, parent):
        return [f for f in self.frames if parent is not None and f["parent"] == parent["id"]]

    def descendants(self, parent):
        """Every frame under parent, breadth first."""
        out, todo = [], [parent["id"]] if parent else []
        while todo:
            fid = todo.pop(0)
            for f in self.frames:
                if f["parent"] == fid:
                    todo.append(f["id"])
                    out.append(f)
        return out

    def below(self, parent, proc):
        """Every frame under parent named proc (its name or a procedure's)."""
        return [f for f in self.descendants(parent) if f["proc"] == proc or proc in f.get("procs", [])]

    def texts(self, parent):
        return [f["text"] for f in self.descendants(parent) if f.get("text")]

    def pixels(self, frame, inset=0):
        """The picture inside a frame's rectangle (inset pixels in)."""
        x, y, w, h = frame["rect"]
        return self.picture[y + inset:y + h - inset, x + inset:x + w - inset]

    def strokes(self, x0, y0, x1, y1, ground):
        """The pixels of the picture's box [x0, x1) x [y0, y1) that differ
        from the ground colour by more than 40 in a channel (text strokes),
        one row of channels each."""
        h, w = self.picture.shape[:2]
        x0, y0, x1, y1 = max(0, x0), max(0, y0), min(w, x1), min(h, y1)
        if x1 <= x0 or y1 <= y0:
            return np.zeros((0, 3), dtype=np.int64)
        box = self.picture[y0:y1, x0:x1].reshape(-1, 3)
        return box[np.abs(box - ground).max(axis=1) > 40]
