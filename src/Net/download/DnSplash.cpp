// The start-up splash: the step machine that checks the build against the
// one the file servers announce, fetches and hands over the program when
// they differ (or when installing), optionally rebuilds the archive from
// discs and fetches the start-up manifest, with the install or update
// splash window (Dlg/DlgSplash.h) showing what happens, fed from the file
// cache client. Also the start-up's entry to the install prompt.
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
#include "Base/rtl/Array.h"
#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Base/os/Path.h"
#include "Const/ConstApi.h"
#include "Net/download/DnApi.h"
#include "Dlg/DlgApi.h"
#include "Net/download/DnInt.h"
#include "Net/download/DnSplash.h"
#include "Net/filecache/FcApi.h"

namespace {

constexpr uint32_t kStepMs = 10;
// The client profile's record of a refused program image and of the build
// that refused it.
constexpr const char16_t *kRefusedKey = u"RefusedUpdate";
constexpr const char16_t *kRefusedByKey = u"RefusedBy";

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

}  // namespace

// ---------------------------------------------------------------------------
// The feed of the windows
// ---------------------------------------------------------------------------
uint32_t DnSplashFeed::Now() const {
    return DnSeam().now();
}

bool DnSplashFeed::Connected() const {
    return m_status == kFcStatusConnected || m_status == kFcStatusDone;
}

bool DnSplashFeed::Failed() const {
    return m_status > kFcStatusDone;
}

bool DnSplashFeed::DataFailed() const {
    return Failed() && DnSeam().fcFailedOnData();
}

DlgSplashValues DnSplashFeed::Values() const {
    DlgSplashValues v;
    DnTrackStatus(m_status, m_progress, &v.signature, &v.percent, &v.fraction, &v.phase, &v.bytes, &v.speed,
                  &v.filesLeft);
    return v;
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

namespace {

// The files step 4 fetches: the start-up manifest, or the caller's list.
struct FetchList {
    const uint32_t *ids;
    uint32_t count;
};

uint32_t RunSteps(uint32_t firstStep, uint32_t installMode, uint32_t imageMode, uint32_t rebuild, FetchList fetch) {
    SplashState &s = g_splash;
    const DnSeams &seam = DnSeam();
    uint32_t step = firstStep, batch = 0, announced = 0;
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
                // An image this build refused is not fetched again at every
                // start: the build goes on as if the servers announced it.
                bool differ = announced != ConstManifestGetVersion();
                if (differ && announced == seam.refusedUpdate()) {
                    LogReport(1, __FILE__, __LINE__, "Update %u was refused by this build; not fetched again",
                              announced);
                    differ = false;
                }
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
            if (!batch)
                batch = seam.fcQueueFiles(fetch.ids, fetch.count, imageMode ? 0x42 : 0x02);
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
                s.window = new DnSplashInstall(s.folder);
            else
                s.window = new DnSplashUpdate;
        }
        ASSERTMSG(status != 0xFFFFFFFFu, "DnSplash: no status");
        if (!s.window->Update(DnSplashFeed(status, &stats))) {
            // Closed on the failure screen: the program gave up (in image
            // mode too), which its exit code says.
            if (step == 6)
                ExeSetExitCode(1);
            DnSplashClose();
            return 0;
        }
        if (step == 2 && s.window->IsReady()) {
            if (seam.installClientFile(announced))
                return 0;
            // The hand-off failed: the user is told, and the program ends
            // with a failure code once the screen is closed.
            ExeSetExitCode(1);
            s.window->ShowHandOffFailure();
            step = 6;
        } else if (step == 5) {
            OsWindowRepaint(s.window);
            return !imageMode;
        }
        seam.sleep(kStepMs);
    }
}

}  // namespace

uint32_t DnSplashRun(uint32_t installMode, uint32_t imageMode, uint32_t rebuild) {
    SplashState &s = g_splash;
    s.installMode = installMode;
    if (installMode && !DnSeam().requireAdmin())
        return 0;
    InFolderGetDefault(kOsMaxPath, s.folder);
    FetchList manifest{};
    manifest.ids = ConstManifestGet(0, &manifest.count);
    return RunSteps(0, installMode, imageMode, rebuild, manifest);
}

uint32_t DnFetchFiles(uint32_t count, const uint32_t *ids) {
    if (!count)
        return 1;
    if (DnIsDisabled())
        return 0;
    return RunSteps(4, 0, 0, 0, FetchList{ids, count});
}

void DnSplashClose() {
    delete g_splash.window;
    g_splash.window = nullptr;
}

uint32_t DnInstallClientFile(uint32_t fileId) {
    uint32_t error = 0;
    HFile file = FileOpenId(fileId, kFileRead, &error);
    // Fetched data, not the program's own: an image that did not arrive (or
    // was dropped again) fails the hand-off.
    if (!file) {
        LogPrintf(2, "Update image %u is not in the archive (error %u)", fileId, error);
        return 0;
    }
    uint32_t size = 0;
    void *data = FileReadAll(file, &size);
    CArray<uint8_t> image;
    ArraySetCount(&image, data ? size : 0, 0);
    if (data && size)
        memcpy(image.data, data, size);
    if (data)
        FileFreeData(file, data);
    else
        size = 0;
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
        // The refusal is remembered for this build (the image is the
        // announced one's): the next start does not fetch it again.
        LogPrintf(2, "Update image not verified; removed from the archive");
        FcDeleteFile(fileId);
        FcProfileSetUint(kRefusedKey, fileId);
        FcProfileSetUint(kRefusedByKey, ConstManifestGetVersion());
        return 0;
    }
    if (g_splash.installMode)
        return InInstall(image.data, size, target) != 0;
    OsPatchStart(image.data, size, target);
    return 1;
}

uint32_t DnRefusedUpdate() {
    if (FcProfileGetUint(kRefusedByKey, 0) != ConstManifestGetVersion())
        return 0;
    return FcProfileGetUint(kRefusedKey, 0);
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
