// The chat filter: the built-in word filter, then the user's filter file,
// then (at a non-zero level) the message-of-the-day lists. Each file gives a
// suppress list and a censor list, read from the "ChatFilter" section of a
// profile: every key is a word, its element 0 the action ("Censor", the
// default, or "Suppress") and its element 1 the match kind ("Word" for whole
// words, anything else for anywhere in the text).
#include <cstring>

#include "App/InApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/files/Profile.h"
#include "Base/os/OsApi.h"
#include "Base/os/Path.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Chat/CtFilterInt.h"
#include "Const/ConstApi.h"

namespace {

constexpr const char16_t *kFilterSection = u"ChatFilter";
constexpr const char16_t *kUserFileName = u"ChatFilter.ini";

void RealUserFolder(char16_t *out, uint32_t outChars) {
    InGetUserFolder(out, outChars);
}

constexpr CtFilterHost kRealHost = {TimeGetMs, RealUserFolder, ICtFilter::ReadFileReal};

struct CtFilterState {
    CtFilterHost host = kRealHost;
    uint32_t (*motdPending)() = nullptr;
    // The user file: when it was last looked at, its write time when read.
    CtFilterPair user;
    bool userLoaded = false;
    uint32_t userCheckedAt = 0;
    uint64_t userWriteTime = 0;
    // The message-of-the-day lists, read once.
    CtFilterPair motd;
    bool motdLoaded = false;
};

CtFilterState g_filter;

void EndList(CtFilterList *list) {
    ArrayPush(&list->units, char16_t{0});
}

void ClearPair(CtFilterPair *pair) {
    ArrayTruncate(&pair->censor.units, 0);
    ArrayTruncate(&pair->suppress.units, 0);
}

void AddEntry(CtFilterList *list, char16_t kind, const char16_t *word) {
    ArrayPush(&list->units, kind);
    // Keys of any length are cut at the word room.
    for (uint32_t i = 0; word[i] && i + 1 < kCtFilterWordRoom; ++i)
        ArrayPush(&list->units, word[i]);
    ArrayPush(&list->units, char16_t{0});
}

void AddEntries(HProfile profile, CtFilterPair *pair) {
    HProfKeyEnum keys = ProfileKeyEnumCreate(profile, kFilterSection);
    while (const char16_t *word = ProfileKeyEnumNext(keys)) {
        // An empty word would be found in every text.
        if (!word[0])
            continue;
        const char16_t *action = ProfileGetString(profile, kFilterSection, word, u"Censor", 0);
        const char16_t *match = ProfileGetString(profile, kFilterSection, word, u"", 1);
        const char16_t kind = StrCompareNoCaseW(match, u"Word") == 0 ? kCtFilterWholeWord : kCtFilterAnywhere;
        if (StrCompareNoCaseW(action, u"Censor") == 0)
            AddEntry(&pair->censor, kind, word);
        else if (StrCompareNoCaseW(action, u"Suppress") == 0)
            AddEntry(&pair->suppress, kind, word);
    }
    HandleClose(HandleOf(keys));
}

bool IsBoundary(char16_t c) {
    switch (c) {
    case 0:
    case u' ':
    case u'"':
    case u',':
    case u'-':
    case u'.':
    case u':':
    case u';':
    case u'<':
    case u'>':
        return true;
    default:
        return false;
    }
}

// The first occurrence of an entry's word, when it counts for its kind.
char16_t *FindEntry(char16_t *text, char16_t kind, const char16_t *word, uint32_t length) {
    auto *at = const_cast<char16_t *>(StrFindNoCaseW(text, word));
    if (!at || kind != kCtFilterWholeWord)
        return at;
    if (at > text && !IsBoundary(at[-1]))
        return nullptr;
    return IsBoundary(at[length]) ? at : nullptr;
}

// Calls visit(kind, word, length) for each entry of a list.
template <typename Visit>
void ForEachEntry(const CtFilterList &list, Visit visit) {
    const char16_t *p = list.units.data;
    const char16_t *end = p + list.units.count;
    while (p < end && *p) {
        const char16_t kind = *p++;
        const uint32_t length = StrLenW(p);
        if (visit(kind, p, length))
            return;
        p += length + 1;
    }
}

void RefreshUserFile() {
    CtFilterState &s = g_filter;
    const uint32_t now = s.host.now();
    if (s.userLoaded && now - s.userCheckedAt < kCtFilterCheckMs)
        return;
    s.userCheckedAt = now;
    char16_t folder[kOsMaxPath], path[kOsMaxPath];
    folder[0] = 0;
    s.host.getUserFolder(folder, kOsMaxPath);
    if (!folder[0] || !PathCombine(path, folder, kUserFileName, kOsMaxPath))
        return;
    CArray<uint8_t> bytes;
    uint64_t writeTime = 0;
    if (!s.host.readFile(path, &bytes, &writeTime))
        return;
    if (s.userLoaded && writeTime <= s.userWriteTime)
        return;
    s.userWriteTime = writeTime;
    ICtFilter::ParseLists(bytes.data, bytes.count, &s.user);
    s.userLoaded = true;
}

void LoadMotdLists() {
    CtFilterState &s = g_filter;
    if (s.motdLoaded || !s.motdPending || s.motdPending())
        return;
    CArray<uint8_t> bytes;
    uint64_t writeTime = 0;
    if (s.host.readFile(FileIdName(kCtFilterMotdFileId).name, &bytes, &writeTime)) {
        ICtFilter::ParseLists(bytes.data, bytes.count, &s.motd);
    } else {
        LogPrintf(1, "Failed to load message of the day file.");
        ClearPair(&s.motd);
        EndList(&s.motd.censor);
        EndList(&s.motd.suppress);
    }
    s.motdLoaded = true;
}

}  // namespace

namespace ICtFilter {

void ParseLists(const void *bytes, uint32_t size, CtFilterPair *pair) {
    ClearPair(pair);
    if (size > kCtFilterFileMaxBytes)
        size = 0;
    // The text conversion wants a 16-bit zero after the content.
    auto *image = static_cast<uint8_t *>(MEM_ALLOC(size_t{size} + 2, 0));
    if (size)
        memcpy(image, bytes, size);
    image[size] = image[size + 1] = 0;
    uint32_t textBytes = 0;
    const char16_t *text = ExeFileToText(image, size, &textBytes);
    HProfile profile = ProfileCreate();
    ProfileParseText(profile, text, textBytes / 2);
    AddEntries(profile, pair);
    HandleClose(HandleOf(profile));
    if (static_cast<const void *>(text) != image)
        MemFree(const_cast<char16_t *>(text));
    MemFree(image);
    EndList(&pair->censor);
    EndList(&pair->suppress);
}

bool ApplyPair(const CtFilterPair &pair, char16_t *text) {
    bool suppressed = false;
    ForEachEntry(pair.suppress, [&](char16_t kind, const char16_t *word, uint32_t length) {
        suppressed = FindEntry(text, kind, word, length) != nullptr;
        return suppressed;
    });
    if (suppressed) {
        text[0] = 0;
        return true;
    }
    ForEachEntry(pair.censor, [&](char16_t kind, const char16_t *word, uint32_t length) {
        if (char16_t *at = FindEntry(text, kind, word, length))
            for (uint32_t i = 0; i < length; ++i)
                at[i] = u'-';
        return false;
    });
    return false;
}

uint32_t ReadFileReal(FileName name, CArray<uint8_t> *bytes, uint64_t *writeTime) {
    uint32_t error = 0;
    // The file layer opens only regular files.
    HFile file = FileOpen(name, kFileRead | kFileSharedRead, &error);
    if (!file)
        return 0;
    uint32_t size = 0;
    void *data = FileReadAll(file, &size);
    const bool fits = size <= kCtFilterFileMaxBytes;
    if (fits)
        ArrayAppendBytes(bytes, data, size);
    *writeTime = FileGetTime(file);
    FileFreeData(file, data);
    HandleClose(HandleOf(file));
    return fits ? 1 : 0;
}

}  // namespace ICtFilter

uint32_t CtFilterText(char16_t *text, uint32_t level) {
    ASSERTMSG(text, "CtFilter.cpp");
    ConstFilterChatApply(text, static_cast<int32_t>(level > 0x7fffffffu ? 0 : level));
    bool suppressed = false;
    RefreshUserFile();
    if (g_filter.userLoaded)
        suppressed = ICtFilter::ApplyPair(g_filter.user, text);
    if (level) {
        LoadMotdLists();
        if (g_filter.motdLoaded)
            suppressed = ICtFilter::ApplyPair(g_filter.motd, text) || suppressed;
    }
    return suppressed ? 1 : 0;
}

void CtFilterSetMotdPending(uint32_t (*pending)()) {
    g_filter.motdPending = pending;
}

void CtFilterReset() {
    CtFilterState &s = g_filter;
    ClearPair(&s.user);
    ClearPair(&s.motd);
    s.userLoaded = s.motdLoaded = false;
    s.userCheckedAt = 0;
    s.userWriteTime = 0;
}

void CtFilterSetHost(const CtFilterHost *host) {
    g_filter.host = host ? *host : kRealHost;
    CtFilterReset();
}
