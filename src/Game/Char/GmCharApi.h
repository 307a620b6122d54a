// The character windows. This header is the folder's public face.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// ---------------------------------------------------------------------------
// The feat board ("FeatBoard", window 30): the ranked board of one of the
// thirteen feat boards in three category tabs, fed by the mission client's
// pages (a page younger than a minute from its cache, else from the server)
// and asked for again every 30 seconds while open. The game view opens it
// and hands it UI_MSG_AGENT_EVENT_2 {agent, board}.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kFeatBoardCount = 13;  // boards 0..12; 13 none yet
inline constexpr uint32_t kFeatCategories = 3;
enum FeatBoardChild : uint32_t {
    kFeatBoardDescription = 0,
    kFeatBoardTabs = 1,
};
// The category page (the content of each tab's view).
enum FeatPageChild : uint32_t {
    kFeatPageHeading = 0,
    kFeatPageList = 1,  // FeatEntry rows, row id = the entry's position
};
// A row: the medal for positions 0..2, else the rank text.
enum FeatEntryChild : uint32_t {
    kFeatEntryRank = 0,
    kFeatEntryScore = 1,
    kFeatEntryName = 2,
    kFeatEntryMedal = 3,
};
// The detail tip: medal, summary, map name, then the member names (child
// 3 + i for member i, at most eight) with a bullet before each but the
// first (child 11 + i before name i + 1).
enum FeatDetailChild : uint32_t {
    kFeatDetailMedal = 0,
    kFeatDetailSummary = 1,
    kFeatDetailMap = 2,
    kFeatDetailFirstName = 3,
    kFeatDetailFirstBullet = 11,
};
inline constexpr uint32_t kFeatDetailMaxNames = 8;
// The detail tip's record: the entry it shows.
struct FeatDetailRecord {
    uint32_t board, category, position;
};

uintptr_t FeatBoardProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t FeatPageProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t FeatEntryProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t FeatDetailProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The hair stylist's rules ("HairStyle", window 33): the appearance word a
// choice makes, the number of choices of each option by profession and
// gender, how a value is kept inside its option, the hair-colour rows'
// stand-in styles, and the Apply, cost and confirmation texts.
// ---------------------------------------------------------------------------
enum HairStyleField : uint32_t {
    kHairFieldFace = 0,
    kHairFieldHairColor = 1,
    kHairFieldHairStyle = 2,
    kHairFieldProfession = 3,
    kHairFieldSize = 5,
    kHairFieldGender = 6,
    kHairFieldSkinColor = 7,
};
inline constexpr uint32_t kHairSizeCount = 16;  // slider 0..15; slider 8 is field 0
struct HairStyleCounts {
    uint32_t face, hairColor, hairStyle, skinColor, size;
};
// The choices of a profession (1..10; any other has none) and gender.
// An option of some professions has none (count 0).
HairStyleCounts HairStyleCountsFor(uint32_t profession, uint32_t gender);
// The appearance word from base: style (< 64), colour, skin and face
// (< 32) and the slider's size (< 16) replace their fields, larger values
// leave them; flipGender inverts the gender bit.
uint32_t HairStyleComposeOn(uint32_t base, uint32_t style, uint32_t colour, uint32_t skin, uint32_t face, uint32_t size,
                            uint32_t flipGender);
// The size field of a slider value and back: (v - 8) & 0xF both ways.
uint32_t HairStyleSizeField(uint32_t slider);
uint32_t HairStyleSliderOfSize(uint32_t field);
// A value set on an option of count choices: one past the last wraps to
// 0, any further one (-1 too) becomes the last; an option without choices
// keeps current.
uint32_t HairStyleClampValue(uint32_t value, uint32_t count, uint32_t current);
// A random choice (random from RandomGet): random modulo count, or current
// for an option without choices.
uint32_t HairStyleRandomValue(uint32_t random, uint32_t count, uint32_t current);
// The hair style a hair-colour row shows for the profession, gender and
// style, so that the colour can be seen.
uint32_t HairStyleShownStyle(uint32_t profession, uint32_t gender, uint32_t style);
// Apply and the cost line after a change. r1 and r2: the stylist
// allowances left (account features 101 and 102).
struct HairStyleCostView {
    bool applyEnabled;
    bool costShown;
    uint32_t costText;  // 87541 or 87542
};
HairStyleCostView HairStyleCostRule(bool changed, bool genderBox, uint32_t r1, uint32_t r2);
// The allowance an Apply spends: 102 for a gender change or without
// allowance 101, else 101.
uint32_t HairStyleApplyFeature(bool genderBox, uint32_t r1);
// The info line: 87540 {1: r1, 2: r2} with any allowance, else 87739.
uint32_t HairStyleInfoText(uint32_t r1, uint32_t r2);
// The confirmation Apply opens: 87543 (feature 101) or 87544 (102) when
// the map's instance flag C is set or allowance is left, else the
// refusal 87741 with one button.
uint32_t HairStyleConfirmText(uint32_t feature, uint32_t left, bool instanceFlagC);

// ---------------------------------------------------------------------------
// The mercenary roster's rules ("MercenaryRoster", window 42): the account's
// mercenary slots (heroes 28 + slot), the fourteen options of the spinner,
// what a selected slot offers, and the delete dialog's name check.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kMercenarySlotsMax = 8;
inline constexpr uint32_t kMercenaryHeroFirst = 28;
inline constexpr uint32_t kMercenaryOptionCount = 14;
// The slots the account unlocked: the counts of features 121, 120 and 119
// summed (without wrapping), at most 8.
uint32_t MercenarySlotCount(uint32_t features121, uint32_t features120, uint32_t features119);
// REQUIRES: slot < kMercenarySlotsMax.
inline uint32_t MercenaryHeroOf(uint32_t slot) { return kMercenaryHeroFirst + slot; }
// The option one step up (+1) or down (-1), wrapping over 0..13, and an
// option's text.
uint32_t MercenaryOptionStep(uint32_t option, int32_t step);
uint32_t MercenaryOptionText(uint32_t option);
// What the window shows for a selected slot: its name for a filled slot
// (InfoText 8 {7: name}); for an empty one 93733 when the own character
// already is a mercenary in a slot below the count (exact comparison),
// else 93734. A slot the account has not unlocked offers no Random: its
// hero would not be the account's.
struct MercenarySlotView {
    uint32_t infoText;
    bool spinnerShown;  // with CostText
    bool randomEnabled;
    bool applyEnabled;
};
// names[i]: slot i's mercenary name, null or empty for an empty slot.
MercenarySlotView MercenarySlotRule(uint32_t slot, const char16_t *const *names, uint32_t count, const char16_t *ownName);
// A selection of the count itself comes back to slot 0.
uint32_t MercenarySelectSlot(uint32_t slot, uint32_t count);
// The delete dialog's OK: the typed text normalised as a name, then equal
// to the mercenary's name exactly.
bool MercenaryDeleteNameMatches(const char16_t *typed, const char16_t *name);
