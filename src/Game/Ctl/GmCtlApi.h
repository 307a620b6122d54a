// The controls every game window family shares. This header is the
// folder's public face.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"
#include "App/UiMsgApi.h"
#include "Engine/Gr/GrApi.h"
#include "Text/TextApi.h"

// ---------------------------------------------------------------------------
// Layout steps the windows' arrange code shares: a child placed at (x, y)
// with the size (w, h), a negative size taken as 0 and a missing child left
// alone; and a child's desired size in a width, its height free.
// ---------------------------------------------------------------------------
inline void GmCtlPut(HFrame child, float x, float y, float w, float h) {
    if (!child)
        return;
    const FrPoint at{x, y};
    const FrSize size{w > 0.0f ? w : 0.0f, h > 0.0f ? h : 0.0f};
    FrSetRect(child, &at, &size);
}
// A child placed in the rectangle by the placement flags, or, with grown,
// measured there: grown's width becomes the widest such child's. Either
// way the rectangle gives up what the flags consume.
inline void GmCtlPlaceOrGrow(HFrame child, uint32_t flags, FrRectF *rect, FrSize *grown) {
    if (!grown) {
        FrRectPlace(child, flags, rect, nullptr);
        return;
    }
    FrSize size{0, 0};
    FrRectPlaceGrow(child, flags, rect, &size, nullptr);
    grown->w = size.w > grown->w ? size.w : grown->w;
}
inline FrSize GmCtlMeasuredIn(HFrame child, float width) {
    FrSize s{};
    if (child) {
        const FrSize available{width, 10000};
        FrMeasure(&s, child, &available);
    }
    return s;
}

// ---------------------------------------------------------------------------
// The name entry rows of the guild, party and vendor windows: an edit that
// lets go of the keyboard when its line is done, and a "+" button beside it.
// ---------------------------------------------------------------------------
// Entry flags of GmEditBoxProc (FrSetProcFlags): the edit keeps the focus on
// that key. Without them Enter, Escape and Tab each drop it, after the
// edit's own notification has gone out to the parent.
enum GmEditBoxFlags : uint32_t {
    kGmEditKeepFocusOnEnter = 0x01,
    kGmEditKeepFocusOnEscape = 0x02,
    kGmEditKeepFocusOnTab = 0x04,
};
uintptr_t GmEditBoxProc(const FrameMsg *msg, uintptr_t value, void *out);
// A framed product button in its other look, labelled "+", measured 16
// wider than the product button would be.
uintptr_t GmPlusBtnProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The icon texture cache: skill icons by archive file id, each file loaded
// once and shared by every skill image. Entries hold a count of users; idle
// ones stay for reuse, the ones used longest ago leaving first when the
// cache is trimmed. One cache in the process, alive while it has a user
// (the game screen, the skill image class).
// ---------------------------------------------------------------------------
struct GmCtlTextureCache;
struct MsnSkillFilesMsg;
// When the cache holds one, every texture it loads afterwards is converted
// to this format (an ImgFormat) and size.
struct GmCtlTexCacheFormat {
    uint32_t format, width, height;
};

GmCtlTextureCache *GmCtlTexCacheCreate();
// REQUIRES: no entry still in use.
void GmCtlTexCacheDestroy(GmCtlTextureCache *cache);
// One more user of the file's entry (made, and its file loaded, when new).
// With texture: a new handle the caller closes, and the entry counts as
// used now; without, its place in the age order stays.
void GmCtlTexCacheAcquire(GmCtlTextureCache *cache, uint32_t fileId, HGrTexture *texture);
// A new handle on a held entry's texture; the entry counts as used now.
// REQUIRES: the entry exists and has a user; texture not null.
void GmCtlTexCacheGetTexture(GmCtlTextureCache *cache, uint32_t fileId, HGrTexture *texture);
// One user less; the entry and its texture stay, idle at 0.
// REQUIRES: the entry exists and has a user.
void GmCtlTexCacheRelease(GmCtlTextureCache *cache, uint32_t fileId);
// Makes an idle entry for the file when there is none; an existing entry
// is left as it is.
void GmCtlTexCachePreload(GmCtlTextureCache *cache, uint32_t fileId);
// A copy of the record (null: none) for the textures loaded from now on.
void GmCtlTexCacheSetFormat(GmCtlTextureCache *cache, const GmCtlTexCacheFormat *format);
// Drops idle entries, those used longest ago first, until at most maximum
// remain or no idle one is left.
void GmCtlTexCacheTrim(GmCtlTextureCache *cache, uint32_t maximum);

// The process's cache: AddRef makes it for its first user; the release of
// its last user destroys it. REQUIRES (release): a user holds it.
GmCtlTextureCache *GmCtlTexCacheAddRef();
void GmCtlTexCacheReleaseModule();
// The cache while one exists, else null.
GmCtlTextureCache *GmCtlTexCacheShared();
// The map manifest's icon files, preloaded in order; ids that name no file
// are skipped. REQUIRES: the cache exists.
void GmCtlTexCachePreloadList(const MsnSkillFilesMsg *list);
// Down to 100 entries, when the game view is left. REQUIRES: the cache
// exists.
void GmCtlTexCacheTrimShared();

// ---------------------------------------------------------------------------
// The skill image: one skill's icon in a border by the skill's kind, greyed
// on request, under up to fifteen overlays its owner switches by message.
// Owners make it with FrCreate (parent, style, id, GmCtlSkImageProc, 0,
// name).
// ---------------------------------------------------------------------------
struct SkillDef;
// The cell of a hotkey label's 24 x 24 grid for a key id: 49..57 and
// 96..104 cells 0..8, 48 and 95 cell 9, 32..43 cells 10..21; -1 for any
// other id.
int32_t GmCtlHotkeyCell(uint32_t key);
uintptr_t GmCtlSkImageProc(const FrameMsg *msg, uintptr_t value, void *out);

enum GmSkImageStyle : uint32_t {
    kGmSkImageKindBorder = 0x1000,  // border and countdown colour by the skill's kind
    kGmSkImageWatch = 0x2000,       // marks the skills whose target or weapon the game state does not meet
};
// Control messages (value as FrSendMsg passes it).
enum GmSkImageMsg : uint32_t {
    kGmSkImageCapture = 70,    // -: one capture burst more
    kGmSkImageCloneModel = 71, // out GmSkImageModelOut: a clone of the icon model, the caller's
    kGmSkImageAgent = 72,      // agent id
    kGmSkImageCharge = 73,     // const uint32_t[2] {current, maximum} or null
    kGmSkImageChargeFlash = 74,// const float * seconds (not null); answers the meter's answer
    kGmSkImageCorner = 75,     // flag
    kGmSkImageGrey = 76,       // flag
    kGmSkImageCountdown = 77,  // const float[2] {remaining, total} or null
    kGmSkImageWash = 78,       // flag
    kGmSkImageFrame = 79,      // flag
    kGmSkImageHotkey = 80,     // key id 0..117, 117 none
    kGmSkImageGlow = 81,       // flag
    kGmSkImageAnimation = 82,  // flag
    kGmSkImageActive = 83,     // flag
    kGmSkImageRecharge = 84,   // const float[2] {remaining, total} or null
    kGmSkImageHalo = 85,       // flag
    kGmSkImagePlain = 86,      // flag
    kGmSkImageSkill = 87,      // skill id 0..3421
};
VD_UI_PAYLOAD(kGmSkImageCapture, UiNoData)
VD_UI_PAYLOAD(kGmSkImageAgent, uint32_t)
VD_UI_PAYLOAD(kGmSkImageCharge, const uint32_t *)
VD_UI_PAYLOAD(kGmSkImageChargeFlash, const float *)
VD_UI_PAYLOAD(kGmSkImageCorner, uint32_t)
VD_UI_PAYLOAD(kGmSkImageGrey, uint32_t)
VD_UI_PAYLOAD(kGmSkImageCountdown, const float *)
VD_UI_PAYLOAD(kGmSkImageWash, uint32_t)
VD_UI_PAYLOAD(kGmSkImageFrame, uint32_t)
VD_UI_PAYLOAD(kGmSkImageHotkey, uint32_t)
VD_UI_PAYLOAD(kGmSkImageGlow, uint32_t)
VD_UI_PAYLOAD(kGmSkImageAnimation, uint32_t)
VD_UI_PAYLOAD(kGmSkImageActive, uint32_t)
VD_UI_PAYLOAD(kGmSkImageRecharge, const float *)
VD_UI_PAYLOAD(kGmSkImageHalo, uint32_t)
VD_UI_PAYLOAD(kGmSkImagePlain, uint32_t)
VD_UI_PAYLOAD(kGmSkImageSkill, uint32_t)
inline constexpr uint32_t kGmSkImageNoKey = 117;
inline constexpr uint32_t kGmSkImageMaxSkill = 3421;
// The overlay children by child id.
enum GmSkImageChild : uint32_t {
    kGmSkChildCorner = 0,
    kGmSkChildCharge = 1,
    kGmSkChildCapture = 2,
    kGmSkChildCountdown = 3,
    kGmSkChildWash = 4,
    kGmSkChildFrame = 5,
    kGmSkChildHotkey = 6,
    kGmSkChildPlaceholder = 7,
    kGmSkChildGlow = 8,
    kGmSkChildAnimation = 9,
    kGmSkChildActive = 10,
    kGmSkChildPlain = 11,
    kGmSkChildClock = 12,
    kGmSkChildBadges = 13,
    kGmSkChildHalo = 14,
    kGmSkChildCount = 15,
};
struct GmSkImageModelOut {
    HGrModel model;
    float rect[4];
};
// The clock's notification to the skill image: it ran out.
inline constexpr uint32_t kGmSkNotifyClockDone = 6;

// The rules the image looks by. Border index 0..11 and the countdown's
// kind colour (ARGB) of a skill (null: none) under the image's style.
uint32_t GmCtlSkBorderIndex(uint32_t style, const SkillDef *skill);
uint32_t GmCtlSkKindColor(uint32_t style, const SkillDef *skill);
// The 56 x 56 atlas cell of a border index.
uint32_t GmCtlSkBorderCell(uint32_t border);

// What the requirement badges are decided from: the skill (null none), the
// image's style and agent, and the state the watchers read.
struct GmSkReqState {
    uint32_t style;
    uint32_t agent;
    const SkillDef *skill;
    uint32_t controlled;     // the agent the player controls
    uint32_t targetValid;    // the current target exists
    uint32_t targetMode;     // its character mode
    uint32_t targetCondition;
    uint32_t targetFlags;    // its state bits
    uint32_t observing;
    uint32_t heldType;       // the item type in equipment slot 0, 0 none
};
struct GmSkBadges {
    uint32_t category, target, weapon, unmet;
};
GmSkBadges GmCtlSkRequirements(const GmSkReqState &state);

// The game state the watching images read above this floor, registered by
// the program; null members (or none) answer 0.
struct GmCtlSkImageServices {
    uint32_t (*selectedAgent)();
    uint32_t (*agentValid)(uint32_t agent);
    uint32_t (*charMode)(uint32_t agent);
    uint32_t (*charCondition)(uint32_t agent);
    uint32_t (*charFlags)(uint32_t agent);
};
void GmCtlSkImageSetServices(const GmCtlSkImageServices *services);

// The agent's inventory (GmItemGetAgentInventory) is one of the item
// functions of GmItemApi.h.

// ---------------------------------------------------------------------------
// The recharge clock's geometry: a fan over the part of the turn not yet
// elapsed, starting at the middle of the rectangle's edge y = bottom.
// ---------------------------------------------------------------------------
struct GmClock {
    HGrDynaset vertices;
    float elapsed;
    float rect[4];  // left, top, right, bottom
    float duration;
};
void GmClockInit(GmClock *clock, float duration);
void GmClockFree(GmClock *clock);
// A model of the clock's vertex set over rect, in transform slot 0 of the
// model stack.
HGrModel GmClockBuildModel(GmClock *clock, const float rect[4]);
// REQUIRES: elapsed <= duration.
void GmClockSet(GmClock *clock, float elapsed, float duration);
// 1 while the clock still runs.
uint32_t GmClockAdvance(GmClock *clock, float seconds);
// The vertex positions of the fan for a rectangle and a swept angle (x, y
// pairs, three a triangle); 0 triangles when the turn is complete (the
// geometry is then left as it was). At most 15 vertices.
uint32_t GmClockFan(const float rect[4], float angle, float *xy);

// ---------------------------------------------------------------------------
// The selection frame: marks A (message 70) and B (71) drawn as the art
// borders; no mouse input.
// ---------------------------------------------------------------------------
struct GmCtlSelection {
    HFrame frame;
    uint32_t marks;
};
uintptr_t GmCtlSelectionProc(const FrameMsg *msg, uintptr_t value, void *out);

// One textured quad for the heads-up display. REQUIRES: a material.
HGrModel GmCtlSkBuildQuadModel(const float rect[4], HGrMaterial material, const float origin[2], const float size[2]);
// The allowed {stored, code} pairs of the skill list's enumerated
// preferences 16, 17 and 18; null and 0 for any other.
struct GmCtlPrefPair {
    uint32_t stored, code;
};
const GmCtlPrefPair *GmCtlSkListPrefValues(uint32_t enumeration, uint32_t *count);

// ---------------------------------------------------------------------------
// The skill progress control: a skill's icon (left out with style
// kGmSkProgressNoIcon) and a bar labelled with its name that fills over the
// activation, ending with short glows. Owners make it with FrCreate
// (parent, style, id, GmCtlSkProgressProc, 0, name), give it the skill and
// the time, and end it with one of the three end messages. It passes a
// child's code 5 on as 7, and the bar's end (6) as 6.
// ---------------------------------------------------------------------------
uintptr_t GmCtlSkProgressProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kGmSkProgressNoIcon = 0x1000;
// Its children: the icon and the bar (a styled progress bar, the value in
// milliseconds of the activation).
inline constexpr uint32_t kGmSkProgressIconChild = 0, kGmSkProgressBarChild = 4;
enum GmSkProgressMsg : uint32_t {
    kGmSkProgressDone = 70,      // -: glow A, the bar's finished look
    kGmSkProgressDoneFull = 71,  // -: as 70, the bar full
    kGmSkProgressCancel = 72,    // -: the bar stops; glows B and C
    kGmSkProgressGetSkill = 73,  // out uint32_t
    kGmSkProgressSkill = 74,     // skill id
    kGmSkProgressTime = 75,      // const float * seconds: the bar fills in that time
};
VD_UI_PAYLOAD(kGmSkProgressDone, UiNoData)
VD_UI_PAYLOAD(kGmSkProgressDoneFull, UiNoData)
VD_UI_PAYLOAD(kGmSkProgressCancel, UiNoData)
VD_UI_PAYLOAD(kGmSkProgressGetSkill, UiNoData)
VD_UI_PAYLOAD(kGmSkProgressSkill, uint32_t)
VD_UI_PAYLOAD(kGmSkProgressTime, const float *)
struct GmSkProgress {
    HFrame frame;
    uint32_t skill;
    uint32_t barBelow;
};
// Where the icon and bar go in a w x h control ({x, y, w, h}, y up), and
// the icon tip's alignment and offset, for a bar measuring bar.
struct GmSkProgressLayout {
    float icon[4];
    float bar[4];
    uint32_t tipAlignment;
    float tipOffset[2];
};
GmSkProgressLayout GmCtlSkProgressLayout(float w, float h, uint32_t withIcon, uint32_t barBelow, FrSize bar);

// A glow over the icon: fades in to its peak, then out, and stays
// transparent. Created with a pointer to its record.
struct GmSkGlowDesc {
    uint32_t textureFile;
    uint32_t textureWidth, textureHeight;
    float insets[4];  // the nine-grid's left, bottom, right, top
    float fadeIn, peakAlpha, fadeOut;  // fadeOut +infinity: never fades out
};
struct GmSkGlow {
    HFrame frame;
    uint32_t textureFile;
    uint32_t textureWidth, textureHeight;
    float insets[4];
    float fadeOut;
};
// Glows A, B and C.
extern const GmSkGlowDesc kGmSkGlows[3];
uintptr_t GmSkGlowProc(const FrameMsg *msg, uintptr_t value, void *out);

// The statistic control: one statistic (kinds 0..9) of a skill as a small
// icon and its value, with a tip naming the statistic. Created with a
// pointer to its record.
struct GmSkStatDesc {
    uint32_t skill;
    uint32_t kind;
};
struct GmSkStat {
    HFrame frame;
    uint32_t skill;
    uint32_t kind;
};
enum GmSkStatKind : uint32_t {
    kGmSkStatAdrenaline = 1,
    kGmSkStatEnergy = 3,
    kGmSkStatSacrifice = 4,
    kGmSkStatActivation = 5,
    kGmSkStatRecharge = 6,
    kGmSkStatKind7 = 7,
    kGmSkStatUpkeep = 9,
};
uintptr_t GmCtlSkStatProc(const FrameMsg *msg, uintptr_t value, void *out);
// The value and the tip of a statistic (text 3 for an unknown kind).
TextString GmCtlSkStatValueText(uint32_t skill, uint32_t kind);
TextString GmCtlSkStatTipText(uint32_t skill, uint32_t kind);

// The heads-up display's skill tip the shared controls give their frames
// (mode 0 at the agent's rank, 1 no rank), registered by the program; with
// none the frames get no tip.
void GmCtlSetSkillTip(void (*setTip)(HFrame frame, uint32_t skill, uint32_t mode, uint32_t agent));
void GmCtlSkillTip(HFrame frame, uint32_t skill, uint32_t mode, uint32_t agent);

// ---------------------------------------------------------------------------
// The skill list: the unit its owners add, select and read back, its kinds
// of list and sort methods, and the context that remembers which groups
// the player opened or closed.
// ---------------------------------------------------------------------------
struct SkillListItem {
    uint32_t skill;  // 0 none
    uint32_t flags;  // kGmSkItem...
};
enum GmSkListItemFlags : uint32_t {
    kGmSkItemDimmed = 0x1,
    kGmSkItemTagA = 0x2,  // text 903; wins over tag B
    kGmSkItemTagB = 0x4,  // text 904
};
enum GmSkListKind : uint32_t {
    kGmSkListKindCapture = 0,
    kGmSkListKindDeckBuilder = 1,
    kGmSkListKindTome = 2,
    kGmSkListKindLearn = 3,
    kGmSkListKindUnlock = 4,
    kGmSkListKindNone = 5,  // every group expanded
};
enum GmSkSortMethod : uint32_t {
    kGmSkSortAttribute = 0,
    kGmSkSortCampaign = 1,
    kGmSkSortCost = 2,
    kGmSkSortElite = 3,
    kGmSkSortProfession = 4,
    kGmSkSortRecharge = 5,
    kGmSkSortType = 6,
    kGmSkSortActivation = 7,
    kGmSkSortNone = 8,
};

// The group a skill falls in under a sort method, for the list's agent (0
// none): its key (the group row's id), its order value and its header
// text. Groups go in order of the order value (unsigned), equal values by
// their decoded headers' code units.
struct GmSkGroupKey {
    uint32_t key;
    uint32_t order;
    TextString header;
};
// REQUIRES: method <= 7; skill in the table.
GmSkGroupKey GmCtlSkListGroupKey(uint32_t method, uint32_t skill, uint32_t agent);
// Non-zero when the group (or row) x goes after y.
uint32_t GmCtlSkListGoesAfter(uint32_t orderX, const char16_t *textX, uint32_t orderY, const char16_t *textY);

// View modes (the row size).
enum GmSkViewMode : uint32_t {
    kGmSkViewLarge = 0,
    kGmSkViewSmall = 1,
    kGmSkViewDetailed = 2,
    kGmSkViewNone = 3,
};

// The list's group rows (GmCtlSkListGroupProc, created with a pointer to a
// GmSkListGroupDesc) and their skill rows (GmCtlSkListEntryProc, created
// with a pointer to the SkillListItem).
struct GmSkListGroupDesc {
    uint32_t order;
    const char16_t *header;  // encoded; empty or null: no header, rows not indented
    uint32_t (*compare)(HFrame x, HFrame y);
};
uintptr_t GmCtlSkListGroupProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmCtlSkListEntryProc(const FrameMsg *msg, uintptr_t value, void *out);
enum GmSkGroupMsg : uint32_t {
    kGmSkGroupMsgClearSelection = 70,
    kGmSkGroupMsgSelectFirst = 71,  // when nothing is selected, reported
    kGmSkGroupMsgAdd = 72,          // const SkillListItem *
    kGmSkGroupMsgRemove = 73,       // skill id: its last row
    kGmSkGroupMsgIsEmpty = 74,      // out uint32_t
    kGmSkGroupMsgHeaderText = 75,   // out CArray<char16_t>: the decoded header
    kGmSkGroupMsgSelected = 76,     // out SkillListItem, {0, 0} none
    kGmSkGroupMsgCount = 77,        // skill id, out uint32_t
    kGmSkGroupMsgCollect = 78,      // out CArray<SkillListItem>: appends every row's item
    kGmSkGroupMsgOrder = 79,        // out uint32_t
    kGmSkGroupMsgSelectSkill = 80,  // skill id: its first row, reported as 7
    kGmSkGroupMsgAgent = 81,
    kGmSkGroupMsgView = 82,
    kGmSkGroupMsgExpanded = 83,
};
VD_UI_PAYLOAD(kGmSkGroupMsgClearSelection, UiNoData)
VD_UI_PAYLOAD(kGmSkGroupMsgSelectFirst, UiNoData)
VD_UI_PAYLOAD(kGmSkGroupMsgAdd, const SkillListItem *)
VD_UI_PAYLOAD(kGmSkGroupMsgRemove, uint32_t)
VD_UI_PAYLOAD(kGmSkGroupMsgIsEmpty, UiNoData)
VD_UI_PAYLOAD(kGmSkGroupMsgHeaderText, UiNoData)
VD_UI_PAYLOAD(kGmSkGroupMsgSelected, UiNoData)
VD_UI_PAYLOAD(kGmSkGroupMsgCount, uint32_t)
VD_UI_PAYLOAD(kGmSkGroupMsgCollect, UiNoData)
VD_UI_PAYLOAD(kGmSkGroupMsgOrder, UiNoData)
VD_UI_PAYLOAD(kGmSkGroupMsgSelectSkill, uint32_t)
VD_UI_PAYLOAD(kGmSkGroupMsgAgent, uint32_t)
VD_UI_PAYLOAD(kGmSkGroupMsgView, uint32_t)
VD_UI_PAYLOAD(kGmSkGroupMsgExpanded, uint32_t)
enum GmSkGroupNotify : uint32_t {
    kGmSkGroupNotifySelectMe = 7,
    kGmSkGroupNotifyCleared = 8,
    kGmSkGroupNotifyDragSize = 9,   // out float[2]
    kGmSkGroupNotifyMayDrag = 10,   // out uint32_t
    kGmSkGroupNotifyHeaderClicked = 11,
    kGmSkGroupNotifyHeaderDecoded = 12,
    kGmSkGroupNotifyRowSelected = 13,  // const SkillListItem *
};
enum GmSkEntryMsg : uint32_t {
    kGmSkEntryMsgName = 72,   // out CArray<char16_t>: the decoded name
    kGmSkEntryMsgItem = 73,   // out SkillListItem
    kGmSkEntryMsgAgent = 74,
    kGmSkEntryMsgView = 75,   // 0..2
};
enum GmSkEntryNotify : uint32_t {
    kGmSkEntryNotifyDragSize = 8,  // out float[2], 56 x 56 at first
    kGmSkEntryNotifyMayDrag = 9,   // out uint32_t, 0 at first
    kGmSkEntryNotifyDecoded = 10,
};
// The skill rows' order: by their decoded names' code units.
uint32_t GmCtlSkListCompareRows(HFrame x, HFrame y);
// The card's and the detailed row's fourth statistic: kind 7, 4 or 9, 0 none.
uint32_t GmCtlSkListFourthStat(uint32_t skill);
// A cursor frame with the skill's image of that size, hot spot at its
// centre, and the drag of kind 8 with {skill, agent, 8}.
void GmCtlSkListStartDrag(HFrame source, uint32_t skill, uint32_t flags, uint32_t agent, const float size[2]);

// The skill list control: FrCreate (parent, style, id, GmCtlSkListProc, 0,
// name); style 0x1000 a compact list (no card, no selection look).
uintptr_t GmCtlSkListProc(const FrameMsg *msg, uintptr_t value, void *out);
enum GmSkListMsg : uint32_t {
    kGmSkListMsgClear = 70,
    kGmSkListMsgAdd = 71,       // const SkillListItem *
    kGmSkListMsgRemove = 72,    // skill id: its last-added row
    kGmSkListMsgIsEmpty = 73,   // out uint32_t
    kGmSkListMsgSelected = 74,  // out SkillListItem
    kGmSkListMsgCount = 75,     // skill id, out uint32_t
    kGmSkListMsgSelect = 76,    // skill id
    kGmSkListMsgAgent = 77,
    kGmSkListMsgFilter = 78,
    kGmSkListMsgKind = 79,      // GmSkListKind
    kGmSkListMsgCaption = 80,   // encoded text
};
VD_UI_PAYLOAD(kGmSkListMsgClear, UiNoData)
VD_UI_PAYLOAD(kGmSkListMsgAdd, const SkillListItem *)
VD_UI_PAYLOAD(kGmSkListMsgRemove, uint32_t)
VD_UI_PAYLOAD(kGmSkListMsgIsEmpty, UiNoData)
VD_UI_PAYLOAD(kGmSkListMsgSelected, UiNoData)
VD_UI_PAYLOAD(kGmSkListMsgCount, uint32_t)
VD_UI_PAYLOAD(kGmSkListMsgSelect, uint32_t)
VD_UI_PAYLOAD(kGmSkListMsgAgent, uint32_t)
VD_UI_PAYLOAD(kGmSkListMsgFilter, uint32_t)
VD_UI_PAYLOAD(kGmSkListMsgKind, uint32_t)
VD_UI_PAYLOAD(kGmSkListMsgCaption, const char16_t *)
// The list's caption child (control message 80 sets its text).
inline constexpr uint32_t kGmSkListChildCaption = 5;
// The selected item ({0, 0} for none) and how many rows a skill has.
inline SkillListItem GmCtlSkListSelected(HFrame list) {
    SkillListItem item{};
    FrSendMsg(list, kGmSkListMsgSelected, 0, &item);
    return item;
}
inline uint32_t GmCtlSkListCount(HFrame list, uint32_t skill) {
    uint32_t n = 0;
    FrSendMsg(list, kGmSkListMsgCount, UiWord<kGmSkListMsgCount>(skill), &n);
    return n;
}
enum GmSkListNotify : uint32_t {
    kGmSkListNotifyDragSize = 6,   // out float[2], 56 x 56 unless changed
    kGmSkListNotifyMayDrag = 7,    // out uint32_t, 0 forbids
    kGmSkListNotifySelection = 8,  // const SkillListItem *, {0, 0} cleared
};
// The card: the skill's icon, name, figures and description.
uintptr_t GmCtlSkCardProc(const FrameMsg *msg, uintptr_t value, void *out);
enum GmSkCardMsg : uint32_t {
    kGmSkCardMsgAgent = 70,
    kGmSkCardMsgFlags = 71,
    kGmSkCardMsgSkill = 72,  // 0 clears
};
// The drop menus (families 1..5, each selected with its message and a
// value) and the icons of their faces and items (creation value: kind << 16
// | icon id; message 70 sets another).
uintptr_t GmCtlSkListMenuProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmCtlSkListIconProc(const FrameMsg *msg, uintptr_t value, void *out);
enum GmSkMenuMsg : uint32_t {
    kGmSkMenuMsgFamily1 = 70,
    kGmSkMenuMsgFamily2 = 71,
    kGmSkMenuMsgFamily3 = 72,  // sort method
    kGmSkMenuMsgFamily4 = 73,  // view mode
    kGmSkMenuMsgFamily5 = 74,  // sealed deck
};
inline constexpr uint32_t kGmSkListIconMsgSet = 70;

// The remembered expanded state of a group: 1 for agent 0 and kind 5;
// else what the player chose, or the default (the deck builder's attribute
// groups closed, everything else open). An agent that is neither the
// controlled character nor an activated hero keeps nothing.
// REQUIRES: kind <= 5, method <= 7.
uint32_t GmCtlSkListCtxGetExpanded(uint32_t agent, uint32_t kind, uint32_t method, uint32_t group);
uint32_t GmCtlSkListCtxDefault(uint32_t kind, uint32_t method, uint32_t group);
// A change of value posts UI_MSG_SKILL_LIST_GROUP_STATE. REQUIRES: kind <=
// 4, method <= 7.
void GmCtlSkListCtxToggle(uint32_t agent, uint32_t kind, uint32_t method, uint32_t group);
void GmCtlSkListCtxSet(uint32_t kind, uint32_t method, uint32_t group, uint32_t value, uint32_t agent);
// The attributes an agent has points in: a gain opens, a loss closes that
// attribute's group of the deck builder's attribute view.
void GmCtlSkListCtxAttributeChanged(uint32_t agent, uint32_t attribute);
void GmCtlSkListCtxResync(uint32_t agent);
// The own character and every activated hero.
void GmCtlSkListCtxResyncAll();
// record: {agent, player number}; only the own player's agent.
void GmCtlSkListCtxResyncPlayer(const uint32_t *record);
void GmCtlSkListCtxClear();

// ---------------------------------------------------------------------------
// The item image: one item as an icon in an item frame, with marks, a rarity
// tint, a hotkey, a quantity in digits, the item's tool tip, and a
// placeholder while its icon file is downloading. Owners make it with
// FrCreate (parent, style, id, GmCtlItemImageProc, pointer to a
// GmItemImageDesc or null, name).
// ---------------------------------------------------------------------------
uintptr_t GmCtlItemImageProc(const FrameMsg *msg, uintptr_t value, void *out);

// Where the index names its item.
enum GmItemImageSource : uint32_t {
    kGmItemSourceItem = 0,        // an item of the item client
    kGmItemSourcePvpUpgrade = 1,  // a row of the PvP upgrade table
    kGmItemSourcePvpItem = 2,     // a row of the PvP item table
    kGmItemSourceNone = 3,
};
enum GmItemImageFlags : uint32_t {
    kGmItemNoBackground = 0x3,     // either bit
    kGmItemCell3 = 0x4,            // background and frame cell 3
    kGmItemDim = 0x8,              // icon alpha 192, frame cell 2; the tip left alone
    kGmItemQuantity = 0x20,
    kGmItemMarkA = 0x40,
    kGmItemMarkB = 0x80,           // wins over mark A
    kGmItemTipNear = 0x100,        // tip offsets 10 and 5 instead of 12 and 3
    kGmItemGenericIcon = 0x200,
    kGmItemOwnTip = 0x400,         // the tip left alone
    kGmItemFrameCell1 = 0x800,
    kGmItemBackgroundCell2 = 0x1000,
};
struct GmItemImageDesc {
    uint32_t flags;
    uint32_t extra;  // passed to the icon look-up of source 1
    uint32_t index;  // 0 none
    uint32_t source;
};
enum GmItemImageMsg : uint32_t {
    kGmItemImageIndex = 70,     // out uint32_t
    kGmItemImageGetCount = 71,  // out uint32_t
    kGmItemImageSetCount = 72,  // a quantity of at most 250, or 0xFFFFFFFF for the item's own
    kGmItemImageFlagsMsg = 73,  // flags
    kGmItemImageKey = 74,       // hotkey id, 0 none
    kGmItemImageItem = 75,      // const uint32_t[3] {extra, index, source}
    kGmItemImageSize = 76,      // const float[2] {width, height}
};
VD_UI_PAYLOAD(kGmItemImageIndex, UiNoData)
VD_UI_PAYLOAD(kGmItemImageGetCount, UiNoData)
VD_UI_PAYLOAD(kGmItemImageSetCount, uint32_t)
VD_UI_PAYLOAD(kGmItemImageFlagsMsg, uint32_t)
VD_UI_PAYLOAD(kGmItemImageKey, uint32_t)
VD_UI_PAYLOAD(kGmItemImageItem, const uint32_t *)
VD_UI_PAYLOAD(kGmItemImageSize, const float *)
inline constexpr uint32_t kGmItemOwnCount = 0xFFFFFFFFu;
inline constexpr uint32_t kGmItemMaxOverride = 250;
// The placeholder's notification to the image: the icon file arrived.
inline constexpr uint32_t kGmItemNotifyIconReady = 6;

// The rarity tint (ARGB) of an item flag word.
uint32_t GmCtlItemRarityColor(uint32_t flags);
// The digit cells of a quantity, most significant first: thousands from
// 1000, hundreds from 100, tens above 9, units above 1. REQUIRES: q < 10000.
uint32_t GmCtlItemDigits(uint32_t q, uint32_t digits[4]);

// The heads-up display's item tips the image gives its frame, registered
// by the program; with none the frame gets no tip.
struct GmCtlItemTips {
    FrProc item;        // {index, 255}
    FrProc itemCount;   // {index, quantity, 255}
    FrProc pvpUpgrade;  // {index, 255}
    FrProc pvpItem;     // {index, 255}
};
void GmCtlItemImageSetTips(const GmCtlItemTips *tips);

// The record a party label is created with (the game view's party-label
// rule makes it, the anchored frames read it): the player number, the group
// value the character client keeps for the player's group, and the label's
// colour (white for group 1, else cyan).
struct GmPartyLabelRecord {
    uint32_t player;
    uint32_t group;
    uint32_t colour;
};

// The letterbox of a cinematic on a w x h screen: the height a 1.85 : 1
// picture leaves over, at most half and at least an eighth of the screen,
// split into two bars. {0, bottom bar, 0, top bar}; the panels that must
// keep clear of the bars lay out by it.
FrRectF GmCinematicBarHeights(float width, float height);

// The record the promotion panel is created with (the game view makes it
// from a promotion message, the HUD's panel reads it): the mode (0 offer,
// 1 offer with expiry, 2 countdown) and the message's words (mode 0:
// region; 1: region, seconds left, unused, expiry in seconds since 2001; 2:
// region, seconds left, region from the account).
struct GmPromotionParam {
    uint32_t mode;
    const uint32_t *data;
};
