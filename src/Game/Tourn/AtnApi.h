// The automated-tournament windows' shared rules: the remembered round of
// each tournament (the module context, from the UI context's creation to
// the game context's end), the parties view's preference values, the
// tournament's phase and the pairing of a round's parties.
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

// ---------------------------------------------------------------------------
// The module context: the round last shown per tournament. Tournament ids
// are the server's; the rounds are kept as {id, round} pairs in a small
// sorted array, so no id sizes memory.
// ---------------------------------------------------------------------------
struct AtnContextData;
// REQUIRES: none exists.
void AtnContextCreate();
// Nothing without one.
void AtnContextDestroy();
// Forgets every remembered round.
void AtnContextClear();
// REQUIRES: a context.
AtnContextData *AtnContextGet();
// 0 when none is remembered (or without a context).
uint32_t AtnContextGetRound(uint32_t tournament);
// Round 0 forgets the tournament's round. Tournament 0 is no tournament.
void AtnContextSetRound(uint32_t tournament, uint32_t round);
// The remembered tournaments (for the memory bound's check).
uint32_t AtnContextCount();

// The allowed values of the parties view preference (enumerated preference
// 0): the {stored value, code} pairs {1, 0} and {0, 1}.
void AtnPartySortValues(const uint32_t **table, uint32_t *count);

// The tournament's phase from its state (record word 21) and its round
// words 9 and 11: 0 when the state is 1; else 1 when word 11 is 0; else 2
// when word 11 is below word 9; else 3.
uint32_t AtnTournamentPhase(uint32_t state, uint32_t word9, uint32_t word11);

// ---------------------------------------------------------------------------
// Pairing: which party rows a category shows, in order, with their slots
// (0..3 the rows of shaded pairs, alternating 0-1 and 2-3; 4 a single row).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAtnSlotSingle = 4;
inline constexpr uint32_t kAtnStateNotPaired = 5;
struct AtnPairInput {
    int32_t opponent;  // the index of the party met this round, -1 none
    uint32_t kind;     // 2: a party of kind 2 (left out of category 1)
    uint32_t state;
};
struct AtnPairRow {
    uint32_t index;  // the party's
    uint32_t slot;
};
// The rows of category (1 or 2) in the pairing view (pairing true) or the
// plain one, for count parties; out holds count rows; returns how many were
// written. Two parties naming each other, not both in state 5, are a pair
// in order of the first; every other party follows after the pairs in
// ascending order. An opponent index past the round (the server's number)
// sets the party aside like an unreturned pairing.
uint32_t AtnPairParties(const AtnPairInput *parties, uint32_t count, uint32_t category, bool pairing,
                        AtnPairRow *out);

// ---------------------------------------------------------------------------
// The texts of a tournament record (words as the tournament unit keeps them:
// 0 id, 1 kind, 2 name, 3 description format, 4 start, 5 second time, 6
// third time (server seconds), 9..11 the round text, 14 and 15 the size,
// 17 the entry number, 18 and 19 the kind line, 21 the state). Each is an
// encoded text of the current context's pool, or null for a line that is
// hidden. The record's values are the server's: a line whose value fits no
// rule is hidden (or, for the kind line, names text 3) and said in the log.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAtnTextNone = 100298;
// 61756 {10: name, 11: the start's date in style 0}.
const char16_t *AtnTournamentTitle(const uint32_t *record);
// The description format with its three texts (kind 0 fixed, else by the
// month of word 5); null without a format.
const char16_t *AtnTournamentDescribe(const uint32_t *record);
// 62465 around the state's text; null for a state past 5.
const char16_t *AtnTournamentStatus(const uint32_t *record);
// 59856 (kind 0) or 61748 (kind 1) with words 14 and 15; null for another kind.
const char16_t *AtnTournamentSize(const uint32_t *record);
// 63452 {1: word 17}; null when it is 0.
const char16_t *AtnTournamentEntries(const uint32_t *record);
// 69946 {1: word 18, 10: the kind's name of word 19}.
const char16_t *AtnTournamentKindLine(const uint32_t *record);

// The list's row order: 1 when record a belongs after record b (ascending
// start time, word 4; equal starts by ascending id).
uint32_t AtnTournamentOrder(const uint32_t *a, const uint32_t *b);

// The round to show of a tournament: the requested one when not 0, else
// the remembered one; one that is 0 or above the tournament's number of
// rounds falls back to the player's own entry's round, or 1 without one.
// The choice is remembered for the tournament.
uint32_t AtnChooseRound(uint32_t tournament, uint32_t requested, uint32_t roundCount, uint32_t entryRound);

// A party's state text (states 1..13); kAtnTextNone for none.
uint32_t AtnPartyStateText(uint32_t state);

// ---------------------------------------------------------------------------
// The detail panel of a tournament (the list page's and the parties
// page's): 71 {tournament id} sets the tournament, 70 refreshes. Children
// from the top: 3 the title, 0 the description, 5 the status, 4 the size,
// 1 the entries, 2 the kind line; a hidden line takes no room. A
// tournament no longer in the table hides every line.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAtnDetailRefresh = 70, kAtnDetailSetTournament = 71;
enum : uint32_t {
    kAtnDetailDescription = 0, kAtnDetailEntries = 1, kAtnDetailKind = 2, kAtnDetailTitle = 3, kAtnDetailSize = 4,
    kAtnDetailStatus = 5,
};
struct FrameMsg;
uintptr_t AtnTournamentDetailProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The tournament list: child 1 the detail panel, child 0 a scrolling view
// over a selecting list of rows (child id = tournament id) in
// AtnTournamentOrder. 70 refreshes from the tournament table (rows of
// vanished tournaments go; the first fill selects the earliest); 71 marks
// the tournaments the player entered. To its parent: 7 the selection
// changed (data: the tournament, 0 none), 6 a row was double-clicked. The
// detail panel shows below the list only where it fits half the height.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAtnListRefresh = 70, kAtnListMarkers = 71;
inline constexpr uint32_t kAtnListNotifyOpen = 6, kAtnListNotifySelected = 7;
inline constexpr uint32_t kAtnListChildView = 0, kAtnListChildDetail = 1;
// A row: 89 sets its title from its tournament's record (its child id), 90 {0 or 1} the entered
// marker (child 2), 70 and 71 deselect and select it; 32 high. A press
// tells the list 7 (select me), a double press 9.
inline constexpr uint32_t kAtnRowTitle = 89, kAtnRowEntered = 90;
inline constexpr uint32_t kAtnRowChildBorder = 0, kAtnRowChildTitle = 1, kAtnRowChildEntered = 2;
uintptr_t AtnTournamentListProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t AtnTournamentRowProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The list page: child 2 the header, 3 the tournament list, 1 the open
// button (enabled only with a selection), 0 the close button. 70 refreshes
// the list, 71 its entered markers. To the window: 6 close, 7 open (data:
// the selected tournament).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAtnPageRefresh = 70, kAtnPageMarkers = 71;
inline constexpr uint32_t kAtnPageNotifyClose = 6, kAtnPageNotifyOpen = 7;
enum : uint32_t { kAtnPageClose = 0, kAtnPageOpen = 1, kAtnPageHeader = 2, kAtnPageList = 3 };
uintptr_t AtnListViewProc(const FrameMsg *msg, uintptr_t value, void *out);
// A page's button (the product's) with its caption text.
HFrame AtnButton(HFrame parent, uint32_t style, uint32_t id, uint32_t text);

// ---------------------------------------------------------------------------
// The parties page: child 0 the detail panel, 3 the header, 4 the round
// list, 5 the view menu (shown when the phase is not 0 and there are
// rounds), 1 back, 2 close, 6 the party list. From the window: 70 {0 or
// 1} the back button, 71 refresh, 72 the round (not 0), 73 the view (0
// pairing, 1 plain; kept in the parties view preference), 74 the
// tournament's record changed, 75 the tournament. To the window: 6 back to
// the list, 7 close, 8 a round chosen (data: the round), 9 a view chosen
// (data: the view). A tournament gone from the table tells 6 when the back
// button shows, else 7.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAtnPartiesBack = 70, kAtnPartiesRefresh = 71, kAtnPartiesRound = 72,
                          kAtnPartiesView = 73, kAtnPartiesChanged = 74, kAtnPartiesTournament = 75;
inline constexpr uint32_t kAtnPartiesNotifyBack = 6, kAtnPartiesNotifyClose = 7, kAtnPartiesNotifyRound = 8,
                          kAtnPartiesNotifyView = 9;
uintptr_t AtnPartiesViewProc(const FrameMsg *msg, uintptr_t value, void *out);

// The party list: 70 refresh (every category group made again from the
// round's page: a round without a page shows the waiting text), 71
// {tournament, round} (const uint32_t[2]), 72 the view. Its child 0 is the
// view over the category groups (child id category + 1), child 1 the
// waiting text's view.
enum AtnPartyListMsg : uint32_t { kAtnPartyListRefresh = 70, kAtnPartyListShow = 71, kAtnPartyListView = 72 };
uintptr_t AtnPartyListProc(const FrameMsg *msg, uintptr_t value, void *out);

// What a category group and a party row are given of a party.
struct MsnTournMatch;
struct AtnPartyRowInfo {
    uint32_t category, phase, slot;
    const MsnTournMatch *party;  // read while the message runs only
};
// A category group: 73 {category, phase} (const uint32_t[2]) configures
// it (categories 1 and 2 with a header whose collapsed state is preference
// flag category - 1), 70 and 71 add a row (const AtnPartyRowInfo *), 72
// removes every row. Child 0 the header, child 1 the rows.
enum AtnCategoryMsg : uint32_t {
    kAtnCategoryAdd = 70, kAtnCategoryAddToo = 71, kAtnCategoryClear = 72, kAtnCategoryConfigure = 73
};
uintptr_t AtnPartyCategoryProc(const FrameMsg *msg, uintptr_t value, void *out);
// A party row: 70 (const AtnPartyRowInfo *) its content. Children 0 the
// name, 1 the first column's number, 2 the record, 3 the score, 4 the
// state (1..4 hidden in phase 0). The upper row of a pair (slots 0 and 2)
// draws the pair's band and pairing picture.
enum AtnPartyRowMsg : uint32_t { kAtnPartyRowContent = 70 };
uintptr_t AtnPartyRowProc(const FrameMsg *msg, uintptr_t value, void *out);
VD_UI_PAYLOAD(kAtnPartyListRefresh, UiNoData)
VD_UI_PAYLOAD(kAtnPartyListShow, const uint32_t *)
VD_UI_PAYLOAD(kAtnPartyListView, uint32_t)
VD_UI_PAYLOAD(kAtnCategoryAdd, const AtnPartyRowInfo *)
VD_UI_PAYLOAD(kAtnCategoryAddToo, const AtnPartyRowInfo *)
VD_UI_PAYLOAD(kAtnCategoryClear, UiNoData)
VD_UI_PAYLOAD(kAtnCategoryConfigure, const uint32_t *)
VD_UI_PAYLOAD(kAtnPartyRowContent, const AtnPartyRowInfo *)
// The column header: 70 the tournament's kind (the name column's text).
inline constexpr uint32_t kAtnHeaderKind = 70;
uintptr_t AtnPartyListHeaderProc(const FrameMsg *msg, uintptr_t value, void *out);
// The view menu's toggle (its button and its entries' icons); the glyph
// value is the view it pictures.
uintptr_t AtnViewMenuItemProc(const FrameMsg *msg, uintptr_t value, void *out);
// The first column's number: the party's third number (0: none).
uint32_t AtnPartyNumber(const MsnTournMatch &party);
// A party's six record values of its category: set B in category 1, else
// set A (the four bytes, then the first and the second 16-bit number).
void AtnPartyRecordValues(const MsnTournMatch &party, uint32_t category, uint32_t *out);

// ---------------------------------------------------------------------------
// The tournament window (window 27): child 1 the list page, child 0 the
// parties page. Creation value: null or a pointer to an agent id whose
// name titles the window. 70 {tournament} shows the tournament's parties
// without the back button. While the parties page shows, the round is
// asked for on timer 0 every 5 seconds.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAtnMainShowTournament = 70;
inline constexpr uint32_t kAtnMainChildParties = 0, kAtnMainChildList = 1;
inline constexpr uint32_t kAtnModeParties = 0, kAtnModeList = 1, kAtnModeInitial = 2;
uintptr_t AtnMainProc(const FrameMsg *msg, uintptr_t value, void *out);
