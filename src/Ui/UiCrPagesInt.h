// The pages of a new character: the play-style choice in the pre-game, and
// the creation screen's step bar, card pages, name page and preview driver.
// The creation screen names these procs in its child table and creates each
// with the creation context as its parameter (the play-style page takes
// none: the pre-game makes it as its child 2).
//
// Thread rules: the front end's thread only; no locks.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"

// The play-style page (form "CharCreate-PvpPvm"): two cards, roleplaying
// (0) and player-versus-player (1), each selectable when the account's
// content allows it. Notifications to the parent: 6 back, 7 the chosen
// card's index (-1 none).
uintptr_t UiPlayStyleProc(const FrameMsg *msg, uintptr_t value, void *out);
enum : uint32_t {
    kUiPlayStyleBack = 6,
    kUiPlayStyleChosen = 7,
};

// The creation screen's pages, each created with the CrContext * as its
// parameter word (Ui/UiCharCreateApi.h); the card pages notify the screen
// kCrNotifyNext when the player confirms a card.
uintptr_t CrStateProc(const FrameMsg *msg, uintptr_t value, void *out);           // "State", the step bar
uintptr_t CrChapterProc(const FrameMsg *msg, uintptr_t value, void *out);         // "Chapter"
uintptr_t CrProfessionProc(const FrameMsg *msg, uintptr_t value, void *out);      // "Profession"
uintptr_t CrSexProc(const FrameMsg *msg, uintptr_t value, void *out);             // "Sex"
uintptr_t CrNameProc(const FrameMsg *msg, uintptr_t value, void *out);            // "Name"
uintptr_t CrAppearanceDollProc(const FrameMsg *msg, uintptr_t value, void *out);  // "Doll", the preview driver
// The preview driver's child 0 "Download": an icon per equipment slot whose
// item files are still downloading. Control messages 70 {slot} waiting and
// 71 {slot} done.
uintptr_t CrDownloadProc(const FrameMsg *msg, uintptr_t value, void *out);
enum CrDownloadMsg : uint32_t {
    kCrDownloadMsgWaiting = 70,  // uint32_t equipment slot
    kCrDownloadMsgDone = 71,     // uint32_t equipment slot
};
VD_UI_PAYLOAD(kCrDownloadMsgWaiting, uint32_t)
VD_UI_PAYLOAD(kCrDownloadMsgDone, uint32_t)
// A step marker of the step bar hears the current step.
enum CrMarkerMsg : uint32_t { kCrMarkerMsgStep = 70 };
VD_UI_PAYLOAD(kCrMarkerMsgStep, uint32_t)

struct CrContext;
// The appearance step's group ("Appearance", form
// "CharCreate-AppearanceGroup"): the pickers "HairStyle", "HairColor",
// "FaceType" and "SkinColor", the hovered one active.
uintptr_t CrAppearanceProc(const FrameMsg *msg, uintptr_t value, void *out);
// A picker, created with a const CrPickParam *: its label, "Background",
// "Selection" and the portraits "Face1".."Face16" (children 3..18).
struct CrPickParam {
    CrContext *cr;
    uint32_t field;   // CrField
    uint32_t preset;  // the doll's camera preset
};
uintptr_t CrAppearancePickProc(const FrameMsg *msg, uintptr_t value, void *out);
enum CrPickMsg : uint32_t { kCrPickMsgActive = 70 };  // uint32_t on
VD_UI_PAYLOAD(kCrPickMsgActive, uint32_t)
// A portrait, created with a const CrPortraitParam *; its base is the
// registered doll (CrControls).
struct CrPortraitParam {
    CrContext *cr;
    uint32_t field, choice;
};
uintptr_t CrAppearanceCellProc(const FrameMsg *msg, uintptr_t value, void *out);
struct CrFade {
    float from, to, duration;
};
enum CrPortraitMsg : uint32_t {
    kCrPortraitMsgSelected = 84,  // uint32_t on
    kCrPortraitMsgFade = 85,      // const CrFade *
};
VD_UI_PAYLOAD(kCrPortraitMsgSelected, uint32_t)
VD_UI_PAYLOAD(kCrPortraitMsgFade, const CrFade *)
// The body step's height slider ("BodyScale", form
// "CharCreate-AppearanceBodyScale"): "Label", "ScaleSlider" and
// "SliderMarker" on the right half of the screen, laid out from the
// pre-game scene's span of the new character (message 73).
uintptr_t CrBodyScaleProc(const FrameMsg *msg, uintptr_t value, void *out);
// The body step's armour colours ("ItemColor", form
// "CharCreate-ItemColorGroup", "...NoHelmColor" for professions 6 and 9):
// the pickers "Head", "Torso", "Legs", "Hands" and "Feet" (ids 0..4, each
// the item icon and the offered colours, the head's with "ShowHead") and
// their labels (ids 5..9).
uintptr_t CrItemColorProc(const FrameMsg *msg, uintptr_t value, void *out);
// Never hit: the mouse goes to what lies beneath (push it on a frame).
uintptr_t CrNoHitProc(const FrameMsg *msg, uintptr_t value, void *out);
// Answers a hit test of the frame itself with "nothing here" (its children
// are still hit); false for any other message.
bool CrAnswerNoHit(const FrameMsg *msg, uintptr_t value);
// The plate under the creation's labels: a nine-part image reaching 5
// left of and 8 below the frame, on layer 0 (push it on a text).
uintptr_t CrLabelPlateProc(const FrameMsg *msg, uintptr_t value, void *out);
// A label of the creation's pages: static text of font 8 in the pages'
// cream on the label plate.
HFrame CrMakeLabel(HFrame parent, uint32_t id, uint32_t textId, const char16_t *name);

// A card's face from an archive picture (texture flags 64: the image is
// kept), greyed first when it cannot be chosen; stage flags and material
// flags as the card asks. The caller closes the material.
HGrMaterial UiCardFaceMaterial(uint32_t fileId, bool grey, uint32_t stageFlags, uint32_t materialFlags);

// The interface sound of the creation steps' buttons and markers.
inline constexpr uint32_t kCrClickSound = 175328;

// What the preview driver asks of the item client beside the context's
// slots: whether the client knows an item, and its data.
struct ItCliItemData;
struct CrDollItems {
    uint32_t (*exists)(uint32_t item);
    const ItCliItemData *(*data)(uint32_t item);
};
#if VD_TEST_BUILD
// Tests dress the preview from their own items (null: the item client).
void CrDollSetItemsForTest(const CrDollItems *items);
#endif
