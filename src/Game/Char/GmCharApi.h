// The character windows. This header is the folder's public face.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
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
// The attribute tip: what an attribute's rank means and, for the raise and
// lower buttons, what a step costs or gives back. Set with FrSetTip(frame,
// style, GmTipCharAttribProc, &GmTipCharAttribRecord{...}, sizeof); the
// style's bits choose the sections (none: the name and the description).
// It follows the agent's attribute changes while it shows.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGmTipCharAttribRank = 0x1000;
inline constexpr uint32_t kGmTipCharAttribLower = 0x2000;
inline constexpr uint32_t kGmTipCharAttribRaise = 0x4000;
struct GmTipCharAttribRecord {
    uint32_t agentId;
    uint32_t attribute;  // 0..50
};
uintptr_t GmTipCharAttribProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// A character statistic: the name and the value of one point counter
// (creation value: pointer to the kind, 0..14) with a tip of its own; the
// value follows UI_MSG_POINTS_CHANGED of its kind.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGmCharStatKinds = 15;
enum GmCharStatChild : uint32_t {
    kGmCharStatValue = 0,  // the label-and-value control (UiCtlStatProc)
};
uintptr_t GmCharStatProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The attributes window's progress parts. The experience bar: the bar of
// the experience within its level (value xp - start of the level, maximum
// the level's span) with the statistics 9 and 13 above it.
// ---------------------------------------------------------------------------
enum AttribStatsChild : uint32_t {
    kAttribStatsBar = 0,
    kAttribStatsLevelUps = 1,    // statistic 9
    kAttribStatsLevelStart = 2,  // statistic 13
};
uintptr_t AttribStatsProc(const FrameMsg *msg, uintptr_t value, void *out);

// The pages' lists: child 0 a scrolling view over a frame list whose rows
// hear their state (first and last shown row) as message 70.
inline constexpr uint32_t kAttribPageView = 0;
inline constexpr uint32_t kAttribRowMsgState = 70;
inline constexpr uint32_t kAttribRowFirst = 1, kAttribRowLast = 2;

// The titles page: one row per title the character client lists (row id =
// title id), in the title order; a row's button chooses (message 94) or
// clears (95) the displayed title.
enum AttribTitleRowChild : uint32_t {
    kAttribTitleRowButton = 0,
    kAttribTitleRowBar = 2,
    kAttribTitleRowRank = 3,
};
uintptr_t AttribTitlesProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t AttribTitleRowProc(const FrameMsg *msg, uintptr_t value, void *out);
// A title's bar: tenths fill to 1000, a title without a further rank is
// full (1 of 1), else the points from the rank's start to the next rank's.
struct ChCliTitleRecord;
struct AttribTitleBar {
    uint32_t value, maximum;
};
AttribTitleBar AttribTitleBarOf(const ChCliTitleRecord &title);
// 1 when title a's row belongs after title b's: titles without a further
// rank first, then by class (2 for an unranked title, else the tenths bit)
// ascending, the higher current rank's value first, the further progress
// first.
uint32_t AttribTitleGoesAfter(uint32_t a, uint32_t b);

// The factions page: rows 0..3 (row id = faction) with name, icon and the
// standing's bar; rows 0, 1 and 3 shown in world 2 or once any of their
// totals is non-zero, row 2 always and first.
inline constexpr uint32_t kAttribFactionCount = 4;
enum AttribFactionRowChild : uint32_t {
    kAttribFactionRowIcon = 1,
    kAttribFactionRowBar = 2,
    kAttribFactionRowName = 3,
};
uintptr_t AttribFactionsProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t AttribFactionRowProc(const FrameMsg *msg, uintptr_t value, void *out);

// The summary page: the character record's line (shown while the record
// has a text), the introduction, and the section with the record's sixth
// number as a labelled value.
enum AttribSummaryChild : uint32_t {
    kAttribSummaryRecord = 1,
    kAttribSummaryIntro = 2,
    kAttribSummarySection = 4,
};
enum AttribSummarySectionChild : uint32_t {
    kAttribSummarySectionTitle = 0,
    kAttribSummarySectionList = 1,  // one AttribSummaryRowProc row, id 0
};
inline constexpr uint32_t kAttribSummaryRowValue = 0;  // UiCtlStatProc
uintptr_t AttribSummaryProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t AttribSummarySectionProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t AttribSummaryRowProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The attribute list: one "Attributes-ListItem" row per attribute the
// character client keeps for the agent (row id = attribute id, ascending),
// with the lower and raise buttons, the rank cell and the name. Creation
// value: the agent (0 none); message 70 sets another agent.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAttribListMsgSetAgent = 70;
inline constexpr uint32_t kAttribListView = 0;
enum AttribRowChild : uint32_t {
    kAttribRowDec = 0,
    kAttribRowInc = 1,
    kAttribRowLevel = 2,
    kAttribRowName = 3,
};
inline constexpr uint32_t kAttribBtnPush = 0;    // the button's push button; its label the refund or cost
inline constexpr uint32_t kAttribLevelText = 0;  // the rank cell's text
uintptr_t AttribListProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t AttribListItemProc(const FrameMsg *msg, uintptr_t value, void *out);
// Builds a row's four parts; true when the data has the row's form (else
// the row lays its parts out itself: the buttons and the rank cell side by
// side, the name across the rest).
bool AttribListItemCreate(HFrame row, const GmTipCharAttribRecord &param);
// The buttons (creation value: pointer to {agent, attribute}).
uintptr_t AttribBtnProc(const FrameMsg *msg, uintptr_t value, void *out, uint32_t increase);
uintptr_t AttribBtnDecProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t AttribBtnIncProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t AttribLevelProc(const FrameMsg *msg, uintptr_t value, void *out);
// The buttons' face, pushed on their push button: one 32 x 32 cell of
// the shared sheet (state + 4 for the raise button) centred in the button
// and the label in its state's colour and shift.
uintptr_t AttribBtnFaceProc(const FrameMsg *msg, uintptr_t value, void *out);
struct AttribBtnFaceLook {
    uint32_t cell;    // 0 normal, 1 under the mouse or focused, 2 pushed, 3 disabled; + 4 raise
    uint32_t colour;  // the label's
    float dx, dy;     // the label's shift, y up
};
AttribBtnFaceLook AttribBtnFaceLookOf(bool increase, bool enabled, bool pushed, bool hover, bool focus);

// ---------------------------------------------------------------------------
// The attributes window (window 26 "Attributes"): portrait, name and
// professions line over the experience bar and the pages.
// ---------------------------------------------------------------------------
enum AttribFrameChild : uint32_t {
    kAttribFrameStats = 0,
    kAttribFramePortrait = 1,
    kAttribFramePages = 2,
    kAttribFrameName = 3,
    kAttribFrameProfessions = 4,
};
enum AttribPageId : int32_t {
    kAttribPageSummary = 0,
    kAttribPageFactions = 1,
    kAttribPageTitles = 2,
};
// What the window takes from the floors above: the portrait (the game
// view's agent doll, bound to the agent), made by the program.
struct AttribFrameServices {
    void (*createPortrait)(HFrame parent, uint32_t childId, uint32_t style, uint32_t agentId);
};
void AttribFrameSetServices(const AttribFrameServices *services);
// The page the next opening shows: the one shown last, the factions at first.
int32_t AttribFrameLastPage();
uintptr_t AttribFrameProc(const FrameMsg *msg, uintptr_t value, void *out);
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

// What the windows take from the floors above (given by the program): the
// character doll every portrait and preview is, and the frame list's row
// layout that puts the portraits side by side.
struct GmStylistServices {
    FrProc doll;
    void (*arrangeRows)(HFrame list, const CArray<HFrame> *rows, const FrArrangedMsg *arranged);
};
void GmStylistSetServices(const GmStylistServices *services);

// The doll's control messages and records as the doll reads them.
enum GmStylistDollMsg : uint32_t {
    kStylistDollMsgAppearance = 71,  // appearance word
    kStylistDollMsgPedestal = 72,    // const GmStylistDollColour *
    kStylistDollMsgClear = 74,       // null: its own composite again
    kStylistDollMsgSlot = 76,        // const GmStylistDollSlot *
    kStylistDollMsgMouse = 77,       // const GmStylistDollMouse *
    kStylistDollMsgAlpha = 78,       // const float *
    kStylistDollMsgView = 82,        // const GmStylistDollView *
    kStylistDollMsgItem = 83,        // const GmStylistDollItem *
    kStylistDollMsgSelected = 87,    // the row's selected flag
};
inline constexpr uint32_t kStylistDollNotifyPress = 6;
struct GmStylistDollColour {
    uint32_t colour, snap;
};
struct GmStylistDollSlot {
    uint32_t item, slot, dye;
};
struct GmStylistDollMouse {
    uint32_t rotation, cursor, zoomView;
};
struct GmStylistDollView {
    uint32_t view, snap;
};
struct GmStylistDollItem {
    uint32_t model, dye, extra;
};
inline constexpr uint32_t kStylistDollStyle = 0x1040;  // pedestal, drawn by itself
inline constexpr uint32_t kStylistRowColour = 0xFF100060, kStylistRowSelectedColour = 0xFFF0D050;
inline constexpr uint32_t kStylistPreviewColour = 0xFF808080;

// ---------------------------------------------------------------------------
// The stylist option picker ("GmView-StylistOptions"): one row of 84 x 84
// portraits (row id = index) in a scrolling view, the selected one framed
// brighter, fading in over a second after each refresh. A pressed row is
// told to the parent as code 8 with its index.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kStylistPickerView = 0;  // its content the frame list of rows
inline constexpr uint32_t kStylistRowDoll = 0;     // a row's doll
inline constexpr uint32_t kStylistNotifyRow = 8;
enum StylistPickerMsg : uint32_t {
    kStylistPickerMsgValue = 84,    // a stored word, then a refresh
    kStylistPickerMsgSelect = 85,   // the row to select
    kStylistPickerMsgCount = 86,    // the number of rows (the hair pickers: the last row)
    kStylistPickerMsgRefresh = 87,  // the rows' looks again (the hair pickers: the field they vary)
    kStylistPickerMsgScroll = 88,   // the hair pickers: refresh, then the selection into view
};
VD_UI_PAYLOAD(kStylistPickerMsgValue, uint32_t)
VD_UI_PAYLOAD(kStylistPickerMsgSelect, uint32_t)
VD_UI_PAYLOAD(kStylistPickerMsgCount, uint32_t)
VD_UI_PAYLOAD(kStylistPickerMsgRefresh, uint32_t)
VD_UI_PAYLOAD(kStylistPickerMsgScroll, UiNoData)
enum StylistRowMsg : uint32_t { kStylistRowMsgSelected = 84 };
VD_UI_PAYLOAD(kStylistRowMsgSelected, uint32_t)
uintptr_t StylistOptionPickerProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t MercenaryOptionRowProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The mercenary roster ("MercenaryRoster", window 42, form
// "GmView-MercenaryRoster"): the slots as portraits, the selected slot's
// preview and state; an empty slot turns the own character into its
// mercenary with one of the fourteen options (Random), a filled one is
// deleted after its name is typed (Apply).
// ---------------------------------------------------------------------------
enum MercenaryRosterChild : uint32_t {
    kMercenaryApply = 0,
    kMercenaryCancel = 1,
    kMercenaryRandom = 2,
    kMercenaryPreview = 3,
    kMercenarySpinner = 4,
    kMercenaryCostText = 5,
    kMercenaryInfoText = 6,
    kMercenaryPicker = 7,
    kMercenaryDeleteDlg = 8,
};
// The preview: 85 shows a slot (0..7): its mercenary, or for an empty slot
// the own character in its equipment.
enum MercenaryPreviewMsg : uint32_t { kMercenaryPreviewMsgSlot = 85 };
VD_UI_PAYLOAD(kMercenaryPreviewMsgSlot, uint32_t)
inline constexpr uint32_t kMercenaryPreviewDoll = 0;
// The delete dialog (creation value: pointer to a pointer to the name):
// OK enabled exactly while the typed name, normalised, is the name; tells
// its parent 6 with the name on OK, 7 on Cancel, then goes.
enum MercenaryDeleteChild : uint32_t {
    kMercenaryDeletePrompt = 0,
    kMercenaryDeleteEdit = 1,
    kMercenaryDeleteOk = 2,
    kMercenaryDeleteCancel = 3,
};
inline constexpr uint32_t kMercenaryDeleteNotifyOk = 6, kMercenaryDeleteNotifyCancel = 7;
uintptr_t MercenaryRosterProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t MercenaryPreviewProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t MercenaryDeleteDlgProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The hair stylist ("HairStyle", window 33, form "GmView-Hair"): face, hair
// style, hair colour and skin colour picked from portrait rows, the size on
// a slider, the other gender by a box, a live preview; Apply asks to
// confirm and then sends the new appearance word.
// ---------------------------------------------------------------------------
enum HairStyleChild : uint32_t {
    kHairStyleApply = 0,
    kHairStyleCancel = 1,
    kHairStyleRandom = 3,
    kHairStylePreview = 4,
    kHairStyleColorLabel = 5,
    kHairStyleStyleLabel = 6,
    kHairStyleScaleLabel = 8,
    kHairStyleFaceLabel = 9,
    kHairStyleInfoText = 10,
    kHairStyleCostText = 11,
    kHairStyleGenderBox = 12,
    kHairStyleHelmBox = 13,
    kHairStyleStylePicker = 14,
    kHairStyleColorPicker = 15,
    kHairStyleFacePicker = 16,
    kHairStyleSkinPicker = 17,
    kHairStyleSizeSlider = 18,
    kHairStyleConfirm = 19,
};
// The preview's values (each followed by a refresh; the size's without the
// fade).
enum HairStylePreviewMsg : uint32_t {
    kHairPreviewMsgFace = 85,
    kHairPreviewMsgGender = 86,
    kHairPreviewMsgHairColor = 87,
    kHairPreviewMsgHairStyle = 88,
    kHairPreviewMsgSize = 89,
    kHairPreviewMsgSkinColor = 90,
    kHairPreviewMsgHeadgear = 91,
};
VD_UI_PAYLOAD(kHairPreviewMsgFace, uint32_t)
VD_UI_PAYLOAD(kHairPreviewMsgGender, uint32_t)
VD_UI_PAYLOAD(kHairPreviewMsgHairColor, uint32_t)
VD_UI_PAYLOAD(kHairPreviewMsgHairStyle, uint32_t)
VD_UI_PAYLOAD(kHairPreviewMsgSize, uint32_t)
VD_UI_PAYLOAD(kHairPreviewMsgSkinColor, uint32_t)
VD_UI_PAYLOAD(kHairPreviewMsgHeadgear, uint32_t)
inline constexpr uint32_t kHairPreviewDoll = 0;
// The appearance word the stylist sends for these values, from the own
// character's current look.
uint32_t HairStyleCompose(uint32_t style, uint32_t colour, uint32_t skin, uint32_t face, uint32_t size,
                          uint32_t flipGender);
uintptr_t HairStyleProc(const FrameMsg *msg, uintptr_t value, void *out);
// The option pickers: the stylist option picker with rows of one field's
// values (message 86 the last row: rows 0..last, none for an option
// without choices; 87 the field; 84 the base word; 88 the selection into
// view).
uintptr_t HairStylePickerProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t HairStyleOptionRowProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t HairStylePreviewProc(const FrameMsg *msg, uintptr_t value, void *out);
