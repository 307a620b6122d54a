// What the player knows of the current map and the world: the explored area
// as a bit map, the map markers, five location bit sets, the position the
// map view should show, location entry lists and compass points. The server
// sends all of it; the map windows and the compass read it here and refresh
// on the UI messages the handlers post.
//
// The explored area arrives as a run-length stream: message 0x8b announces
// the map's size and the stream's, messages 0x8a carry the stream in pieces
// of up to 64 words, and the complete stream is decoded in bands of 16
// rows. Cell (x, row) is bit (x + row * width) mod 32 of word
// (x + row * width) / 32; a set bit is an explored cell.
//
// Marker and location queries never fail: a marker slot past the table or
// not in use reads as an all-zero marker, a bit past a set's words as 0.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Client/Char/ChCliTable.h"
#include "Engine/Agent/AgApi.h"

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
// The explored map as the windows read it: width x height / 32 words.
struct ChCliExploredMap {
    const CBitArray *bits;
    uint32_t width;   // a multiple of 32
    uint32_t height;
};
struct ChCliExploredSize {
    uint32_t width;
    uint32_t height;
};

// A slot of the marker table (indexed by marker index). The marker is valid
// when index equals the slot; a removed or never-set slot is all zero.
struct ChCliMapMarker {
    uint32_t index;
    float x;
    float y;
    uint32_t plane;
    uint32_t spare;      // always 0
    uint32_t byteValue;
    uint32_t value1;
    uint32_t value2;
    uint32_t unsetWord;  // no message sets it
    char16_t *name;      // owned encoded text, fewer than 8 characters; null when none
};
// What the marker queries hand out; name points into the table (null when
// none) and lives until the marker changes.
struct ChCliMapMarkerInfo {
    uint32_t index;
    float x;
    float y;
    uint32_t plane;
    uint32_t spare;
    uint32_t byteValue;
    uint32_t value1;
    uint32_t value2;
    const char16_t *name;
};

// An entry of the location entry lists and value posts: {kind, three
// values}; entries that message 0x99 appends carry four further zero words
// (ChCliLocationEntry of ChCliInt.h).
struct ChCliLocationValueEntry {
    uint32_t kind;
    uint32_t values[3];
};
// UI_MSG_LOCATION_VALUES: {0, n, entries or null, flags 2, flags 1}.
struct ChCliLocationValues {
    uint32_t zero;
    uint32_t count;
    const ChCliLocationValueEntry *entries;
    uint32_t flags2;
    uint32_t flags1;
};
struct ChCliLocationEntry;
// UI_MSG_LOCATION_LIST: the entries 0x99 collected since the last list.
struct ChCliLocationList {
    const char16_t *title;
    uint32_t count;
    const ChCliLocationEntry *entries;
    uint32_t byteValue;
};
// UI_MSG_COMPASS_POINTS: points of {x, y} taken from packed words.
struct ChCliCompassXY {
    int32_t x;
    int32_t y;
};
struct ChCliCompassPoints {
    uint32_t a;
    uint32_t b;
    uint32_t count;
    const ChCliCompassXY *points;
};
// UI_MSG_COMPASS_POINT.
struct ChCliCompassPoint {
    int32_t x;
    int32_t y;
    uint32_t value;
};

// ---------------------------------------------------------------------------
// Limits of what the server may announce
// ---------------------------------------------------------------------------
// The largest explored map, in cells.
inline constexpr uint64_t kChCliExploredMaxCells = 16777216;
// The longest stream a map of at most that many cells can need: every band
// of 16 rows its 2-byte length, a first run of 0 and one byte for each of
// its cells; the narrowest map (32 cells a row) has the most bands.
inline constexpr uint64_t kChCliExploredMaxStream =
    kChCliExploredMaxCells + 3 * (kChCliExploredMaxCells / (32 * 16));

// The staging of the stream while it arrives and the marker table (members
// of the context; the explored bits, the location sets, the map view
// position and the location entry list are the context's own members).
struct ChCliMapKnowState {
    CArray<uint8_t> stream{64};  // count = the announced stream size
    uint32_t fill = 0;           // bytes received
    uint32_t width = 0;          // announced by 0x8b
    uint32_t height = 0;
    ChCliPagedTable<ChCliMapMarker> markers;
};
// Frees a marker's name.
void ChCliRecordFree(ChCliMapMarker *record);
struct ChCliContext;
// Frees the staging (size, fill, width and height 0) and empties the marker
// table: the context's release, and the reset's share of these members.
void ChCliMapKnowRelease(ChCliContext *context);

// ---------------------------------------------------------------------------
// The explored map's coding (pure; the bits are the caller's)
// ---------------------------------------------------------------------------
// Decodes a band stream of a width x height map into bits, which become
// width x height / 32 words, all clear before the bands are laid in.
// REQUIRES: width % 32 == 0, width * height <= kChCliExploredMaxCells.
void ChCliExploredDecode(CBitArray *bits, uint32_t width, uint32_t height, const uint8_t *stream, uint32_t size);
// Sets count bits from bit first one by one. REQUIRES: the run lies inside
// one row of a width-bit row map, count > 0, and inside the words.
void ChCliExploredSetRun(CBitArray *bits, uint32_t width, uint32_t first, uint32_t count);

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
// The map view position {x, y, plane, 0}; x = y = +infinity when none.
void ChCliGetMapPosition(AgentPosition *out);
ChCliExploredMap ChCliGetMapState();
ChCliExploredSize ChCliGetExploredSize();
// 1 and the marker of the slot when it is valid; else 0 and out all zero.
uint32_t ChCliGetMapMarker(uint32_t index, ChCliMapMarkerInfo *out);
// 1 and the next marker at or after slot *cursor with a nonzero index
// (*cursor moved past it); 0 at the end. Start with *cursor = 0.
uint32_t ChCliMapMarkerEnum(uint32_t *cursor, ChCliMapMarkerInfo *out);
// 2 x (bit id of set 1) + (bit id of set 2); B the same for sets 3 and 4.
uint32_t ChCliGetLocationBitsA(uint32_t id);
uint32_t ChCliGetLocationBitsB(uint32_t id);
// Location set n. REQUIRES: 1 <= n <= 5.
const CBitArray *ChCliGetLocationSet(uint32_t n);
inline const CBitArray *ChCliGetLocationSet1() {
    return ChCliGetLocationSet(1);
}
inline const CBitArray *ChCliGetLocationSet2() {
    return ChCliGetLocationSet(2);
}
inline const CBitArray *ChCliGetLocationSet3() {
    return ChCliGetLocationSet(3);
}
inline const CBitArray *ChCliGetLocationSet4() {
    return ChCliGetLocationSet(4);
}
inline const CBitArray *ChCliGetLocationSet5() {
    return ChCliGetLocationSet(5);
}
// The server's bit set of the context.
const CBitArray *ChCliGetServerBitSet();
