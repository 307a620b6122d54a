// The map object: loading a map file through the chunk table, the one
// re-expansion of a broken full form, the default map, the current map.
//
// A failed chunk leaves no partial map: every chunk made before it is
// destroyed in reverse order. The file image is outside input: a container
// that does not open fails the load like a container of the wrong type.
#include <mutex>

#include "App/EvtApi.h"
#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Sound/SndApi.h"

namespace {

// The current map lives in this slot of the calling context.
constexpr uint32_t kMapPropSlot = 5;

const char16_t kDefaultMapName[] = u"(null)";

enum class Failure { None, Missing, Corrupt };
enum class FailClass { Data, Dependencies };

void LogChunkFailure(const char16_t *name, Failure failure, uint32_t type, uint32_t form, FailClass cls) {
    const MapNameText shown = MapDisplayName(name);
    LogPrintfW(2, u"Map '%s' %s chunk '%s %s %s'", shown.text, failure == Failure::Missing ? u"missing" : u"corrupt",
               MapGetChunkType(type)->name, MapFormName(form), cls == FailClass::Data ? u"Data" : u"Dependencies");
}

MapSize SizeOfRect(const MapRect &rect) {
    return MapSize{rect.maxX - rect.minX, rect.maxY - rect.minY};
}

// Loads, creates or fails one entry; the dependency array is emptied first.
Failure LoadEntry(HRiff riff, const MapKind *kind, uint32_t kindIndex, uint32_t type, const char16_t *name,
                  uint32_t flags, CArray<char16_t> *deps, MsProgress *progress, CMap *map, FailClass *cls) {
    const MapChunkType *row = MapGetChunkType(type);
    ArrayTruncate(deps, 0);
    bool haveDeps = false;
    const uint32_t depId = MapChunkMakeDependencyId(type, kind->form);
    uint32_t size = 0;
    if (const void *depData = RiffGetChunk(riff, depId, &size)) {
        const int ok = MapPathRead(size, depData, deps);
        RiffReleaseChunk(riff, depId);
        if (!ok) {
            *cls = FailClass::Dependencies;
            return Failure::Corrupt;
        }
        ArrayPush(deps, char16_t(0));
        haveDeps = true;
    }
    const uint32_t dataId = MapChunkMakeId(type, kind->form);
    const void *data = RiffGetChunk(riff, dataId, &size);
    *cls = FailClass::Data;
    if (!data && !haveDeps) {
        if (!row->create)
            return Failure::Missing;
        const MapSize mapSize = SizeOfRect(map->settings.rect);
        row->create(&mapSize, kindIndex, kind->form, progress, map);
        return Failure::None;
    }
    const int ok = row->load(kind->form, name, kindIndex, flags, size, data, haveDeps ? deps->data : nullptr,
                             progress, map);
    if (data)
        RiffReleaseChunk(riff, dataId);
    return ok ? Failure::None : Failure::Corrupt;
}

void DestroyEntries(CMap *map, uint32_t count) {
    const MapKind *kind = MapGetKind(map->kind);
    for (uint32_t i = count; i-- > 0;) {
        const uint32_t type = kind->entries[i].type;
        ASSERT(type < kMapChunkTypes);
        if (const MapDestroyProc destroy = MapGetChunkType(type)->destroy)
            destroy(kind->form, map);
    }
}

void FreeMap(CMap *map) {
    delete map;
}

CMap *NewMap(uint32_t kind) {
    CMap *map = new CMap();
    map->kind = kind;
    map->renderFlags = ~0u;
    map->drawList.step = 64;
    return map;
}

CMap *CreateDefault(MsProgress *progress) {
    const MapSize size{kMapDefaultSize, kMapDefaultSize};
    CMap *map = MapDataCreate(kMapKindClient, &size, progress);
    ASSERTMSG(map, "the default map could not be made");
    return map;
}

// Reads stream 1 (or the path) and loads it; null when it is missing or
// fails.
CMap *LoadFile(const char16_t *name, uint32_t fileId, uint32_t kind, uint32_t flags, CArray<uint8_t> *image,
               MsProgress *progress) {
    uint32_t error = 0;
    // A map read from a path is only read: shared with other readers.
    HFile file = fileId ? FileOpenStream(nullptr, fileId, 1, kFileRead, &error)
                        : FileOpen(name, kFileRead | kFileSharedRead, &error);
    if (!file)
        return nullptr;
    CMap *map = nullptr;
    uint32_t size = 0;
    void *data = FileReadAll(file, &size);
    if (size) {
        if (image) {
            ArrayTruncate(image, 0);
            ArrayAppendBytes(image, data, size);
        }
        map = MapDataLoad(kind, name, flags, size, data, progress);
    }
    FileFreeData(file, data);
    HandleClose(HandleOf(file));
    return map;
}

// Expands stream 0 into stream 1; 1 when that succeeded.
int Rebloat(uint32_t fileId, uint32_t kind) {
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, fileId, 0, kFileRead, &error);
    if (!file)
        return 0;
    int ok = 0;
    uint32_t size = 0;
    void *data = FileReadAll(file, &size);
    if (size) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        CArray<uint8_t> out(256);
        ok = MapBloat(fileId, kind, size, data, &out, &progress);
    }
    FileFreeData(file, data);
    HandleClose(HandleOf(file));
    return ok;
}

void LogUnlessPlayback(const char16_t *format, const char16_t *name) {
    if (MapIsPlayback())
        return;
    const MapNameText shown = MapDisplayName(name);
    LogPrintfW(2, StrRuntimeFormat(format), shown.text);
}

}  // namespace

int MapCheckRiffType(uint32_t size, const void *image, const char16_t *name) {
    const uint8_t type = RiffGetType(size, image);
    if (type == 1 || type == 3)
        return 1;
    const MapNameText shown = MapDisplayName(name);
    LogPrintfW(2, u"Map '%s' is not a valid riff type", shown.text);
    return 0;
}

CMap *MapDataCreate(uint32_t kindIndex, const MapSize *size, MsProgress *progress) {
    const MapKind *kind = MapGetKind(kindIndex);
    CMap *map = NewMap(kindIndex);
    const float share = 1.0f / float(kind->count);
    for (uint32_t i = 0; i < kind->count; ++i) {
        const uint32_t type = kind->entries[i].type;
        MsProgressPush(progress, share);
        if (const MapCreateProc create = MapGetChunkType(type)->create)
            create(size, kindIndex, kind->form, progress, map);
        MsProgressPop(progress);
    }
    return map;
}

CMap *MapDataLoad(uint32_t kindIndex, const char16_t *name, uint32_t flags, uint32_t size, const void *image,
                  MsProgress *progress) {
    ASSERT(name && image && progress);
    ASSERT(kindIndex < kMapKinds);
    if (!MapCheckRiffType(size, image, name))
        return nullptr;
    HRiff riff = RiffOpen(kRiffInPlace, size, image);
    if (!riff) {
        // Stored or downloaded bytes, never a precondition: the load fails
        // as a container of the wrong type does.
        const MapNameText shown = MapDisplayName(name);
        LogPrintfW(2, u"Map '%s' is not a valid riff type", shown.text);
        return nullptr;
    }
    const MapKind *kind = MapGetKind(kindIndex);
    CMap *map = NewMap(kindIndex);
    CArray<char16_t> deps(4096);
    const float share = 1.0f / float(kind->count);
    uint32_t done = 0;
    Failure failure = Failure::None;
    FailClass cls = FailClass::Data;
    for (; done < kind->count; ++done) {
        const uint32_t type = kind->entries[done].type;
        ASSERT(type < kMapChunkTypes);
        ASSERT(MapGetChunkType(type)->load);
        MsProgressPush(progress, share);
        failure = LoadEntry(riff, kind, kindIndex, type, name, flags, &deps, progress, map, &cls);
        MsProgressPop(progress);
        if (failure != Failure::None)
            break;
    }
    if (failure != Failure::None) {
        LogChunkFailure(name, failure, kind->entries[done].type, kind->form, cls);
        DestroyEntries(map, done);
        FreeMap(map);
        map = nullptr;
    }
    HandleClose(HandleOf(riff));
    if (map) {
        // Maps of level 3 and up use the second material variant of models.
        ModelSetMaterialVariant(map->settings.flags >> 24 >= 3 ? 1 : 0);
    }
    return map;
}

void MapDataDestroy(CMap *map) {
    ModelSetMaterialVariant(0);
    DestroyEntries(map, MapGetKind(map->kind)->count);
    MapOverlayListDestroy(map);
    FreeMap(map);
}

CMap *MapLoad(const char16_t *name, uint32_t kind, uint32_t flags, CArray<uint8_t> *image, MsProgress *progress) {
    if (image && image->count) {
        if (CMap *map = MapDataLoad(kind, name, flags, image->count, image->data, progress))
            return map;
        LogUnlessPlayback(u"Map '%s' failed to load", name);
        return nullptr;
    }
    if (StrCompareW(name, kDefaultMapName, kStrUnbounded) == 0)
        return CreateDefault(progress);
    const uint32_t fileId = FileIdFromName(name);
    for (uint32_t attempt = 1;; ++attempt) {
        if (CMap *map = LoadFile(name, fileId, kind, flags, image, progress))
            return map;
        if (attempt == 2 || !fileId)
            break;
        const MapNameText shown = MapDisplayName(name);
        LogPrintfW(1, u"Map file '%s' failed to load.  Attempting to re-bloat.", shown.text);
        if (!Rebloat(fileId, kind))
            break;
    }
    LogUnlessPlayback(u"Map '%s' failed to load", name);
    return nullptr;
}

int MapLoadOrCreate(const char16_t *name, uint32_t kind, uint32_t flags, uint32_t createDefault,
                    MsProgress *progress) {
    // Visibility starts afresh for the new map, before its VisData chunk
    // sets the sight margin.
    MapVisReset();
    CMap *map = MapLoad(name, kind, flags, nullptr, progress);
    if (!map) {
        if (!createDefault)
            return 0;
        if (!MapIsPlayback())
            LogPrintf(2, "Creating default map");
        progress->current = ArrayBack(&progress->ranges).low;
        MsProgressReport(progress, 0);
        map = CreateDefault(progress);
    }
    MapSetCurrent(map);
    return 1;
}

int MapOpen(const char16_t *name, uint32_t flags, MsProgressProc callback, uint32_t user) {
    ASSERT(name);
    if (!name)
        return 0;
    MsProgress progress;
    MsProgressInit(&progress, callback, user);
    return MapLoadOrCreate(name, kMapKindClient, flags, 1, &progress);
}

uint32_t MapIsPlayback() {
    return PropGetContext() && EvtGetContext() ? EvtIsPlayback() : 0;
}

CMap *MapGetCurrent() {
    return static_cast<CMap *>(PropGet(kMapPropSlot));
}

void MapSetCurrent(CMap *map) {
    // A context that ends with a map destroys it.
    static std::once_flag once;
    std::call_once(once, [] {
        PropRegisterDestroy(kMapPropSlot, [](void *value) { MapDataDestroy(static_cast<CMap *>(value)); });
    });
    // Making the current map current again keeps it.
    if (CMap *old = MapGetCurrent(); old && old != map)
        MapDataDestroy(old);
    PropSet(kMapPropSlot, map);
    if (map)
        MapRegisterSoundQueries();
}

void MapUnload() {
    SndStopAll(500);
    MapSetCurrent(nullptr);
    MapVisDebugRelease();
}

uint32_t MapIsLoaded() {
    return MapGetCurrent() ? 1 : 0;
}

// Without a map (a cinematic or a notice that names the map before the
// entry's map loaded): 0.
uint32_t MapGetId() {
    const CMap *map = MapGetCurrent();
    return map ? map->mapId : 0;
}

void MapSetId(uint32_t id) {
    CMap *map = MapGetCurrent();
    ASSERT(map);
    if (map)
        map->mapId = id;
}
