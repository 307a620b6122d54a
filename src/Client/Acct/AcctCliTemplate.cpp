/*
 * Keeps an in-memory list of template files and runs the loads, saves, renames and deletes on it.
 * A store holds folders and entries, each reachable by a numeric id and by a hash of its name.
 * AcctCliTemplateLoadAll walks a kind's folder once and records names only; file contents are read
 * and decoded by the first Load of an entry and then kept in it. Skills and equipment share the
 * same Load, Save and Delete code, with a table of per-kind functions supplying the differences.
 * Changes reach the disk first, then the store, then the UI message, so a failed file operation
 * leaves the entry as it was.
 */
#include "Client/Acct/AcctCliTemplate.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "App/InApi.h"
#include "Base/os/Path.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Client/Acct/AcctCliInt.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatFile.h"

namespace {

// Indexed by kind, so the order must follow the kAcctTemplateKind values: 0 is Skills, 1 is
// Equipment.
constexpr const char16_t *kAcctKindFolders[kAcctTemplateKinds] = {u"Templates\\Skills", u"Templates\\Equipment"};
// Used both to build the path of an entry and to pick files in Scan, where the comparison is
// exact: "Fire.TXT" is not listed.
constexpr char16_t kAcctTemplateExt[] = u".txt";
constexpr uint32_t kAcctTemplateBuckets = 64;
// A template file holds one code of at most 84 characters; anything much
// longer is no template file, and is refused before it is read.
constexpr size_t kAcctTemplateFileLimit = 0x10000;
// Temporary names tried beside a target before a write gives up.
constexpr uint32_t kAcctTempTries = 16;

// Copied into each new store by AcctCliTemplateStoreCreate; the code below calls through
// store->host, so replacing that field redirects one store alone.
const AcctCliTemplateHost kAcctGameHost = {InGetUserFolder, AcctCliPostUi};

bool IsDropped(char16_t c) {
    // The c < 0x80 test must come before the narrowing to char. Without it U+012A would shrink to
    // 0x2A, which is "*", and a legitimate letter would be dropped. The backslash is absent from
    // the set because cleaning treats it as a separator.
    return c < 0x20 || (c < 0x80 && std::strchr(".*:/<>|\"?", char(c)) && c != 0);
}

// The hash ignores letter case because FindFolder's comparison does; if the two disagreed, "PvP"
// and "pvp" could land in different buckets and the lookup would miss.
uint32_t FolderHash(const char16_t *name, int32_t kind) {
    return StrHashNoCaseW(name) ^ HashDword(uint32_t(kind));
}

// Kind sits in the low byte and location above it, so the pairs stay distinct: kind 1, location 0
// gives 1, while kind 0, location 1 gives 0x100.
uint32_t EntryHash(const char16_t *name, int32_t location, int32_t kind) {
    return StrHashNoCaseW(name) ^ HashDword(uint32_t(kind) | uint32_t(location) << 8);
}

AcctCliTemplateFolder *FindFolder(const AcctCliTemplateStore *store, const char16_t *name, int32_t kind) {
    return HashFind(&store->folders, FolderHash(name, kind), [&](const AcctCliTemplateFolder *f) {
        return f->kind == kind && StrCompareNoCaseW(f->name, name) == 0;
    });
}

AcctCliTemplateEntry *FindEntry(const AcctCliTemplateStore *store, const char16_t *name, int32_t location,
                                int32_t kind) {
    // The hash only narrows the search. All three parts of the key are compared again, since
    // different keys may share a hash.
    return HashFind(&store->templates, EntryHash(name, location, kind), [&](const AcctCliTemplateEntry *e) {
        return e->kind == kind && e->location == location && StrCompareNoCaseW(e->name, name) == 0;
    });
}

// The caller checks with FindFolder first; nothing here refuses a duplicate. The folder owns its
// copy of the name, which DeleteFolder frees.
void AddFolder(AcctCliTemplateStore *store, const char16_t *name, int32_t kind) {
    auto *folder = static_cast<AcctCliTemplateFolder *>(MEM_ALLOC(sizeof(AcctCliTemplateFolder), kMemZero));
    folder->name = StrDupW(name);
    folder->kind = kind;
    folder->id = IdMgrAdd(&store->folderIds, folder);
    HashInsert(&store->folders, folder, FolderHash(name, kind));
}

// The allocation is zeroed, which leaves the cached template's first word at 0. Load reads that as
// "not loaded yet", so a new entry needs no further marking. As with AddFolder, the caller has
// already ruled out a duplicate.
AcctCliTemplateEntry *AddEntry(AcctCliTemplateStore *store, const char16_t *name, int32_t location, int32_t kind) {
    auto *entry = static_cast<AcctCliTemplateEntry *>(MEM_ALLOC(sizeof(AcctCliTemplateEntry), kMemZero));
    entry->name = StrDupW(name);
    entry->location = location;
    entry->kind = kind;
    entry->id = IdMgrAdd(&store->templateIds, entry);
    HashInsert(&store->templates, entry, EntryHash(name, location, kind));
    return entry;
}

// The folder leaves the hash table and the id manager before its memory is freed, so neither is
// left pointing at it. The id is read from the folder, which is why MemFree comes last.
void DeleteFolder(AcctCliTemplateStore *store, AcctCliTemplateFolder *folder) {
    HashRemove(&store->folders, folder);
    IdMgrRemove(&store->folderIds, folder->id);
    MemFree(folder->name);
    MemFree(folder);
}

// Drops the entry from memory only. The file is the business of Delete, and the UI message is that
// of the callers, because ClearKind, Delete and AcctCliTemplateStoreFree differ in both.
void DeleteEntry(AcctCliTemplateStore *store, AcctCliTemplateEntry *entry) {
    HashRemove(&store->templates, entry);
    IdMgrRemove(&store->templateIds, entry->id);
    MemFree(entry->name);
    MemFree(entry);
}

// Null for a free or reserved id.
AcctCliTemplateFolder *FolderAt(const AcctCliTemplateStore *store, uint32_t id) {
    return IdMgrIsValid(&store->folderIds, id) ? static_cast<AcctCliTemplateFolder *>(IdMgrGet(&store->folderIds, id))
                                               : nullptr;
}

AcctCliTemplateEntry *EntryAt(const AcctCliTemplateStore *store, uint32_t id) {
    return IdMgrIsValid(&store->templateIds, id)
               ? static_cast<AcctCliTemplateEntry *>(IdMgrGet(&store->templateIds, id))
               : nullptr;
}

// For ids handed in by callers, where 0 or a freed id is a programming error. The walks use
// EntryAt instead, because they expect gaps.
AcctCliTemplateEntry *ValidEntry(const AcctCliTemplateStore *store, uint32_t id) {
    ASSERTMSG(id && IdMgrIsValid(&store->templateIds, id), "AcctCliTemplate: template id");
    return EntryAt(store, id);
}

// The out buffer must hold kAcctTemplatePathChars characters. Failure is reported as an empty
// string, which callers test through the first character.
void KindFolder(const AcctCliTemplateStore *store, int32_t kind, char16_t *out) {
    ASSERTMSG(kind >= 0 && kind < kAcctTemplateKinds, "AcctCliTemplate: kind");
    char16_t user[kAcctTemplatePathChars];
    // Emptied beforehand so that a host that writes nothing counts as an unknown folder rather
    // than leaving random stack contents to be joined.
    user[0] = 0;
    store->host.getUserFolder(user, kAcctTemplatePathChars);
    if (!user[0] || !PathCombine(out, user, kAcctKindFolders[kind], kAcctTemplatePathChars))
        out[0] = 0;
}

// The file of a cleaned name; false when the path does not fit.
bool EntryPath(const AcctCliTemplateStore *store, int32_t kind, const char16_t *name, char16_t *out) {
    // The name is joined first and the extension added second. Cleaning has removed every full
    // stop from the name, so it has no extension of its own that could stand in place of ".txt".
    char16_t folder[kAcctTemplatePathChars], joined[kAcctTemplatePathChars];
    KindFolder(store, kind, folder);
    return folder[0] && PathCombine(joined, folder, name, kAcctTemplatePathChars) &&
           PathSetDefaultExt(out, joined, kAcctTemplateExt, kAcctTemplatePathChars);
}

// The walks' rule: the path text occurs in the name and no backslash
// follows its first occurrence.
// Directly inside: the name begins with the path (a folder named alike
// deeper down is another folder) and has no further backslash.
bool InsidePath(const char16_t *name, const char16_t *path) {
    // The path is expected to end in a backslash, or to be empty for the top level. With "PvP\",
    // the name "PvP\Monk" leaves "Monk" and matches, while "PvP\Old\Monk" leaves "Old\Monk" and
    // does not. With "PvP" alone, "PvP\Monk" would leave "\Monk" and be refused. Letter case
    // counts here, unlike in the hash lookups.
    const uint32_t length = StrLenW(path);
    return StrCompareW(name, path, length) == 0 && !StrFindCharW(name + length, u'\\', kAcctTemplatePathChars);
}

// Writes text to a new file beside path, makes it durable and renames it
// over path (or, without overwrite, fails when path exists). On any failure
// the old file is as it was and the temporary file is gone.
bool WriteWhole(const char16_t *path, const CArray<char> &text, bool overwrite) {
    char native[kPlatMaxPath];
    if (!OsPathToNative(path, native, sizeof native))
        return false;
    const std::string target(native);
    // Keeps counting across calls, so successive writes try different names: the first is ".tmp1",
    // and after ".tmp999" comes ".tmp0".
    static uint32_t s_serial;
    std::string temp;
    int fd = -1;
    for (uint32_t i = 0; i < kAcctTempTries && fd < 0; ++i) {
        temp = target + ".tmp" + std::to_string(++s_serial % 1000);
        // Create-new makes the open fail on a name already taken, so a leftover temporary file is
        // passed over instead of being overwritten, and the loop moves to the next number.
        fd = PlatFileOpen(temp.c_str(), kOsGenericWrite, 0, kOsCreateNew, false, false);
    }
    if (fd < 0)
        return false;
    // The count includes the terminator: a 24-character code has count 25 and writes 24 bytes. The
    // test for 0 keeps the unsigned subtraction from wrapping.
    const uint32_t size = text.count ? text.count - 1 : 0;  // no terminator in the file
    uint32_t done = 0;
    // A write may take fewer bytes than asked, so the loop goes on from the offset reached. An
    // error or a write of nothing leaves done below size, which the next step turns into failure.
    while (done < size) {
        const int64_t n = PlatFileWriteAt(fd, text.data + done, size - done, done);
        if (n <= 0)
            break;
        done += uint32_t(n);
    }
    // The data is flushed before the rename. In the other order, a crash could leave the target
    // name on a file whose contents had not reached the disk.
    bool ok = done == size && PlatFileSyncData(fd);
    // The close stands on the left of && so that it runs even after a failed write; swapped, a
    // failure would leak the descriptor.
    ok = PlatFileClose(fd) && ok;
    ok = ok && (overwrite ? PlatFileReplace(temp.c_str(), target.c_str()) : PlatFileMove(temp.c_str(), target.c_str()));
    if (!ok) {
        PlatFileDelete(temp.c_str());
        return false;
    }
    // Flushing the folder makes the rename itself durable. For a target directly under the root
    // the slash is at 0, and the length 1 keeps "/" instead of an empty path. The outcome does not
    // change the result, since the file is already in place.
    const size_t slash = target.rfind('/');
    if (slash != std::string::npos)
        PlatFolderSync(target.substr(0, slash ? slash : 1).c_str());
    return true;
}

// Reads a template file into bits: kAcctTemplateSuccess, or
// kAcctTemplateFileProblem when it cannot be read.
uint32_t ReadFileBits(const char16_t *path, CArray<uint8_t> *bits) {
    char native[kPlatMaxPath];
    std::string content;
    if (!OsPathToNative(path, native, sizeof native) ||
        PlatReadSmallFile(native, kAcctTemplateFileLimit, &content) != kPlatReadOk)
        return kAcctTemplateFileProblem;
    // Success here means only that the file was read. Text that is no template code is found out
    // later, when Load decodes the bits.
    AcctTemplateTextToBits(bits, content.c_str());
    return kAcctTemplateSuccess;
}

// Which kind's twin an operation is: the template size and the codec.
struct KindOps {
    // The number of bytes Load and Save copy to and from the entry's union. It must be the size of
    // the type the three functions cast to.
    uint32_t size;
    uint32_t (*decode)(void *out, CBitReader *reader);
    void (*encode)(CBitWriter *writer, const void *data);
    bool (*valid)(const void *data);
};

// These four wrappers give the typed codec functions the common void pointer signature of KindOps.
// The pointer must be to the structure of that kind; nothing checks it at run time.
uint32_t DecodeSkillsInto(void *out, CBitReader *reader) {
    return AcctTemplateDecodeSkills(static_cast<AcctTemplate *>(out), reader);
}
uint32_t DecodeEquipmentInto(void *out, CBitReader *reader) {
    return AcctTemplateDecodeEquipment(static_cast<AcctEquipmentTemplate *>(out), reader);
}
void EncodeSkillsFrom(CBitWriter *writer, const void *data) {
    AcctTemplateEncodeSkills(writer, static_cast<const AcctTemplate *>(data));
}
void EncodeEquipmentFrom(CBitWriter *writer, const void *data) {
    AcctTemplateEncodeEquipment(writer, static_cast<const AcctEquipmentTemplate *>(data));
}

// A template is written only when its fields are within the writer's
// ranges: the caller's data may come from a pasted code or a file.
bool SkillsWritable(const void *data) {
    const auto *t = static_cast<const AcctTemplate *>(data);
    // The attribute count is checked before the loop that uses it, so the index stops at 10 at the
    // latest even when the caller's count is garbage.
    if (t->primary > 10 || t->secondary > 10 || t->attributeCount > 11)
        return false;
    for (uint32_t i = 0; i < t->attributeCount; ++i) {
        if (t->attributeIds[i] >= kAcctTemplateAttribLimit || t->attributeValues[i] > 12)
            return false;
    }
    // The skills have no count, so every place in the array is checked, unused ones included.
    for (uint32_t skill : t->skills) {
        if (skill >= kAcctTemplateSkillLimit)
            return false;
    }
    return true;
}

bool EquipmentWritable(const void *data) {
    const auto *t = static_cast<const AcctEquipmentTemplate *>(data);
    // Counts are checked before they bound a loop, here and for the modifiers of each item. Items
    // and modifiers past their counts are not looked at, so leftovers there do not block a save.
    if (t->itemCount > 7)
        return false;
    for (uint32_t i = 0; i < t->itemCount; ++i) {
        const AcctTemplateItem &item = t->items[i];
        if (item.slot > 7 || item.itemId >= 512 || item.modifierCount > 3 || item.extra > 15)
            return false;
        for (uint32_t k = 0; k < item.modifierCount; ++k) {
            if (item.modifiers[k] >= 512)
                return false;
        }
    }
    return true;
}

// Indexed by kind, in the same order as kAcctKindFolders.
constexpr KindOps kAcctKindOps[kAcctTemplateKinds] = {
    {sizeof(AcctTemplate), DecodeSkillsInto, EncodeSkillsFrom, SkillsWritable},
    {sizeof(AcctEquipmentTemplate), DecodeEquipmentInto, EncodeEquipmentFrom, EquipmentWritable},
};

// Answers from the entry's cache when it is filled, otherwise reads the file, decodes into the
// cache and copies that out. Returns 1 on success; on failure it returns 0 with the reason in
// result.
uint32_t Load(AcctCliTemplateStore *store, uint32_t id, int32_t kind, void *out, uint32_t *result) {
    uint32_t local = 0;
    result = result ? result : &local;
    AcctCliTemplateEntry *entry = ValidEntry(store, id);
    // The caller's out buffer has the size of one kind, so an id of the other kind would copy the
    // wrong structure into it.
    ASSERTMSG(entry->kind == kind, "AcctCliTemplate: kind");
    ASSERT(out);
    const KindOps &ops = kAcctKindOps[kind];
    *result = kAcctTemplateSuccess;
    // Cleared up front, so on both failure returns the caller holds an all-zero template, not
    // stale data.
    std::memset(out, 0, ops.size);
    uint32_t first;
    // The union may hold either kind, so its first word is taken as raw bytes without choosing a
    // member. A template whose first word is 0 counts as not cached and is read from its file at
    // each load.
    std::memcpy(&first, &entry->data, sizeof first);
    if (first) {
        std::memcpy(out, &entry->data, ops.size);
        return 1;
    }
    char16_t path[kAcctTemplatePathChars];
    CArray<uint8_t> bits;
    // A file problem leaves the cache empty, so a later call tries the disk again.
    if (!EntryPath(store, kind, entry->name, path) || ReadFileBits(path, &bits) != kAcctTemplateSuccess) {
        *result = kAcctTemplateFileProblem;
        return 0;
    }
    CBitReader reader;
    BitReaderInitArray(&reader, &bits);
    if (!ops.decode(&entry->data, &reader)) {
        // Decoding writes straight into the cache and may have filled part of it before failing.
        // Left there, a nonzero first word would make the next Load return the broken template as
        // a success.
        std::memset(&entry->data, 0, sizeof entry->data);
        *result = kAcctTemplateUndecodable;
        return 0;
    }
    // A skill no template may hold needs no emptying here: the skill reader
    // has already refused the code.
    std::memcpy(out, &entry->data, ops.size);
    return 1;
}

// Template names match without regard to letter case (as the store finds
// them), files by their exact spelling: a name that matches an entry is that
// entry, so without overwrite it is refused like an existing file, and with
// overwrite the entry's own file is replaced (never a second file spelled
// apart). renamed, the entry a rename saves anew, is its own name's owner.
uint32_t Save(AcctCliTemplateStore *store, int32_t location, const char16_t *name, int32_t kind, const void *data,
              bool overwrite, uint32_t *result, const AcctCliTemplateEntry *renamed = nullptr) {
    uint32_t local = 0;
    result = result ? result : &local;
    // Only templates under the user's folder can be saved; location 0 is the one that EntryPath
    // and Delete have files for.
    ASSERTMSG(location == 0, "AcctCliTemplate: location");
    ASSERTMSG(name && data, "AcctCliTemplate");
    const KindOps &ops = kAcctKindOps[kind];
    *result = kAcctTemplateSuccess;
    char16_t clean[kAcctTemplatePathChars];
    if (!AcctCliTemplateCleanName(clean, name, kAcctTemplatePathChars)) {
        *result = kAcctTemplateEmptyName;
        return 0;
    }
    // Checked before encoding and before any file is touched. Values out of range are reported
    // with the same code as a file that cannot be decoded.
    if (!ops.valid(data)) {
        *result = kAcctTemplateUndecodable;
        return 0;
    }
    AcctCliTemplateEntry *existing = FindEntry(store, clean, location, kind);
    if (existing && existing != renamed && !overwrite) {
        *result = kAcctTemplateFileProblem;
        return 0;
    }
    // With "Fire" in the store, saving "fire" writes to "Fire.txt" and the entry keeps its
    // spelling. During a rename from "Fire" to "fire" the new spelling is used instead, which
    // gives the file its new name.
    const char16_t *spelled = existing && existing != renamed ? existing->name : clean;
    CArray<uint8_t> bits;
    CBitWriter writer;
    BitWriterInit(&writer, &bits);
    ops.encode(&writer, data);
    BitWriterFlush(&writer);
    CArray<char> text;
    AcctTemplateBitsToText(&text, &bits);
    char16_t path[kAcctTemplatePathChars];
    // For "PvP\Monk" a missing "PvP" folder is created on disk. It is not added to the store's
    // folder list, which only Scan fills.
    if (!EntryPath(store, kind, spelled, path) ||
        PathCreateDirectory(path, kPathCreateChain | kPathCreateForFile) != kPathCreateOk ||
        !WriteWhole(path, text, overwrite)) {
        *result = kAcctTemplateFileProblem;
        return 0;
    }
    // The cache is replaced only after the file is written, so a failed save leaves both at the
    // old template. In the case-only rename this entry is the renamed one, and its name is still
    // the old one at this point.
    if (existing) {
        std::memcpy(&existing->data, data, ops.size);
        store->host.postUi(UI_MSG_TEMPLATE_CHANGED, existing->id);
        return 1;
    }
    // The new entry's cache is filled before the message goes out, so a listener that loads the
    // template needs no file read, provided its first word is nonzero.
    AcctCliTemplateEntry *entry = AddEntry(store, clean, location, kind);
    std::memcpy(&entry->data, data, ops.size);
    store->host.postUi(UI_MSG_TEMPLATE_ADDED, entry->id);
    return 1;
}

// Here result must not be null; both callers pass a usable pointer. The file goes first: if it
// cannot be deleted, the entry stays listed and no message is posted.
void Delete(AcctCliTemplateStore *store, AcctCliTemplateEntry *entry, uint32_t *result) {
    *result = kAcctTemplateSuccess;
    if (entry->location == 0) {
        char16_t path[kAcctTemplatePathChars];
        if (!EntryPath(store, entry->kind, entry->name, path) || !OsFileDelete(path)) {
            *result = kAcctTemplateFileProblem;
            return;
        }
    }
    // Saved because DeleteEntry frees the entry, and the message is posted only after the entry is
    // gone.
    const uint32_t id = entry->id;
    DeleteEntry(store, entry);
    store->host.postUi(UI_MSG_TEMPLATE_REMOVED, id);
}

// The part of a listed path below the kind's folder (the walk joins the
// folder and the names found with one "\"); null for anything else.
const char16_t *Below(const char16_t *folder, const char16_t *path) {
    // With the folder "C:\T\Skills", the path "C:\T\Skills\Fire.txt" gives "Fire.txt".
    // "C:\T\Skills2\Fire.txt" shares the prefix but has "2" where the backslash must be, so it
    // gives null.
    const uint32_t n = StrLenW(folder);
    return StrCompareW(folder, path, n) == 0 && path[n] == u'\\' ? path + n + 1 : nullptr;
}

// Learns the kind's folders and template files (".txt") from one walk of
// its folder; entries already known stay as they are.
void Scan(AcctCliTemplateStore *store, int32_t kind, const char16_t *folder) {
    char16_t pattern[kAcctTemplatePathChars];
    if (!PathCombine(pattern, folder, u"*", kAcctTemplatePathChars))
        return;
    CArray<PathFindEntry> found;
    // One recursive walk returns files and folders together; each result's kind tells them apart
    // below.
    PathFindFiles(&found, pattern, kPathFindFiles | kPathFindDirs | kPathFindRecurse);
    const uint32_t extLength = StrLenW(kAcctTemplateExt);
    for (const PathFindEntry &e : found) {
        char16_t bare[kAcctTemplatePathChars], clean[kAcctTemplatePathChars];
        const char16_t *relative = Below(folder, e.path);
        if (!relative)
            continue;
        if (e.kind & kPathFindDirs) {
            if (AcctCliTemplateCleanName(clean, relative, kAcctTemplatePathChars) && !FindFolder(store, clean, kind))
                AddFolder(store, clean, kind);
            continue;
        }
        const uint32_t length = StrLenW(relative);
        // The length test keeps the tail pointer from starting before the text and also skips a
        // file named just ".txt". "Fire.txt" has 8 characters, so the comparison starts at the
        // fourth from the end.
        if (length <= extLength || StrCompareW(relative + length - extLength, kAcctTemplateExt) != 0 ||
            !PathRemoveExt(bare, relative, kAcctTemplatePathChars) ||
            !AcctCliTemplateCleanName(clean, bare, kAcctTemplatePathChars))
            continue;
        // Two files whose cleaned names differ only in letter case share one entry; the first one
        // found creates it.
        if (!FindEntry(store, clean, 0, kind))
            AddEntry(store, clean, 0, kind);
    }
}

// Forgets a kind's folders and file templates, posting each removal.
void ClearKind(AcctCliTemplateStore *store, int32_t kind) {
    // Ids start at 1, as 0 means "none" throughout. Deleting while walking is fine because
    // FolderAt returns null for freed ids.
    for (uint32_t id = 1; id < store->folderIds.objects.count; ++id) {
        AcctCliTemplateFolder *folder = FolderAt(store, id);
        if (folder && folder->kind == kind)
            DeleteFolder(store, folder);
    }
    for (uint32_t id = 1; id < store->templateIds.objects.count; ++id) {
        AcctCliTemplateEntry *entry = EntryAt(store, id);
        if (entry && entry->kind == kind && entry->location == 0) {
            DeleteEntry(store, entry);
            // The loop's own id is used, since the entry has just been freed. Folders go without a
            // message.
            store->host.postUi(UI_MSG_TEMPLATE_REMOVED, id);
        }
    }
    // Back to "not scanned", so the next AcctCliTemplateLoadAll walks the disk again. Clear
    // followed by LoadAll is the way to refresh a kind.
    store->state[kind] = 0;
}

}  // namespace

AcctCliTemplateStore *AcctCliTemplateStoreCreate() {
    auto *store = new AcctCliTemplateStore;
    store->state[0] = store->state[1] = 0;
    IdMgrInit(&store->folderIds);
    IdMgrInit(&store->templateIds);
    // The offset tells the table where the link lies inside each object, so the objects are
    // chained through their own field. The bucket count applies to each table separately.
    HashInitialize(&store->folders, offsetof(AcctCliTemplateFolder, link), kAcctTemplateBuckets);
    HashInitialize(&store->templates, offsetof(AcctCliTemplateEntry, link), kAcctTemplateBuckets);
    store->host = kAcctGameHost;
    return store;
}

void AcctCliTemplateStoreFree(AcctCliTemplateStore *store) {
    if (!store)
        return;
    // Every object is deleted while the id managers and tables still exist, because deletion
    // unlinks from both. Unlike ClearKind this posts no messages, and the files stay on disk.
    for (uint32_t id = 1; id < store->folderIds.objects.count; ++id) {
        if (AcctCliTemplateFolder *folder = FolderAt(store, id))
            DeleteFolder(store, folder);
    }
    for (uint32_t id = 1; id < store->templateIds.objects.count; ++id) {
        if (AcctCliTemplateEntry *entry = EntryAt(store, id))
            DeleteEntry(store, entry);
    }
    IdMgrDestroy(&store->folderIds);
    IdMgrDestroy(&store->templateIds);
    delete store;
}

// For example, "..\..\Fire*" loses its leading full stops, then a backslash with nothing before
// it, the next full stops, another such backslash and the star, leaving "Fire".
uint32_t AcctCliTemplateCleanName(char16_t *out, const char16_t *in, uint32_t outChars) {
    ASSERTMSG(out && in && outChars > 0, "AcctCliTemplate");
    while (*in && *in <= 0x20)
        ++in;
    while (*in == u'.')
        ++in;
    uint32_t n = 0;
    // One place is kept for the terminator, so a longer name is cut, not refused: with 260
    // characters of room at most 259 are kept.
    for (; *in && n + 1 < outChars; ++in) {
        const char16_t c = *in;
        if (IsDropped(c))
            continue;
        // A backslash starts a segment only after a segment: none leads, and
        // none follows another, so a name never climbs out of its folder.
        if (c == u'\\' && (n == 0 || out[n - 1] == u'\\'))
            continue;
        out[n++] = c;
    }
    while (n > 0 && (out[n - 1] <= 0x20 || out[n - 1] == u'\\'))
        --n;
    out[n] = 0;
    return n != 0;
}

void AcctCliTemplateLoadAll(int32_t kind) {
    ASSERTMSG(kind >= 0 && kind < kAcctTemplateKinds, "AcctCliTemplate: kind");
    AcctCliTemplateStore *store = AcctCliTemplateGetStore();
    // A second call does nothing, whether the scan is finished or still under way.
    if (store->state[kind] != 0)
        return;
    store->state[kind] = 1;
    char16_t folder[kAcctTemplatePathChars];
    KindFolder(store, kind, folder);
    if (folder[0]) {
        Scan(store, kind, folder);
    }
    // Set before the message, so a listener that asks AcctCliTemplateIsLoaded gets a yes. Both
    // steps happen even when the user's folder is unknown; the lists are then simply not added to.
    // Entries found by the scan are not announced one by one.
    store->state[kind] = 2;
    store->host.postUi(UI_MSG_TEMPLATES_LOADED, uint32_t(kind));
}

uint32_t AcctCliTemplateIsLoaded(int32_t kind) {
    ASSERTMSG(kind >= 0 && kind < kAcctTemplateKinds, "AcctCliTemplate: kind");
    return AcctCliTemplateGetStore()->state[kind] == 2;
}

void AcctCliTemplateClear(int32_t kind) {
    ASSERTMSG(kind >= 0 && kind < kAcctTemplateKinds, "AcctCliTemplate: kind");
    ClearKind(AcctCliTemplateGetStore(), kind);
}

uint32_t AcctCliTemplateNextFolder(int32_t kind, const char16_t *path, uint32_t *id) {
    ASSERTMSG(path && id, "AcctCliTemplate");
    const AcctCliTemplateStore *store = AcctCliTemplateGetStore();
    ASSERTMSG(*id == 0 || (IdMgrIsValid(&store->folderIds, *id) && FolderAt(store, *id)->kind == kind),
              "AcctCliTemplate: folder id");
    // Goes in order of id, not of name. If folders 1 and 3 match, successive calls give 1, then 3,
    // then 0, and a further call with that 0 starts over.
    for (uint32_t next = *id + 1; next < store->folderIds.objects.count; ++next) {
        const AcctCliTemplateFolder *folder = FolderAt(store, next);
        if (folder && folder->kind == kind && InsidePath(folder->name, path)) {
            *id = next;
            return 1;
        }
    }
    *id = 0;
    return 0;
}

uint32_t AcctCliTemplateNextInFolder(int32_t kind, const char16_t *path, uint32_t *id) {
    ASSERTMSG(path && id, "AcctCliTemplate");
    const AcctCliTemplateStore *store = AcctCliTemplateGetStore();
    // Looser than the check in AcctCliTemplateNextFolder: the id need only be within range. A
    // caller may therefore delete the template it stands on and go on walking from the same id.
    ASSERTMSG(*id < store->templateIds.objects.count, "AcctCliTemplate: template id");
    for (uint32_t next = *id + 1; next < store->templateIds.objects.count; ++next) {
        const AcctCliTemplateEntry *entry = EntryAt(store, next);
        if (entry && entry->kind == kind && entry->location == 0 && InsidePath(entry->name, path)) {
            *id = next;
            return 1;
        }
    }
    *id = 0;
    return 0;
}

// The text belongs to the store and is gone once the folder is cleared; callers that keep it need
// a copy.
const char16_t *AcctCliTemplateGetFolderName(uint32_t folderId) {
    const AcctCliTemplateStore *store = AcctCliTemplateGetStore();
    ASSERTMSG(folderId && IdMgrIsValid(&store->folderIds, folderId), "AcctCliTemplate: folder id");
    return FolderAt(store, folderId)->name;
}

// The result points into the entry's own name, so a rename, delete or clear of the template ends
// its life.
const char16_t *AcctCliTemplateGetName(uint32_t templateId) {
    const char16_t *name = ValidEntry(AcctCliTemplateGetStore(), templateId)->name;
    const char16_t *last = StrFindLastCharW(name, u'\\');
    return last ? last + 1 : name;
}

int32_t AcctCliTemplateGetLocation(uint32_t templateId) {
    return ValidEntry(AcctCliTemplateGetStore(), templateId)->location;
}

int32_t AcctCliTemplateGetKind(uint32_t templateId) {
    return ValidEntry(AcctCliTemplateGetStore(), templateId)->kind;
}

// The out buffer must hold kAcctTemplatePathChars characters, whatever the length of the folder.
void AcctCliTemplateGetKindFolder(int32_t kind, char16_t *out) {
    ASSERT(out);
    KindFolder(AcctCliTemplateGetStore(), kind, out);
}

uint32_t AcctCliTemplateLoadSkills(uint32_t templateId, AcctTemplate *out, uint32_t *result) {
    return Load(AcctCliTemplateGetStore(), templateId, kAcctTemplateKindSkills, out, result);
}

uint32_t AcctCliTemplateLoadEquipment(uint32_t templateId, AcctEquipmentTemplate *out, uint32_t *result) {
    return Load(AcctCliTemplateGetStore(), templateId, kAcctTemplateKindEquipment, out, result);
}

uint32_t AcctCliTemplateSaveSkills(int32_t location, const char16_t *name, const AcctTemplate *skills,
                                   uint32_t *result) {
    // Overwrites: saving under a name already in the store replaces that template without asking.
    // Only a rename passes false.
    return Save(AcctCliTemplateGetStore(), location, name, kAcctTemplateKindSkills, skills, true, result);
}

uint32_t AcctCliTemplateSaveEquipment(int32_t location, const char16_t *name,
                                      const AcctEquipmentTemplate *equipment, uint32_t *result) {
    return Save(AcctCliTemplateGetStore(), location, name, kAcctTemplateKindEquipment, equipment, true, result);
}

void AcctCliTemplateRename(uint32_t templateId, const char16_t *newName, uint32_t *result) {
    ASSERTMSG(newName, "AcctCliTemplate");
    uint32_t local = 0;
    result = result ? result : &local;
    AcctCliTemplateStore *store = AcctCliTemplateGetStore();
    AcctCliTemplateEntry *entry = ValidEntry(store, templateId);
    // An entry not loaded since the scan has an empty cache: load it first,
    // so that a rename never stores an empty template under the new name.
    decltype(entry->data) data;
    // Load has already put the reason in result, so a template that cannot be read is left under
    // its old name.
    if (!Load(store, templateId, entry->kind, &data, result))
        return;
    char16_t oldPath[kAcctTemplatePathChars], clean[kAcctTemplatePathChars];
    // Taken while the entry still has its old name, for deleting the old file in the case-only
    // branch below.
    const bool hasPath = EntryPath(store, entry->kind, entry->name, oldPath);
    // Writes the template under the new name first, so a failure here loses nothing. With
    // overwrite off, a name belonging to another template is refused, and so is the unchanged
    // name, because its file already exists.
    if (!Save(store, 0, newName, entry->kind, &data, false, result, entry))
        return;
    // Repeats the cleaning done in Save, so the lookup uses exactly the name that was stored.
    AcctCliTemplateCleanName(clean, newName, kAcctTemplatePathChars);
    // A really new name made Save add a second entry, so the old one is deleted: listeners see an
    // added and a removed message, and the template has a new id. If the old file cannot be
    // deleted, both templates remain and result says so.
    if (FindEntry(store, clean, 0, entry->kind) != entry) {
        Delete(store, entry, result);
        return;
    }
    // Names match without regard to letter case, files by their exact
    // spelling: a change of case alone wrote a second file, and the entry
    // (announced as changed) takes the new spelling in place of the old file.
    if (!hasPath || !OsFileDelete(oldPath))
        *result = kAcctTemplateFileProblem;
    // The entry can stay in the hash table with its new spelling, because EntryHash ignores letter
    // case and "Fire" and "fire" hash alike.
    MemFree(entry->name);
    entry->name = StrDupW(clean);
}

void AcctCliTemplateDelete(uint32_t templateId, uint32_t *result) {
    uint32_t local = 0;
    AcctCliTemplateStore *store = AcctCliTemplateGetStore();
    Delete(store, ValidEntry(store, templateId), result ? result : &local);
}

// Tells what a pasted code is. The two templates are scratch space for the reader and are thrown
// away; the store is not involved.
uint32_t AcctCliTemplateDecodeCode(const char16_t *code) {
    ASSERTMSG(code, "AcctCliTemplate");
    CArray<uint8_t> bits;
    AcctTemplateWideToBits(&bits, code);
    CBitReader reader;
    BitReaderInitArray(&reader, &bits);
    AcctTemplate skills{};
    AcctEquipmentTemplate equipment{};
    return AcctTemplateReadAny(&reader, &skills, &equipment);
}

// This and the functions after it pass straight through to the codec, so they work on the caller's
// data without touching entries, files or messages.
void AcctCliSkillsToCode(const AcctTemplate *skills, char16_t *out) {
    AcctTemplateSkillToText(skills, out);
}

uint32_t AcctCliSkillsFromCode(const char16_t *text, AcctTemplate *out, uint32_t *status) {
    return AcctTemplateSkillFromText(text, out, status);
}

void AcctCliEquipmentToCode(const AcctEquipmentTemplate *equipment, char16_t *out) {
    AcctTemplateEquipmentToText(equipment, out);
}

uint32_t AcctCliEquipmentFromCode(const char16_t *text, AcctEquipmentTemplate *out, uint32_t *status) {
    return AcctTemplateEquipmentFromText(text, out, status);
}

// Takes the template by a pointer it may write through, whereas AcctCliSkillsCheck only reads it;
// keep a copy if the original matters.
uint32_t AcctCliSkillsValidate(AcctTemplate *skills) {
    return AcctTemplatePruneSecondary(skills);
}

uint32_t AcctCliSkillsCheck(const AcctTemplate *skills) {
    return AcctTemplateUsesSecondary(skills);
}
