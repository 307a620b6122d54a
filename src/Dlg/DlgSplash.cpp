// The start-up splash windows and the install prompt: the screens of a first
// installation (connecting, the folder, downloading, failures), the update
// splash's texts and bar, and the prompt of a program already installed.
//
// Thread rules: the game's event context's thread.
#include "App/InApi.h"
#include "Base/os/OsPathShown.h"
#include "Base/rtl/Str.h"
#include "Const/ConstApi.h"
#include "Dlg/DlgApi.h"
#include "Dlg/DlgSplash.h"

namespace {

// These are indexes for ConstTxtEmbGet, so they must stay in step with the embedded text table.
constexpr uint32_t kTextInstalledAt = 0;
constexpr uint32_t kTextWhatToDo = 1;
constexpr uint32_t kTextRun = 3;
constexpr uint32_t kTextReinstall = 4;
constexpr uint32_t kTextUninstall = 5;
constexpr uint32_t kTextConnectFailed = 8;
constexpr uint32_t kTextInstallFailed = 9;
constexpr uint32_t kTextChange = 12;
constexpr uint32_t kSplashTextOk = 13;
constexpr uint32_t kTextConnecting = 14;
constexpr uint32_t kTextConnectingDots = 15;
constexpr uint32_t kTextDownloading = 16;
constexpr uint32_t kTextMegabytes = 17;
constexpr uint32_t kTextKilobytes = 18;
constexpr uint32_t kTextDecompressing = 19;
constexpr uint32_t kTextLoading = 20;
constexpr uint32_t kTextFailed = 21;
constexpr uint32_t kTextFileLeft = 22;
constexpr uint32_t kTextFilesLeft = 23;

constexpr uint32_t kSplashDark = 0xFF464646;
constexpr uint32_t kSplashLight = 0xFFE0E0E0;
constexpr uint32_t kSplashFace = 0xFFD4D0C8;
constexpr uint32_t kBlack = 0xFF000000;
// The value of a full progress bar, and also the step limit in DnConnectingValue.
constexpr uint32_t kFull = 4096;

// Shared by several screens and the shimmer, so the emblem keeps its place when the screen
// changes.
constexpr PlatRect kEmblem = {415, 292, 495, 356};

void Background(DnDlg *d) {
    DnDlgAdd(d, {DnCtlStripes({0, 0, 512, 360}), DnCtlLogo(*d, {28, 50, 488, 186})});
}

}  // namespace

DlgSplash::DlgSplash() : DnDlg("Vendral", 512, 360, kDnDlgStyleClose) {}

// Turns elapsed time into a bar position that slows down as it goes, since the connection's real
// progress is unknown. The result is the number of steps the time pays for, and b, which sets the
// price of a step, grows by about 1/1024 per step. 0 ms gives 0, 1 ms gives 33, and the count
// stops at 4096.
uint32_t DnConnectingValue(uint32_t elapsedMs) {
    uint64_t a = elapsedMs, b = 4000;
    uint32_t i = 0;
    // The product is 64-bit so a long wait cannot overflow it. A nonzero quotient also means a is
    // at least b / kFull, so the subtraction cannot go below zero.
    while (a * kFull / b != 0 && i < kFull) {
        a -= b / kFull;
        b += b / 1024;
        ++i;
    }
    return i;
}

// A caller's buffer is used in place, so it must hold kOsMaxPath units and stay valid as long as
// the window uses it. The user's choice is written there; with null the window's own buffer takes
// it.
DlgSplashInstall::DlgSplashInstall(char16_t *installFolder) : folder(installFolder ? installFolder : m_ownFolder) {}

// Rebuilds the whole window for one screen. It leaves state alone, so callers set the matching
// state themselves.
void DlgSplashInstall::Screen(uint32_t screen) {
    DnDlgRemoveAll(this);
    Background(this);
    switch (screen) {
    case kScreenConnecting:
        DnDlgAdd(this, {DnCtlLabel(0, {60, 298, 502, 326}, kSplashDark, kDnFontLarge, ConstTxtEmbGet(kTextConnectingDots)),
                        DnCtlProgressBar(5, {80, 330, 404, 334}, kSplashDark)});
        // The remembered value starts again with the new bar; otherwise a first value equal to the
        // old one would be taken as already shown.
        shown = 0;
        break;
    case kScreenFolder: {
        // Shown from the start: the default until the user picks another.
        if (!folder[0])
            InFolderGetDefault(kOsMaxPath, folder);
        // This local hides the member of the same name, which holds the bar's value; the folder
        // screen has no bar.
        char16_t shown[kOsMaxPath];
        OsPathToShown(folder, shown, kOsMaxPath);
        // Three bytes a unit are enough for UTF-8: a single UTF-16 unit needs at most three, and a
        // surrogate pair needs four for its two units.
        char text[kOsMaxPath * 3];
        StrToUtf8(text, shown, sizeof text);
        DnDlgAdd(this, {DnCtlPicture(kEmblem, kDnPictureEmblem), DnCtlShadedPicture({0, 214, 512, 298}, kDnPictureBand),
                        DnCtlFill({15, 230, 404, 254}, kSplashFace), DnCtlFrame({15, 230, 404, 254}, 0xFF404040),
                        DnCtlPicture({22, 234, 38, 252}, kDnPictureFolder),
                        DnCtlLabel(0, {42, 234, 402, 252}, kBlack, 0, text),
                        DnCtlButton(3, {417, 258, 496, 282}, kSplashFace, kBlack, kDnFontVCenter, ConstTxtEmbGet(kSplashTextOk)),
                        DnCtlButton(2, {417, 230, 496, 254}, kSplashFace, kBlack, 0, ConstTxtEmbGet(kTextChange))});
        break;
    }
    case kScreenDownloading:
        DnDlgAdd(this, {DnCtlPicture(kEmblem, kDnPictureEmblem),
                        DnCtlLabel(0, {60, 298, 502, 326}, kSplashDark, kDnFontLarge, ConstTxtEmbGet(kTextDownloading)),
                        DnCtlProgressBar(5, {80, 330, 404, 334}, kSplashDark)});
        shown = 0;
        break;
    // Both failure screens share this layout, and a screen without a case above gets the install
    // failure text. Button 4 closes the window through OnControl.
    default: {
        const uint32_t text = screen == kScreenConnectFailed ? kTextConnectFailed : kTextInstallFailed;
        DnDlgAdd(this, {DnCtlFill({32, 158, 480, 294}, 0xF0804040), DnCtlFrame({32, 158, 480, 294}, kBlack),
                        DnCtlLabel(0, {36, 162, 458, 290}, 0xFFFFFFFF, kDnFontWrap | kDnFontBold, ConstTxtEmbGet(text)),
                        DnCtlButton(4, {388, 258, 468, 282}, kSplashFace, kBlack, 0, ConstTxtEmbGet(kSplashTextOk))});
        break;
    }
    }
    OsWindowRepaint(this);
}

// Moves the connecting bar, then runs a highlight over the emblem, and returns true when that has
// played out. A quick connection still shows the bar for 750 ms: connected after 200 ms, with
// frequent calls, the highlight starts at about 750 and true comes at about 1250.
bool DlgSplashInstall::Animate(uint32_t now, bool connected) {
    if (!connectStart)
        connectStart = now ? now : 1;
    uint32_t value;
    bool moved = false;
    bool done = false;
    if (connected && now - connectStart >= 750) {
        // A zero start time means the emblem and shimmer are not there yet. Without this test
        // another pair would be added on each call.
        if (!highlightStart) {
            highlightStart = now ? now : 1;
            DnDlgAdd(this, {DnCtlPicture(kEmblem, kDnPictureEmblem),
                            DnCtlShimmer(1, kEmblem, 0xFFE0E0E0, 0xFF6A6A6A, 0xFF404040)});
        }
        // One position per 2 ms, so the shimmer has reached 250 when the 500 ms are over.
        const uint32_t position = (now - highlightStart) / 2;
        if (position != highlight) {
            highlight = position;
            DnDlgSetValue(this, 1, position);
            moved = true;
        }
        value = kFull;
        done = now - highlightStart >= 500;
    } else {
        value = DnConnectingValue(now - connectStart);
    }
    if (value != shown) {
        shown = value;
        DnDlgSetValue(this, 5, value);
        moved = true;
    }
    // Calls that change neither bar nor shimmer cost no repaint.
    if (moved)
        OsWindowRepaint(this);
    return done;
}

// Advances the installation by one state per call, then pumps the window, so it has to be called
// repeatedly. A result of 0 comes from a closed window or from the pump.
uint32_t DlgSplashInstall::Update(const DlgSplashFeed &feed) {
    if (state == kNew) {
        Screen(kScreenConnecting);
        state = kConnecting;
    }
    switch (state) {
    case kConnecting:
        // Tested before the animation, so a failure during the highlight still gets its own
        // screen.
        if (feed.Failed()) {
            Screen(kScreenConnectFailed);
            state = kFailed;
        } else if (Animate(feed.Now(), feed.Connected())) {
            char16_t path[kOsMaxPath];
            InGetInstallPath(kOsMaxPath, path);
            // An empty install path means the user has to be asked for a folder.
            if (!path[0]) {
                Screen(kScreenFolder);
                state = kAsking;
            } else {
                Screen(kScreenDownloading);
                state = kConfirmed;
            }
        }
        break;
    case kConfirmed:
        // Runs on a later Update than the one that built the downloading screen or took the OK
        // click. A folder that fails the check brings the question back, so kDownloading is
        // entered with an accepted folder.
        if (InFolderCheck(nullptr, kOsMaxPath, folder)) {
            Screen(kScreenDownloading);
            state = kDownloading;
        } else {
            Screen(kScreenFolder);
            state = kAsking;
        }
        break;
    case kDownloading:
        if (feed.Failed()) {
            Screen(kScreenConnectFailed);
            state = kFailed;
        } else {
            const uint32_t fraction = feed.Values().fraction;
            // The bar is touched when the fraction differs from the one on display, which saves a
            // repaint per call.
            if (fraction != shown) {
                shown = fraction;
                DnDlgSetValue(this, 5, fraction);
                OsWindowRepaint(this);
            }
        }
        break;
    // Returns without pumping.
    case kClosed:
        return 0;
    default:
        break;
    }
    return OsWindowPump(state == kAsking);
}

void DlgSplashInstall::OnControl(uint32_t id) {
    switch (id) {
    case 2:
        // The screen is rebuilt because the path label holds a copy of the text made in Screen. A
        // cancelled chooser leaves everything as it was.
        if (InFolderChoose(kOsMaxPath, folder))
            Screen(kScreenFolder);
        break;
    case 3:
        Screen(kScreenDownloading);
        // Goes to kConfirmed and not kDownloading, because the folder still has to pass
        // InFolderCheck in Update.
        state = kConfirmed;
        break;
    case 4:
        state = kClosed;
        break;
    default:
        break;
    }
}

// For a failure the feed does not report. Update stops reading the feed in kFailed and keeps
// pumping until OK closes the window.
void DlgSplashInstall::ShowInstallFailure() {
    Screen(kScreenInstallFailed);
    state = kFailed;
}

void DlgSplashUpdate::Refresh(const DlgSplashFeed &feed) {
    const DlgSplashValues v = feed.Values();
    const uint32_t now = feed.Now();
    // Changes are held back to one per 200 ms so the figures stay readable. The first call and 100
    // percent pass at once, so the end is not left waiting.
    if (changed && now - lastChange < 200 && v.percent != 100)
        return;
    // An unchanged signature returns before lastChange moves, so after a quiet spell the next
    // change shows immediately.
    if (changed && v.signature == lastSignature)
        return;
    changed = true;
    lastSignature = v.signature;
    lastChange = now;
    DnDlgSetValue(this, 2, v.percent);
    char text[64];
    text[0] = 0;
    // Rounds to the nearest 1024 bytes: 1535 gives 1 and 1536 gives 2.
    const uint32_t kbps = (v.speed + 512) / 1024;
    switch (v.phase) {
    case 0:
        StrCopyA(text, ConstTxtEmbGet(kTextConnecting), sizeof text);
        break;
    case 2:
        // Smaller counts show whole units of 1024 bytes, up to 999. Larger ones use 1024000 with
        // one decimal digit: 1536000 passes 1 and 5.
        if (v.bytes < 1024000)
            StrPrintfA(text, sizeof text, StrRuntimeFormat(ConstTxtEmbGet(kTextKilobytes)), v.bytes / 1024, kbps);
        else
            StrPrintfA(text, sizeof text, StrRuntimeFormat(ConstTxtEmbGet(kTextMegabytes)), v.bytes / 1024000,
                       (v.bytes / 102400) % 10, kbps);
        break;
    case 3:
        StrCopyA(text, ConstTxtEmbGet(kTextDecompressing), sizeof text);
        break;
    case 4:
        StrCopyA(text, ConstTxtEmbGet(kTextLoading), sizeof text);
        break;
    case 5:
        StrCopyA(text, ConstTxtEmbGet(kTextFailed), sizeof text);
        break;
    // Another phase leaves the text empty, which clears the label below.
    default:
        break;
    }
    DnDlgSetText(this, 3, text);
    char files[64];
    files[0] = 0;
    // A negative count leaves the label empty; 1 takes the singular text, and 0 the plural.
    if (v.filesLeft >= 0)
        StrPrintfA(files, sizeof files,
                   StrRuntimeFormat(ConstTxtEmbGet(v.filesLeft == 1 ? kTextFileLeft : kTextFilesLeft)),
                   uint32_t(v.filesLeft));
    DnDlgSetText(this, 4, files);
    OsWindowRepaint(this);
}

// The first call builds the window without reading the feed. Later calls refresh it until a
// failure or until OK closes it.
uint32_t DlgSplashUpdate::Update(const DlgSplashFeed &feed) {
    switch (state) {
    case kNew:
        Background(this);
        DnDlgAdd(this, {DnCtlLabel(3, {28, 234, 484, 254}, kSplashLight, kDnFontBold, ConstTxtEmbGet(kTextConnecting)),
                        DnCtlLabel(4, {28, 234, 484, 254}, kSplashLight, kDnFontBold | kDnFontRight, ""),
                        DnCtlPercentBar(2, {28, 254, 484, 278}, kSplashDark, kSplashLight)});
        OsWindowRepaint(this);
        state = kShown;
        return OsWindowPump(0);
    case kShown:
        // Refreshed before the failure test, so the latest figures are in place when the failure
        // panel is added.
        Refresh(feed);
        if (feed.Failed())
            ShowFailure(feed.DataFailed() ? kTextFailed : kTextConnectFailed);
        return OsWindowPump(0);
    case kFailed:
        return OsWindowPump(1);
    default:
        return 0;
    }
}

void DlgSplashUpdate::ShowHandOffFailure() {
    ShowFailure(kTextFailed);
}

// Adds the panel to the existing controls without removing them. Setting kFailed ends the
// refreshing and keeps Update from adding the panel again.
void DlgSplashUpdate::ShowFailure(uint32_t text) {
    DnDlgAdd(this, {DnCtlFill({20, 180, 492, 340}, 0xC0C02040), DnCtlFrame({20, 180, 492, 340}, 0xFFC02040),
                    DnCtlLabel(0, {24, 184, 470, 334}, 0xFFFFFFE0, kDnFontWrap | kDnFontBold, ConstTxtEmbGet(text)),
                    DnCtlButton(6, {400, 308, 484, 332}, 0xE0E0E0C0, 0xFF202020, kDnFontVCenter,
                                ConstTxtEmbGet(kSplashTextOk))});
    OsWindowRepaint(this);
    state = kFailed;
}

void DlgSplashUpdate::OnControl(uint32_t id) {
    if (id == 6)
        state = kClosed;
}

DlgInstallPrompt::DlgInstallPrompt(const char16_t *installedPath, uint32_t uninstallOption)
    : DnDlg("Vendral", 512, 360, kDnDlgStyleClose) {
    char16_t shown[kOsMaxPath];
    OsPathToShown(installedPath, shown, kOsMaxPath);
    char path[kOsMaxPath * 3];
    StrToUtf8(path, shown, sizeof path);
    Background(this);
    DnDlgAdd(this, {DnCtlLabel(0, {54, 180, 502, 204}, kSplashDark, kDnFontMedium, ConstTxtEmbGet(kTextInstalledAt)),
                    DnCtlFill({54, 204, 466, 228}, 0xFF949088), DnCtlFrame({54, 204, 466, 228}, 0xFF404040),
                    DnCtlPicture({61, 208, 77, 224}, kDnPictureFolder),
                    DnCtlLabel(0, {81, 208, 464, 226}, kBlack, 0, path)});
    // Without the run link the question moves down from 240 to 264, into the link's place, so it
    // stays next to the remaining links.
    if (uninstallOption) {
        DnDlgAdd(this, {DnCtlLabel(0, {54, 264, 502, 288}, kSplashDark, kDnFontMedium, ConstTxtEmbGet(kTextWhatToDo))});
    } else {
        DnDlgAdd(this, {DnCtlLabel(0, {54, 240, 502, 264}, kSplashDark, kDnFontMedium, ConstTxtEmbGet(kTextWhatToDo)),
                        DnCtlLink(1, {54, 264, 502, 288}, kSplashDark, kSplashLight, kDnFontMedium, ConstTxtEmbGet(kTextRun))});
    }
    DnDlgAdd(this, {DnCtlLink(2, {54, 288, 502, 312}, kSplashDark, kSplashLight, kDnFontMedium, ConstTxtEmbGet(kTextReinstall)),
                    DnCtlLink(3, {54, 312, 502, 336}, kSplashDark, kSplashLight, kDnFontMedium, ConstTxtEmbGet(kTextUninstall))});
}

// Link ids 1, 2 and 3 become the results 0 run, 1 reinstall and 2 uninstall.
void DlgInstallPrompt::OnControl(uint32_t id) {
    if (id >= 1 && id <= 3)
        choice = id - 1;
}

// Pumps until a link is chosen or the pump returns 0; in the second case 3 stays as the answer.
uint32_t DnShowInstallPrompt(const char16_t *installedPath, uint32_t uninstallOption) {
    auto *prompt = new DlgInstallPrompt(installedPath, uninstallOption);
    uint32_t choice = 3;
    while (prompt->choice == DlgInstallPrompt::kNoChoice) {
        if (!OsWindowPump(1))
            break;
    }
    // Tested again after the loop, because a choice can arrive in the same pump that returns 0.
    if (prompt->choice != DlgInstallPrompt::kNoChoice)
        choice = prompt->choice;
    delete prompt;
    return choice;
}
