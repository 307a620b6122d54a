// The pre-game screen: the 3D scene behind the log-in, character select,
// the play-style choice and character creation, with the roster of the
// account's characters standing on the pedestal one at a time, and the
// orbiting camera. The screen state machine creates it as child 5 of the
// "Game" frame:
//   FrCreate(game, 128, 5, UiPregameFrameProc, param, nullptr)
// where param points to a word that is 0 (character select at once) or not
// (the log-in frame, which receives the word); the machine passes the
// account name, whose first unit is read.
//
// Thread rules: the front end's thread only; no locks.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

struct UiChModel;
struct UiChSummary;

uintptr_t UiPregameFrameProc(const FrameMsg *msg, uintptr_t value, void *out);

// The pre-game's children.
enum : uint32_t {
    kUiPregameChildLogin = 0,
    kUiPregameChildSelect = 1,
    kUiPregameChildPlayStyle = 2,
    kUiPregameChildIndicator = 3,
};

// User messages of the screen state machine and character creation.
enum UiPregameMsg : uint32_t {
    kUiPregameMsgBackFromCreation = 70,  // discards the character being created
    kUiPregameMsgCreationOpened = 71,    // begins one in the chosen slot
    kUiPregameMsgFocusHeight = 72,   // out: float
    kUiPregameMsgScreenSpan = 73,    // out: float[2]
    kUiPregameMsgAppearance = 74,
    kUiPregameMsgAppearancePart = 75,
    kUiPregameMsgShowNew = 76,
    kUiPregameMsgNewSlot = 77,       // out: int32_t
    kUiPregameMsgScreenState = 78,   // out: uint32_t, the page code (the screen state while it is up)
    kUiPregameMsgAutoLogin = 79,
    kUiPregameMsgLoginDone = 80,
    kUiPregameMsgCameraMode = 81,
    kUiPregameMsgStoreClosed = 82,
    kUiPregameMsgEnable = 83,        // 1 shows the current page, 0 hides it
};
struct UiPregameAutoLogin {
    const char16_t *account;
    const char16_t *password;
    const char16_t *character;
};
VD_UI_PAYLOAD(kUiPregameMsgAppearance, uint32_t)
VD_UI_PAYLOAD(kUiPregameMsgAppearancePart, const uint32_t *)  // {item or 0, equipment slot}
VD_UI_PAYLOAD(kUiPregameMsgShowNew, uint32_t)
VD_UI_PAYLOAD(kUiPregameMsgAutoLogin, const UiPregameAutoLogin *)  // the password to the log-in frame
VD_UI_PAYLOAD(kUiPregameMsgLoginDone, const void *)           // the login record, not read
VD_UI_PAYLOAD(kUiPregameMsgCameraMode, uint32_t)              // 0..3
VD_UI_PAYLOAD(kUiPregameMsgEnable, uint32_t)                // 1 show, 0 hide

// The page codes of message 78.
enum : uint32_t {
    kUiPregamePageLogin = 1,
    kUiPregamePageSelect = 2,
    kUiPregamePagePlayStyle = 3,
    kUiPregamePageNone = 5,
};

// Character select: the pre-game's child 1, made with
//   FrCreate(pregame, 128, 1, UiChSelectFrameProc, 0, nullptr)
uintptr_t UiChSelectFrameProc(const FrameMsg *msg, uintptr_t value, void *out);
// Its control messages from the pre-game.
enum UiChSelectMsg : uint32_t {
    kUiChSelectMsgSlot = 70,    // answers the selected roster index, -1 none (and writes it to an int32_t out)
    kUiChSelectMsgPlay = 71,    // const char16_t *: select it (no notification), then Play
    kUiChSelectMsgSelect = 72,  // const char16_t *: select it (no notification)
};
VD_UI_PAYLOAD(kUiChSelectMsgSlot, UiNoData)
VD_UI_PAYLOAD(kUiChSelectMsgPlay, const char16_t *)
VD_UI_PAYLOAD(kUiChSelectMsgSelect, const char16_t *)

// Notification codes of character select that the pre-game handles.
enum : uint32_t {
    kUiPregameSelectEditAccount = 6,
    kUiPregameSelectAdd = 7,       // data: const UiPregameCharAdd *
    kUiPregameSelectCreate = 8,    // data: roster index
    kUiPregameSelectEmpty = 9,
    kUiPregameSelectRemove = 10,   // data: const char16_t * (20 units at most read)
    kUiPregameSelectLogout = 11,
    kUiPregameSelectRename = 13,   // data: const UiPregameRename *
    kUiPregameSelectPlay = 14,     // data: const UiPlayCharacter * (UiGameApi.h)
    kUiPregameSelectShow = 15,     // data: const char16_t *
};
// Character select's message when the store closed.
inline constexpr uint32_t kUiPregameSelectStoreClosed = 73;

inline constexpr uint32_t kUiPregameNameUnits = 20;  // not terminated when full

// What character select hands over with a character (code 7): the name (20
// units, not terminated when full), whether its summary decoded, the
// summary (its items are the composite ids with their dye and extra
// colour; charFlag3 shows items of composite kinds 17 and 19) and the model.
struct UiPregameCharAdd {
    char16_t name[kUiPregameNameUnits];
    uint32_t parsed;
    const UiChSummary *summary;
    UiChModel *model;
};
struct UiPregameRename {
    char16_t oldName[kUiPregameNameUnits];
    char16_t newName[kUiPregameNameUnits];
};

// The pre-game scene's archive files, and the link locations it reads.
enum : uint32_t {
    kUiPregameEnvironment = 301007,
    kUiPregameStandMarker = 301072,
    kUiPregameVariantA = 300852,
    kUiPregameVariantB = 300851,
    kUiPregameReflecting = 229360,
    kUiPregamePedestal = 164377,
    kUiPregameFarModel = 301069,
    kUiPregameBack1 = 301016,
    kUiPregameBack2 = 301026,
    kUiPregameMusic = 134812,
    kUiPregameSound = 96693,
    kUiPregameStandLink = 36543,
};
