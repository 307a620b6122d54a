"""The form file (archive file 96337) the front end loads at start: own test
data in the form-file format (profile text: a section per form, "DefSize"
and one key per control: x, y, width, height, edge letters, minimum width,
minimum height). The product's own form file is data this project lacks;
every screen adds its forms to FORMS, and its tests load fixture forms.

The root frame binds to "SCREEN"; "UiRoot" is the root's own layout, whose
one control is the "Game" frame that holds the screens."""

FORM_FILE_ID = 96337

# (form, design size, [(control, x, y, width, height, letters)]) in file order.
FORMS = [
    ("SCREEN", (1024, 768), []),
    ("UiRoot", (1024, 768), [("Game", 0, 0, 1024, 768, "LRBT")]),
]


def form_text(forms=FORMS):
    lines = []
    for name, (width, height), controls in forms:
        lines.append("[%s]" % name)
        lines.append("DefSize=%d,%d" % (width, height))
        for control, x, y, w, h, letters in controls:
            lines.append("%s=%d,%d,%d,%d,%s" % (control, x, y, w, h, letters))
        lines.append("")
    return "\r\n".join(lines).encode("utf-8")


def write(out_dir, write_file):
    """Writes the form file; returns the archive ids written."""
    write_file(out_dir, str(FORM_FILE_ID), form_text())
    return [FORM_FILE_ID]
