// The installation's texts, identity and product values.
#include "App/InApi.h"
#include "App/InPriv.h"

#include <cstring>

#include "Base/os/OsApi.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"

namespace {

struct Installer {
    bool initialised = false;
    const char *texts[kInStringCount] = {};
    uint8_t guid[kInGuidBytes] = {};
    char16_t productKey[kOsMaxPath] = {};
};

Installer &State() {
    static Installer installer;
    return installer;
}

const char16_t *ProductKey() {
    ASSERTMSG(State().initialised, "InInstall: query before InInit");
    return State().productKey;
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
    for (uint32_t i = 0; i < kInStringCount; ++i)
        s.texts[i] = texts[i];
    memcpy(s.guid, guid, sizeof s.guid);
    StrCopyW(s.productKey, u"Software\\Tolvaric\\", kOsMaxPath);
    StrAppendW(s.productKey, ProductGetName(), kOsMaxPath);
    s.initialised = true;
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
    for (const RootRow &row : kReadOrder) {
        if (!RootHoldsPath(row.root))
            continue;
        OsRegKey *key = OsRegCreateKey(row.root, ProductKey(), kOsRegKeyAllAccess);
        OsRegWriteDword(key, u"Territory", value);
        OsRegCloseKey(key);
    }
}

void InGetUserFolder(char16_t *out, uint32_t outChars) {
    ASSERTMSG(State().initialised, "InInstall: query before InInit");
    ASSERT(out && outChars >= kOsMaxPath);
    char16_t documents[kOsMaxPath];
    OsGetPersonalDir(documents, kOsMaxPath);
    char16_t name[kOsMaxPath];
    OsAnsiToWide(name, InStringGet(0), kOsMaxPath);
    if (!documents[0] || !PathCombine(out, documents, name, outChars))
        out[0] = 0;
}

void InResetForTest() {
    State() = Installer{};
}
