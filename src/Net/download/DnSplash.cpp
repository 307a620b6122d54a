// The start-up splash: the step machine that checks the build against the
// one the file servers announce, fetches and hands over the program when
// they differ (or when installing), optionally rebuilds the archive from
// discs and fetches the start-up manifest, with the install or update
// splash window showing what happens. Also the install prompt.
//
// Thread rules: the game's event context's thread; the loop blocks it.
#include <cstring>

#include "App/EvtApi.h"
#include "App/InApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsPatch.h"
#include "Base/os/OsPath.h"
#include "Base/os/OsPathShown.h"
#include "Base/rtl/Array.h"
#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Base/os/Path.h"
#include "Base/rtl/Str.h"
#include "Const/ConstApi.h"
#include "Net/download/DnApi.h"
#include "Dlg/DnDlg.h"
#include "Net/download/DnInt.h"
#include "Net/download/DnSplash.h"
#include "Net/filecache/FcApi.h"

namespace {

constexpr uint32_t kTextInstalledAt = 0;
constexpr uint32_t kTextWhatToDo = 1;
constexpr uint32_t kTextRun = 3;
constexpr uint32_t kTextReinstall = 4;
constexpr uint32_t kTextUninstall = 5;
constexpr uint32_t kTextConnectFailed = 8;
constexpr uint32_t kTextInstallFailed = 9;
constexpr uint32_t kTextChange = 12;
constexpr uint32_t kTextOk = 13;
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

constexpr uint32_t kDark = 0xFF464646;
constexpr uint32_t kLight = 0xFFE0E0E0;
constexpr uint32_t kFace = 0xFFD4D0C8;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kStepMs = 10;
constexpr uint32_t kFull = 4096;

constexpr PlatRect kEmblem = {415, 292, 495, 356};

uint32_t StatusDone(uint32_t status) {
    return status == kFcStatusDone;
}

// ---------------------------------------------------------------------------
// Splash state
// ---------------------------------------------------------------------------
struct SplashState {
    DnSplashWindow *window = nullptr;
    uint32_t installMode = 0;
    char16_t folder[kOsMaxPath] = {};
};
SplashState g_splash;

void Background(DnDlg *d) {
    DnDlgAdd(d, {DnCtlStripes({0, 0, 512, 360}), DnCtlLogo(*d, {28, 50, 488, 186})});
}

}  // namespace

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------
DnSplashWindow::DnSplashWindow() : DnDlg("Vendral", 512, 360, kDnDlgStyleClose) {
    DnTrackReset(0, 0);
}

DnSplashWindow::~DnSplashWindow() {
    DnTrackStop();
}

uint32_t DnConnectingValue(uint32_t elapsedMs) {
    uint64_t a = elapsedMs, b = 4000;
    uint32_t i = 0;
    while (a * kFull / b != 0 && i < kFull) {
        a -= b / kFull;
        b += b / 1024;
        ++i;
    }
    return i;
}

void DnSplashInstall::Screen(uint32_t screen) {
    DnDlgRemoveAll(this);
    Background(this);
    switch (screen) {
    case kScreenConnecting:
        DnDlgAdd(this, {DnCtlLabel(0, {60, 298, 502, 326}, kDark, kDnFontLarge, ConstTxtEmbGet(kTextConnectingDots)),
                        DnCtlProgressBar(5, {80, 330, 404, 334}, kDark)});
        shown = 0;
        break;
    case kScreenFolder: {
        // Shown from the start: the default until the user picks another.
        if (!g_splash.folder[0])
            InFolderGetDefault(kOsMaxPath, g_splash.folder);
        char16_t shown[kOsMaxPath];
        OsPathToShown(g_splash.folder, shown, kOsMaxPath);
        char folder[kOsMaxPath * 3];
        StrToUtf8(folder, shown, sizeof folder);
        DnDlgAdd(this, {DnCtlPicture(kEmblem, kDnPictureEmblem), DnCtlShadedPicture({0, 214, 512, 298}, kDnPictureBand),
                        DnCtlFill({15, 230, 404, 254}, kFace), DnCtlFrame({15, 230, 404, 254}, 0xFF404040),
                        DnCtlPicture({22, 234, 38, 252}, kDnPictureFolder),
                        DnCtlLabel(0, {42, 234, 402, 252}, kBlack, 0, folder),
                        DnCtlButton(3, {417, 258, 496, 282}, kFace, kBlack, kDnFontVCenter, ConstTxtEmbGet(kTextOk)),
                        DnCtlButton(2, {417, 230, 496, 254}, kFace, kBlack, 0, ConstTxtEmbGet(kTextChange))});
        break;
    }
    case kScreenDownloading:
        DnDlgAdd(this, {DnCtlPicture(kEmblem, kDnPictureEmblem),
                        DnCtlLabel(0, {60, 298, 502, 326}, kDark, kDnFontLarge, ConstTxtEmbGet(kTextDownloading)),
                        DnCtlProgressBar(5, {80, 330, 404, 334}, kDark)});
        shown = 0;
        break;
    default: {
        const uint32_t text = screen == kScreenConnectFailed ? kTextConnectFailed : kTextInstallFailed;
        DnDlgAdd(this, {DnCtlFill({32, 158, 480, 294}, 0xF0804040), DnCtlFrame({32, 158, 480, 294}, kBlack),
                        DnCtlLabel(0, {36, 162, 458, 290}, 0xFFFFFFFF, kDnFontWrap | kDnFontBold, ConstTxtEmbGet(text)),
                        DnCtlButton(4, {388, 258, 468, 282}, kFace, kBlack, 0, ConstTxtEmbGet(kTextOk))});
        break;
    }
    }
    OsWindowRepaint(this);
}

bool DnSplashInstall::Animate(uint32_t connected) {
    const uint32_t now = DnSeam().now();
    if (!connectStart)
        connectStart = now ? now : 1;
    uint32_t value;
    bool moved = false;
    bool done = false;
    if (connected && now - connectStart >= 750) {
        if (!highlightStart) {
            highlightStart = now ? now : 1;
            DnDlgAdd(this, {DnCtlPicture(kEmblem, kDnPictureEmblem),
                            DnCtlShimmer(1, kEmblem, 0xFFE0E0E0, 0xFF6A6A6A, 0xFF404040)});
        }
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
    if (moved)
        OsWindowRepaint(this);
    return done;
}

uint32_t DnSplashInstall::Update(uint32_t status, const FcStats *progress) {
    if (state == kNew) {
        Screen(kScreenConnecting);
        state = kConnecting;
    }
    switch (state) {
    case kConnecting:
        if (status > kFcStatusDone) {
            Screen(kScreenConnectFailed);
            state = kFailed;
        } else if (Animate(status == kFcStatusConnected || status == kFcStatusDone)) {
            char16_t path[kOsMaxPath];
            InGetInstallPath(kOsMaxPath, path);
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
        if (InFolderCheck(nullptr, kOsMaxPath, g_splash.folder)) {
            Screen(kScreenDownloading);
            state = kDownloading;
        } else {
            Screen(kScreenFolder);
            state = kAsking;
        }
        break;
    case kDownloading:
        if (status > kFcStatusDone) {
            Screen(kScreenConnectFailed);
            state = kFailed;
        } else {
            uint32_t signature, fraction, phase, bytes, speed;
            int32_t left;
            DnTrackStatus(status, progress, &signature, nullptr, &fraction, &phase, &bytes, &speed, &left);
            if (fraction != shown) {
                shown = fraction;
                DnDlgSetValue(this, 5, fraction);
                OsWindowRepaint(this);
            }
        }
        break;
    case kClosed:
        return 0;
    default:
        break;
    }
    return OsWindowPump(state == kAsking);
}

void DnSplashInstall::OnControl(uint32_t id) {
    switch (id) {
    case 2:
        if (InFolderChoose(kOsMaxPath, g_splash.folder))
            Screen(kScreenFolder);
        break;
    case 3:
        Screen(kScreenDownloading);
        state = kConfirmed;
        break;
    case 4:
        state = kClosed;
        break;
    default:
        break;
    }
}

void DnSplashInstall::ShowInstallFailure() {
    Screen(kScreenInstallFailed);
    state = kFailed;
}

void DnSplashUpdate::Refresh(uint32_t status, const FcStats *progress) {
    uint32_t signature, percent, phase, bytes, speed;
    int32_t left;
    DnTrackStatus(status, progress, &signature, &percent, nullptr, &phase, &bytes, &speed, &left);
    const uint32_t now = DnSeam().now();
    if (changed && now - lastChange < 200 && percent != 100)
        return;
    if (changed && signature == lastSignature)
        return;
    changed = true;
    lastSignature = signature;
    lastChange = now;
    DnDlgSetValue(this, 2, percent);
    char text[64];
    text[0] = 0;
    const uint32_t kbps = (speed + 512) / 1024;
    switch (phase) {
    case 0:
        StrCopyA(text, ConstTxtEmbGet(kTextConnecting), sizeof text);
        break;
    case 2:
        if (bytes < 1024000)
            StrPrintfA(text, sizeof text, StrRuntimeFormat(ConstTxtEmbGet(kTextKilobytes)), bytes / 1024, kbps);
        else
            StrPrintfA(text, sizeof text, StrRuntimeFormat(ConstTxtEmbGet(kTextMegabytes)), bytes / 1024000,
                       (bytes / 102400) % 10, kbps);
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
    default:
        break;
    }
    DnDlgSetText(this, 3, text);
    char files[64];
    files[0] = 0;
    if (left >= 0)
        StrPrintfA(files, sizeof files, StrRuntimeFormat(ConstTxtEmbGet(left == 1 ? kTextFileLeft : kTextFilesLeft)),
                   uint32_t(left));
    DnDlgSetText(this, 4, files);
    OsWindowRepaint(this);
}

uint32_t DnSplashUpdate::Update(uint32_t status, const FcStats *progress) {
    switch (state) {
    case kNew:
        Background(this);
        DnDlgAdd(this, {DnCtlLabel(3, {28, 234, 484, 254}, kLight, kDnFontBold, ConstTxtEmbGet(kTextConnecting)),
                        DnCtlLabel(4, {28, 234, 484, 254}, kLight, kDnFontBold | kDnFontRight, ""),
                        DnCtlPercentBar(2, {28, 254, 484, 278}, kDark, kLight)});
        OsWindowRepaint(this);
        state = kShown;
        return OsWindowPump(0);
    case kShown:
        Refresh(status, progress);
        if (status > kFcStatusDone)
            ShowFailure(kTextConnectFailed);
        return OsWindowPump(0);
    case kFailed:
        return OsWindowPump(1);
    default:
        return 0;
    }
}

void DnSplashUpdate::ShowFailure(uint32_t text) {
    DnDlgAdd(this, {DnCtlFill({20, 180, 492, 340}, 0xC0C02040), DnCtlFrame({20, 180, 492, 340}, 0xFFC02040),
                    DnCtlLabel(0, {24, 184, 470, 334}, 0xFFFFFFE0, kDnFontWrap | kDnFontBold, ConstTxtEmbGet(text)),
                    DnCtlButton(6, {400, 308, 484, 332}, 0xE0E0E0C0, 0xFF202020, kDnFontVCenter,
                                ConstTxtEmbGet(kTextOk))});
    OsWindowRepaint(this);
    state = kFailed;
}

void DnSplashUpdate::OnControl(uint32_t id) {
    if (id == 6)
        state = kClosed;
}

DnInstallPrompt::DnInstallPrompt(const char16_t *installedPath, uint32_t uninstallOption)
    : DnDlg("Vendral", 512, 360, kDnDlgStyleClose) {
    char16_t shown[kOsMaxPath];
    OsPathToShown(installedPath, shown, kOsMaxPath);
    char path[kOsMaxPath * 3];
    StrToUtf8(path, shown, sizeof path);
    Background(this);
    DnDlgAdd(this, {DnCtlLabel(0, {54, 180, 502, 204}, kDark, kDnFontMedium, ConstTxtEmbGet(kTextInstalledAt)),
                    DnCtlFill({54, 204, 466, 228}, 0xFF949088), DnCtlFrame({54, 204, 466, 228}, 0xFF404040),
                    DnCtlPicture({61, 208, 77, 224}, kDnPictureFolder),
                    DnCtlLabel(0, {81, 208, 464, 226}, kBlack, 0, path)});
    if (uninstallOption) {
        DnDlgAdd(this, {DnCtlLabel(0, {54, 264, 502, 288}, kDark, kDnFontMedium, ConstTxtEmbGet(kTextWhatToDo))});
    } else {
        DnDlgAdd(this, {DnCtlLabel(0, {54, 240, 502, 264}, kDark, kDnFontMedium, ConstTxtEmbGet(kTextWhatToDo)),
                        DnCtlLink(1, {54, 264, 502, 288}, kDark, kLight, kDnFontMedium, ConstTxtEmbGet(kTextRun))});
    }
    DnDlgAdd(this, {DnCtlLink(2, {54, 288, 502, 312}, kDark, kLight, kDnFontMedium, ConstTxtEmbGet(kTextReinstall)),
                    DnCtlLink(3, {54, 312, 502, 336}, kDark, kLight, kDnFontMedium, ConstTxtEmbGet(kTextUninstall))});
}

void DnInstallPrompt::OnControl(uint32_t id) {
    if (id >= 1 && id <= 3)
        choice = id - 1;
}

// ---------------------------------------------------------------------------
// The step machine
// ---------------------------------------------------------------------------
namespace {

// Status of a batch, asked once more when the statistics say every batch is
// done but the batch's own answer came earlier.
uint32_t QueryBatch(uint32_t batch, FcStats *stats) {
    const DnSeams &seam = DnSeam();
    seam.fcFlush();
    uint32_t status = seam.fcBatchState(batch);
    if (seam.fcGetStats(stats) >= kFcStatusDone && status < kFcStatusDone)
        status = seam.fcBatchState(batch);
    return status;
}

// Tests that a new program can be written beside this one: 0 when access is
// denied and no rights can be had (the start must stop).
uint32_t TestSideFile() {
    char16_t exe[kOsMaxPath];
    OsGetExePath(exe, kOsMaxPath);
    for (const char16_t *ext : {u".tmp", u".000"}) {
        char16_t side[kOsMaxPath];
        if (!PathSetExt(side, exe, ext, kOsMaxPath))
            continue;
        uint32_t error = 0;
        HFile file = FileOpen(side, kFileWrite, &error);
        if (file) {
            HandleClose(HandleOf(file));
            OsFileGrantAll(side);
            return 1;
        }
        if (error == 4 && !DnSeam().requireAdmin())
            return 0;
        if (error == 0) {
            OsFileGrantAll(side);
            return 1;
        }
    }
    return 1;
}

}  // namespace

uint32_t DnSplashRun(uint32_t installMode, uint32_t imageMode, uint32_t rebuild) {
    SplashState &s = g_splash;
    const DnSeams &seam = DnSeam();
    s.installMode = installMode;
    if (installMode && !seam.requireAdmin())
        return 0;
    InFolderGetDefault(kOsMaxPath, s.folder);
    uint32_t step = 0, batch = 0, announced = 0;
    uint32_t status = 0xFFFFFFFFu;
    FcStats stats = {};
    for (;;) {
        // The user quit (a signal or the desktop's close): no more steps.
        if (EvtIsStopping()) {
            DnSplashClose();
            return 0;
        }
        switch (step) {
        case 0: {
            seam.fcFlush();
            status = seam.fcGetServerState(&announced);
            if (seam.fcGetStats(&stats) >= kFcStatusDone && status < kFcStatusDone)
                seam.fcGetServerState(&announced);
            if (status > kFcStatusDone) {
                step = 6;
            } else if (StatusDone(status)) {
                const bool differ = announced != ConstManifestGetVersion();
                if (differ && !TestSideFile())
                    return 0;
                step = (installMode || differ) ? 1 : 3;
            }
            break;
        }
        case 1:
            if (!batch)
                batch = seam.fcRequestDependencyFile();
            status = QueryBatch(batch, &stats);
            if (status > kFcStatusDone) {
                batch = 0;
                step = 6;
            } else if (StatusDone(status)) {
                batch = 0;
                step = 2;
            }
            break;
        case 3:
            if (rebuild || installMode) {
                DnSplashClose();
                if (!seam.discInstall())
                    return 0;
            }
            step = 4;
            break;
        case 4: {
            if (!batch) {
                uint32_t count = 0;
                const uint32_t *ids = ConstManifestGet(0, &count);
                batch = seam.fcQueueFiles(ids, count, imageMode ? 0x42 : 0x02);
            }
            status = QueryBatch(batch, &stats);
            if (status > kFcStatusDone) {
                step = 6;
            } else if (StatusDone(status)) {
                batch = 0;
                step = 5;
            }
            break;
        }
        default:
            break;
        }

        // The display part.
        if (!s.window) {
            if (installMode)
                s.window = new DnSplashInstall;
            else
                s.window = new DnSplashUpdate;
        }
        ASSERTMSG(status != 0xFFFFFFFFu, "DnSplash: no status");
        if (!s.window->Update(status, &stats)) {
            DnSplashClose();
            return 0;
        }
        if (step == 2 && s.window->IsReady()) {
            if (seam.installClientFile(announced))
                return 0;
            // The hand-off failed: the user is told, and the program ends
            // with a failure code once the screen is closed.
            ExeSetExitCode(1);
            if (installMode)
                static_cast<DnSplashInstall *>(s.window)->ShowInstallFailure();
            else
                static_cast<DnSplashUpdate *>(s.window)->ShowFailure(kTextFailed);
            step = 6;
        } else if (step == 5) {
            OsWindowRepaint(s.window);
            return !imageMode;
        }
        seam.sleep(kStepMs);
    }
}

void DnSplashClose() {
    delete g_splash.window;
    g_splash.window = nullptr;
}

uint32_t DnInstallClientFile(uint32_t fileId) {
    uint32_t error = 0;
    HFile file = FileOpenId(fileId, kFileRead, &error);
    ASSERTMSG(file, "DnSplash: the program file is missing");
    uint32_t size = 0;
    void *data = FileReadAll(file, &size);
    CArray<uint8_t> image;
    ArraySetCount(&image, size, 0);
    if (size)
        memcpy(image.data, data, size);
    FileFreeData(file, data);
    HandleClose(HandleOf(file));

    char16_t target[kOsMaxPath];
    if (!PathCombine(target, g_splash.folder, u"Vd", kOsMaxPath))
        return 0;
    // Bytes from whoever answered as a file server, checked only by a CRC:
    // nothing but a copy of this very program is run until releases are signed.
    char16_t exe[kOsMaxPath];
    OsGetExePath(exe, kOsMaxPath);
    CArray<uint8_t> own;
    if (!size || !OsPatchReadFile(exe, &own) || own.Count() != size || memcmp(own.data, image.data, size) != 0) {
        // Nothing keeps a refused image: the next start fetches it again.
        LogPrintf(2, "Update image not verified; removed from the archive");
        FcDeleteFile(fileId);
        return 0;
    }
    if (g_splash.installMode)
        return InInstall(image.data, size, target) != 0;
    OsPatchStart(image.data, size, target);
    return 1;
}

uint32_t DnShowInstallPrompt(const char16_t *installedPath, uint32_t uninstallOption) {
    auto *prompt = new DnInstallPrompt(installedPath, uninstallOption);
    uint32_t choice = 3;
    while (prompt->choice == DnInstallPrompt::kNoChoice) {
        if (!OsWindowPump(1))
            break;
    }
    if (prompt->choice != DnInstallPrompt::kNoChoice)
        choice = prompt->choice;
    delete prompt;
    return choice;
}

uint32_t DnRunInstallPrompt(const char16_t *installedPath, uint32_t uninstallOption) {
    return DnShowInstallPrompt(installedPath, uninstallOption);
}

const char16_t *DnSplashFolder() {
    return g_splash.folder;
}

DnSplashWindow *DnSplashGetWindow() {
    return g_splash.window;
}
