// Money on the screen: the limits of what the character carries and the
// storage holds, and the rules of the gold edit (an amount entered as a
// platinum field and a gold field, each with a spin control, kept within a
// range that may follow the money).
//
// 1,000 gold make one platinum. The edit's rules are kept apart from its
// frames so that every path through them (typed parts, steps that would
// wrap 32 bits, a range that follows the money) is checked on its own.
//
// Thread rules: the UI thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

inline constexpr uint32_t kGmGoldCarryMax = 100000;
inline constexpr uint32_t kGmGoldStorageMax = 1000000;
inline constexpr uint32_t kGmGoldPerPlatinum = 1000;

// How much may go from the character into storage, and back; unsigned
// 32-bit comparisons.
uint32_t GmGoldDepositLimitOf(uint32_t carried, uint32_t stored);
uint32_t GmGoldWithdrawLimitOf(uint32_t carried, uint32_t stored);
// The same over the item client's money.
uint32_t GmGoldDepositLimit();
uint32_t GmGoldWithdrawLimit();

// The gold edit's notifications to its parent.
enum GmGoldEditCode : uint32_t {
    kGmGoldEditValue = 6,     // the new value
    kGmGoldEditMax = 7,       // the new maximum
    kGmGoldEditBelowMin = 8,  // the new maximum is below the minimum
};
// The edit's two fields (child ids 0 and 1).
enum GmGoldEditField : uint32_t {
    kGmGoldFieldGold = 0,
    kGmGoldFieldPlat = 1,
};
// Where the rules' effects go: a notification to the parent, a field's
// text rewritten with a number.
struct GmGoldEditSink {
    void (*notify)(void *context, uint32_t code, uint32_t data);
    void (*write)(void *context, uint32_t field, uint32_t number);
    void *context;
};
struct GmGoldEditRange {
    uint32_t value = 0;
    uint32_t max = 0;
    uint32_t min = 0;
    // The number each field shows (its frame's user word): an unchanged
    // part is not rewritten.
    uint32_t shown[2] = {0, 0};
};
// min(v, max), then raised to min: min wins over max.
uint32_t GmGoldEditClamp(const GmGoldEditRange &e, uint32_t v);
// Rewrites the fields whose part changed (both with rewrite).
void GmGoldEditRefresh(GmGoldEditRange &e, uint32_t rewrite, const GmGoldEditSink &sink);
// The value clamped; with notify, code 6 when it changed.
void GmGoldEditSet(GmGoldEditRange &e, uint32_t v, uint32_t rewrite, uint32_t notify, const GmGoldEditSink &sink);
// A spin step of d gold: a step up past 32 bits gives the maximum, a step
// down below 0 nothing.
void GmGoldEditStep(GmGoldEditRange &e, int32_t d, const GmGoldEditSink &sink);
// The player typed text into a field: taken when it fits the range, else
// both fields show the old value again.
void GmGoldEditTyped(GmGoldEditRange &e, uint32_t field, const char16_t *text, const GmGoldEditSink &sink);
// The maximum the money allows now: when it changed, the value re-clamped
// (code 6 when it moved), code 7 and, below the minimum, code 8.
void GmGoldEditNewMax(GmGoldEditRange &e, uint32_t max, const GmGoldEditSink &sink);

// ---------------------------------------------------------------------------
// The gold display's layout: the coins and the amounts side by side, the
// texts one unit lower than the coins (frame y grows upward).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGmGoldLeftAligned = 0x1000;
inline constexpr uint32_t kGmGoldShowZeroPlatinum = 0x2000;
inline constexpr uint32_t kGmGoldSingleNumber = 0x80000;
inline constexpr float kGmGoldCoinMax = 32.0f;
inline constexpr float kGmGoldGap = 4.0f;
// What the layout is given: the texts' measured sizes, whether the
// platinum text is shown and whether the label is there.
struct GmGoldParts {
    float goldText[2];  // width, height
    float platText[2];
    float label[2];
    uint32_t platShown;
    uint32_t hasLabel;
};
struct GmGoldPlaces {
    float coin;  // the icons' side
    float goldIcon[2], goldText[2], platIcon[2], platText[2], label[2];  // lower-left corners
    float widths[3];  // gold text, platinum text, label as placed
};
// The size the display asks for within the available height.
void GmGoldMeasure(const GmGoldParts &parts, float availableHeight, float *width, float *height);
// Where each child goes in a display of w x h with these style bits.
GmGoldPlaces GmGoldArrangeOf(const GmGoldParts &parts, uint32_t style, float w, float h);
// Whether the platinum part shows for an amount under these style bits.
uint32_t GmGoldPlatinumShown(uint32_t amount, uint32_t style);

// ---------------------------------------------------------------------------
// The gold display's frame (a plain frame procedure: children 0 the gold
// coin, 1 the platinum coin, 2 and 3 their amounts, 4 the label of a single
// number). Style bits: 0x1000 left-aligned, 0x2000 platinum shown at 0,
// 0x4000 coins as plain pictures, 0x8000 follows the character's gold and
// its coins drag it (kind 3), 0x10000 the storage's (kind 4), 0x20000 a
// price red while the character's gold is short of it, 0x40000 while the
// character's and the storage's together are (not with 0x20000), 0x80000
// the whole amount as one gold number with the label. A coin drag's end
// reaches the parent as code 6 with the drag record.
// ---------------------------------------------------------------------------
uintptr_t GmGoldProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmGoldIconProc(const FrameMsg *msg, uintptr_t value, void *out);
// Control message 70: the amount to show.
inline constexpr uint32_t kGmGoldSetAmount = 70;
// The amount a display shows (0 for another frame).
uint32_t GmGoldGetAmount(HFrame frame);

// ---------------------------------------------------------------------------
// The gold edit's frame (form "GmGoldEdit"): children 0 "EditGold" (4
// characters), 1 "EditPlat" (5), 2 "IconGold", 3 "IconPlat", 4 "SpinGold"
// (1 gold a step), 5 "SpinPlat" (1,000). Style bits: 0x1000 the maximum is
// the deposit limit, 0x2000 the withdraw limit, 0x4000 the carried gold;
// without them the creator sets the range. Its parent hears codes 6, 7
// and 8 (GmGoldEditCode).
// ---------------------------------------------------------------------------
uintptr_t GmGoldEditProc(const FrameMsg *msg, uintptr_t value, void *out);
enum GmGoldEditMsg : uint32_t {
    kGmGoldEditListen = 70,    // 1 follows the money (styles 0x7000 only), 0 stops
    kGmGoldEditGetValue = 71,  // out: uint32_t
    kGmGoldEditGetMax = 72,    // out: uint32_t
    kGmGoldEditSetValue = 73,  // the value, clamped, not told
    kGmGoldEditFillMax = 74,   // the value := the maximum, not told
    kGmGoldEditSetMax = 75,
    kGmGoldEditSetMin = 76,
};

// ---------------------------------------------------------------------------
// The amount dialogs. Both tell their parent the chosen amount with code 6
// and go: the gold dialog with the gold, the item dialog with a
// GmItemSplitChosen. The creator pushes the dialog behaviour over them.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGmSplitChosen = 6;
struct GmSplitTexts {
    const char16_t *prompt;   // encoded
    const char16_t *okLabel;  // encoded
};
// Creation record: the texts. The gold edit beneath (child 1 "GoldEdit")
// follows the deposit limit with style 0x1000, the withdraw limit with
// 0x2000, else the carried gold; OK stays disabled at 0.
uintptr_t GmGoldSplitProc(const FrameMsg *msg, uintptr_t value, void *out);
struct GmItemSplitParam {
    uint32_t item;  // not 0, a stack of two or more
    GmSplitTexts texts;
};
struct GmItemSplitChosen {
    uint32_t item;
    uint32_t count;
};
struct GmItemSplitRecord {
    uint32_t item;
    uint32_t value;    // 1..maximum, 0 while the edit is cleared
    uint32_t maximum;  // the stack's quantity
    uint32_t caller[2];
};
// Creation record: GmItemSplitParam. A number typed above the stack puts
// the old one back; the spinner stays within 1..maximum; the stack
// shrinking lowers the maximum and the value; the item going away closes
// the dialog.
uintptr_t GmItemSplitProc(const FrameMsg *msg, uintptr_t value, void *out);
enum GmItemSplitMsg : uint32_t {
    kGmItemSplitGetValues = 70,  // out: two words
    kGmItemSplitSetValues = 71,  // a pointer to two words
};
VD_UI_PAYLOAD(kGmItemSplitGetValues, UiNoData)
VD_UI_PAYLOAD(kGmItemSplitSetValues, const uint32_t *)
// The dialog's record (null for another frame).
const GmItemSplitRecord *GmItemSplitGet(HFrame frame);
