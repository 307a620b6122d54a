// The player's point counters, the player flag word, the title and track
// tables, the attribute panel and the single values the server keeps in
// the character client, with the queries the faction, reward, title and
// statistic windows read them through. The server's short notices are
// relayed to the game view as UI messages.
//
// Point counters run two values: the current one, which every gain adds
// to at once, and the published one, which the windows were last told
// about. Gains are published together after the avatar has shown them
// (the avatar module's deferral), so a burst of gains posts once.
//
// The queries assert what the program's own callers must ask for (a kind
// above 14, a title or track index past its table).
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Text/TextApi.h"

inline constexpr uint32_t kChCliPointKinds = 15;

struct ChCliPointCounter {
    uint32_t current;
    uint32_t published;
};
struct ChCliPoints {
    ChCliPointCounter kinds[kChCliPointKinds];
};

// The attribute panel (messages 0x31 to 0x33): name points at its own
// buffer; the word after the values is kept 0.
inline constexpr uint32_t kChCliPanelNameChars = 32;
struct ChCliAttribPanel {
    const char16_t *name;
    uint32_t values[6];
    uint32_t word7;
    char16_t nameBuffer[kChCliPanelNameChars];
};

// A title record (message 0xf7; word 1 also from 0xf6). Texts owned.
struct ChCliTitleRecord {
    uint32_t words[8];
    char16_t *text1;
    char16_t *text2;
};

// A track record (message 0xf4). The name owned.
struct ChCliTrackRecord {
    uint32_t values[2];
    char16_t *name;
};

// The entry list of the bit and gain notices: {0, count, entries}, entries
// {kind, three values}.
struct ChCliPointsEntry {
    uint32_t kind;
    uint32_t values[3];
};
struct ChCliPointsEntryList {
    uint32_t zero;
    uint32_t count;
    const ChCliPointsEntry *entries;
};

// Records of the UI messages (App/UiMsgApi.h). The kind 9 gain line goes to
// the chat window on channel 10 (UI_MSG_CHAT_TEXT).

struct ChCliNameNotice {
    uint32_t value;
    const char16_t *name;
};
struct ChCliTimedNotice {
    uint32_t flags;
    const char16_t *text;
    uint32_t value1;
    uint32_t milliseconds;
    uint32_t value2;
};
struct ChCliTextPairNotice {
    uint32_t a;
    const char16_t *text1;
    uint32_t b;
    const char16_t *text2;
    uint32_t c;
};

// ---------------------------------------------------------------------------
// Points and values
// ---------------------------------------------------------------------------
// The published value of a point counter. REQUIRES: kind <= 14.
uint32_t ChCliGetPoints(uint32_t kind);
// Published kinds 1 and 3: 4 when equal, 1 when kind 3's is greater, else 0.
uint32_t ChCliComparePoints();
// Single value n of messages 0xeb to 0xee. REQUIRES: 1 <= n <= 4.
uint32_t ChCliGetSingleValue(uint32_t n);
uint32_t ChCliGetValue7C();
uint32_t ChCliGetValue70();
uint32_t ChCliGetPairFirst();
uint32_t ChCliGetPairSecond();
// The attribute panel, null before message 0x31.
const ChCliAttribPanel *ChCliGetAttribPanel();
// The gain line's class of a kind 9 value: 5 up to 10, 10 for 11 to 15,
// 15 from 16.
uint32_t ChCliPointsClassify(uint32_t value);
// The deferred publication: every kind whose current value ran ahead is
// published and announced. Run by the avatar module; nothing when no
// publication is pending (the context was reset meanwhile).
void ChCliPointsPublish();

// ---------------------------------------------------------------------------
// Titles and tracks
// ---------------------------------------------------------------------------
// From *cursor on, the index of the next title whose second word is not 0
// (cursor moved past it); 0xFFFFFFFF when none is left.
uint32_t ChCliTitleEnum(uint32_t *cursor);
// REQUIRES (these three): index below the title table's count.
const ChCliTitleRecord *ChCliTitleGet(uint32_t index);
const char16_t *ChCliTitleGetText1(uint32_t index);
const char16_t *ChCliTitleGetText2(uint32_t index);
// The record's second word, 0 past the table.
uint32_t ChCliTitleGetWord1(uint32_t index);
// REQUIRES (these two): index below the track table's count.
const ChCliTrackRecord *ChCliTrackGet(uint32_t index);
// The track (rank) record, or null while the server has not described it:
// title and rank records arrive apart.
const ChCliTrackRecord *ChCliTrackFind(uint32_t index);
// The record's name, or with formatted non-zero the encoded line text 10
// (choice non-zero) or 11, then text 33146 with the name and the
// formatted value (first value the flags, second the value). A name that
// is not coded text shows as an empty one.
const char16_t *ChCliTrackGetText(uint32_t index, uint32_t choice, uint32_t formatted);
// Flags bit 0: text 33145 with value / 10 and value mod 10 (one decimal);
// else text 4 with the value.
TextString ChCliFormatTrackValue(uint32_t flags, uint32_t value);

// ---------------------------------------------------------------------------
// Context life
// ---------------------------------------------------------------------------
struct ChCliContext;
// Frees the attribute panel, if any (the context's release and its reset).
void ChCliPointsReleasePanel(ChCliContext *context);
void ChCliRecordFree(ChCliTitleRecord *record);
void ChCliRecordFree(ChCliTrackRecord *record);

#if VD_TEST_BUILD
// The client preferences' loader of the character blob (message 0xb6);
// null restores the real one.
void ChCliPointsSetPrefLoaderForTest(void (*load)(uint32_t size, const void *bytes));
#endif
