// The salvage and upgrade dialogs: the game view opens them when the
// server's answer to a salvage start or an upgrade drop arrives; each ends
// the exchange with exactly one answer to the server.
//
// Thread rules: the UI thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// The salvage window (game window 58 "Salvage"): FrCreate's param points to
// a SalvageOpen. Every close is a cancel (item message 126).
uintptr_t SalvageProc(const FrameMsg *msg, uintptr_t value, void *out);
struct SalvageOpen {
    uint32_t item;           // the item the server's answer names
    uint32_t components[3];  // its upgrade components, 0 none
    uint32_t target, kit;    // the pair noted when the kit was dropped
};
enum SalvageChild : uint32_t {
    kSalvageConfirm = 0,
    kSalvageCancel = 1,
    kSalvageButton = 2,
    kSalvageExplanation = 3,
    kSalvageQuestion = 4,
    kSalvageList = 5,
    kSalvageArrow = 6,
};
inline constexpr uint32_t kSalvageMaterials = 3;  // the materials line's row id and choice
// A choice line of the list: FrCreate's param is the item it shows (0 the
// plain materials line). Control messages 70 deselect, 71 select, 73 the
// item to show.
uintptr_t SalvageLineProc(const FrameMsg *msg, uintptr_t value, void *out);
enum SalvageLineMsg : uint32_t {
    kSalvageLineMsgDeselect = 70,
    kSalvageLineMsgSelect = 71,
    kSalvageLineMsgItem = 73,  // const uint32_t * {item}
};
VD_UI_PAYLOAD(kSalvageLineMsgDeselect, UiNoData)
VD_UI_PAYLOAD(kSalvageLineMsgSelect, UiNoData)
VD_UI_PAYLOAD(kSalvageLineMsgItem, const uint32_t *)
// The number of the component explanation: (0.5 - 0.03 x (the rank values
// of titles 45 and 46)) x 100, truncated; 0 with a kit of kind 6.
uint32_t SalvageKeepChance(uint32_t rankSum, uint32_t kitKind);
// The rank value of a title the player holds, 0 for one it does not.
uint32_t SalvageTitleRankValue(uint32_t title);

// The upgrade window (game window 40 "InvUpgrade"): FrCreate's param points
// to an UpgradeOpen. Confirm sends item message 136; every other close
// sends 135.
uintptr_t InvUpgradeProc(const FrameMsg *msg, uintptr_t value, void *out);
struct UpgradeOpen {
    uint32_t target, mode, shown, component;
};
enum UpgradeChild : uint32_t {
    kUpgradeCancel = 0,
    kUpgradeConfirm = 1,
    kUpgradeQuestion = 2,
    kUpgradeText = 3,
    kUpgradeImage = 4,
    kUpgradeName = 5,
};
