// Character creation: the creation context that keeps every choice the
// player makes while building a new character and talks to the creation
// game server about the profession and armour colours, and the creation
// screen (the "Game" frame's child 3) whose six steps are built from one
// table of children.
//
// Every page of the screen is created with a pointer to the screen's
// CrContext as its creation parameter, reads it through the Cr* queries,
// changes it only through the Cr* operations and hears of changes through
// the local messages CR_MSG_* (FrRegisterMsg them; only the creation's
// frames do).
//
// Thread rules: the front end's thread only; no locks.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

// ---------------------------------------------------------------------------
// The appearance word's fields (CrGetField, CrSetField, CrChoiceCount)
// ---------------------------------------------------------------------------
enum CrField : uint32_t {
    kCrFieldFace = 0,        // bits 15..19
    kCrFieldHairColour = 1,  // bits 10..14
    kCrFieldHairStyle = 2,   // bits 24..29
    kCrFieldProfession = 3,  // bits 20..23, 1..10
    kCrFieldCampaign = 4,    // bits 30..31, 0..2
    kCrFieldHeight = 5,      // bits 1..4, signed -8..7 (stored as its four bits)
    kCrFieldSex = 6,         // bit 0
    kCrFieldSkinColour = 7,  // bits 5..9
    kCrFieldCount = 8,
};
// The field's bits in the word.
uint32_t CrFieldGet(uint32_t word, uint32_t field);
uint32_t CrFieldPut(uint32_t word, uint32_t field, uint32_t value);

// ---------------------------------------------------------------------------
// The context
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCrCampaigns = 3;
inline constexpr uint32_t kCrProfessions = 11;  // 0..10; 1..10 are real ones
inline constexpr uint32_t kCrLooks = kCrCampaigns * 2 * kCrProfessions;  // 66
inline constexpr uint32_t kCrSlots = 9;
inline constexpr uint32_t kCrStepCount = 6;      // 0 campaign .. 5 name
inline constexpr uint32_t kCrStepNone = 6;       // before the first step
inline constexpr uint32_t kCrProfessionNone = 11;
inline constexpr uint32_t kCrEquipNone = 9;      // a creation slot without an equipment slot
// The creation slots' equipment slots: head, torso, legs, hands, feet, 5 and
// 6 the hands' items, 7 and 8 none.
inline constexpr uint32_t kCrSlotEquip[kCrSlots] = {4, 2, 3, 6, 5, 0, 1, kCrEquipNone, kCrEquipNone};
// The armour colour group offers slots 0..4.
inline constexpr uint32_t kCrColourSlots = 5;
// The colours offered (the dye constants' order of the creation list).
inline constexpr uint32_t kCrOfferedColours = 8;
// The throttles of the requests to the creation server.
inline constexpr uint32_t kCrProfessionGapMs = 50;
inline constexpr uint32_t kCrColourGapMs = 500;

// flags
enum : uint32_t {
    kCrFlagShowHead = 1u << 0,  // the head armour shows on the preview
    kCrFlagPvp = 1u << 1,       // a player-versus-player character
};

struct CrSlotColour {
    uint32_t colour;
    uint32_t reserved[4];  // always 0
    uint32_t change;       // bit 0: changed by the player
};

struct CrContext {
    uint32_t looks[kCrLooks];  // index campaign * 22 + sex * 11 + profession
    uint32_t nameValid;        // the name page's answer: non-zero acceptable
    uint32_t sent;             // the server created the character: no more requests
    uint32_t busy;             // a profession or colour request is unanswered
    uint32_t flags;            // kCrFlag*
    uint32_t campaign;         // 0..2
    uint32_t sex;              // 0, 1
    uint32_t profession;       // 1..10, as the server confirmed
    uint32_t chapter;          // 0 none, 1..3
    HFrame preGame;            // the pre-game scene the preview goes to
    uint32_t step;             // 0..5; kCrStepNone at start
    uint32_t slotItem[kCrSlots];
    CrSlotColour slotColour[kCrSlots];
    uint32_t inFlightSlots;    // bit per slot: a colour request unanswered
    uint32_t pendingSlots;     // bit per slot: a colour request waiting for the throttle
    uint32_t lastColourTime;   // ms
    uint32_t lastProfessionTime;  // ms
    uint32_t pendingProfession;   // kCrProfessionNone: none
};

// Made with every choice drawn at random (the sex, the 66 looks, one
// offered colour for all nine slots) and flag preferences 13 = 1, 15 = 0,
// 16 = 0. Then enter a mode: CrContextEnterMode sets step 0.
CrContext *CrContextCreate(HFrame preGame);
// pvp 0 the normal mode, 1 player versus player (flag preference 14 and
// kCrFlagPvp follow); either sets step 0.
void CrContextEnterMode(CrContext *cr, uint32_t pvp);
void CrContextDestroy(CrContext *cr);

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
uint32_t CrGetWord(const CrContext *cr);                     // the current word
uint32_t CrGetWordForSex(const CrContext *cr, uint32_t sex);  // the current campaign and profession's
uint32_t CrGetField(const CrContext *cr, uint32_t field);     // of the current word
uint32_t CrGetSex(const CrContext *cr);
uint32_t CrGetProfession(const CrContext *cr);
uint32_t CrGetCampaign(const CrContext *cr);
uint32_t CrGetChapter(const CrContext *cr);
uint32_t CrGetStep(const CrContext *cr);
HFrame CrGetPreGame(const CrContext *cr);
uint32_t CrIsPvp(const CrContext *cr);
uint32_t CrGetFlags(const CrContext *cr, uint32_t mask);
// REQUIRES: slot <= 8.
uint32_t CrGetSlotColour(const CrContext *cr, uint32_t slot);
// The item the item client holds in the slot's equipment slot of the
// player's inventory; 0 for none, for a slot without an equipment slot and
// without a player inventory.
uint32_t CrGetSlotItem(const CrContext *cr, uint32_t slot);
// A colour request of the slot waits or is unanswered.
uint32_t CrSlotBusy(const CrContext *cr, uint32_t slot);
// The profession belongs to no campaign or to the chosen one.
uint32_t CrProfessionAvailable(const CrContext *cr, uint32_t profession);
// A valid name and nothing unanswered or waiting.
uint32_t CrCanCreate(const CrContext *cr);

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------
// REQUIRES: step <= 5. Posts CR_MSG_STEP and plays the profession's music
// on step 1.
void CrSetStep(CrContext *cr, uint32_t step);
void CrSetSex(CrContext *cr, uint32_t sex);
void CrSetName(CrContext *cr, uint32_t valid);
// 0 none; 1..3 a chapter, whose campaign becomes the current one; asks the
// server for the profession again (profession 1 when the current one is
// another chapter's).
void CrSetChapter(CrContext *cr, uint32_t chapter);
// The campaign of a chapter; 0 or -1: the first the account may create in.
uint32_t CrCampaignOf(const CrContext *cr, int32_t chapter);
// REQUIRES: field 0, 1, 2, 5 or 7. choice is the picker's index.
void CrSetField(CrContext *cr, uint32_t field, uint32_t choice);
void CrSetFlags(CrContext *cr, uint32_t mask, uint32_t on);
// The profession page's choice: sent at once unless a request is
// unanswered or the last was less than 50 ms ago (then it waits for the
// screen's update).
void CrSelectProfession(CrContext *cr, uint32_t profession);
// REQUIRES: slot <= 8.
void CrSetSlotColour(CrContext *cr, uint32_t slot, uint32_t colour);
// The server's answers. A profession outside 1..10 is logged and ignored
// (busy still cleared).
void CrContextOnProfession(CrContext *cr, uint32_t profession);
void CrContextItemAdded(CrContext *cr, uint32_t item);
void CrContextItemRemoved(CrContext *cr, uint32_t item);
void CrMarkSent(CrContext *cr);
// The screen's update: at most one deferred request (a waiting profession
// 50 ms after the last, else the lowest waiting colour slot 500 ms after
// the last colour request). Returns 1 when one went out.
uint32_t CrContextUpdate(CrContext *cr);

// ---------------------------------------------------------------------------
// The appearance data
// ---------------------------------------------------------------------------
// A random word for the combination (0 when a style or colour list is empty).
uint32_t CrRandomAppearance(uint32_t campaign, uint32_t profession, uint32_t sex);
// The choices a picker shows for a field (faces, hair colours, hair styles,
// skin colours; 0 for any other field).
uint32_t CrChoiceCount(uint32_t field, uint32_t campaign, uint32_t sex, uint32_t profession);
// A picker's index to the word's stored value and back.
uint32_t CrChoiceToValue(uint32_t field, uint32_t choice, uint32_t campaign, uint32_t sex, uint32_t profession);
uint32_t CrValueToChoice(uint32_t field, uint32_t value, uint32_t campaign, uint32_t sex, uint32_t profession);

// ---------------------------------------------------------------------------
// The local messages (FrSendUiMsg broadcasts to the creation's frames)
// ---------------------------------------------------------------------------
enum CrMsg : uint32_t {
    CR_MSG_APPEARANCE_FIELD = 0x20000000,  // uint32_t field (3 after a profession change)
    CR_MSG_SEX = 0x20000001,
    CR_MSG_CHAPTER = 0x20000002,           // uint32_t chapter
    CR_MSG_CAN_CREATE = 0x20000003,        // CrCanCreate changed
    CR_MSG_SLOT_ITEM = 0x20000004,         // uint32_t slot
    CR_MSG_FLAGS = 0x20000005,             // the head-armour flag changed
    CR_MSG_PROFESSION = 0x20000006,        // the server confirmed a profession
    CR_MSG_STEP = 0x20000008,
};
VD_UI_PAYLOAD(CR_MSG_APPEARANCE_FIELD, uint32_t)
VD_UI_PAYLOAD(CR_MSG_SEX, UiNoData)
VD_UI_PAYLOAD(CR_MSG_CHAPTER, uint32_t)
VD_UI_PAYLOAD(CR_MSG_CAN_CREATE, UiNoData)
VD_UI_PAYLOAD(CR_MSG_SLOT_ITEM, uint32_t)
VD_UI_PAYLOAD(CR_MSG_FLAGS, UiNoData)
VD_UI_PAYLOAD(CR_MSG_PROFESSION, UiNoData)
VD_UI_PAYLOAD(CR_MSG_STEP, UiNoData)
inline constexpr CrMsg kCrMsgs[] = {CR_MSG_APPEARANCE_FIELD, CR_MSG_SEX,        CR_MSG_CHAPTER,    CR_MSG_CAN_CREATE,
                                    CR_MSG_SLOT_ITEM,        CR_MSG_FLAGS,      CR_MSG_PROFESSION, CR_MSG_STEP};

// ---------------------------------------------------------------------------
// The creation screen
// ---------------------------------------------------------------------------
// The "Game" frame's child 3:
//   FrCreate(game, style, 3, CharCreateFrameProc, param, nullptr)
// param points to {uintptr_t pvp, uintptr_t pre-game frame}. Notifies the
// parent 6 (leave creation), 7 (cancelled) and 8 (created, with a
// UiCreatedCharacter, Ui/UiGameApi.h).
uintptr_t CharCreateFrameProc(const FrameMsg *msg, uintptr_t value, void *out);

// The children of the screen (the row of its table is the child id).
enum CrChild : uint32_t {
    kCrChildAppearance = 0,
    kCrChildBodyScale = 1,
    kCrChildCameraHelp = 2,
    kCrChildChapter = 3,
    kCrChildDoll = 4,
    kCrChildItemColor = 5,
    kCrChildName = 6,
    kCrChildProfession = 7,
    kCrChildSex = 8,
    kCrChildState = 9,
    kCrChildCancel = 10,
    kCrChildCreate = 11,
    kCrChildNext = 12,
    kCrChildPrev = 13,
    kCrChildTitle = 14,
    kCrChildRows = 15,
    kCrChildFailure = 17,  // the game server's result dialog
    kCrChildResult = 18,   // the account server's result dialog
};
// Notifications the pages raise to the screen: 6 goes on to the next step
// (the chapter, profession and sex pages' confirmed choice; a button's click).
inline constexpr uint32_t kCrNotifyNext = 6;
// The name page's control message 70: copy the entered name (at most units
// UTF-16 units, terminated within them) to the buffer.
enum CrNameMsg : uint32_t { kCrNameMsgCopy = 70 };
struct CrNameCopy {
    uint32_t units;
    char16_t *name;
};
VD_UI_PAYLOAD(kCrNameMsgCopy, const CrNameCopy *)
// The title's control message 76: the step's title (an encoded text).
enum CrTitleMsg : uint32_t { kCrTitleMsgText = 76 };
VD_UI_PAYLOAD(kCrTitleMsgText, const char16_t *)

// The game windows' controls the appearance and armour colour pages stand
// on, registered by the program (a floor above the front end). Without a
// registration the portraits are plain frames, and the armour pickers have
// neither icon nor colours.
struct CrControls {
    // The character doll: the base procedure of every appearance portrait.
    FrProc doll;
    // The item image (setting {2, 0, 0, 0}) as the parent's child id.
    HFrame (*itemImage)(HFrame parent, uint32_t id, const char16_t *name);
    // The colour picker of count item colours in rows, none selected.
    HFrame (*colourPick)(HFrame parent, uint32_t id, const uint32_t *colours, uint32_t count, uint32_t rows,
                         const char16_t *name);
    // The item's kind (null: the item client's).
    uint32_t (*itemKind)(uint32_t item);
    // An interface sound of the pages by archive file (null: the interface's).
    void (*sound)(uint32_t fileId);
};
// What the portraits tell the doll beneath them: the doll's own messages
// and records (the program checks them against the doll's).
enum CrDollMsg : uint32_t {
    kCrDollMsgPhase = 70,       // const float *: the animation's phase in seconds
    kCrDollMsgAppearance = 71,  // uint32_t appearance word
    kCrDollMsgParts = 73,       // uint32_t mask of the hidden parts
    kCrDollMsgMouse = 77,       // const uint32_t[3] {turn, cursor, zoom view}
    kCrDollMsgAlpha = 78,       // const float * 0..1
    kCrDollMsgView = 82,        // const uint32_t[2] {view, snap}
};
VD_UI_PAYLOAD(kCrDollMsgPhase, const float *)
VD_UI_PAYLOAD(kCrDollMsgAppearance, uint32_t)
VD_UI_PAYLOAD(kCrDollMsgParts, uint32_t)
VD_UI_PAYLOAD(kCrDollMsgMouse, const uint32_t *)
VD_UI_PAYLOAD(kCrDollMsgAlpha, const float *)
VD_UI_PAYLOAD(kCrDollMsgView, const uint32_t *)
// Null puts back the empty registration.
void CrSetControls(const CrControls *controls);
const CrControls &CrControlsGet();

// The body of a labelled button's class procedure: it names the product
// button skin as base, adds style 0x20000 | style and gives the button the
// text as its creation value. A button class is a procedure that calls it
// with its text (the creation steps, the account wizards, the load screen).
uintptr_t UiBtnLabelProc(const FrameMsg *msg, uintptr_t value, void *out, uint32_t textId, uint32_t style);
// "StateTitle": the step screens' title banner (the title banner skin over
// text 348, style 0x24000); the step's title comes as its message 76
// (kCrTitleMsgText). The creation steps and the account wizards show it.
uintptr_t UiStepTitleProc(const FrameMsg *msg, uintptr_t value, void *out);
