// The account storage window: the storage panes as tabbed pages (bags
// 7 + i), placeholders up to 14 pages, the material page, the gold held in
// storage and the buttons that move gold between the character and the
// storage within the carried and stored limits.
//
// Thread rules: the UI thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// Game window 36 "InvAccount". Creation value: a pointer to the record.
struct InvAccountParam {
    uint32_t word;
    uint32_t materials;  // adds the material page (14)
    uint32_t extraPane;  // adds one unlocked pane
};
uintptr_t InvAccountProc(const FrameMsg *msg, uintptr_t value, void *out);
// The page control (child 0) and every storage tab on it.
uintptr_t InvAccountPagesProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t InvAccountTabProc(const FrameMsg *msg, uintptr_t value, void *out);

enum InvAccountChild : uint32_t {
    kInvAccountPagesChild = 0,
    kInvAccountGold = 1,
    kInvAccountDeposit = 2,
    kInvAccountWithdraw = 3,
    kInvAccountDepositDialog = 4,
    kInvAccountWithdrawDialog = 5,
};
// The enumerated preference that keeps the selected page.
inline constexpr uint32_t kInvAccountPrefPage = 20;
// The page control's notifications from its tabs.
enum InvAccountTabNotify : uint32_t {
    kInvAccountTabDrop = 9,       // data: const InvSlotPlace *
    kInvAccountTabPageId = 18,    // out: uint32_t
    kInvAccountTabExtraPane = 36, // out: uint32_t
};

// What the window uses of the game view: the gold display, the gold amount
// dialog and the limits of a move over the item client's money.
struct InvAccountServices {
    FrProc gold;
    FrProc goldSplit;
    uint32_t (*depositLimit)();
    uint32_t (*withdrawLimit)();
};
void InvAccountSetServices(const InvAccountServices *services);
