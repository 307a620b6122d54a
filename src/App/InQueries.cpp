// The installer's queries for the downloader and its UI-services table.
#include "App/InQueries.h"

#include <cstdio>

#include "Base/exe/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Const/ConstApi.h"

namespace {

// Installer texts 0 (display name) and 5, as the start-up passes them.
constexpr uint32_t kTextDisplayName = 27;
// The start-up passes the built-in messages from 27 on as the installer's texts, so text 5 is
// message 27 + 5 = 32.
constexpr uint32_t kTextNoRights = 32;

uint32_t LogMessageBox(const char *text, const char *caption, uint32_t) {
    LogPrintf(2, "%s: %s", caption ? caption : "", text ? text : "");
    char line[1024];
    const int n = snprintf(line, sizeof line, "%s: %s\n", caption ? caption : "", text ? text : "");
    // snprintf returns the length the full text would have had: for 1,500 characters the buffer
    // holds 1,023 and that many are written, while an error writes nothing.
    PlatWriteStderr(line, n < 0 ? 0 : n >= int(sizeof line) ? sizeof line - 1 : size_t(n));
    return kInAnswerOk;
}

const InUiServices kDefaultUi = {LogMessageBox};
const InUiServices *g_ui = &kDefaultUi;

uint32_t OwnIsAdmin() {
    // Nothing asks for rights on this platform until the installer's own
    // check exists: the program folder's files decide by failing.
    return 1;
}
uint32_t (*g_isAdmin)() = OwnIsAdmin;

// The key name is rebuilt from the product name on each call, so these queries do not depend on
// InInit. The buffer must have room for kOsMaxPath characters.
void ProductKey(char16_t *out) {
    StrCopyW(out, u"Software\\Tolvaric\\", kOsMaxPath);
    StrAppendW(out, ProductGetName(), kOsMaxPath);
}

bool RootHoldsPath(OsRegKey *root, const char16_t *productKey) {
    OsRegKey *key = OsRegOpenKey(root, productKey, kOsRegKeyRead);
    char16_t path[kOsMaxPath];
    const bool found = key && OsRegReadString(key, u"Path", kOsMaxPath, path) == 0;
    OsRegCloseKey(key);
    return found;
}

}  // namespace

void InSetUiServices(const InUiServices *services) {
    // The pointer is stored, not the table, so the table must stay alive while it is set.
    g_ui = services ? services : &kDefaultUi;
}

uint32_t InMessageBox(const char *text, const char *caption, uint32_t flags) {
    return g_ui->messageBox(text, caption, flags);
}

uint32_t InIsAdmin() {
    return g_isAdmin();
}

void InSetIsAdminForTest(uint32_t (*isAdmin)()) {
    g_isAdmin = isAdmin ? isAdmin : OwnIsAdmin;
}

uint32_t InRequireAdmin() {
    if (InIsAdmin())
        return 1;
    // The box's answer is ignored; the caller learns of the missing rights from the 0.
    InMessageBox(ConstTxtEmbGet(kTextNoRights), ConstTxtEmbGet(kTextDisplayName), kInBoxError);
    return 0;
}

void InGetCdPath(uint32_t outChars, char16_t *out) {
    ASSERT(out && outChars >= 1);
    out[0] = 0;
    char16_t productKey[kOsMaxPath];
    ProductKey(productKey);
    for (OsRegKey *root : {kOsRegCurrentUser, kOsRegLocalMachine}) {
        OsRegKey *key = OsRegOpenKey(root, productKey, kOsRegKeyRead);
        const bool found = key && OsRegReadString(key, u"CD", outChars, out) == 0;
        OsRegCloseKey(key);
        if (found)
            return;
        // A failed read may have left characters behind; clearing them keeps the result empty if
        // the next root has nothing either.
        out[0] = 0;
    }
}

void InSetChapter(uint32_t chapter) {
    char16_t productKey[kOsMaxPath];
    ProductKey(productKey);
    char16_t name[32];
    StrPrintfW(name, 32, u"Chapter %u", chapter);
    for (OsRegKey *root : {kOsRegCurrentUser, kOsRegLocalMachine}) {
        // A root without "Path" is skipped before OsRegCreateKey, so recording a chapter does not
        // create a product key there. Chapter 3 becomes the value "Chapter 3" with the string "1".
        if (!RootHoldsPath(root, productKey))
            continue;
        OsRegKey *key = OsRegCreateKey(root, productKey, kOsRegKeyAllAccess);
        OsRegWriteString(key, name, u"1");
        OsRegCloseKey(key);
    }
}
