// The observer windows: the list of games the player may watch, grouped by
// kind into categories, and the auto-observe rotation through them.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Client/Mission/MsCliObserveApi.h"
#include "Engine/Frame/FrApi.h"
#include "Text/TextApi.h"

// A game's category: 0..13 (11 is never produced).
inline constexpr uint32_t kObCategoryCount = 14;
inline constexpr uint32_t kObCategoryNone = 14;
uint32_t ObGameCategoryOf(uint32_t gameType, uint32_t eventCode);
// Categories 0..8 keep their collapsed state in preference flag 27 + c;
// the others have none (false) and start expanded, keeping their state only
// while the list lives.
bool ObCategoryPrefFlag(uint32_t category, uint32_t *pref);
// The label of a category as its first game gives it. A game type the
// constants do not know is labelled like an event without a text.
TextString ObCategoryLabel(uint32_t category, uint32_t gameType, uint32_t eventCode);
// The entry's cell in the 31-cell icon sheet; kObIconNone when it has none.
inline constexpr uint32_t kObIconNone = 31;
uint32_t ObEntryIconCell(uint32_t eventCode, uint32_t map);
// Event codes 1..24 are the special events, with their own entry look.
bool ObIsSpecialEvent(uint32_t eventCode);

// The auto-observe pools: process-wide, so the rotation goes on when the
// window is reopened.
struct ObPools {
    CArray<uint32_t> candidates{64};    // not yet picked, in random order
    CArray<uint32_t> picked{64};        // in picking order
    CArray<uint32_t> collapsedSet{64};  // games in collapsed categories, ascending
    uint32_t pickCursor = 0;
    uint32_t lastPicked = 0;
};
ObPools &ObPoolsGet();
void ObPoolsClear();
// The short refresh takes the collapsed ids only; the full one also drops
// what left the expanded categories, adds what is new and shuffles.
void ObPoolsRefresh(const uint32_t *collapsed, uint32_t collapsedCount, const uint32_t *expanded,
                    uint32_t expandedCount, bool full);
// The next game to watch; false when none can be picked.
bool ObPoolsPick(uint32_t *game);

// ---------------------------------------------------------------------------
// The game list (child 1 of the observe-select window), its categories,
// entries and card.
// ---------------------------------------------------------------------------
enum ObListMsg : uint32_t {
    kObListMsgAdd = 70,       // value: const MsnObsGameView *
    kObListMsgClear = 71,
    kObListMsgIds = 72,       // value: kind (1 collapsed, 2 expanded, 3 all); out: CArray<uint32_t>
    kObListMsgRemove = 73,    // value: game id
    kObListMsgSelected = 74,  // selects the first shown game unnotified; out: uint32_t game id
};
inline constexpr uint32_t kObIdsCollapsed = 1, kObIdsExpanded = 2, kObIdsAll = 3;
// To the owner: a category collapsed or expanded, a double-clicked entry,
// the selection changed (data: the game id, 0 none).
inline constexpr uint32_t kObListNotifyExpanded = 6, kObListNotifyDouble = 7, kObListNotifySelected = 8;
inline constexpr uint32_t kObListView = 0, kObListCard = 1;
uintptr_t ObGameListProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t ObGameCategoryProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t ObGameEntryProc(const FrameMsg *msg, uintptr_t value, void *out);
// Message 71 (value: a game id, 0 none) shows that game.
uintptr_t ObGameCardProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kObCardMsgShow = 71;
enum ObCardChild : uint32_t {
    kObCardTeam1 = 0,
    kObCardTeam2 = 1,
    kObCardVersus = 2,
    kObCardMission = 3,
    kObCardTime = 4,
    kObCardTabard1 = 5,
    kObCardTabard2 = 6,
    kObCardPicture = 7,
};
// An entry's title: both teams' names, text 834 for one team, text 3 else.
TextString ObGameTitle(const MsnObsGameView &game);
// A team's name when it is a valid encoded text; null (logged) else.
const char16_t *ObTeamName(const MsnObsTeam &team);

// ---------------------------------------------------------------------------
// The observer context and the observe-select window (game window 44).
// ---------------------------------------------------------------------------
// One context from the UI context's creation to the game view context's
// end. REQUIRES (Create): none exists.
void ObContextCreate();
void ObContextDestroy();
void ObContextCheck();
bool ObContextExists();
enum ObSelectChild : uint32_t {
    kObSelectExplain = 0,
    kObSelectList = 1,
    kObSelectNoGames = 2,
    kObSelectClose = 3,
    kObSelectObserve = 4,
    kObSelectAuto = 5,
};
uintptr_t ObserveSelectProc(const FrameMsg *msg, uintptr_t value, void *out);
// The countdown check box; tells its owner 6 when the time is up, and
// message 70 counts again.
uintptr_t ObAutoObserveProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kObAutoCheck = 0, kObAutoTime = 1, kObAutoNotifyExpired = 6;
// "text 50511, a blank, mm:ss" of the whole seconds left.
TextString ObCountdownText(float countdown);

// The observe-auto panel (game-view child 86): the camera check box and
// the hide-interface toggle. The camera's mode requests are the game
// view's and the camera message the character client's, handed in by the
// program.
struct ObAutoPanelServices {
    uint32_t (*cameraRequest)(uint32_t index);
    void (*setCameraRequest)(uint32_t index, uint32_t value);
    void (*sendCamera)(uint32_t on);  // character message 37
};
void ObSetAutoPanelServices(const ObAutoPanelServices &services);
uintptr_t ObObserveAutoProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kObPanelCamera = 0, kObPanelHideUi = 1;
