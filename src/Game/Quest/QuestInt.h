// The quest log's parts: the list of groups and entries inside the log's
// list view, and the two detail panes with their objective rows.
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Engine/Frame/FrApi.h"
#include "Game/Quest/QuestApi.h"

// ---------------------------------------------------------------------------
// The list (the content of the log's list view; the view passes control
// messages on to it).
// ---------------------------------------------------------------------------
enum QuestListMsg : uint32_t {
    kQuestListMsgAdd = 70,       // value: const QuestKey *
    kQuestListMsgSelected = 71,  // out: QuestKey (kind 2 without a selection)
    kQuestListMsgRemove = 72,    // value: const QuestKey *
    kQuestListMsgSelect = 73,    // value: const QuestKey * (kind 2 clears)
};
VD_UI_PAYLOAD(kQuestListMsgAdd, const QuestKey *)
VD_UI_PAYLOAD(kQuestListMsgSelected, UiNoData)
VD_UI_PAYLOAD(kQuestListMsgRemove, const QuestKey *)
VD_UI_PAYLOAD(kQuestListMsgSelect, const QuestKey *)
// What the list tells the log: the selected item lost its selection (6),
// an item was chosen (7); data: the item's QuestKey *.
inline constexpr uint32_t kQuestListNotifyLost = 6, kQuestListNotifyChosen = 7;
uintptr_t QuestListProc(const FrameMsg *msg, uintptr_t value, void *out);

// The group an item belongs to: its row id in the list, its kind (the
// list's first order) and its encoded title (valid until the text pool's
// next release). Quests are read from the character client.
struct QuestGroupOf {
    uint32_t id;
    uint32_t kind;
    const char16_t *title;
};
QuestGroupOf QuestGroupFor(const QuestKey &key);
// An entry's row id in its group: 0 for the mission item, else the quest
// id minus 0x80000000. REQUIRES: a quest id at most kQuestMaxId.
uint32_t QuestRowId(const QuestKey &key);
// Whether a group of this title is open (titles seen first are open); kept
// for the rest of the run.
uint32_t QuestGroupStateIsOpen(const char16_t *title);
void QuestGroupStateSetOpen(const char16_t *title, uint32_t open);

uintptr_t QuestEntryGroupProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t QuestChallengeEntryProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t QuestMissionEntryProc(const FrameMsg *msg, uintptr_t value, void *out);
enum : uint32_t { kQuestGroupHeader = 0, kQuestGroupEntries = 1 };
enum : uint32_t { kQuestEntrySelection = 0, kQuestEntryName = 1 };

// ---------------------------------------------------------------------------
// Detail panes (the content of the log's detail view), created with the
// key they show; both answer message 70 with it.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kQuestDetailMsgKey = 70;  // out: QuestKey
VD_UI_PAYLOAD(kQuestDetailMsgKey, UiNoData)
uintptr_t QuestChallengeDetailProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t QuestMissionDetailProc(const FrameMsg *msg, uintptr_t value, void *out);
enum : uint32_t { kQuestDetailObjectives = 0, kQuestDetailDescription = 1, kQuestDetailLocation = 2 };
enum : uint32_t { kQuestMissionView = 0 };

// One objective row: its text and whether it is done. The text may be
// empty (the server leaves an objective's text unset at first).
struct QuestTaskValue {
    const char16_t *text;
    uint32_t completed;
};
enum QuestTaskMsg : uint32_t {
    kQuestTaskMsgCompleted = 70,  // value: 0 / 1
    kQuestTaskMsgText = 71,       // value: encoded text
};
VD_UI_PAYLOAD(kQuestTaskMsgCompleted, uint32_t)
VD_UI_PAYLOAD(kQuestTaskMsgText, const char16_t *)
inline constexpr uint32_t kQuestTaskNoBullet = 0x1000;  // row style
enum : uint32_t { kQuestTaskBullet = 0, kQuestTaskText = 1 };
uintptr_t QuestTaskProc(const FrameMsg *msg, uintptr_t value, void *out);

// The rows of an objectives text: "{s}" opens an objective, "{sc}" a
// completed one; the text from there up to the next '{' is its row (a brace
// that is no token stays in the row, a trailing token makes none). Appends
// each row's place in the text.
struct QuestObjectivePiece {
    uint32_t start, length;
    uint32_t completed;
};
void QuestSplitObjectives(const char16_t *decoded, CArray<QuestObjectivePiece> *out);

// A server text the windows may decode, or null (logged once a caller
// line) when it is empty or not a valid encoded text.
const char16_t *QuestServerText(const char16_t *text);
