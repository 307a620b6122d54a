// The data archive the downloader owns for the whole run, its repair window,
// and the copy of an install disc set into it.
#include <algorithm>
#include <cstring>

#include "Dlg/DlgApi.h"
#include "App/InApi.h"
#include "Base/exe/ExeArchive.h"
#include "Base/rtl/ExeBase.h"
#include "Base/exe/ExeFile.h"
#include "Base/os/OsApi.h"
#include "Base/files/File.h"
#include "Base/os/OsPathShown.h"
#include "Base/rtl/Log.h"
#include "Base/os/Path.h"
#include "Base/files/Profile.h"
#include "Base/rtl/Str.h"
#include "Const/ConstApi.h"
#include "Net/download/DnApi.h"
#include "Dlg/DnDlg.h"
#include "Net/download/DnInt.h"

namespace {

constexpr uint32_t kAttempts = 10;
constexpr uint32_t kRetryMs = 500;
constexpr uint32_t kOpenFlags = kFileRead | kFileWrite;
constexpr uint32_t kTextOpenFailed = 10;
constexpr uint32_t kTextRepairing = 7;
constexpr uint32_t kTextInstalling = 24;
constexpr uint32_t kTextInsertDisc = 25;
constexpr uint32_t kTextVirusScanner = 26;
constexpr uint32_t kTextOk = 13;
constexpr uint32_t kProgressMs = 500;
constexpr uint32_t kDark = 0xFF464646;
constexpr uint32_t kLight = 0xFFE0E0E0;

// The repair window: the logo and a progress bar (control 1).
class DnRepairDialog : public DnDlg {
public:
    DnRepairDialog() : DnDlg("Vendral", 512, 360, kDnDlgStyleCaption) {
        DnDlgAdd(this, {DnCtlStripes({0, 0, 512, 360}), DnCtlLogo(*this, {28, 50, 488, 186}),
                        DnCtlLabel(0, {80, 298, 404, 326}, kDark, kDnFontLarge, ConstTxtEmbGet(kTextRepairing)),
                        DnCtlProgressBar(1, {80, 330, 404, 334}, kDark)});
    }
};

struct ArchiveState {
    HArchive archive = nullptr;
    void *engine = nullptr;
    int32_t references = 0;
    DnRepairDialog *repair = nullptr;
};
ArchiveState g_archive;

void ShowRepair(uint32_t value) {
    DnDlgSetValue(g_archive.repair, 1, value);
    OsWindowRepaint(g_archive.repair);
}

void RepairProgress(uint32_t done, uint32_t total) {
    if (done != total) {
        if (!g_archive.repair)
            g_archive.repair = new DnRepairDialog;
        ShowRepair(total ? uint32_t(uint64_t(done) * 4096 / total) : 0);
        OsWindowPump(0);
    } else if (g_archive.repair) {
        ShowRepair(4096);
        delete g_archive.repair;
        g_archive.repair = nullptr;
    }
}

bool ArchivePath(char16_t *out) {
    char16_t dir[kOsMaxPath], name[kOsMaxPath];
    OsGetProgramDir(dir, kOsMaxPath);
    StrCopyW(name, ProductGetShortName(), kOsMaxPath);
    StrAppendW(name, u".dat", kOsMaxPath);
    return dir[0] && PathCombine(out, dir, name, kOsMaxPath);
}

}  // namespace

uint32_t DnArchiveOpen(uint32_t create) {
    ArchiveState &s = g_archive;
    ++s.references;
    if (s.archive || !create)
        return 1;
    char16_t path[kOsMaxPath];
    if (!ArchivePath(path))
        path[0] = 0;
    const DnSeams &seam = DnSeam();
    for (uint32_t attempt = 0; attempt < kAttempts && path[0]; ++attempt) {
        uint32_t error = 0;
        HArchive archive = ArchiveOpen(path, kOpenFlags, &error, RepairProgress);
        if (archive) {
            OsFileGrantAll(path);
            FileSetDefaultArchive(archive);
            s.engine = ArchiveGetEngine(HandleOf(archive));
            s.archive = archive;
            return 1;
        }
        LogPrintf(1, "DnArchive: cannot open the archive (%u), attempt %u", error, attempt + 1);
        if (attempt == 0 && !seam.requireAdmin())
            return 0;
        seam.sleep(kRetryMs);
    }
    char16_t shown[kOsMaxPath];
    OsPathToShown(path, shown, kOsMaxPath);
    char text[520];
    StrPrintfA(text, sizeof text, StrRuntimeFormat(ConstTxtEmbGet(kTextOpenFailed)), static_cast<const char16_t *>(shown));
    LogPrintf(2, "%s", text);
    DnShowError(text);
    return 0;
}

void DnArchiveRelease() {
    ArchiveState &s = g_archive;
    ASSERTMSG(s.references > 0, "DnArchive: released more often than opened");
    if (--s.references || !s.archive)
        return;
    ArchiveFlush(s.archive, 1);
    FileSetDefaultArchive(nullptr);
    HandleClose(HandleOf(s.archive));
    s.archive = nullptr;
    s.engine = nullptr;
}

void DnArchiveCommit(uint32_t autoCommit) {
    ArchiveState &s = g_archive;
    ASSERTMSG(s.archive, "DnArchive: not open");
    ASSERTMSG(s.references > 0, "DnArchive: not referenced");
    ArchiveFlush(s.archive, autoCommit);
}

HArchive DnArchiveHandle() {
    ASSERTMSG(g_archive.archive, "DnArchive: not open");
    return g_archive.archive;
}

void *DnArchiveGetEngine() {
    ArchiveState &s = g_archive;
    ASSERTMSG(s.archive, "DnArchive: not open");
    ASSERTMSG(s.references > 0, "DnArchive: not referenced");
    return s.engine;
}

// ---------------------------------------------------------------------------
// Disc install
// ---------------------------------------------------------------------------

namespace {

class DnDiscDialog : public DnDlg {
public:
    DnDiscDialog() : DnDlg("Vendral", 512, 360, kDnDlgStyleClose) { Layout(); }

    // The normal layout; its bar starts empty, so the next progress call
    // shows the copy at once.
    void Layout() {
        lastUpdate = DnSeam().now() - kProgressMs;
        DnDlgRemoveAll(this);
        DnDlgAdd(this, {DnCtlStripes({0, 0, 512, 360}), DnCtlLogo(*this, {28, 50, 488, 186}),
                        DnCtlLabel(0, {28, 234, 484, 254}, kLight, kDnFontBold, ConstTxtEmbGet(kTextInstalling)),
                        DnCtlPercentBar(2, {28, 254, 484, 278}, kDark, kLight),
                        DnCtlLabel(0, {56, 310, 484, 350}, kLight, kDnFontWrap | kDnFontBold,
                                   ConstTxtEmbGet(kTextVirusScanner))});
    }

    void OnDeviceChange(uint32_t arrived) override {
        if (arrived)
            discArrived = true;
    }
    void OnControl(uint32_t id) override {
        if (id == 1)
            ok = true;
    }

    uint64_t earlierBytes = 0;
    uint64_t discBytes = 0;
    uint64_t allBytes = 0;
    uint32_t lastUpdate = 0;
    bool ok = false;
    bool discArrived = false;
};

uint32_t g_prompting = 0;
uint32_t g_lastPercent = 0;

// Asks for disc d; false when the user closed the window.
bool Prompt(DnDiscDialog *dialog, uint32_t disc) {
    g_prompting = disc;
    char text[256];
    StrPrintfA(text, sizeof text, StrRuntimeFormat(ConstTxtEmbGet(kTextInsertDisc)), disc);
    DnDlgRemoveAll(dialog);
    DnDlgAdd(dialog, {DnCtlStripes({0, 0, 512, 360}), DnCtlLogo(*dialog, {28, 50, 488, 186}),
                      DnCtlStripes({0, 230, 512, 360}),
                      DnCtlLabel(0, {28, 250, 484, 300}, kLight, kDnFontWrap | kDnFontMedium, text),
                      DnCtlButton(1, {350, 308, 484, 332}, kDark, kLight, kDnFontVCenter, ConstTxtEmbGet(kTextOk))});
    dialog->ok = false;
    dialog->discArrived = false;
    bool answered = false;
    for (;;) {
        if (!OsWindowPump(0))
            break;
        if (dialog->ok || dialog->discArrived) {
            dialog->discArrived = false;
            answered = true;
            break;
        }
        DnSeam().sleep(10);
    }
    if (answered)
        dialog->Layout();
    g_prompting = 0;
    return answered;
}

struct CopyContext {
    DnDiscDialog *dialog;
};

// Called under the file lock: it draws and pumps the dialog windows only.
uint32_t CopyProgress(void *user, uint64_t done, uint64_t total) {
    DnDiscDialog *d = static_cast<CopyContext *>(user)->dialog;
    const uint32_t now = DnSeam().now();
    if (now - d->lastUpdate >= kProgressMs) {
        // The byte counts come from the disc: a zero total shows 0, and
        // counts that do not add up only clamp the display.
        double percent = 0;
        if (total && d->allBytes) {
            const double share = double(std::min(done, total)) / double(total);
            percent = (share * double(d->discBytes) / double(d->allBytes) +
                       double(d->earlierBytes) / double(d->allBytes)) * 100.0;
        }
        percent = std::clamp(percent, 0.0, 100.0);
        g_lastPercent = uint32_t(percent);
        DnDlgSetValue(d, 2, g_lastPercent);
        d->lastUpdate = now;
        OsWindowRepaint(d);
    }
    return OsWindowPump(0);
}

bool DiscArchivePath(const char16_t *folder, uint32_t disc, char16_t *out) {
    char16_t name[64];
    if (disc == 1)
        StrCopyW(name, ProductGetShortName(), 64);
    else
        StrPrintfW(name, 64, u"%s%u", ProductGetShortName(), disc);
    if (!PathCombine(out, folder, name, kOsMaxPath))
        return false;
    if (!OsPathFindExt(out)[0])
        StrAppendW(out, u".dat", kOsMaxPath);
    return true;
}

struct DiscValues {
    uint32_t discBytes, allBytes, disc, discs, chapter;
};

DiscValues ReadValues(HProfile profile) {
    DiscValues v;
    v.discBytes = ProfileGetUint(profile, u"CDROM", u"Bytes", 1, 0);
    v.allBytes = ProfileGetUint(profile, u"CDROM", u"Bytes", 1, 1);
    v.disc = ProfileGetUint(profile, u"CDROM", u"Disc", 1, 0);
    v.discs = ProfileGetUint(profile, u"CDROM", u"Disc", 1, 1);
    v.chapter = ProfileGetUint(profile, u"CDROM", u"Chapter", 0, 0);
    return v;
}

}  // namespace

uint32_t DnDiscInstall() {
    char16_t folder[kOsMaxPath];
    InGetCdPath(kOsMaxPath, folder);
    if (!folder[0])
        return 1;
    char16_t iniPath[kOsMaxPath];
    if (!PathCombine(iniPath, folder, u"..\\CDROM.ini", kOsMaxPath))
        return 1;
    g_lastPercent = 0;
    auto *dialog = new DnDiscDialog;
    uint32_t discs = 0, chapter = 0;
    uint64_t allBytes = 0, earlier = 0;
    bool cancelled = false;
    for (uint32_t d = 1;; ++d) {
        // The description is read afresh after every prompt: the disc may
        // have changed under the same name.
        DiscValues v = {};
        bool read = false;
        while (!cancelled && !read) {
            HProfile profile = ProfileCreate();
            const bool loaded = ProfileLoad(profile, iniPath) != 0;
            if (loaded)
                v = ReadValues(profile);
            HandleClose(HandleOf(profile));
            if (!loaded) {
                cancelled = !Prompt(dialog, d);
                continue;
            }
            if (!allBytes)
                allBytes = v.allBytes;
            if (!discs)
                discs = v.discs;
            if (!chapter)
                chapter = v.chapter;
            if (v.disc == d && v.chapter == chapter)
                read = true;
            else
                cancelled = !Prompt(dialog, d);
        }
        if (cancelled)
            break;

        char16_t discPath[kOsMaxPath];
        if (!DiscArchivePath(folder, d, discPath)) {
            cancelled = true;
            break;
        }
        ASSERTMSG(g_archive.archive, "DnArchive: the local archive is not open");
        HArchive disc = nullptr;
        while (!cancelled) {
            uint32_t error = 0;
            disc = ArchiveOpen(discPath, kFileRead, &error, nullptr);
            if (disc)
                break;
            cancelled = !Prompt(dialog, d);
        }
        if (cancelled)
            break;
        dialog->earlierBytes = earlier;
        dialog->discBytes = v.discBytes;
        dialog->allBytes = allBytes;
        if (earlier >= allBytes)
            LogPrintf(1, "DnDisc: the disc set's byte counts do not add up (%llu of %llu)",
                      static_cast<unsigned long long>(earlier), static_cast<unsigned long long>(allBytes));
        LogPrintf(1, "DnDisc: copying disc %u", d);
        auto *source = static_cast<CExeArchiveFile *>(ArchiveGetEngine(HandleOf(disc)));
        CArray<ArchiveExportRecord> records(64);
        ExeFileArchiveExport(source, &records);
        CopyContext context = {dialog};
        uint32_t copyCancelled = 0;
        ExeFileArchiveCopy(source, static_cast<CExeArchiveFile *>(g_archive.engine), &records, CopyProgress,
                           &context, &copyCancelled);
        ArrayDestroy(&records);
        HandleClose(HandleOf(disc));
        if (copyCancelled) {
            cancelled = true;
            break;
        }
        if (d >= discs) {
            InSetChapter(chapter);
            break;
        }
        earlier += v.discBytes;
    }
    delete dialog;
    return cancelled ? 0 : 1;
}

#if VD_TEST_BUILD
uint32_t DnDiscPromptingForTest() {
    return g_prompting;
}

uint32_t DnDiscLastPercentForTest() {
    return g_lastPercent;
}
#endif
