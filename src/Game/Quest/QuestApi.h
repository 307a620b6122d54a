// The quest log: the character's quests grouped under headings that open
// and close, the current map's mission objectives as one more item, a
// detail pane for the chosen item and the abandon button. Choosing a quest
// makes it the active one (the server is told at once); choosing the
// mission item clears the active quest.
//
// Thread rules: the UI thread of the game's event context; no locks.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// What an item of the log stands for: a quest (kind 0, its id), the
// mission objectives of the current map (kind 1, id not read) or nothing
// (kind 2).
enum : uint32_t { kQuestKeyQuest = 0, kQuestKeyMission = 1, kQuestKeyNone = 2 };
struct QuestKey {
    uint32_t kind;
    uint32_t id;
    bool operator==(const QuestKey &) const = default;
};
inline constexpr QuestKey kQuestNoKey{kQuestKeyNone, 0xFFFFFFFFu};
inline constexpr QuestKey kQuestMissionKey{kQuestKeyMission, 0xFFFFFFFFu};

// Quest ids the log can hold: a row id is the id minus 0x80000000, so the
// top id is left out (logged) rather than wrapping onto the mission item.
inline constexpr uint32_t kQuestMaxId = 0x7FFFFFFEu;

// The log window (game window "Quest"), registered by the program.
uintptr_t QuestLogProc(const FrameMsg *msg, uintptr_t value, void *out);

// A captured frame's state line of the character's quests: "Game: quest
// log <ids> active <id>", "none" for no quest or no active one.
void QuestCaptureNote();

// The log's children.
enum : uint32_t {
    kQuestLogAbandon = 0,
    kQuestLogConfirm = 1,
    kQuestLogListView = 3,
    kQuestLogHeading = 4,
    kQuestLogDetailHeading = 5,
    kQuestLogDetailView = 6,
};
