// The match's score displays: the score history graph of the score chart
// window, drawn as one band per team over a time axis.
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Math.h"
#include "Engine/Frame/FrApi.h"

// The graph's axis: a sample every 32/15 units (two seconds), a time label
// every 32 units (thirty seconds); the band below y = 12 holds the axis and
// its labels. The scroll offset and the overflow count 2 units per sample.
inline constexpr float kScoreSampleStep = 32.0f / 15.0f;
inline constexpr float kScoreAxisBand = 12.0f;
inline constexpr float kScoreLineHalfWidth = 1.5f;
inline constexpr uint32_t kScoreLabelStep = 32;

// The height of a sample value (0..255) in a view h units high.
inline float ScoreValueY(uint32_t value, float height) {
    return kScoreAxisBand + static_cast<float>(value) * (height - kScoreAxisBand) / 255.0f;
}

// How many vertices and indices one team's band takes: the view's width and
// the samples past `first` bound it, counted in signed arithmetic so that a
// view narrower than one unit takes none.
struct ScoreLineBudget {
    uint32_t vertices, indices;
};
ScoreLineBudget ScoreLineGetBudget(float width, uint32_t count, uint32_t first);

// Builds the band of one team's samples at an (even) scroll offset into
// arrays sized by ScoreLineGetBudget (offset / 2, ...): sample offset/2 + 1
// stands at x = offset. Returns the budget it filled.
ScoreLineBudget ScoreLineBuild(const uint32_t *values, uint32_t count, uint32_t offset, float width, float height,
                               Vec2 *vertices, uint16_t *indices);

// The band of one team written straight into its dynamic vertex set
// (positions at depth z, bounds the view's) and the set's index list, as
// the graph draws it. Returns the budget filled (none below 4 vertices).
VD_DECLARE_HANDLE(HGrDynaset);
ScoreLineBudget ScoreLineFill(HGrDynaset set, const uint32_t *values, uint32_t count, uint32_t offset, float width,
                              float height, float z);

// The text of the time label at axis position x (a multiple of 32):
// "mm:ss" below an hour, "h:mm:ss" from an hour on. Returns its length.
uint32_t ScoreLabelText(uint32_t x, char *buf, uint32_t bufChars);

// ---------------------------------------------------------------------------
// The graph: FrCreate (parent, style, id, ScoreHistoryProc, kind, ...). It
// draws the character client's score table (one team per column), notifies
// its parent with code 6 and the overflow max(0, 2 x samples - width) after
// its first layout and on every added row, and rebuilds before a render.
// ---------------------------------------------------------------------------
uintptr_t ScoreHistoryProc(const FrameMsg *msg, uintptr_t value, void *out);
struct ScoreHistoryShow {
    uint32_t team;  // in enumeration order; past the teams is ignored
    uint32_t shown;
};
enum ScoreHistoryMsg : uint32_t {
    kScoreHistoryShowTeam = 70,
    kScoreHistorySetKind = 71,    // 0..2 (more is 2)
    kScoreHistorySetOffset = 72,  // graph units, made even; negative is 0
};
VD_UI_PAYLOAD(kScoreHistoryShowTeam, const ScoreHistoryShow *)
VD_UI_PAYLOAD(kScoreHistorySetKind, uint32_t)
VD_UI_PAYLOAD(kScoreHistorySetOffset, intptr_t)

// ---------------------------------------------------------------------------
// The score chart window (game window 59, registered by src/Main): the graph
// (child 0 "History"), the score kind list (child 1 "ScoreDroplist") and the
// horizontal scroll bar (child 2 "Scrollbar"). Control message 70 with a
// ScoreHistoryShow shows or hides a team's line.
// ---------------------------------------------------------------------------
uintptr_t ScoreChartProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kScoreChartHistory = 0, kScoreChartKinds = 1, kScoreChartScroll = 2;
inline constexpr uint32_t kScoreChartShowTeam = kScoreHistoryShowTeam;
// The kind the window shows and opens with: 2 until the player chooses.
uint32_t ScoreChartGetKind();

// ---------------------------------------------------------------------------
// The score summary (the game view's child 100, registered by src/Main as
// its score summary hook): FrCreate (view, 256, 100, ScoreSummaryProc,
// const ChCliTextPairNotice *, ...); control message 70 with the next
// record. Colour indexes a and b pick the team colours (0: none); both 0
// show text1 as one white line.
// ---------------------------------------------------------------------------
struct ChCliTextPairNotice;
uintptr_t ScoreSummaryProc(const FrameMsg *msg, uintptr_t value, void *out);
enum ScoreSummaryMsg : uint32_t { kScoreSummaryUpdate = 70 };
VD_UI_PAYLOAD(kScoreSummaryUpdate, const ChCliTextPairNotice *)
inline constexpr uint32_t kScoreSummaryTeam1 = 0, kScoreSummaryTeam2 = 1, kScoreSummaryFlash1 = 2,
                          kScoreSummaryFlash2 = 3, kScoreSummaryLine = 4;

// ---------------------------------------------------------------------------
// The score box (the mission status panel's child 0, given to it by
// src/Main): the mission client's score entries 0..5 (UI messages
// 0x100000ae and 0x100000af), each a child of its index.
// ---------------------------------------------------------------------------
struct MsCliScoreSetMsg;
uintptr_t ScoreBoxProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t ScoreBoxEntryProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kScoreBoxCells = 6;
// The arrangement: the box right of the screen's middle, below it, taller
// than wide.
inline constexpr uint32_t kScoreBoxRight = 0x1, kScoreBoxLow = 0x2, kScoreBoxTall = 0x4;
// The lower-left corner of an entry's 150 x 100 cell in a box of the size.
FrPoint ScoreBoxCell(uint32_t entry, uint32_t arrangement, float width, float height);
enum ScoreBoxEntryMsg : uint32_t { kScoreBoxEntryUpdate = 70 };
VD_UI_PAYLOAD(kScoreBoxEntryUpdate, const MsCliScoreSetMsg *)
inline constexpr uint32_t kScoreBoxEntryFlash = 0, kScoreBoxEntryIcon = 1, kScoreBoxEntryTimer = 2,
                          kScoreBoxEntryMain = 3, kScoreBoxEntrySecond = 4;
