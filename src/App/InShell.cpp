// The installer's view of the desktop: shell folders, starting programs, the
// rights and platform questions, and the message boxes and dialog texts it
// borrows from the dialog layer above it.
#include <atomic>

#include "App/InApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Log.h"
#include "Base/os/Path.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatFile.h"
#include "Platform/PlatProcess.h"

namespace {

// The folder without its final separator.
void Trim(char16_t *path) {
    uint32_t n = StrLenW(path);
    // The loop stops at one character so that the root "\" survives; "\opt\" becomes "\opt".
    while (n > 1 && path[n - 1] == u'\\')
        path[--n] = 0;
}

bool FromEnvOrHome(const char *variable, const char16_t *sub, const char16_t *homeSub, char16_t *out, uint32_t size) {
    // HOME is tried only if the variable gives no folder, and each has its own subfolder: the
    // user's programs lie in applications under XDG_DATA_HOME, but in .local\share\applications
    // under HOME.
    return OsGetFolderFromEnv(variable, sub, out, size) || OsGetFolderFromEnv("HOME", homeSub, out, size);
}

bool IsWritableFolder(const char16_t *path) {
    // The platform call takes a native path, so a path that cannot be converted counts as not
    // writable.
    char native[kPlatMaxPath];
    return OsPathToNative(path, native, sizeof native) && PlatPathIsWritable(native);
}

bool ShellIsFolder(const char16_t *path) {
    const uint32_t attributes = OsFileGetAttributes(path);
    return attributes != kOsInvalidAttributes && (attributes & kOsAttrDirectory);
}

// Where each shell folder lies; false when the platform has none.
bool Locate(uint32_t folder, char16_t *out, uint32_t size) {
    switch (folder) {
    case kInShellPrograms:
        return OsGetFolderFromEnv("VD_SHELL_PROGRAMS", nullptr, out, size) ||
               FromEnvOrHome("XDG_DATA_HOME", u"applications", u".local\\share\\applications", out, size);
    case kInShellCommonPrograms:
        if (OsGetFolderFromEnv("VD_COMMON_PROGRAMS", nullptr, out, size))
            return true;
        StrCopyW(out, u"\\usr\\local\\share\\applications", size);
        return true;
    case kInShellDesktop:
        return FromEnvOrHome("XDG_DESKTOP_DIR", nullptr, u"Desktop", out, size);
    case kInShellProgramFiles:
        if (OsGetFolderFromEnv("VD_PROGRAM_FILES", nullptr, out, size))
            return true;
        // A VD_PROGRAM_FILES folder has already won by here. Next comes \opt if this user can
        // write to it, then a folder under HOME, so that a user without rights to \opt can still
        // be offered a place.
        if (IsWritableFolder(u"\\opt")) {
            StrCopyW(out, u"\\opt", size);
            return true;
        }
        return OsGetFolderFromEnv("HOME", u".local\\opt", out, size);
    case kInShellPersonal:
        if (size < kOsMaxPath)
            return false;
        OsGetPersonalDir(out, size);
        return out[0] != 0;
    case kInShellLocalData:
        return FromEnvOrHome("XDG_DATA_HOME", nullptr, u".local\\share", out, size);
    default:  // no common desktop, no machine-wide application data
        return false;
    }
}

uint32_t DefaultMessageBox(void *, const char16_t *text, const char16_t *caption, uint32_t) {
    LogPrintf(2, "%S: %S", caption, text);
    char line[2048];
    const uint32_t n = StrPrintfA(line, sizeof line, "%S: %S\n", caption, text);
    PlatWriteStderr(line, n);
    return kInBoxAnswerOk;
}

void DefaultSetItemText(void *, uint32_t, const char16_t *) {}

void *DefaultDialogWindow() {
    return nullptr;
}

// Without a dialog layer nobody can choose: the proposal stands.
uint32_t DefaultChooseFolder(uint32_t, char16_t *) {
    return 1;
}

constexpr InUiServices kDefaultUi = {DefaultMessageBox, DefaultSetItemText, DefaultDialogWindow, DefaultChooseFolder};
// The pointer is atomic, so one thread may replace the table while another reads it.
std::atomic<const InUiServices *> g_ui{&kDefaultUi};
#if VD_TEST_BUILD
std::atomic<uint32_t (*)()> g_isAdminForTest{nullptr};
#endif

}  // namespace

uint32_t InGetShellFolder(uint32_t folder, uint32_t size, char16_t *out) {
    ASSERT(out && size > 0);
    // The create flag travels in the same number as the folder, so it is masked off before the
    // lookup.
    const uint32_t id = folder & ~kInShellFolderCreate;
    if (!Locate(id, out, size)) {
        out[0] = 0;
        return 0;
    }
    Trim(out);
    // The desktop is the user's own: used where it exists, never made.
    if ((folder & kInShellFolderCreate) && id != kInShellDesktop && !ShellIsFolder(out))
        PathCreateDirectory(out, kPathCreateChain);
    // This is asked again after the attempt to create the folder: the test here, not the outcome
    // of PathCreateDirectory, decides, so 1 means that the folder was found.
    if (!ShellIsFolder(out)) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

uint32_t InShellExecute(const InShellExecuteInfo *info) {
    ASSERTMSG(info && info->verb && info->file, "InAnsi");
    // A name with "://" goes to the URL opener and counts as started whatever comes of it; its
    // parameters are not used.
    if (StrFindW(info->file, u"://")) {
        UrlShellOpenW(info->file);
        return 1;
    }
    char program[kPlatMaxPath];
    if (!OsPathToNative(info->file, program, sizeof program))
        return 0;
    // The parameters as a command line: blanks separate, quotes group.
    constexpr uint32_t kMaxArgs = 32;
    char args[kMaxArgs][kOsMaxPath * 3];
    // There is room for the program, 32 arguments and the closing null, 34 entries in all;
    // arguments after the 32nd are dropped.
    char *argv[kMaxArgs + 2] = {program};
    uint32_t argc = 1;
    const char16_t *cursor = info->parameters ? info->parameters : u"";
    char16_t token[kOsMaxPath];
    // The program takes argv[0], so argument n sits in argv[n] and its text in args[n - 1]. The
    // loop ends at the latest with argc at 33, which leaves argv[33] for the null.
    while (argc <= kMaxArgs && StrGetTokenW(&cursor, token, kOsMaxPath, u" \t\"")) {
        OsWideToAnsi(args[argc - 1], token, sizeof args[0]);
        argv[argc] = args[argc - 1];
        ++argc;
    }
    argv[argc] = nullptr;
    int error = 0;
    const int pid = PlatProcessStartFile(program, argv, &error);
    if (!pid) {
        LogPrintf(2, "InShellExecute(%s) failed [%d]", program, error);
        return 0;
    }
    return 1;
}

uint32_t InIsVistaOrLater() {
    return 1;
}

uint32_t InIsUacEnabled() {
    return 0;
}

uint32_t InGameExplorerVerifyAccess() {
    return 1;
}

uint32_t InIsAdmin() {
#if VD_TEST_BUILD
    if (uint32_t (*hook)() = g_isAdminForTest.load())
        return hook();
#endif
    // The superuser passes at once. Other users need write access to the program's own folder, and
    // an empty folder name counts as no rights.
    if (PlatEffectiveUid() == 0)
        return 1;
    char16_t folder[kOsMaxPath];
    OsGetProgramDir(folder, kOsMaxPath);
    Trim(folder);
    return folder[0] && IsWritableFolder(folder) ? 1 : 0;
}

#if VD_TEST_BUILD
void InSetIsAdminForTest(uint32_t (*isAdmin)()) {
    g_isAdminForTest.store(isAdmin);
}
#endif

uint32_t InRequireAdmin() {
    if (InIsAdmin())
        return 1;
    char16_t text[kOsMaxPath], caption[kOsMaxPath];
    // InStringGetWide asserts that InInit has run, so the installer needs its texts before a user
    // without rights gets here.
    InStringGetWide(5, kOsMaxPath, text);
    InStringGetWide(0, kOsMaxPath, caption);
    InMessageBox(text, caption, kInBoxOk | kInBoxIconError);
    return 0;
}

void InSetUiServices(const InUiServices *services) {
    // The table is not copied, so it must stay alive while it is set and while a call still uses
    // it.
    g_ui.store(services ? services : &kDefaultUi);
}

uint32_t InMessageBox(const char16_t *text, const char16_t *caption, uint32_t flags) {
    ASSERT(text && caption);
    // The table is loaded once, so the window and the box come from the same one even if
    // InSetUiServices swaps it in between.
    const InUiServices *ui = g_ui.load();
    return ui->messageBox(ui->dialogWindow(), text, caption, flags);
}

uint32_t InMessageBoxOwned(void *owner, const char16_t *text, const char16_t *caption, uint32_t flags) {
    ASSERT(text && caption);
    const InUiServices *ui = g_ui.load();
    // A null owner falls back to the table's own dialog window, which makes the call equal to
    // InMessageBox.
    return ui->messageBox(owner ? owner : ui->dialogWindow(), text, caption, flags);
}

uint32_t InChooseFolder(uint32_t size, char16_t *inOut) {
    return g_ui.load()->chooseFolder(size, inOut);
}

void InSetDialogTexts(void *window, uint32_t count, const uint32_t *items, const uint32_t *textIndices) {
    ASSERT(count == 0 || (items && textIndices));
    const InUiServices *ui = g_ui.load();
    // The two arrays run in parallel: items {7, 9} with text indices {3, 5} put text 3 into item 7
    // and text 5 into item 9. With a count of 0 both arrays may be null.
    for (uint32_t i = 0; i < count; ++i) {
        char16_t text[kOsMaxPath * 2];
        InStringGetWide(textIndices[i], kOsMaxPath * 2, text);
        ui->setItemText(window, items[i], text);
    }
}
