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
    # The log-in screen: the login frame over the pre-game, its login dialog,
    # the credential control on the dialog's one page, and the
    # re-authentication dialog.
    ("ActFrLogin", (1024, 768), [
        ("BottomBar", 0, 704, 1024, 64, "LRB"), ("HideUi", 16, 720, 160, 24, "LB"),
        ("OptionsBtn", 848, 720, 160, 24, "RB"), ("Login", 312, 260, 400, 330, "T"),
        ("RatingKorea", 16, 16, 85, 128, "LT"), ("RatingKoreaReason", 104, 16, 167, 128, "LT"),
        ("RatingKoreaTxt", 16, 148, 256, 40, "LT")]),
    ("ActDlgLogin", (400, 330), [
        ("CtlLogin", 10, 10, 380, 210, "LRT"), ("BtnLogin", 140, 226, 120, 28, "T"),
        ("TxtTerritory", 10, 260, 120, 20, "LT"), ("DrpTerritory", 140, 258, 160, 22, "LT"),
        ("BtnCreate", 10, 290, 180, 16, "LT"), ("BtnForgot", 200, 290, 190, 16, "LT"),
        ("BtnNetDiag", 10, 310, 180, 16, "LT"), ("UrlSupport", 200, 310, 190, 16, "LT")]),
    ("ActCtlLogin", (380, 180), [
        ("TxtAccount", 0, 0, 300, 18, "LT"), ("EditAccount", 0, 20, 300, 24, "LT"),
        ("BtnRemember", 0, 46, 300, 20, "LT"), ("TxtPassword", 0, 70, 300, 18, "LT"),
        ("EditPassword", 0, 90, 300, 24, "LT"), ("TxtSecurityTitle", 0, 118, 300, 18, "LT"),
        ("TxtSecurityDesc", 0, 136, 380, 16, "LT"), ("EditSecurity", 0, 154, 300, 24, "LT")]),
    ("ActDlgAuth", (400, 300), [
        ("TxtTitle", 10, 10, 380, 20, "LT"), ("CtlLogin", 10, 34, 380, 210, "LT"),
        ("BtnLogin", 80, 256, 110, 28, "T"), ("BtnCancel", 210, 256, 110, 28, "T")]),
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
