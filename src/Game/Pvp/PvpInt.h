// Inside the PvP item windows: what the lists and their rows tell each
// other beside the public messages.
#pragma once

#include <cstdint>

#include "Game/Pvp/PvpApi.h"

// A row's order within its list: the group first, then the key ascending.
struct PvpEntryOrder {
    uint32_t group;
    uint32_t key;
};
enum PvpItemEntryPrivateMsg : uint32_t {
    kPvpEntryMsgOrder = 73,  // out PvpEntryOrder
};
VD_UI_PAYLOAD(kPvpEntryMsgOrder, UiNoData)

// The rows' notifications to their list (forwarded by the view): a press
// (data the index), a press with the double-press bit (ignored), both texts
// decoded, and the question for the list's agent (out uint32_t).
inline constexpr uint32_t kPvpEntryNotifyPressed = 6, kPvpEntryNotifyPressedTwice = 7, kPvpEntryNotifyDecoded = 8,
                          kPvpEntryNotifyAgent = 9;

// The row's creation value carries its list's kind beside the public words.
struct PvpEntryCreate {
    PvpItemEntryInit init;
    uint32_t listKind;
};

// The chapter of a row and whether the account's chapter mask holds it.
uint32_t PvpChapterAvailable(uint32_t chapter);
// The base item's attribute requirement and whether the agent meets it:
// 0 without a requirement, 1 met, 2 unmet.
uint32_t PvpBaseRequirementState(uint32_t agent, uint32_t base);

// The creation window's tab pages: refresh from the saved creation, gather
// the selection, change the agent, set the dye picker's index; their codes
// to the window (through the tab control's code 7): the dye picker changed
// (data the index), the selection changed.
enum PvpPageMsg : uint32_t {
    kPvpPageMsgRefresh = 70,
    kPvpPageMsgGather = 71,  // out PvpItemSelection
    kPvpPageMsgAgent = 72,   // the agent id
    kPvpPageMsgDye = 73,     // the picker index
};
VD_UI_PAYLOAD(kPvpPageMsgRefresh, UiNoData)
VD_UI_PAYLOAD(kPvpPageMsgGather, UiNoData)
VD_UI_PAYLOAD(kPvpPageMsgAgent, uint32_t)
VD_UI_PAYLOAD(kPvpPageMsgDye, uint32_t)
