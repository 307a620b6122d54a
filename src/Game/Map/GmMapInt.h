// What the map rules read outside the constant tables: the client state
// of the mission, the character, its quests and the guild, and the current
// map's rectangle. The program's table reads the real modules; tests
// install their own (GmMapSetWorldForTest).
#pragma once

#include <cstdint>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Engine/Services/MsParams.h"

VD_DECLARE_HANDLE(HGrModel);

struct GmMapWorld {
    uint32_t (*instanceType)();
    uint32_t (*worldRow)();  // the current map's
    uint32_t (*observing)();
    void (*mapRect)(MapRect *out);
    // The explored grid: its bits (row x width + column), width and height.
    const CBitArray *(*explored)(uint32_t *width, uint32_t *height);
    // Bit n of byte n / 8 for map n; bytes the count.
    const uint8_t *(*knownMaps)(uint32_t *bytes);
    uint32_t (*questMap)();
    uint32_t (*chapterMask)();
    uint32_t (*ownFlag11)();
    uint32_t (*sideValue)();
};
#if VD_TEST_BUILD
// Null restores the real one.
void GmMapSetWorldForTest(const GmMapWorld *world);
#endif
const GmMapWorld &GmMapW();
// 1 when the map's bit is set in the character's known maps.
uint32_t GmMapIsKnown(uint32_t map);

// What the tile cache reads of the archive: the row's detail tile file
// (null where it has none) and the file layer's calls. The program's table
// reads the constant tables and the file layer; tests install their own.
struct GmMapTileFiles {
    FileName (*name)(uint32_t worldRow, uint32_t column, uint32_t row);
    HFile (*open)(FileName name);
    uint32_t (*readable)(HFile file);
    void *(*readAll)(HFile file, uint32_t *size);
    void (*freeData)(HFile file, void *data);
    void (*close)(HFile file);
};
#if VD_TEST_BUILD
// Null restores the real one.
void GmMapSetTileFilesForTest(const GmMapTileFiles *files);
#endif

// What the location tags read of the client state: the party's alternate
// mode, the character's location sets 1..4, its second map set, the quests
// done, the current map and the guild holding a map. The program's table
// reads the real modules; tests install their own.
struct GuildMapHolder;
struct GmMapTagWorld {
    uint32_t (*alternate)();
    const CBitArray *(*locationSet)(uint32_t n);
    const CBitArray *(*mapBitsFb)();
    const CBitArray *(*questBits)();
    uint32_t (*currentMap)();
    const GuildMapHolder *(*holder)(uint32_t map);
};
#if VD_TEST_BUILD
void GmMapSetTagWorldForTest(const GmMapTagWorld *world);
#endif

// What the world map view reads beyond the tiles: the row's overview and
// coarse tile files (null where none) and the player's footprint trail
// (cells of 16 bits, column + columns x row; null without one). The
// program's table reads the constant tables; the footprints come from the
// avatars, registered from above (GmMapSetViewFootprints).
struct GmMapViewFiles {
    FileName (*overview)(uint32_t worldRow, uint32_t column, uint32_t row);
    FileName (*coarse)(uint32_t worldRow, uint32_t column, uint32_t row);
};
#if VD_TEST_BUILD
void GmMapSetViewFilesForTest(const GmMapViewFiles *files);
#endif
using GmMapFootprintTrail = const uint8_t *(*)(uint32_t *columns, uint32_t *rows);
void GmMapSetViewFootprints(GmMapFootprintTrail trail);

// The frontier layer's sources read again from the location rules, then
// its models (new handles, the caller's to close) appended to out; none for
// a continent of one side.
struct GmMapFrontierLayer;
void GmMapFrontierLayerCollect(GmMapFrontierLayer *layer, CArray<HGrModel> *out);
