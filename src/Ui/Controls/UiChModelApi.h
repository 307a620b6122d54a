// The 3D character of the front-end screens: a reference-counted object
// that owns one player composite built from a character's appearance word,
// its equipment, its idle animation and its fade; the slot-wise equipping
// and the weapon idles that the game view's dolls share; and one light zone
// shared by every character model of the interface. The scene that holds a
// model places it, moves the camera and draws what the update hands back.
//
// Thread rules: the front end's thread only; no locks.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/MdlApi.h"

inline constexpr uint32_t kUiChModelRows = 7;
inline constexpr uint32_t kUiChModelSlots = kCpsSlotCount;
// Flag bit 0: the next update starts the idle at a random phase.
inline constexpr uint32_t kUiChModelRandomPhase = 0x1;
// The model effect of a highlighted character.
inline constexpr uint32_t kUiChModelHighlightEffect = 4;
// The link location on a character where the scene's stand marker goes.
inline constexpr uint32_t kUiChModelMarkerLink = 39456;

struct UiChModel {
    uint32_t refs = 0;
    uint32_t appearance = 0;
    HComposite composite = nullptr;
    uint32_t flags = 0;
    Vec3 forward{0.0f, 1.0f, 0.0f};
    CArray<HGrModel> drawList;  // duplicates owned by the object
    uint32_t highlight = 0;
    uint32_t slotItems[kUiChModelSlots] = {};
    HModel prop = nullptr;
    HModel model = nullptr;
    float alphaTarget = 1.0f;
    float alpha = 1.0f;
    Vec3 position{};
    CArray<uint32_t> sequences[kUiChModelRows];
    float seqTime = 0.0f;
    float seqDuration = 0.0f;
    uint32_t seqIndex = 0;
};

// The id of the sequence named by one lowercase letter; any other character
// names 0x33E46F23.
uint32_t UiChModelLetterSequence(char letter);
// The weapon idle row (0..11) of an item type byte.
uint32_t UiChModelWeaponIdleRow(uint32_t type);

// A new object with no composite and no references.
UiChModel *UiChModelCreate();
void UiChModelAddRef(UiChModel *m);
// The last release destroys the object. REQUIRES: m with references.
void UiChModelRelease(UiChModel *m);
void UiChModelSetAppearance(UiChModel *m, uint32_t appearance);
// Per-frame step; appends the draw list to out (null: none). The handles
// stay the object's until its next update or release.
void UiChModelUpdate(UiChModel *m, float elapsed, CArray<HGrModel> *out);
void UiChModelGetDrawList(const UiChModel *m, CArray<HGrModel> *out);
// REQUIRES below: the composite (and for the slot the model too).
void UiChModelSetItem(UiChModel *m, uint32_t itemId, uint32_t dye, uint32_t flag);
void UiChModelClearItems(UiChModel *m);
void UiChModelSetSlotItem(UiChModel *m, uint32_t itemId, uint32_t slot);
// What the default outfit had to correct in its arguments.
inline constexpr uint32_t kUiChModelCampaignReplaced = 0x1;    // campaign outside 1..5, taken as 1
inline constexpr uint32_t kUiChModelProfessionUnknown = 0x2;   // profession above 10: no outfit
// Dresses the character in the default equipment of (campaign, its primary
// profession); nothing without a composite. Answers the corrections.
uint32_t UiChModelSetDefaultEquipment(UiChModel *m, uint32_t campaign, uint32_t colour);
void UiChModelAttachProp(UiChModel *m, uint32_t fileId);
void UiChModelGetLinkLocations(const UiChModel *m, uint32_t id, CArray<Vec3> *positions, CArray<Vec3> *directions);
// out[0], out[1]: the full height the character would have at the shortest
// and the tallest body size; *height (may be null) the height it has now.
void UiChModelGetHeightRange(UiChModel *m, float out[2], float *height);
// The height alone (no probing of other body sizes): 0 without a loaded
// model and a draw list. What the scene compares every frame.
float UiChModelGetHeight(const UiChModel *m);
float UiChModelGetScale(const UiChModel *m);
void UiChModelSetPlacement(UiChModel *m, const Vec3 &position, const Vec3 &forward);
// REQUIRES: row < 7, ids unless count is 0.
void UiChModelSetSequences(UiChModel *m, uint32_t row, uint32_t count, const uint32_t *ids);
// REQUIRES: the model.
void UiChModelPlayRandom(UiChModel *m, uint32_t row, uint32_t playFlags);
void UiChModelRandomizeNextIdle(UiChModel *m);
void UiChModelApplyHighlight(UiChModel *m);
void UiChModelMakeCurrent(UiChModel *m);
// The current UI character, or null.
UiChModel *UiChModelGetCurrent();

// Equips one slot of a composite from items[9] (dyes[9] or null): flag bit
// 0 empties slot 4, bit 2 slot 7, bit 3 slot 8; a two-handed main hand
// empties the off hand; bit 1 plays the fast weapon idle.
void UiCharModelSetItem(HComposite composite, HModel model, const uint32_t items[kUiChModelSlots],
                        const uint32_t *dyes, uint32_t slot, uint32_t flags);
// REQUIRES: model.
void UiCharModelPlayWeaponIdle(HModel model, uint32_t itemId, uint32_t fast);
void UiCharModelLightsAcquire();
// REQUIRES: a matching acquire.
void UiCharModelLightsRelease();
// REQUIRES: the lights, count and models.
void UiCharModelApplyLights(uint32_t count, const HGrModel *models);
// The shared zone (null while nobody holds the lights).
HGrLightZone UiCharModelLightZone();
