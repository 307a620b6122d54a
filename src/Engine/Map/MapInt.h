// The map module's inside: the map object, the chunk table through which
// every map module plugs into loading, creation, destruction and expansion,
// and the records the modules share.
//
// A map file is one chunk container. Chunk id = type | form << 28; the
// dependency chunk of a chunk (the file names its records refer to by
// index) has id type | form << 28 | 0x1000000. The map kind fixes which
// chunk types a map holds, in which order they load (destruction runs in
// reverse), in which form and in which container type.
//
// Row operations and where they live (one file per module):
//   Header, the unused types 1, 5, 11, 13     MapTable.cpp
//   Map Parameters (12)                        MapParams.cpp
//   Mission (7)                                MapMission.cpp
//   Collision (14)                             MapCollision.cpp
//   Locations (10)                             MapLocations.cpp
//   CubeMap (19)                               MapCubeMap.cpp
//   Light (15), VisData (20)                   MapLight.cpp
//   Occluders (21)                             MapOccluders.cpp
//   Props (4)                                  PropChunk.cpp
//   Environment (9)                            EnvChunk.cpp
//   Shore (16)                                 ShoreLines.cpp
//   Sound (18)                                 MapSound.cpp
//   Sight (17)                                 SightData.cpp
//   Zones (3)                                  ZnChunk.cpp
//   Terrain (2), Path (8), PathEngine (22)     MapTerrainRows.cpp
//   every other type                           MapHolderRows.cpp: the
//     holder form, until its module arrives: create makes an empty holder,
//     load keeps nothing of the data and logs one level-0 line, bloat
//     leaves the chunk to be copied.
//
// Module fields of the map are set by their row's create or load and
// cleared by its destroy; a create or load asserts the field is empty, a
// destroy that it is set. A load given null data (a chunk that exists only
// as its dependency chunk) that needs data fails, so the chunk is reported
// "corrupt".
//
// Thread rules: the calling event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Services/MsParams.h"
#include "Engine/Services/MsProgress.h"

// ---------------------------------------------------------------------------
// Chunk types, kinds and ids.
// ---------------------------------------------------------------------------
enum MapChunkId : uint32_t {
    kMapChunkHeader = 0,
    kMapChunkEditorOld = 1,
    kMapChunkTerrain = 2,
    kMapChunkZones = 3,
    kMapChunkProps = 4,
    kMapChunkObsolete1 = 5,
    kMapChunkWater = 6,
    kMapChunkMission = 7,
    kMapChunkPath = 8,
    kMapChunkEnvironment = 9,
    kMapChunkLocations = 10,
    kMapChunkObsolete2 = 11,
    kMapChunkParams = 12,
    kMapChunkEditor = 13,
    kMapChunkCollision = 14,
    kMapChunkLight = 15,
    kMapChunkShore = 16,
    kMapChunkSight = 17,
    kMapChunkSound = 18,
    kMapChunkCubeMap = 19,
    kMapChunkVisData = 20,
    kMapChunkOccluders = 21,
    kMapChunkPathEngine = 22,
    kMapChunkTypes = 23,
};

enum MapKindId : uint32_t {
    kMapKindClient = 0,
    kMapKindEditor = 1,
    kMapKindServer = 2,
    kMapKindEditorFull = 3,
    kMapKinds = 4,
};

inline constexpr uint32_t kMapDependencyBit = 0x1000000;
inline constexpr uint32_t kMapHeaderMagic = 0x39871124;
inline constexpr uint32_t kMapHeaderVersion = 3;
inline constexpr uint32_t kMapPathSignature = 0x29939830;
inline constexpr uint32_t kMapPathSignatureOld = 0x76981124;
inline constexpr uint32_t kMapPathVersion = 1;
inline constexpr uint32_t kMapPathMaxName = 260;  // characters, terminator included
inline constexpr float kMapDefaultSize = 6144.0f;

// REQUIRES: type < 0x1000000, form < 16.
uint32_t MapChunkMakeId(uint32_t type, uint32_t form);
uint32_t MapChunkMakeDependencyId(uint32_t type, uint32_t form);

// ---------------------------------------------------------------------------
// Records the modules share.
// ---------------------------------------------------------------------------
// MapSize, MapRect and MapParams (the settings) are in MsParams.h: the
// terrain and path modules below the map receive them too.

struct MapMissionPoint {
    float x, y;
    float angle;  // radians
    uint32_t value;
};

struct MapMission {
    CArray<MapMissionPoint> lists[3];
    float viewPos[3];
    float viewDir[3];
};

// Module objects made by their rows. A module that has not arrived yet is
// an empty holder (MapHolderRows.cpp).
struct MapHolder;
struct TrnTerrain;
struct CTerrain;
struct ZnZones;
struct PathContext;
struct PeHolder;
struct CollData;
struct LocData;
struct CubeMapSet;
struct MapOverlayList;
struct MapLightList;
struct MapVisData;
struct Occluders;
struct PrProps;
struct Environment;
struct MapWater;
struct ShoreLines;
struct MapSound;
struct SightData;

// The map object (made value-initialised, so every field starts at zero).
struct CMap {
    uint32_t kind;
    MapParams settings;
    LocData *locations;
    MapMission mission;
    PathContext *path;
    PeHolder *pathEngine;
    PrProps *props;
    SightData *sight;
    TrnTerrain *terrain;
    CollData *collision;
    uint32_t mapId;
    uint32_t frameNumber;
    float lastEye[3], lastTarget[3], lastUp[3];
    uint32_t frozen;
    uint32_t updateFlags;
    CubeMapSet *cubeMaps;
    uint32_t pathingDisplay;
    Environment *environment;
    MapLightList *light;
    MapOverlayList *overlays;  // null until the first overlay
    uint32_t renderFlags;
    CArray<void *> drawList;
    Occluders *occluders;
    ShoreLines *shore;
    MapSound *sounds;
    MapVisData *visData;  // null: the map has none
    MapWater *water;
    ZnZones *zones;
};

// Scratch of one expansion run (zero-filled at its start); the run destroys
// the four module objects that exist when it ends.
struct MapBloatContext {
    MapParams settings;
    PrProps *props;
    ZnZones *zones;
    TrnTerrain *terrain;
    CollData *collision;
};

// ---------------------------------------------------------------------------
// The chunk table.
// ---------------------------------------------------------------------------
using MapCreateProc = void (*)(const MapSize *size, uint32_t kind, uint32_t form, MsProgress *progress, CMap *map);
using MapDestroyProc = void (*)(uint32_t form, CMap *map);
// name: the map's name (for messages and the settings' GUID words); flags
// come unchanged from MapLoad; data is null when only the dependency chunk
// exists; dependencies is null or a list of terminated names closed by an
// empty one. No pointer into data may be kept.
using MapLoadProc = int (*)(uint32_t form, const char16_t *name, uint32_t kind, uint32_t flags, uint32_t size,
                            const void *data, const char16_t *dependencies, MsProgress *progress, CMap *map);
using MapSaveProc = void (*)(uint32_t form, CArray<uint8_t> *out);
// Appends the chunk expanded into form `form`; appending nothing and
// succeeding leaves the source bytes to be copied unchanged.
using MapBloatProc = int (*)(uint32_t form, uint32_t kind, uint32_t size, const void *data,
                             const char16_t *dependencies, MapBloatContext *context, MsProgress *progress,
                             CArray<uint8_t> *out);
using MapReservedProc = void (*)();

struct MapChunkType {
    MapCreateProc create;
    MapDestroyProc destroy;
    MapLoadProc load;
    MapReservedProc reserved1;
    MapSaveProc save;
    MapReservedProc reserved2;
    MapBloatProc bloat;
    MapReservedProc reserved3;
    float weight;
    const char16_t *name;
};

struct MapKindEntry {
    uint32_t type;
    uint32_t flags;  // bit 0: no dependency chunk (consulted only when bloating)
};
inline constexpr uint32_t kMapEntryNoDependencies = 1;

struct MapKind {
    uint32_t count;
    const MapKindEntry *entries;
    uint32_t form;
    uint32_t riffType;
};

const MapChunkType *MapGetChunkType(uint32_t type);  // REQUIRES: type < 23
const MapKind *MapGetKind(uint32_t kind);            // REQUIRES: kind < 4
const char16_t *MapFormName(uint32_t form);          // "Raw", "Stripped", "Bloated"

#if VD_TEST_BUILD
// Replaces the row of a chunk type (null restores the table's own).
void MapSetChunkTypeForTest(uint32_t type, const MapChunkType *row);
#endif

// ---------------------------------------------------------------------------
// Header and dependency chunks (MapTable.cpp).
// ---------------------------------------------------------------------------
int MapHeaderRead(uint32_t size, const void *data, uint32_t *version);
int MapHeaderLoad(uint32_t form, const char16_t *name, uint32_t kind, uint32_t flags, uint32_t size, const void *data,
                  const char16_t *dependencies, MsProgress *progress, CMap *map);
void MapHeaderWrite(uint32_t form, CArray<uint8_t> *out);
// Appends the names of a dependency chunk, each with its terminator; the
// caller closes the list. On failure the array is as it was.
int MapPathRead(uint32_t size, const void *data, CArray<char16_t> *names);
// Appends the signature, version and every name of the list with its
// terminator (not the closing empty name).
void MapPathWrite(const char16_t *list, CArray<uint8_t> *out);
int MapPathCheckName(const char16_t *name, uint32_t *length);
// The start of each name of a dependency list (null: none), in order; a
// chunk's records name their files by index into it.
void MapNameTable(const char16_t *dependencies, CArray<const char16_t *> *names);

// The display form of a map or file name in messages: "%#08x" of the
// archive file id for a pseudo name, else the name itself.
struct MapNameText {
    char16_t text[kMapPathMaxName];
};
MapNameText MapDisplayName(const char16_t *name);

// ---------------------------------------------------------------------------
// Row operations. Every row not in MapTable.cpp has its functions here; the
// table in MapTable.cpp names them.
// ---------------------------------------------------------------------------
#define VD_MAP_ROW_OPS(Prefix)                                                                                     \
    void Prefix##Create(const MapSize *size, uint32_t kind, uint32_t form, MsProgress *progress, CMap *map);      \
    void Prefix##Destroy(uint32_t form, CMap *map);                                                                \
    int Prefix##Load(uint32_t form, const char16_t *name, uint32_t kind, uint32_t flags, uint32_t size,           \
                     const void *data, const char16_t *dependencies, MsProgress *progress, CMap *map);             \
    int Prefix##Bloat(uint32_t form, uint32_t kind, uint32_t size, const void *data, const char16_t *dependencies, \
                      MapBloatContext *context, MsProgress *progress, CArray<uint8_t> *out)

VD_MAP_ROW_OPS(MapRowParams);
VD_MAP_ROW_OPS(MapRowMission);
VD_MAP_ROW_OPS(MapRowCollision);
VD_MAP_ROW_OPS(MapRowLocations);
VD_MAP_ROW_OPS(MapRowCubeMap);
VD_MAP_ROW_OPS(MapRowTerrain);
VD_MAP_ROW_OPS(MapRowPath);
VD_MAP_ROW_OPS(MapRowPathEngine);
VD_MAP_ROW_OPS(MapRowZones);
VD_MAP_ROW_OPS(MapRowProps);
VD_MAP_ROW_OPS(MapRowWater);
VD_MAP_ROW_OPS(MapRowEnvironment);
VD_MAP_ROW_OPS(MapRowLight);
VD_MAP_ROW_OPS(MapRowShore);
VD_MAP_ROW_OPS(MapRowSight);
VD_MAP_ROW_OPS(MapRowSound);
VD_MAP_ROW_OPS(MapRowVisData);
VD_MAP_ROW_OPS(MapRowOccluders);

// Destroy the expansion context's terrain and collision objects when they
// exist (MapTerrainRows.cpp, MapCollision.cpp).
void MapRowTerrainBloatDone(MapBloatContext *context);
void MapRowCollisionBloatDone(MapBloatContext *context);

// The holder form's operations on the map field `field` (MapHolderRows.cpp);
// the rows of modules that have not arrived call them, and so may a row
// whose module keeps nothing yet.
void MapHolderCreate(MapHolder **field);
void MapHolderDestroy(MapHolder **field);
int MapHolderLoad(MapHolder **field, const char16_t *rowName, uint32_t size, const void *data);

// 1 while the calling thread's event context plays back recorded events;
// 0 on a thread without one (the expansions run on the archive writer's).
uint32_t MapIsPlayback();

// The map of the calling context (null when none).
CMap *MapGetCurrent();

// ---------------------------------------------------------------------------
// Map objects (MapLoad.cpp, MapBloat.cpp).
// ---------------------------------------------------------------------------
// 1 when the image is a container of type 1 or 3, else logs "Map '%s' is
// not a valid riff type".
int MapCheckRiffType(uint32_t size, const void *image, const char16_t *name);
CMap *MapDataCreate(uint32_t kind, const MapSize *size, MsProgress *progress);
CMap *MapDataLoad(uint32_t kind, const char16_t *name, uint32_t flags, uint32_t size, const void *image,
                  MsProgress *progress);
void MapDataDestroy(CMap *map);
// Rewrites a dependency name into buffer (260 characters); never null.
using MapNameTranslator = const char16_t *(*)(const char16_t *name, char16_t *buffer, void *user);
int MapDataBloat(const char16_t *name, uint32_t size, const void *image, uint32_t kind, uint32_t form,
                 MsProgress *progress, CArray<uint8_t> *out, MapNameTranslator translator, void *user);
int MapBloat(uint32_t fileId, uint32_t kind, uint32_t size, const void *image, CArray<uint8_t> *out,
             MsProgress *progress);
CMap *MapLoad(const char16_t *name, uint32_t kind, uint32_t flags, CArray<uint8_t> *image, MsProgress *progress);
int MapLoadOrCreate(const char16_t *name, uint32_t kind, uint32_t flags, uint32_t createDefault,
                    MsProgress *progress);
void MapSetCurrent(CMap *map);
