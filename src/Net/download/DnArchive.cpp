// The data archive the downloader owns for the whole run, the repair window
// it shows while the archive repairs itself, and the copy of an install disc
// set into it with its window (the windows are Dlg/DlgArchive.h).
#include <cstring>

#include "Dlg/DlgApi.h"
#include "Dlg/DlgArchive.h"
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
#include "Net/download/DnInt.h"

namespace {

constexpr uint32_t kAttempts = 10;
constexpr uint32_t kRetryMs = 500;
constexpr uint32_t kOpenFlags = kFileRead | kFileWrite;
constexpr uint32_t kTextOpenFailed = 10;

struct ArchiveState {
    HArchive archive = nullptr;
    void *engine = nullptr;
    int32_t references = 0;
    DlgRepair *repair = nullptr;
};
ArchiveState g_archive;

void RepairProgress(uint32_t done, uint32_t total) {
    if (done != total) {
        if (!g_archive.repair)
            g_archive.repair = new DlgRepair;
        g_archive.repair->Show(total ? uint32_t(uint64_t(done) * 4096 / total) : 0);
        OsWindowPump(0);
    } else if (g_archive.repair) {
        g_archive.repair->Show(4096);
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

uint32_t g_prompting = 0;
uint32_t g_lastPercent = 0;

// Asks for disc d; false when the user closed the window.
bool Prompt(DlgDisc *dialog, uint32_t disc) {
    g_prompting = disc;
    dialog->ShowPrompt(disc);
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
        dialog->Layout(DnSeam().now());
    g_prompting = 0;
    return answered;
}

struct CopyContext {
    DlgDisc *dialog;
};

// Called under the file lock: it draws and pumps the dialog windows only.
uint32_t CopyProgress(void *user, uint64_t done, uint64_t total) {
    DlgDisc *d = static_cast<CopyContext *>(user)->dialog;
    if (d->ShowCopy(DnSeam().now(), done, total))
        g_lastPercent = d->percent;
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
    auto *dialog = new DlgDisc(DnSeam().now());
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
