// The mission select window: the party window offers missions (maps) and
// options, each list with a random choice; the player's pick goes back to
// the game view, which hands it to the party window. Registry window 60
// "SelectMission", registered from src/Main.
//
// Thread rules: the frame system's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/FrApi.h"

struct MissionSelectOption {
    uint32_t value;          // returned when chosen
    uint32_t nameId;         // text id of its name
    uint32_t descriptionId;  // text id of its description
};
// The creation argument points to a pointer to it. Both lists hold at
// least one entry; every map id lies below 877.
struct MissionSelectRequest {
    CArray<uint32_t> maps;
    CArray<MissionSelectOption> options;
};
// Notification 6's data to the window's parent on Accept.
struct MissionSelectResult {
    uint32_t map;
    uint32_t option;
};

// Children: the window's Accept (0), Cancel (1), mission list view (2) and
// option pane (3); a row's selection mark (0), description (1), name (2)
// and map picture (3); the option pane's drop list (0), description (1),
// label (2) and mission name (3).
enum : uint32_t {
    kSelectMissionAccept = 0,
    kSelectMissionCancel = 1,
    kSelectMissionList = 2,
    kSelectMissionOptions = 3,
    kSelectMissionRowMark = 0,
    kSelectMissionRowDescription = 1,
    kSelectMissionRowName = 2,
    kSelectMissionRowPicture = 3,
    kSelectMissionOptionList = 0,
    kSelectMissionOptionDescription = 1,
    kSelectMissionOptionLabel = 2,
    kSelectMissionOptionMission = 3,
};
// The notification that carries the result.
inline constexpr uint32_t kSelectMissionNotifyChosen = 6;
// The option pane's control messages: 70 answers the chosen option's value
// (out: u32), 71 shows a mission's name (value: the map id, 0 the random).
inline constexpr uint32_t kSelectMissionOptionMsgChosen = 70, kSelectMissionOptionMsgMission = 71;

uintptr_t SelectMissionProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t SelectMissionRowProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t SelectMissionOptionProc(const FrameMsg *msg, uintptr_t value, void *out);
// The list of rows inside the mission list's view (0 without one).
HFrame SelectMissionGetRows(HFrame window);
