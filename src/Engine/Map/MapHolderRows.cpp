// The rows of map modules that have not arrived yet, in the holder form: the
// map still walks, counts, creates and destroys these chunks in their kind's
// order, so a map that holds them loads, expands and unwinds as it will with
// the real modules. Each module replaces its row here when it arrives.
#include "Base/rtl/Log.h"
#include "Engine/Map/MapInt.h"

// An empty module object; it keeps nothing of its chunk.
struct MapHolder {
    uint32_t unused;
};

void MapHolderCreate(MapHolder **field) {
    ASSERT(!*field);
    *field = new MapHolder{};
}

void MapHolderDestroy(MapHolder **field) {
    ASSERT(*field);
    delete *field;
    *field = nullptr;
}

int MapHolderLoad(MapHolder **field, const char16_t *rowName, uint32_t size, const void *data) {
    // A chunk present only as its dependency chunk gives no data; the
    // modules need theirs, so the chunk is corrupt.
    if (!data)
        return 0;
    LogPrintfW(0, u"Map: %s chunk of %u bytes held for its module", rowName, size);
    MapHolderCreate(field);
    return 1;
}

#define VD_MAP_HOLDER_ROW(Prefix, field, name)                                                                    \
    void Prefix##Create(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {                          \
        MapHolderCreate(&map->field);                                                                             \
    }                                                                                                             \
    void Prefix##Destroy(uint32_t, CMap *map) {                                                                   \
        MapHolderDestroy(&map->field);                                                                            \
    }                                                                                                             \
    int Prefix##Load(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,             \
                     const char16_t *, MsProgress *, CMap *map) {                                                 \
        return MapHolderLoad(&map->field, name, size, data);                                                      \
    }


#undef VD_MAP_HOLDER_ROW

#define VD_MAP_COPY_BLOAT(Prefix)                                                                                  \
    int Prefix##Bloat(uint32_t, uint32_t, uint32_t, const void *, const char16_t *, MapBloatContext *, MsProgress *, \
                      CArray<uint8_t> *) {                                                                         \
        return 1;                                                                                                  \
    }

VD_MAP_COPY_BLOAT(MapRowWater)
VD_MAP_COPY_BLOAT(MapRowLight)
VD_MAP_COPY_BLOAT(MapRowOccluders)
VD_MAP_COPY_BLOAT(MapRowVisData)

#undef VD_MAP_COPY_BLOAT
