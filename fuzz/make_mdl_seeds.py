#!/usr/bin/env python3
"""Writes the seed corpus of the model file reader (fuzz/corpus/MdlLoad)
from the synthetic model generator (tests/worldgen/model.py): every model
and every damaged copy it writes."""
import os
import shutil
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import model  # noqa: E402

with tempfile.TemporaryDirectory() as tmp:
    model.main(["model.py", tmp])
    folder = os.path.join(here, "corpus", "MdlLoad")
    os.makedirs(folder, exist_ok=True)
    for name in sorted(os.listdir(os.path.join(tmp, "models"))):
        if name.endswith(".mdl"):
            shutil.copy(os.path.join(tmp, "models", name), os.path.join(folder, name[:-4]))

# The expansion's corpus (fuzz/corpus/MdlBloat): every compact model of
# tests/worldgen/model_compact.py, the damaged ones included.
import model_compact  # noqa: E402

with tempfile.TemporaryDirectory() as tmp:
    model_compact.world_models(tmp, 900010, 900011, (900030, 900031))
    folder = os.path.join(here, "corpus", "MdlBloat")
    os.makedirs(folder, exist_ok=True)
    for name in sorted(os.listdir(os.path.join(tmp, "models"))):
        if name.endswith(".compact") or name.endswith(".s0"):
            shutil.copy(os.path.join(tmp, "models", name), os.path.join(folder, name.replace(".", "_")))
