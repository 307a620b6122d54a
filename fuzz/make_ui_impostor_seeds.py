#!/usr/bin/env python3
"""Writes the seed corpus of the UI picture loader's disk road
(fuzz/corpus/UiImpostor): chunk 4003 of every disk model that
tests/worldgen/model_ui.py writes, the damaged heads included."""
import os
import struct
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import model_ui  # noqa: E402


def chunk_4003(data):
    at = 5
    while at + 8 <= len(data):
        cid, size = struct.unpack_from("<II", data, at)
        if cid == 4003:
            return data[at + 8:at + 8 + size]
        at += 8 + size
    return None


with tempfile.TemporaryDirectory() as tmp:
    model_ui.write(tmp)
    folder = os.path.join(here, "corpus", "UiImpostor")
    os.makedirs(folder, exist_ok=True)
    for name in sorted(os.listdir(os.path.join(tmp, "models"))):
        if not name.endswith(".mdl"):
            continue
        with open(os.path.join(tmp, "models", name), "rb") as f:
            chunk = chunk_4003(f.read())
        if chunk is not None and not name.startswith("ui_disk_type"):
            with open(os.path.join(folder, name[:-4]), "wb") as f:
                f.write(chunk)
