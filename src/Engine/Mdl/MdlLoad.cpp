// Model file loading and the loaded-file cache: every model file is parsed
// once per run into a shared mesh record and skeleton record.
#include <cstddef>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Mdl/MdlApi.h"
#include "Base/rtl/ByteReader.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

constexpr uint32_t kMeshKind = 1;
constexpr uint32_t kSkeletonKind = 0;
constexpr uint8_t kStreamCompact = 0;
// The cache starts small; the records of one run rarely pass a thousand.
constexpr uint32_t kCacheBuckets = 8;

CHashTable<MdlCacheEntry> &Cache() {
    static CHashTable<MdlCacheEntry> cache(offsetof(MdlCacheEntry, link), kCacheBuckets);
    return cache;
}

uint32_t g_opens;  // files opened by the loader, for the tests

MdlCacheEntry *Find(uint32_t kind, const char16_t *name) {
    return HashFind(&Cache(), StrHashNoCaseW(name), [&](const MdlCacheEntry *e) {
        return e->kind == kind && StrCompareNoCaseW(e->name.c_str(), name) == 0;
    });
}

template <typename Record>
Record *Insert(uint32_t kind, const char16_t *name) {
    Record *r = new Record{};
    r->kind = kind;
    r->name = name;
    r->cached = 1;
    if constexpr (std::is_same_v<Record, MdlSkelRecord>)
        MdlEmptySkeleton(r);
    HashInsert(&Cache(), static_cast<MdlCacheEntry *>(r), StrHashNoCaseW(name));
    return r;
}

}  // namespace

std::u16string MdlDisplayName(FileName name) {
    const uint32_t id = FileIdFromName(name);
    if (!id)
        return name;
    char16_t text[11];
    StrPrintfW(text, 11, u"%#08x", id);
    return text;
}

namespace {

// The file's bytes, or null (size 0).
void *ReadWhole(HFile file, uint32_t *size) {
    void *data = FileReadAll(file, size);
    if (data && *size == 0) {
        FileFreeData(file, data);
        data = nullptr;
    }
    return data;
}

// The bloated stream of a file id made again from its compact stream; false
// when there is no compact stream.
bool BloatCompact(uint32_t id, uint32_t *error) {
    HFile compact = FileOpenStream(nullptr, id, kStreamCompact, kFileRead, error);
    if (!compact)
        return false;
    ++g_opens;
    uint32_t size = 0;
    if (void *data = ReadWhole(compact, &size)) {
        MdlBloat(id, size, data, nullptr);
        FileFreeData(compact, data);
    }
    HandleClose(HandleOf(compact));
    return true;
}

void Rebloat(FileName name) {
    uint8_t stream = 0;
    const uint32_t id = FileIdFromName(name, &stream);
    if (!id)
        return;
    uint32_t error = 0;
    BloatCompact(id, &error);
}

void ReadList(MdlNameList *list, HRiff riff, uint32_t id) {
    uint32_t size = 0;
    const void *chunk = RiffGetChunk(riff, id, &size);
    MdlReadNameList(list, chunk, size);
    if (chunk)
        RiffReleaseChunk(riff, id);
}

// Fetches chunk id and runs parse on it: a missing chunk loads nothing and
// succeeds; a short one or one of another format gives 6.
template <typename Record, typename Parse>
uint32_t ParseChunk(Record *r, HRiff riff, uint32_t id, Parse parse) {
    uint32_t size = 0;
    const void *chunk = RiffGetChunk(riff, id, &size);
    if (!chunk)
        return kMdlOk;
    uint32_t result = kMdlErrFormat;
    if (size > 3 && LeU32(static_cast<const uint8_t *>(chunk)) == kMdlFormatNumber)
        result = parse(r, chunk, size);
    RiffReleaseChunk(riff, id);
    return result;
}

void ReleaseCombined(MdlSkelRecord *r) {
    for (MdlSkelRecord *&c : r->combined) {
        if (c)
            MdlRecordRelease(c);
        c = nullptr;
    }
}

uint32_t LoadSkeleton(FileName name, MdlSkelRecord *r, HRiff riff) {
    ReadList(&r->names, riff, kMdlChunkSkeletonNames);
    ReadList(&r->combinedNames, riff, kMdlChunkCombined);
    ReadList(&r->names2, riff, kMdlChunkSkeletonNames2);
    r->combined.assign(r->combinedNames.names.size(), nullptr);
    const uint32_t result = ParseChunk(r, riff, kMdlChunkSkeleton, MdlParseSkeleton);
    if (result != kMdlOk) {
        MdlLoadReportError(name, result);
        MdlEmptySkeleton(r);
        return result;
    }
    // A combined file still loading further up this chain (the file itself,
    // or one that names it back) would hold a use of itself and never go:
    // it counts as a file without sequences.
    r->loading = 1;
    for (size_t i = 0; i < r->combined.size(); ++i) {
        std::u16string path;
        MdlSkelRecord *other = nullptr;
        if (MdlCombinedName(name, r->combinedNames.names[i], &path))
            MdlLoad(path.c_str(), nullptr, &other, nullptr);
        if (other)
            MdlRecordUse(other);
        if (!other || other->sequences.empty() || other->loading) {
            MdlLoadReportError(name, kMdlErrCombinedNoSequences);
            if (other)
                MdlRecordRelease(other);
            ReleaseCombined(r);
            MdlEmptySkeleton(r);
            return kMdlErrTrailing;
        }
        r->combined[i] = other;
    }
    r->loading = 0;
    return kMdlOk;
}

void LoadMesh(FileName name, MdlMeshRecord *r, HRiff riff) {
    ReadList(&r->textureNames, riff, kMdlChunkTextureNames);
    ReadList(&r->names2, riff, kMdlChunkMeshNames);
    const uint32_t result = ParseChunk(r, riff, kMdlChunkMesh, MdlParseMesh);
    if (result != kMdlOk) {
        MdlLoadReportError(name, result);
        MdlEmptyMesh(r);
    }
    if (!FileIdFromName(name))
        r->flags |= kMdlMeshFlagFromDisk;
}

// A mesh too small to gain from an impostor.
bool IsSimpleMesh(const MdlMeshRecord *r) {
    uint64_t lowIndices = 0;
    for (const MdlGeosetView &g : r->geosets)
        lowIndices += g.indexCount[2];
    const uint64_t parts = r->geosets.size() + uint64_t(r->streakCount) + r->lightningCount +
                           r->clothRecords.size() + r->cloudCount;
    return lowIndices < 300 && parts < 2;
}

}  // namespace

void MdlReadNameList(MdlNameList *list, const void *chunk, uint32_t size) {
    list->text.clear();
    list->names.clear();
    if (!chunk || size < 4)
        return;
    const uint32_t count = LeU32(static_cast<const uint8_t *>(chunk));
    const uint32_t units = (size - 4) / 2;
    list->text.resize(units);
    if (units)
        memcpy(list->text.data(), static_cast<const uint8_t *>(chunk) + 4, size_t(units) * 2);
    std::vector<const char16_t *> names;
    uint32_t at = 0;
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t end = at;
        while (end < units && list->text[end] != 0)
            ++end;
        if (end == units) {  // a name without its terminator: no list at all
            list->text.clear();
            return;
        }
        names.push_back(list->text.data() + at);
        at = end + 1;
    }
    list->names = std::move(names);
}

void MdlCacheRemove(MdlCacheEntry *r) {
    HashRemove(&Cache(), r);
    r->cached = 0;
}

MdlMeshRecord *MdlFindMesh(const char16_t *name) {
    return static_cast<MdlMeshRecord *>(Find(kMeshKind, name));
}

MdlSkelRecord *MdlFindSkeleton(const char16_t *name) {
    return static_cast<MdlSkelRecord *>(Find(kSkeletonKind, name));
}

bool MdlCombinedName(FileName owner, const char16_t *name, std::u16string *out) {
    if (FileIdFromName(name)) {
        *out = name;
        return true;
    }
    const std::u16string n(name);
    if (n.empty() || n[0] == u'/' || n[0] == u'\\' || n.find(u':') != std::u16string::npos)
        return false;
    size_t start = 0;
    while (start <= n.size()) {
        size_t stop = n.find_first_of(u"/\\", start);
        if (stop == std::u16string::npos)
            stop = n.size();
        if (n.compare(start, stop - start, u"..") == 0)
            return false;
        start = stop + 1;
    }
    const std::u16string own(owner);
    const size_t slash = own.find_last_of(u"/\\");
    *out = slash == std::u16string::npos ? n : own.substr(0, slash + 1) + n;
    return true;
}

uint32_t MdlIsLoaded(uint32_t kind, FileName name) {
    return Find(kind, name) != nullptr;
}

void MdlLoadReportError(FileName name, uint32_t result) {
    LogPrintf(2, "Model: load failed on '%S' (%u)", MdlDisplayName(name).c_str(), result);
}

HFile MdlOpenBloated(FileName name, uint32_t flags) {
    uint32_t error = 0;
    uint8_t stream = 0;
    HFile file = nullptr;
    if (const uint32_t id = FileIdFromName(name, &stream)) {
        file = FileOpenStream(nullptr, id, kMdlStreamBloated, flags, &error);
        if (!file && !(flags & kFileWrite)) {
            if (BloatCompact(id, &error))
                file = FileOpenStream(nullptr, id, kMdlStreamBloated, flags, &error);
        }
    } else {
        // A model read from a path is only read: sharing it lets another
        // reader (a second copy of the program, a tool) open it meanwhile.
        file = FileOpen(name, flags & kFileWrite ? flags : flags | kFileSharedRead, &error);
    }
    if (file) {
        ++g_opens;
    } else if (!(flags & kFileWrite)) {
        LogPrintf(2, "Model: file '%S' could not be opened (%u)", MdlDisplayName(name).c_str(), error);
    }
    return file;
}

void MdlLoad(FileName name, MdlMeshRecord **meshOut, MdlSkelRecord **skeletonOut, HFile *fileOut) {
    if (fileOut)
        *fileOut = nullptr;
    MdlMeshRecord *mesh = nullptr;
    MdlSkelRecord *skeleton = nullptr;
    if (meshOut) {
        *meshOut = MdlFindMesh(name);
        if (!*meshOut)
            *meshOut = mesh = Insert<MdlMeshRecord>(kMeshKind, name);
    }
    if (skeletonOut) {
        *skeletonOut = MdlFindSkeleton(name);
        if (!*skeletonOut)
            *skeletonOut = skeleton = Insert<MdlSkelRecord>(kSkeletonKind, name);
    }
    if (!mesh && !skeleton)
        return;
    HFile file = MdlOpenBloated(name, kFileRead);
    if (!file)
        return;
    uint32_t size = 0;
    void *data = ReadWhole(file, &size);
    const uint8_t type = data ? RiffGetType(size, data) : 0;
    HRiff riff = (type == 2 || type == 5) ? RiffOpen(kRiffInPlace, size, data) : nullptr;
    if (!riff) {
        LogPrintf(2, "Model: invalid model file '%S'", MdlDisplayName(name).c_str());
    } else {
        if (skeleton && LoadSkeleton(name, skeleton, riff) != kMdlOk) {
            LogPrintf(1, "Model: rebloating '%S'", MdlDisplayName(name).c_str());
            HandleClose(HandleOf(riff));
            riff = nullptr;
            if (data)
                FileFreeData(file, data);
            Rebloat(name);
            data = ReadWhole(file, &size);
            // One more parse whatever it gives; a file that fails again
            // keeps an empty skeleton.
            riff = data ? RiffOpen(kRiffInPlace, size, data) : nullptr;
            if (riff)
                LoadSkeleton(name, skeleton, riff);
        }
        if (mesh && riff) {
            LoadMesh(name, mesh, riff);
            if (skeleton && !mesh->geosets.empty() && (skeleton->flags & kMdlSkelFlagImpostor)) {
                const float height = skeleton->extents[0][1] - skeleton->extents[0][2];
                if ((height < 0 ? -height : height) < 2.0f || IsSimpleMesh(mesh))
                    skeleton->flags &= ~kMdlSkelFlagImpostor;
            }
        }
        if (riff)
            HandleClose(HandleOf(riff));
    }
    if (data)
        FileFreeData(file, data);
    if (fileOut)
        *fileOut = file;
    else
        HandleClose(HandleOf(file));
}

#if VD_TEST_BUILD
void MdlCacheResetForTest() {
    // A skeleton going releases its combined records, which then go too.
    CHashTable<MdlCacheEntry> &cache = Cache();
    MdlRecordFlushIdle();
    for (bool destroyed = true; destroyed;) {
        destroyed = false;
        for (MdlCacheEntry *e = ListFirst(&cache.all); e; e = ListNext(&cache.all, e)) {
            if (e->refCount == 0) {
                MdlRecordDestroy(e);
                MdlRecordFlushIdle();
                destroyed = true;
                break;
            }
        }
    }
    ASSERTMSG(ListIsEmpty(&cache.all), "records still in use at reset");
    g_opens = 0;
}

uint32_t MdlOpenCountForTest() {
    return g_opens;
}
#endif
