// The install actions, the list an installation builds and the transaction
// that runs it.
#include "App/InAction.h"

#include <cstring>

#include "App/InApi.h"
#include "App/InPriv.h"
#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsPatch.h"
#include "Base/rtl/Log.h"
#include "Base/os/Path.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatFile.h"

namespace {

// Builds an installation as one ordered list of actions, runs it forwards as a transaction, and
// walks it backwards to take things away again. InBuildActions fills the list for both purposes;
// InRunActions calls Do and rolls back when a required action fails, while InUndoActions calls
// nothing but Undo. The order carries the dependencies: a folder stands before the files in it and
// an outer registry key before an inner one, so the reverse walk empties things before removing
// them. Scope bits tie an action to the machine or the user, and IsSkipped applies that choice in
// both directions. Both walks free the list.
constexpr uint32_t kScopes = kInScopeMachine | kInScopeUser;
constexpr char16_t kMakerKey[] = u"Software\\Tolvaric\\";
constexpr char16_t kUninstallKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char16_t kEntryExt[] = u".desktop";
// Size of a whole desktop entry text with its terminator. The builders below fail when an entry
// would not fit, so no cut entry is written.
constexpr uint32_t kEntryBytes = 4096;

// Writes at most three letters and the terminator, so the callers' buffers of four characters are
// exactly enough: machine, optional and notify together give "Mon", and an action bound to neither
// root gives "-".
void ScopeText(uint32_t scope, char16_t *out) {
    uint32_t n = 0;
    out[n++] = (scope & kInScopeMachine) ? u'M' : (scope & kInScopeUser) ? u'U' : u'-';
    if (scope & kInScopeOptional)
        out[n++] = u'o';
    if (scope & kInScopeNotify)
        out[n++] = u'n';
    out[n] = 0;
}

// A folder path without its final separator (the root keeps its own).
void TrimFolder(char16_t *path) {
    uint32_t n = StrLenW(path);
    while (n > 1 && (path[n - 1] == u'\\' || path[n - 1] == u'/'))
        path[--n] = 0;
}

// A plain file at the path counts as no folder, so CDirAction::Do goes on to OsDirCreate and
// leaves the verdict to that call.
bool IsFolder(const char16_t *path) {
    const uint32_t attributes = OsFileGetAttributes(path);
    return attributes != kOsInvalidAttributes && (attributes & kOsAttrDirectory);
}

// ---------------------------------------------------------------------------
// A folder and its missing parents. Do records the folders it made, so that a
// rollback removes exactly those (never a folder the user had, empty or
// not); an uninstall, which never ran Do, removes the folder itself when it
// is empty and leaves its parents. A kept folder (a shell folder shared with
// other programs) is never removed by an uninstall.
// ---------------------------------------------------------------------------
struct MadeFolder {
    // The struct lets a fixed character array be copied as one element of a CArray, which a bare
    // array could not be.
    char16_t path[kOsMaxPath];
};

class CDirAction : public CInAction {
public:
    CDirAction(uint32_t scope, const char16_t *path, bool kept) : CInAction(scope), m_kept(kept) {
        StrCopyW(m_path, path, kOsMaxPath);
        TrimFolder(m_path);
    }
    // Cuts the absolute path in place at one separator after another, tests that prefix, and puts
    // the character back. With "\opt\Vendral" it stops at i = 4 for "\opt" and at i = 12, the
    // terminator, for the whole path. Starting at 1 steps over the leading separator, which would
    // otherwise give an empty prefix.
    int Do() override {
        m_ran = true;
        char16_t full[kOsMaxPath];
        if (!OsGetFullPath(full, m_path, kOsMaxPath))
            return 0;
        TrimFolder(full);
        // Each folder of the chain from the top down: made here or there.
        for (uint32_t i = 1;; ++i) {
            const bool end = full[i] == 0;
            if (!end && full[i] != u'\\')
                continue;
            const char16_t saved = full[i];
            full[i] = 0;
            if (!IsFolder(full)) {
                // A failure part of the way down leaves the folders made so far in m_made.
                // InRunActions calls Undo on the failing action too, and that is what removes
                // them.
                if (!OsDirCreate(full, nullptr)) {
                    full[i] = saved;
                    return 0;
                }
                MadeFolder made;
                StrCopyW(made.path, full, kOsMaxPath);
                ArrayPush(&m_made, made);
            }
            full[i] = saved;
            if (end)
                return 1;
        }
    }
    void Undo() override {
        if (m_ran) {
            // The innermost folder was recorded last and has to go first, because its parent is
            // not empty until then. Emptying the record afterwards makes a second Undo do nothing.
            for (uint32_t i = m_made.count; i-- > 0;)
                OsDirRemove(m_made.data[i].path);
            ArrayTruncate(&m_made, 0);
        } else if (!m_kept) {
            OsDirRemove(m_path);
        }
    }
    void Describe(char16_t *out, uint32_t outChars) const override {
        char16_t scope[4];
        ScopeText(Scope(), scope);
        StrPrintfW(out, outChars, u"%s %s %s", m_kept ? u"kept" : u"directory", scope, m_path);
    }

private:
    char16_t m_path[kOsMaxPath];
    bool m_kept;
    bool m_ran = false;
    CArray<MadeFolder> m_made;
};

// ---------------------------------------------------------------------------
// A file written whole: the program image (an executable, moved aside when
// busy, as the self-update writes it) or a desktop entry.
// ---------------------------------------------------------------------------
class CFileAction : public CInAction {
public:
    CFileAction(uint32_t scope, const char16_t *kind, const char16_t *path, const void *data, uint32_t size,
                const char16_t *what)
        : CInAction(scope), m_kind(kind), m_data(data), m_size(size) {
        StrCopyW(m_path, path, kOsMaxPath);
        StrCopyW(m_what, what ? what : u"", kOsMaxPath);
    }
    // The bytes are not copied by this class: the caller's image must stay valid until Do has run.
    // For an uninstall the data is null, which is fine because that path calls Undo and not Do.
    int Do() override { return OsPatch(m_path, m_data, m_size, 0); }
    void Undo() override { OsFileDelete(m_path); }
    void Describe(char16_t *out, uint32_t outChars) const override {
        char16_t scope[4];
        ScopeText(Scope(), scope);
        if (m_what[0])
            StrPrintfW(out, outChars, u"%s %s %s -> %s", m_kind, scope, m_path, m_what);
        else
            StrPrintfW(out, outChars, u"%s %s %s", m_kind, scope, m_path);
    }

protected:
    // Borrowed like m_data: the label must outlive the action. The callers here pass string
    // literals.
    const char16_t *m_kind;
    char16_t m_path[kOsMaxPath];
    char16_t m_what[kOsMaxPath];
    const void *m_data;
    uint32_t m_size;
};

// A desktop entry owns its text.
class CEntryAction : public CFileAction {
public:
    // The base class is constructed before m_text exists, so it gets no data at first and the
    // pointer is set in the body. m_data then points into this same object; a copied action would
    // still point at the text of the original.
    CEntryAction(uint32_t scope, const char16_t *kind, const char16_t *path, const char *text, const char16_t *what)
        : CFileAction(scope, kind, path, nullptr, 0, what) {
        StrCopyA(m_text, text, sizeof m_text);
        m_data = m_text;
        // The length leaves out the terminator, so the file written ends with the last character
        // of the entry.
        m_size = StrLenA(m_text);
    }

private:
    char m_text[kEntryBytes];
};

// ---------------------------------------------------------------------------
// A registry key, and a value in it when a value name is given.
// ---------------------------------------------------------------------------
class CRegAction : public CInAction {
public:
    CRegAction(uint32_t scope, const char16_t *subKey, const char16_t *name, const char16_t *text, bool isNumber,
               uint32_t number)
        : CInAction(scope), m_isNumber(isNumber), m_number(number) {
        StrCopyW(m_subKey, subKey, kOsMaxPath);
        StrCopyW(m_name, name ? name : u"", kOsMaxPath);
        StrCopyW(m_text, text ? text : u"", kOsMaxPath);
    }
    // A created key alone is success when no value name was given. With a name, the result depends
    // on reading back what was written, so a refused write counts as a failure and can start a
    // rollback or the change to the other root.
    int Do() override {
        OsRegKey *key = OsRegCreateKey(Root(), m_subKey, kOsRegKeyAllAccess);
        if (!key)
            return 0;
        bool ok = true;
        if (m_name[0]) {
            // Writes report nothing: read the value back.
            if (m_isNumber) {
                OsRegWriteDword(key, m_name, m_number);
                uint32_t value;
                ok = OsRegReadDword(key, m_name, &value) && value == m_number;
            } else {
                OsRegWriteString(key, m_name, m_text);
                char16_t value[kOsMaxPath];
                ok = OsRegReadString(key, m_name, kOsMaxPath, value) == 0 && StrCompareW(value, m_text) == 0;
            }
        }
        OsRegCloseKey(key);
        return ok ? 1 : 0;
    }
    // Takes the value away first and then tries the key. Several actions may share one key, and a
    // key that still has others below it stays, so the maker's key survives while another product
    // uses it.
    void Undo() override {
        if (m_name[0]) {
            OsRegKey *key = OsRegOpenKey(Root(), m_subKey, kOsRegKeyAllAccess);
            OsRegDeleteValue(key, m_name);
            OsRegCloseKey(key);
        }
        OsRegDeleteKey(Root(), m_subKey);
    }
    void Describe(char16_t *out, uint32_t outChars) const override {
        char16_t scope[4];
        ScopeText(Scope(), scope);
        if (!m_name[0])
            StrPrintfW(out, outChars, u"registry %s %s", scope, m_subKey);
        else if (m_isNumber)
            StrPrintfW(out, outChars, u"registry %s %s %s=#%u", scope, m_subKey, m_name, m_number);
        else
            StrPrintfW(out, outChars, u"registry %s %s %s=%s", scope, m_subKey, m_name, m_text);
    }

private:
    // Everything without the machine bit goes to the user's root, so a registry action needs
    // exactly one root bit for IsSkipped and Root to agree.
    OsRegKey *Root() const { return (Scope() & kInScopeMachine) ? kOsRegLocalMachine : kOsRegCurrentUser; }
    char16_t m_subKey[kOsMaxPath];
    char16_t m_name[kOsMaxPath];
    char16_t m_text[kOsMaxPath];
    bool m_isNumber;
    uint32_t m_number;
};

// ---------------------------------------------------------------------------
// The program's own files, deleted by an uninstall (nothing to do when
// installing).
// ---------------------------------------------------------------------------
class CDeleteAction : public CInAction {
public:
    explicit CDeleteAction(const char16_t *pattern) : CInAction(0) { StrCopyW(m_pattern, pattern, kOsMaxPath); }
    int Do() override { return 1; }
    // The pattern is resolved when the undo runs, not when the list is built. Folders are not
    // asked for, hidden files are, and a pattern without a match deletes nothing.
    void Undo() override {
        CArray<PathFindEntry> found;
        PathFindFiles(&found, m_pattern, kPathFindFiles | kPathFindHidden);
        for (uint32_t i = 0; i < found.count; ++i)
            OsFileDelete(found.data[i].path);
    }
    void Describe(char16_t *out, uint32_t outChars) const override {
        StrPrintfW(out, outChars, u"delete - %s", m_pattern);
    }

private:
    char16_t m_pattern[kOsMaxPath];
};

// ---------------------------------------------------------------------------
// Building the list.
// ---------------------------------------------------------------------------
void Add(InActionList *actions, CInAction *action) {
    // The list takes over the action, which must come from new: InFreeActions deletes it.
    ArrayPush(actions, action);
}

// The same registry action in the machine root, then in the user's.
void AddBoth(InActionList *actions, const char16_t *subKey, const char16_t *name, const char16_t *text) {
    // The machine action has to come first. InRunActions fixes the scope by the first scoped
    // action that succeeds, so the other order would make each installation a user's one.
    Add(actions, new CRegAction(kInScopeMachine, subKey, name, text, false, 0));
    Add(actions, new CRegAction(kInScopeUser, subKey, name, text, false, 0));
}

// The Start-menu and desktop entries: the menu folders get a folder of the
// product with the program and the two web links, the desktops the program.
struct EntryRow {
    uint32_t folder;
    uint32_t scope;
    bool subfolderAndLinks;
};
// All rows are optional: a desktop or menu that cannot be written does not fail the installation.
// By the time they run, the maker's key has already settled the scope, so just the rows of one
// root are carried out.
constexpr EntryRow kEntries[] = {
    {kInShellCommonPrograms, kInScopeMachine | kInScopeOptional, true},
    {kInShellPrograms, kInScopeUser | kInScopeOptional, true},
    {kInShellCommonDesktop, kInScopeMachine | kInScopeOptional | kInScopeNotify, false},
    {kInShellDesktop, kInScopeUser | kInScopeOptional | kInScopeNotify, false},
};

void Narrow(char *out, uint32_t outBytes, const char16_t *text) {
    OsWideToAnsi(out, text, static_cast<int32_t>(outBytes));
}

void AddLink(InActionList *actions, uint32_t scope, const char16_t *folder, uint32_t nameText, uint32_t addressText) {
    char16_t name[kOsMaxPath], path[kOsMaxPath], address[kOsMaxPath];
    InStringGetWide(nameText, kOsMaxPath, name);
    InStringGetWide(addressText, kOsMaxPath, address);
    char text[kEntryBytes];
    // The name serves both as file name and as title in the entry. When the path or the text does
    // not fit, this link is left out and the rest of the list goes on.
    if (!OsPathJoin(path, kOsMaxPath, nullptr, folder, name, kEntryExt) ||
        !InDesktopEntryLink(text, sizeof text, InStringGet(nameText), InStringGet(addressText)))
        return;
    Add(actions, new CEntryAction(scope, u"weblink", path, text, address));
}

// The entries start installPath, even when the program image itself is written to a different
// writePath. One application text is built up front and shared by all rows; if it cannot be made,
// no entry is added.
void AddEntries(InActionList *actions, const char16_t *installPath, bool installing) {
    // Three bytes for each UTF-16 unit is the most that UTF-8 needs, since a surrogate pair takes
    // four bytes for two units.
    char target[kOsMaxPath * 3], name[kOsMaxPath * 3];
    if (!OsPathToNative(installPath, target, sizeof target))
        return;
    Narrow(name, sizeof name, InGetDisplayName());
    char text[kEntryBytes];
    if (!InDesktopEntryApplication(text, sizeof text, name, target, nullptr))
        return;
    for (const EntryRow &row : kEntries) {
        char16_t folder[kOsMaxPath], link[kOsMaxPath];
        // An uninstall makes no folder: where none exists there is nothing to remove.
        if (!InGetShellFolder(row.folder | (installing ? uint32_t{kInShellFolderCreate} : 0u), kOsMaxPath, folder))
            continue;
        if (row.subfolderAndLinks && !PathCombine(folder, folder, InGetDisplayName(), kOsMaxPath))
            continue;
        if (!OsPathJoin(link, kOsMaxPath, nullptr, folder, InGetDisplayName(), kEntryExt))
            continue;
        // The folder goes in before the entries so that it exists when they are written, and the
        // reverse walk deletes the entries first. Passing true for kept makes an uninstall leave
        // the folder, while a rollback still removes it if Do made it.
        Add(actions, new CDirAction(row.scope, folder, true));
        Add(actions, new CEntryAction(row.scope, u"shortcut", link, text, installPath));
        if (row.subfolderAndLinks) {
            // Texts 9 and 10 are the names of the two links, 11 and 12 their addresses.
            AddLink(actions, row.scope, folder, 9, 11);
            AddLink(actions, row.scope, folder, 10, 12);
        }
    }
}

// An action is skipped when it belongs to the root that was not chosen. With nothing chosen yet
// nothing is skipped, and an action without a root bit, such as the program file, is carried out
// in either case.
bool IsSkipped(const CInAction *action, uint32_t chosen) {
    return ((action->Scope() & kInScopeUser) && (chosen & kInScopeMachine)) ||
           ((action->Scope() & kInScopeMachine) && (chosen & kInScopeUser));
}

// Desktop entry text: the format's string escapes.
bool Put(char *out, uint32_t outBytes, uint32_t *n, const char *text) {
    const uint32_t length = StrLenA(text);
    // The test uses >= to keep one byte for the terminator: with outBytes 8 and n 5, two more
    // bytes fit and end at index 7, while three are refused. A refused piece leaves the text and n
    // as they were.
    if (*n + length >= outBytes)
        return false;
    memcpy(out + *n, text, length);
    *n += length;
    out[*n] = 0;
    return true;
}

// Works byte by byte, so the bytes of a multi-byte UTF-8 character pass through unchanged. It may
// stop half way when the space runs out; the two public builders then empty the whole text.
bool PutEscaped(char *out, uint32_t outBytes, uint32_t *n, const char *value) {
    for (const char *p = value; *p; ++p) {
        const char piece[2] = {*p, 0};
        const char *text = *p == '\\' ? "\\\\" : *p == '\n' ? "\\n" : *p == '\t' ? "\\t" : *p == '\r' ? "\\r" : piece;
        if (!Put(out, outBytes, n, text))
            return false;
    }
    return true;
}

// One argument of the Exec key: in double quotes, with '"', '`', '$' and '\'
// escaped by a backslash and '%' doubled; the value's own escaping then
// doubles every backslash again.
bool PutArgument(char *out, uint32_t outBytes, uint32_t *n, const char *argument) {
    // The two layers of escaping need two steps, so the quoted form is built here first. The
    // argument a\b becomes "a\\b" in this buffer and "a\\\\b" in the entry, and 50% becomes
    // "50%%".
    char quoted[kEntryBytes];
    uint32_t q = 0;
    if (!Put(quoted, sizeof quoted, &q, "\""))
        return false;
    for (const char *p = argument; *p; ++p) {
        const char piece[2] = {*p, 0};
        const bool escape = *p == '"' || *p == '`' || *p == '$' || *p == '\\';
        if ((escape && !Put(quoted, sizeof quoted, &q, "\\")) ||
            !Put(quoted, sizeof quoted, &q, *p == '%' ? "%%" : piece))
            return false;
    }
    return Put(quoted, sizeof quoted, &q, "\"") && PutEscaped(out, outBytes, n, quoted);
}

}  // namespace

// The pieces are chained with &&, so the first one that does not fit stops the rest. The arguments
// text is quoted as one single argument: a text with spaces in it reaches the program whole and is
// not split into several.
bool InDesktopEntryApplication(char *out, uint32_t outBytes, const char *name, const char *target,
                               const char *arguments) {
    ASSERT(out && outBytes > 0 && name && target);
    uint32_t n = 0;
    out[0] = 0;
    const bool ok = Put(out, outBytes, &n, "[Desktop Entry]\nType=Application\nVersion=1.0\nName=") &&
                    PutEscaped(out, outBytes, &n, name) && Put(out, outBytes, &n, "\nExec=") &&
                    PutArgument(out, outBytes, &n, target) &&
                    (!arguments || !arguments[0] ||
                     (Put(out, outBytes, &n, " ") && PutArgument(out, outBytes, &n, arguments))) &&
                    Put(out, outBytes, &n, "\nTerminal=false\n");
    // Callers get either a complete entry or an empty text, never a cut one.
    if (!ok)
        out[0] = 0;
    return ok;
}

// Works like InDesktopEntryApplication, but the address gets just the value escaping: it is no
// command line, so quotes or doubled percent signs would change it.
bool InDesktopEntryLink(char *out, uint32_t outBytes, const char *name, const char *address) {
    ASSERT(out && outBytes > 0 && name && address);
    uint32_t n = 0;
    out[0] = 0;
    const bool ok = Put(out, outBytes, &n, "[Desktop Entry]\nType=Link\nVersion=1.0\nName=") &&
                    PutEscaped(out, outBytes, &n, name) && Put(out, outBytes, &n, "\nURL=") &&
                    PutEscaped(out, outBytes, &n, address) && Put(out, outBytes, &n, "\n");
    if (!ok)
        out[0] = 0;
    return ok;
}

void InBuildActions(InActionList *actions, const char16_t *installPath, const char16_t *writePath,
                    const void *data, uint32_t size) {
    ASSERT(actions && installPath && writePath);
    // Null data is what marks an uninstall. It keeps shell folders from being created while the
    // list is built and adds the delete actions at the end.
    const bool uninstall = data == nullptr;
    char16_t folder[kOsMaxPath];
    if (!PathGetDir(folder, installPath, kOsMaxPath))
        folder[0] = 0;
    TrimFolder(folder);
    // Stands first so that it is undone last, when the program file is already gone. Its scope is
    // 0, like that of the program file, so both are carried out whichever root is chosen.
    Add(actions, new CDirAction(0, folder, false));
    Add(actions, new CFileAction(0, u"program", writePath, data, size, nullptr));

    // The maker's key, removed again only when no product of the maker is
    // left below it (a key with keys below it is never deleted).
    AddBoth(actions, kMakerKey, nullptr, nullptr);
    const char16_t *productKey = InProductKey();
    // "Path" names the final program file, not writePath. It is the value by which the
    // installation is found again later.
    AddBoth(actions, productKey, u"Path", installPath);
    char16_t self[kOsMaxPath];
    OsGetExePath(self, kOsMaxPath);
    AddBoth(actions, productKey, u"Src", self);

    AddEntries(actions, installPath, !uninstall);

    char16_t uninstallKey[kOsMaxPath];
    StrCopyW(uninstallKey, kUninstallKey, kOsMaxPath);
    StrAppendW(uninstallKey, ProductGetName(), kOsMaxPath);
    AddBoth(actions, uninstallKey, nullptr, nullptr);
    AddBoth(actions, uninstallKey, u"DisplayName", InGetDisplayName());
    char16_t command[kOsMaxPath];
    // The quotes keep an install path with spaces together as one program name when the command is
    // run.
    StrPrintfW(command, kOsMaxPath, u"\"%s\" -uninstall", installPath);
    AddBoth(actions, uninstallKey, u"UninstallString", command);

    // These come at the end of the list, so the reverse walk deletes the files before CDirAction
    // tries to remove the install folder, which works just when it is empty.
    if (uninstall) {
        // Only the program's own files: the install folder is the user's
        // choice and may hold other logs.
        char16_t pattern[kOsMaxPath];
        if (PathSetExt(pattern, installPath, u".dat", kOsMaxPath))
            Add(actions, new CDeleteAction(pattern));
        if (PathSetExt(pattern, installPath, u".tmp", kOsMaxPath))
            Add(actions, new CDeleteAction(pattern));
        if (PathCombine(pattern, folder, u"Tolvaric.log", kOsMaxPath))
            Add(actions, new CDeleteAction(pattern));
    }
}

// Starts with no scope chosen; the first scoped action that succeeds sets it, and the actions of
// the other root are skipped from then on. If the maker's key fails in the machine root, the
// user's root is chosen and the same action for the user comes next; if that fails too, the run
// stops. The list is freed whatever the result.
uint32_t InRunActions(InActionList *actions) {
    ASSERT(actions);
    uint32_t chosen = 0;
    // Signed and wider than the index, so -1 can mean no failure and the rollback loop can count
    // down past 0.
    int64_t stop = -1;
    for (uint32_t i = 0; i < actions->count; ++i) {
        CInAction *action = actions->data[i];
        if (IsSkipped(action, chosen))
            continue;
        if (action->Do()) {
            chosen |= action->Scope() & kScopes;
            continue;
        }
        const uint32_t scope = action->Scope() & kScopes;
        // Tested before the optional flag: as long as no root is chosen, a scoped failure changes
        // the root and does not end the run. This can happen once, because a root is chosen
        // afterwards.
        if (scope && !(chosen & kScopes)) {
            // The other root takes the installation (a user who may not
            // write the machine's settings installs for himself).
            chosen |= scope & kInScopeMachine ? kInScopeUser : kInScopeMachine;
            continue;
        }
        // A failed optional action is passed over without an Undo here, but a later rollback still
        // reaches it.
        if (action->Scope() & kInScopeOptional)
            continue;
        stop = i;
        break;
    }
    if (stop >= 0) {
        char16_t what[kOsMaxPath * 2];
        actions->data[stop]->Describe(what, kOsMaxPath * 2);
        LogPrintf(2, "InInstall: failed: %S", what);
        // Begins with the failing action itself, which may have done part of its work, such as a
        // key created before its value was refused. Actions of the root given up earlier are
        // skipped, including the one whose failure caused the change.
        for (int64_t i = stop; i >= 0; --i) {
            if (!IsSkipped(actions->data[i], chosen))
                actions->data[i]->Undo();
        }
    }
    InFreeActions(actions);
    return stop < 0 ? 1 : 0;
}

// Needs a list built in the same order as for installing, but no record of the earlier run. A
// chosenScope of 0 skips nothing and so undoes the actions of both roots. Undo returns no result,
// so one that removes nothing does not stop the walk.
void InUndoActions(InActionList *actions, uint32_t chosenScope) {
    ASSERT(actions);
    for (uint32_t i = actions->count; i-- > 0;) {
        if (!IsSkipped(actions->data[i], chosenScope))
            actions->data[i]->Undo();
    }
    InFreeActions(actions);
}

// InRunActions and InUndoActions both end here, so a caller must not use an action pointer after
// either of them.
void InFreeActions(InActionList *actions) {
    for (uint32_t i = 0; i < actions->count; ++i)
        delete actions->data[i];
    ArrayDestroy(actions);
}
