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
    # The account creation wizard: its steps over the band, the choice page,
    # the e-mail and password page and the address page.
    ("ActCreate-Base", (1024, 768), [
        ("BottomBar", 0, 704, 1024, 64, "LRB"), ("TopBarText", 212, 16, 600, 40, "T"),
        ("Login", 212, 80, 600, 540, "T"), ("Address", 212, 80, 600, 540, "T"), ("Email", 212, 80, 600, 540, "T"),
        ("BtnCancel", 16, 724, 140, 28, "LB"), ("BtnPrev", 16, 724, 140, 28, "LB"),
        ("BtnNext", 868, 724, 140, 28, "RB"), ("BtnCreate", 868, 724, 140, 28, "RB")]),
    ("ActCreate-CreateLogin", (600, 540), [
        ("ImgBanner", 44, 20, 512, 64, "T"), ("CreateHeader", 24, 100, 552, 24, "LT"),
        ("BorderCreate", 16, 130, 568, 120, "LT"), ("BtnCreate", 40, 160, 300, 28, "LT")]),
    ("ActCrEmail", (600, 540), [
        ("EmailPolicyText", 24, 16, 552, 40, "LT"), ("EmailExplain", 24, 60, 552, 40, "LT"),
        ("Border", 16, 104, 568, 300, "LT"),
        ("EmailText", 24, 112, 300, 18, "LT"), ("EmailEdit", 24, 132, 300, 24, "LT"),
        ("ErrorEmailImg", 332, 128, 32, 32, "LT"), ("ErrorEmail", 368, 132, 200, 24, "LT"),
        ("EmailVerifyText", 24, 172, 300, 18, "LT"), ("EmailVerifyEdit", 24, 192, 300, 24, "LT"),
        ("ErrorEmailVerifyImg", 332, 188, 32, 32, "LT"), ("ErrorEmailVerify", 368, 192, 200, 24, "LT"),
        ("PasswordText", 24, 232, 300, 18, "LT"), ("PasswordEdit", 24, 252, 300, 24, "LT"),
        ("ErrorPasswordImg", 332, 248, 32, 32, "LT"), ("ErrorPassword", 368, 252, 200, 24, "LT"),
        ("PasswordVerifyText", 24, 292, 300, 18, "LT"), ("PasswordVerifyEdit", 24, 312, 300, 24, "LT"),
        ("ErrorPasswordVerifyImg", 332, 308, 32, 32, "LT"), ("ErrorPasswordVerify", 368, 312, 200, 24, "LT")]),
    ("ActCrAddress", (600, 540), [
        ("AddressExplainText", 24, 16, 552, 40, "LT"), ("Border", 16, 60, 568, 380, "LT"),
        ("NameFirstText", 24, 68, 260, 18, "LT"), ("NameFirstEdit", 24, 88, 260, 24, "LT"),
        ("NameLastText", 300, 68, 260, 18, "LT"), ("NameLastEdit", 300, 88, 260, 24, "LT"),
        ("Address1Text", 24, 124, 536, 18, "LT"), ("Address1Edit", 24, 144, 536, 24, "LT"),
        ("Address2Text", 24, 180, 536, 18, "LT"), ("Address2Edit", 24, 200, 536, 24, "LT"),
        ("CityText", 24, 236, 260, 18, "LT"), ("CityEdit", 24, 256, 260, 24, "LT"),
        ("PostalText", 300, 236, 140, 18, "LT"), ("PostalEdit", 300, 256, 140, 24, "LT"),
        ("CountryText", 24, 292, 260, 18, "LT"), ("CountryDroplist", 24, 312, 260, 24, "LT"),
        ("ErrorAddressImg", 24, 352, 32, 32, "LT"), ("ErrorAddress", 60, 356, 500, 24, "LT")]),
    # The account management wizard: the menus by account type and the page
    # without one.
    ("ActEdit-TypeDefault", (1024, 768), [
        ("BottomBar", 0, 704, 1024, 64, "LRB"), ("TopBarText", 212, 16, 600, 40, "T"),
        ("Border", 212, 80, 600, 400, "T"), ("TypeExplainText", 232, 96, 560, 100, "T"),
        ("TypeAccountNameBtn", 252, 210, 300, 28, "T"), ("TypePasswordBtn", 252, 250, 300, 28, "T"),
        ("TypeAddressBtn", 252, 290, 300, 28, "T"), ("LumigateExplain", 232, 340, 560, 60, "T"),
        ("BtnCancel", 16, 724, 140, 28, "LB"), ("BtnNext", 868, 724, 140, 28, "RB")]),
    ("ActEdit-TypeHxCoin", (1024, 768), [
        ("BottomBar", 0, 704, 1024, 64, "LRB"), ("TopBarText", 212, 16, 600, 40, "T"),
        ("Border", 212, 80, 600, 400, "T"), ("TypeExplainText", 232, 96, 560, 100, "T"),
        ("TypePasswordBtn", 252, 250, 300, 28, "T"), ("TypeAddressBtn", 252, 290, 300, 28, "T"),
        ("LumigateExplain", 232, 340, 560, 60, "T"),
        ("BtnCancel", 16, 724, 140, 28, "LB"), ("BtnNext", 868, 724, 140, 28, "RB")]),
    ("ActEdit-TypeLumigate", (1024, 768), [
        ("BottomBar", 0, 704, 1024, 64, "LRB"), ("TopBarText", 212, 16, 600, 40, "T"),
        ("Border", 212, 80, 600, 400, "T"), ("TypeExplainText", 232, 96, 560, 100, "T"),
        ("TypePasswordBtn", 252, 250, 300, 28, "T"), ("TypeAddressBtn", 252, 290, 300, 28, "T"),
        ("LumigateExplain", 232, 340, 560, 60, "T"),
        ("BtnCancel", 16, 724, 140, 28, "LB"), ("BtnNext", 868, 724, 140, 28, "RB")]),
    ("ActEdit-Base", (1024, 768), [
        ("BottomBar", 0, 704, 1024, 64, "LRB"), ("TopBarText", 212, 16, 600, 40, "T"),
        ("Border", 212, 80, 600, 400, "T"), ("BtnCancel", 16, 724, 140, 28, "LB")]),
    # Character select: the title and the slot count over the scene, the
    # selector strip of cards above the bottom row, the buttons of each
    # state in one place (a character chosen or an empty card: Play or
    # PlayNoChar, CharCreate or CharCreateNoChar), the information panel.
    ("UiCharSelect", (1024, 768), [
        ("Title", 312, 16, 400, 32, "T"), ("SlotCount", 16, 56, 200, 16, "LT"), ("Sort", 16, 16, 160, 24, "LT"),
        ("TxtAcctRestrict", 212, 60, 600, 40, "T"), ("TxtCharRestrict", 212, 620, 600, 40, "B"),
        ("Selector", 0, 560, 1024, 140, "LRB"), ("Info", 712, 80, 296, 400, "RT"),
        ("Purchase", 712, 500, 296, 48, "RT"), ("StatusOverride", 712, 724, 140, 24, "RB"),
        ("Logout", 16, 724, 140, 28, "LB"), ("EditAcct", 172, 724, 140, 28, "LB"),
        ("CharDelete", 328, 724, 140, 28, "LB"), ("CharRename", 484, 724, 140, 28, "LB"),
        ("CharCreate", 868, 688, 140, 28, "RB"), ("CharCreateNoChar", 868, 688, 140, 28, "RB"),
        ("Play", 868, 724, 140, 28, "RB"), ("PlayNoChar", 868, 724, 140, 28, "RB")]),
    # The play-style page before creation: its title, Back and Next.
    ("CharCreate-PvpPvm", (1024, 768), [
        ("Title", 312, 16, 400, 32, "T"), ("Back", 16, 724, 140, 28, "LB"), ("Next", 868, 724, 140, 28, "RB")]),
] + [
    # Creation's six steps share one placement: the step's title, the step
    # bar down the left, the model in the middle, the step's page on the
    # right, the camera help, and the bottom row (Cancel on the first step
    # where the others have Previous; Create on the last where the others
    # have Next).
    ("CharCreate-State" + step, (1024, 768), [
        ("StateTitle", 312, 16, 400, 32, "T"), ("State", 16, 80, 200, 400, "LT"), ("Doll", 262, 60, 500, 640, "T"),
        ("Chapter", 712, 80, 296, 560, "RT"), ("Profession", 712, 80, 296, 560, "RT"),
        ("Sex", 712, 80, 296, 560, "RT"), ("Appearance", 712, 80, 296, 560, "RT"),
        ("BodyScale", 712, 80, 296, 200, "RT"), ("ItemColor", 712, 300, 296, 340, "RT"),
        ("Name", 712, 80, 296, 200, "RT"), ("CameraHelp", 16, 600, 240, 80, "LB"),
        ("StateCancel", 16, 724, 140, 28, "LB"), ("StatePrev", 16, 724, 140, 28, "LB"),
        ("StateNext", 868, 724, 140, 28, "RB"), ("StateCreate", 868, 724, 140, 28, "RB")])
    for step in ("ChapterSelection", "Profession", "Sex", "Appearance", "Body", "Name")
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
