// The installation's texts, identity and product values.
#include "App/InApi.h"
#include "App/InAction.h"
#include "App/InPriv.h"

#include <cstring>

#include "Base/os/OsApi.h"
#include "Base/os/OsPatch.h"
#include "Base/rtl/Log.h"
#include "Base/os/Path.h"
#include "Base/rtl/Str.h"

namespace {

// Keeps the installation's texts, identity and registry key name in one process-wide object, and
// reads, writes and removes the product's registry values with it. InInit fills the object once
// and must run first, as the key name and the texts are refused before it. Reads try the user's
// root and then the machine's, while writes go to the roots that already hold a "Path" value.
// InInstall and InUninstall build the same kind of action list from a path; the one runs it, the
// other undoes it.
struct Installer {
    bool initialised = false;
    const char *texts[kInStringCount] = {};
    uint8_t guid[kInGuidBytes] = {};
    char16_t productKey[kOsMaxPath] = {};
    char16_t displayName[kOsMaxPath] = {};
};

Installer &State() {
    static Installer installer;
    return installer;
}

const char16_t *ProductKey() {
    return InProductKey();
}

// The user's root first, then the machine's.
struct RootRow {
    OsRegKey *root;
    uint32_t found;
};
const RootRow kReadOrder[] = {
    {kOsRegCurrentUser, kInFoundUser},
    {kOsRegLocalMachine, kInFoundMachine},
};

bool RootHoldsPath(OsRegKey *root);

// The first root whose read succeeds wins, so a user's value hides the machine's. Success is
// judged by the read status alone: an empty string that reads well still counts as found, which is
// why callers that need a path also test its first character.
uint32_t ReadProductString(const char16_t *name, uint32_t size, char16_t *out) {
    ASSERT(out && size > 0);
    out[0] = 0;
    for (const RootRow &row : kReadOrder) {
        OsRegKey *key = OsRegOpenKey(row.root, ProductKey(), kOsRegKeyRead);
        const bool read = key && OsRegReadString(key, name, size, out) == 0;
        OsRegCloseKey(key);
        if (read)
            return row.found;
    }
    out[0] = 0;
    return kInFoundNowhere;
}

// Writes a value into every root that holds the installation's "Path".
void WriteWherePathIs(const char16_t *name, const char16_t *text, uint32_t number) {
    // Each root is judged on its own: with "Path" in both, both are written, and with it in
    // neither, the call does nothing and reports nothing. A non-null text is stored as a string,
    // otherwise the number is stored as a dword.
    for (const RootRow &row : kReadOrder) {
        if (!RootHoldsPath(row.root))
            continue;
        OsRegKey *key = OsRegCreateKey(row.root, ProductKey(), kOsRegKeyAllAccess);
        if (text)
            OsRegWriteString(key, name, text);
        else
            OsRegWriteDword(key, name, number);
        OsRegCloseKey(key);
    }
}

// The return value, not *value, tells whether something was found: a stored 0 gives 0 with the
// root's code, a missing value gives 0 with kInFoundNowhere.
uint32_t ReadProductDword(const char16_t *name, uint32_t *value) {
    *value = 0;
    for (const RootRow &row : kReadOrder) {
        OsRegKey *key = OsRegOpenKey(row.root, ProductKey(), kOsRegKeyRead);
        const uint32_t read = OsRegReadDword(key, name, value);
        OsRegCloseKey(key);
        if (read)
            return row.found;
    }
    return kInFoundNowhere;
}

bool RootHoldsPath(OsRegKey *root) {
    OsRegKey *key = OsRegOpenKey(root, ProductKey(), kOsRegKeyRead);
    char16_t path[kOsMaxPath];
    const bool found = key && OsRegReadString(key, u"Path", kOsMaxPath, path) == 0;
    OsRegCloseKey(key);
    return found;
}

}  // namespace

void InInit(const char *const *texts, const uint8_t *guid) {
    Installer &s = State();
    ASSERTMSG(!s.initialised, "InInstall: InInit called twice");
    ASSERT(texts && guid);
    // The pointers are kept, not the characters, so the strings must stay alive as long as texts
    // are queried; the array that carries them may go.
    for (uint32_t i = 0; i < kInStringCount; ++i)
        s.texts[i] = texts[i];
    memcpy(s.guid, guid, sizeof s.guid);
    StrCopyW(s.productKey, u"Software\\Tolvaric\\", kOsMaxPath);
    StrAppendW(s.productKey, ProductGetName(), kOsMaxPath);
    OsAnsiToWide(s.displayName, texts[0], kOsMaxPath);
    s.initialised = true;
}

const char16_t *InProductKey() {
    ASSERTMSG(State().initialised, "InInstall: query before InInit");
    return State().productKey;
}

void InStringGetWide(uint32_t index, uint32_t size, char16_t *out) {
    ASSERT(out && size > 0);
    OsAnsiToWide(out, InStringGet(index), static_cast<int32_t>(size));
}

const char16_t *InGetDisplayName() {
    ASSERTMSG(State().initialised, "InInstall: query before InInit");
    return State().displayName;
}

const char *InStringGet(uint32_t index) {
    ASSERTMSG(State().initialised, "InInstall: query before InInit");
    ASSERTMSG(index < kInStringCount, "InString");
    return State().texts[index];
}

int32_t InGetTerritory() {
    uint32_t value;
    if (ReadProductDword(u"Territory", &value) == kInFoundNowhere)
        return -1;
    return static_cast<int32_t>(value);
}

void InSetTerritory(uint32_t value) {
    WriteWherePathIs(u"Territory", nullptr, value);
}

void InSetChapter(uint32_t chapter) {
    char16_t name[32];
    StrPrintfW(name, 32, u"Chapter %u", chapter);
    WriteWherePathIs(name, u"1", 0);
}

uint32_t InReadInstallPath(uint32_t size, char16_t *out) {
    return ReadProductString(u"Path", size, out);
}

void InGetInstallPath(uint32_t size, char16_t *out) {
    ASSERT(out && size > 0);
    char16_t stored[kOsMaxPath];
    // The raw value needs its own buffer because out receives the resolved form. A missing, an
    // empty and an unresolvable path all end as an empty string.
    if (InReadInstallPath(kOsMaxPath, stored) == kInFoundNowhere || !stored[0] ||
        !OsGetFullPath(out, stored, size))
        out[0] = 0;
}

void InGetCdPath(uint32_t size, char16_t *out) {
    ReadProductString(u"CD", size, out);
}

void InGetRetailerPage(uint32_t retailer, uint32_t size, char *out) {
    ASSERT(out && size > 0);
    out[0] = 0;
    char16_t page[512];
    // Retailer 0 reads RetailerPage1 and 1 reads RetailerPage2; from 2 on the registry is not
    // asked and the page stays empty.
    if (retailer > 1 || ReadProductString(retailer ? u"RetailerPage2" : u"RetailerPage1", 512, page) == kInFoundNowhere)
        return;
    StrToUtf8(out, page, size);
}

uint32_t InInstall(const void *data, uint32_t size, const char16_t *targetPath) {
    ASSERT(data && size > 0 && targetPath);
    // Over the running program the image goes beside it, and the hand-off
    // puts it in place once this process has ended.
    char16_t writePath[kOsMaxPath];
    char16_t self[kOsMaxPath];
    OsGetExePath(self, kOsMaxPath);
    // If the target is the running program and ends in game.exe, writePath ends in game.tmp; for
    // another target both paths are equal.
    if (StrCompareW(self, targetPath) == 0) {
        if (!PathSetExt(writePath, targetPath, u".tmp", kOsMaxPath))
            return 0;
    } else {
        StrCopyW(writePath, targetPath, kOsMaxPath);
    }
    InActionList actions;
    InBuildActions(&actions, targetPath, writePath, data, size);
    if (!InRunActions(&actions))
        return 0;
    OsPatchStart(data, size, writePath);
    return 1;
}

void InUninstall() {
    char16_t path[kOsMaxPath];
    // This must be read before the keys are deleted: the path rebuilds the action list, and the
    // root it was found in decides the scope to undo.
    const uint32_t found = InReadInstallPath(kOsMaxPath, path);
    if (found == kInFoundNowhere || !path[0])
        return;
    InActionList actions;
    InBuildActions(&actions, path, path, nullptr, 0);
    InUndoActions(&actions, found == kInFoundUser ? kInScopeUser : kInScopeMachine);
    OsRegDeleteKey(kOsRegLocalMachine, ProductKey());
    OsRegDeleteKey(kOsRegCurrentUser, ProductKey());
    char16_t text[kOsMaxPath], caption[kOsMaxPath];
    InStringGetWide(14, kOsMaxPath, text);
    InStringGetWide(0, kOsMaxPath, caption);
    InMessageBox(text, caption, kInBoxOk);
}

void InGetUserFolder(char16_t *out, uint32_t outChars) {
    ASSERTMSG(State().initialised, "InInstall: query before InInit");
    ASSERT(out && outChars >= kOsMaxPath);
    char16_t documents[kOsMaxPath];
    OsGetPersonalDir(documents, kOsMaxPath);
    char16_t name[kOsMaxPath];
    OsAnsiToWide(name, InStringGet(0), kOsMaxPath);
    // Without a documents folder the result is empty rather than the bare display name, which
    // would be a relative path.
    if (!documents[0] || !PathCombine(out, documents, name, outChars))
        out[0] = 0;
}

#if VD_TEST_BUILD
void InResetForTest() {
    // The one object is overwritten in place, so pointers handed out earlier by InProductKey or
    // InGetDisplayName stay valid but now read as empty strings.
    State() = Installer{};
}
#endif
