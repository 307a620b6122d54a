// The game view: the frame that exists while the player is in a map, with
// the context that outlives single maps, the entry points the front end and
// the game windows reach it by, its hide mask, and the HUD panel set with
// its saved layout.
//
// The screen state machine (a floor above) creates the frame with
// GmViewFrameProc as child 6 of its "Game" frame and destroys it when the
// map is left. What the view calls in other folders and in floors above it
// (the walking control, the skill lists, the help guide, the windows'
// procedures, ...) the program registers at start-up (GmViewSetHooks);
// until an owner registers, its hook gives the neutral answer and, once a
// run, a level-0 line naming it.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Frame/FrApi.h"

struct AgentPosition;
struct ChCliDialogRecord;

// ---------------------------------------------------------------------------
// The game-view context: one a UI context, created, reset on a change of
// account and destroyed with it.
// ---------------------------------------------------------------------------
struct GmCommanderEntry {
    uint32_t position;
    uint32_t slot;  // 0..6
    uint32_t heroAgent;
};
inline constexpr uint32_t kGmDeckSelections = 8;
inline constexpr uint32_t kGmCommanderSlots = 7;
struct GmContext {
    uint32_t deckSelections[kGmDeckSelections];  // 0 the own character, 1..7 its heroes in party order
    CArray<GmCommanderEntry> commanders{21};      // sorted by hero agent
    uint32_t commanderSlots[kGmCommanderSlots];  // hero agent of each slot, 0 = free
    float worldMapZoom;                           // 1.0 at reset; the world map keeps it in [1.0, 3.5]
    CArray<char16_t> guideTextA{128};             // zero-terminated
    CArray<char16_t> guideTextB{128};
    uint32_t guideBattleType;  // the battle guide's last chosen type, 11 = none
    uint32_t partySearchTab;   // 0..2
};
// REQUIRES: no context. Builds the arrays (seven commander entries
// reserved) and resets the record.
GmContext *GmContextInit(GmContext *record);
void GmContextReset(GmContext *record);
// REQUIRES: a context.
GmContext *GmContextGet();
// A change of account: the neighbours' contexts (tournament, guild, help
// guide, observer, person list) and every skill list, then this one.
void GmContextResetAll();
// The neighbours' contexts, then this one's arrays and record.
void GmContextDestroy();
// The UI context's hooks for its game-view slot (the program registers
// them): create allocates and inits, reset is GmContextResetAll, destroy is
// GmContextDestroy.
void GmContextCreate();

// ---------------------------------------------------------------------------
// Hero commander slots: which of the player's heroes holds which of the
// seven commander windows (registry windows 18..24), kept in the context so
// a hero keeps its slot, and with it its window's saved placement, from its
// entry into the party to its leaving.
// ---------------------------------------------------------------------------
// Null when the hero has no record.
GmCommanderEntry *GmHeroCommanderFind(uint32_t heroAgent);
// Null for a slot past 6 or a free one.
GmCommanderEntry *GmHeroCommanderGetBySlot(uint32_t slot);
// The next occupied slot's record from *cursor on (0 at first), the cursor
// moved past it; null once the slots are walked.
GmCommanderEntry *GmHeroCommanderNext(uint32_t *cursor);
// The hero's record, made in the first free slot with position -1 when it
// has none; null (with a line) when all seven slots are taken.
GmCommanderEntry *GmHeroCommanderAdd(uint32_t heroAgent);
// A hero of the player's joined: its record with its place among the
// player's own heroes of the party; one not among them is left out with a
// line.
void GmHeroCommanderAddOwnHero(uint32_t heroAgent);
// A hero left: its slot is freed and every hero behind it moves up one,
// each announced with UI_MSG_HERO_COMMANDER_MOVED.
void GmHeroCommanderRemove(uint32_t heroAgent);
// The party changed: records follow the party's own heroes in order (the
// dropped ones removed without a message), and a slot whose window was
// open when last played opens again (UI_MSG_HERO_COMMANDER_OPEN).
void GmHeroCommanderSync();
// The placement record of a commander slot (0..6): 51..53, 94..97.
uint32_t GmHeroCommanderPlacement(uint32_t slot);

// ---------------------------------------------------------------------------
// Entry points the front end and the game windows call without a view.
// ---------------------------------------------------------------------------
// The key-capture edit of the key-binding dialog: the product edit beneath,
// a pressed key becomes its name and notification 12 with the key (-1: the
// binding removed).
uintptr_t GmKeyEditProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kGmKeyEditNotifyKey = 12;
void GmApiStartTimer(HFrame frame, uint32_t timerId);
void GmApiGetStartView(const Vec3 &mapPoint, float yaw, Vec3 *eye, Vec3 *lookAt);
float GmApiSetFov(float degrees);  // returns its argument
void GmApiSetSensitivity(float value);
const char16_t *GmApiSkillDescription(uint32_t skill, uint32_t concise);
void *GmApiAcquireSkillImageCache();
// REQUIRES: the cache was acquired. Trims it to 100 entries.
void GmApiTrimSkillImageCache();
// Kind 0: the tournament kinds (2 entries); 16, 17, 18: the skill-list
// tables (3, 8 and 3 entries); other kinds none (null, 0).
void GmApiGetKindTable(uint32_t kind, const void **table, uint32_t *count);
// The display type of a map for location tags and the map-name banner.
uint32_t GmMapGetDisplayType(uint32_t mapId);
// 1 + 0.075 s a character. REQUIRES: text.
float GmTextDisplaySeconds(const char16_t *text);
// The text id naming an item's kind; 100298 for none.
uint32_t GmItemKindText(uint32_t itemType, uint32_t itemFlags);
inline constexpr uint32_t kGmTextNone = 100298;
uint32_t GmPlayerIsPartyMember(uint32_t playerNumber);
uint32_t GmAgentIsPartyMember(uint32_t agentId);

// ---------------------------------------------------------------------------
// The game view frame
// ---------------------------------------------------------------------------
// The frame's procedure: the screen state machine creates it (style 0x80,
// child 6, param the map-load flags: bit 0 the map begins with an intro).
uintptr_t GmViewFrameProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kGmViewChildId = 6;

// The cinematic effects layer (the view's child 1; style 0x1080 when the
// view starts inside a cinematic, which starts the layer black, else 0x80):
// the letterbox bars, the fade image, the skip button with its vote
// caption, subtitles and title cards, all driven by the cinematic client's
// UI messages; key 66 (registered only while instance flag B is set)
// toggles the bars.
uintptr_t GmCinematicEffectsProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kGmCinematicStyleBlack = 0x1000;
enum GmCinematicChild : uint32_t {
    kGmCinematicSkip = 0,
    kGmCinematicBarBottom = 1,
    kGmCinematicBarTop = 2,
    kGmCinematicFade = 3,
    kGmCinematicTitle = 4,
    kGmCinematicVotes = 5,
    kGmCinematicSubtitle = 6,
};
// The skip button's name in the frame tree: shown only while a cinematic
// runs.
inline constexpr const char *kGmCinematicSkipName = "GmCinematicSkip";

// GmViewFlags
enum GmViewFlag : uint32_t {
    kGmViewHoverChanged = 0x1,
    kGmViewHoverFromText = 0x2,
    kGmViewSkillMonitor = 0x4,
    kGmViewExamine = 0x8,
    kGmViewMatchRequested = 0x10,
    kGmViewIntro = 0x20,
    kGmViewBannerHeld = 0x40,
    kGmViewNoPref21 = 0x80,
    kGmViewMouseOverWorld = 0x100,
    kGmViewPickSecond = 0x200,
    kGmViewNoClickWalk = 0x400,
    kGmViewDrawAvatars = 0x800,
    kGmViewPostMode2 = 0x1000,
    kGmViewFilterA = 0x4000,
    kGmViewFilterB = 0x8000,
    kGmViewHeroToggle = 0x10000,
    kGmViewConciseQuick = 0x20000,
    kGmViewNoWorld = 0x40000,
    kGmViewWorldMapFull = 0x80000,
};
uint32_t GmViewGetFlags();

// The hide mask: four independent reasons for each child 0..133 (0 game
// rules, 1 intros and cinematics, 2 the world map shown full, 3 the
// player's HUD layout); a child is shown exactly when none is set.
inline constexpr uint32_t kGmViewMaskIds = 134;
inline constexpr uint32_t kGmViewExtraParty = 134;  // extra party windows while observing
uint32_t GmViewIsChildShown(uint32_t childId);
uint32_t GmViewIsShownFor(uint32_t childId, uint32_t reason);
void GmViewSetHidden(HFrame view, uint32_t childId, uint32_t shown, uint32_t reason);
// kind 1: reason 1 over 10..133; kind 2: reason 2 over 11..131.
void GmViewHideRange(HFrame view, uint32_t kind, uint32_t shown);
// Width and height of the last arrange; zero after the view went.
FrSize GmViewGetScreenSize();
// base + offset for the agent-anchored children; 0 (and one line) for an
// offset of 0x1000000 or more, which would reach the next family's ids.
uint32_t GmViewChildIdAdd(uint32_t base, uint32_t offset);
// The two avatar filters as the view computes them (the first in its wide
// form unless narrow).
uint32_t GmViewAvatarFilter1(uint32_t flags, uint32_t instanceType, uint32_t observing, uint32_t narrow);
uint32_t GmViewAvatarFilter2(uint32_t pref59, uint32_t instanceType, uint32_t mapFlags, uint32_t observing);
// The projection of the camera snapshot on the view's frame.
void GmViewApplyProjection(HFrame view, const Vec3 &eye, const Vec3 &lookAt, float fov);
// The world map (child 133): shown, hidden, toggled by its state.
void GmViewShowWorldMap(HFrame view);
void GmViewHideWorldMap(HFrame view);
void GmViewToggleWorldMap(HFrame view);
uint32_t GmViewWorldMapBlocks(HFrame view);
void GmViewShowMatchPanel(HFrame view);
// The camera's line of a captured frame (level 1): "GmCam: mode M followed A
// eye X Y Z look-at X Y Z fov F", the snapshot the frame was drawn from.
void GmViewNoteCamera();
// The leave-map confirmation (child 87): start-menu entry 11, key action
// 194 while observing.
void GmViewOpenLeaveConfirm(HFrame view);
// The movement and rotation input of the frame system's analog devices:
// the rotation to the camera as its rate, the movement to the walking
// control.
void GmViewOnMoveInput(const float move[2], const float rotate[2]);

// ---------------------------------------------------------------------------
// The HUD: child ids, the two layout tables, creation and layout.
// ---------------------------------------------------------------------------
enum GmHudId : uint32_t {
    kGmHudPerf = 7,
    kGmHudBundle = 11,
    kGmHudChat = 12,
    kGmHudCompass = 13,
    kGmHudDamageMonitor = 14,
    kGmHudStClock = 15,
    kGmHudEffects = 75,
    kGmHudDistrict = 76,
    kGmHudDnStat = 77,
    kGmHudLevelProgress = 79,
    kGmHudMissionProgress = 84,
    kGmHudMissionStatus = 85,
    kGmHudObserveAuto = 86,
    kGmHudObservedParties = 88,
    kGmHudNpcDialogue1 = 92,
    kGmHudNpcDialogue2 = 93,
    kGmHudBlurb = 94,
    kGmHudHint = 95,
    kGmHudNotifyText = 96,
    kGmHudUnlockBlurb = 97,
    kGmHudSkillBar = 101,
    kGmHudSkillMonitor = 102,
    kGmHudSkillUpkeep = 103,
    kGmHudSkillWarmup = 104,
    kGmHudStatEnergy = 108,
    kGmHudStatHealth = 109,
    kGmHudStartMenuBar = 110,
    kGmHudTarget = 111,
    kGmHudBtnTrade = 112,
    kGmHudWeaponBar = 113,
};
inline constexpr uint32_t kGmViewScoreSummary = 100;
inline constexpr uint32_t kGmViewWorldMap = 133;
inline constexpr uint32_t kGmViewPartyWindow = 89;
inline constexpr uint32_t kGmViewLeaveConfirm = 87;
// A row's flag bit 0: the layout cannot hide the element.
inline constexpr uint32_t kGmHudAlwaysShown = 1;
struct GmHudElement {
    uint32_t childId;
    uint32_t flags;
    uint32_t slot;  // window placement slot
};
// What the HUD layout dialog asks for (UI_MSG_HUD_LAYOUT_QUERY): the table in
// use, its handle frames take child ids firstFreeId, firstFreeId + 1, ...
struct GmHudTableDesc {
    HFrame view;
    uint32_t count;  // 9 observing, else 26
    const GmHudElement *rows;
    uint32_t firstFreeId;  // 135
};
inline constexpr uint32_t kGmHudFirstFreeId = 135;
// The table in use (the observer's while observing).
GmHudTableDesc GmViewHudTable(HFrame view);
void GmViewCreateHud(HFrame view);
void GmViewApplyHudElement(HFrame view, uint32_t row);
void GmViewApplyHudLayout(HFrame view);
// A placement slot changed: the last row with it is applied again.
void GmViewOnHudSlotChanged(HFrame view, uint32_t slot);
void GmViewCreateTeamMarkers(HFrame view);
void GmViewCreateTeamMarker(HFrame view, uint32_t playerNumber);
// The party labels: child 0x4000000 + agent.
inline constexpr uint32_t kGmViewPartyLabelBase = 0x4000000;
// The record a party label is created with: GmPartyLabelRecord
// (Game/Ctl/GmCtlApi.h).

// ---------------------------------------------------------------------------
// What the view calls in other folders and floors above, registered by the
// program. A member left null gives the neutral answer (nothing done, 0).
// ---------------------------------------------------------------------------
struct GmViewHooks {
    // The neighbours' contexts.
    void (*tournamentReset)();
    void (*tournamentDestroy)();
    void (*guildReset)();
    void (*guildDestroy)();
    void (*helpGuideReset)();
    void (*helpGuideDestroy)();
    void (*observerReset)();
    void (*observerDestroy)();
    void (*personListReset)();
    void (*personListDestroy)();
    // The skill lists and their texts and pictures.
    void (*skillListsClear)();
    void (*skillListsResync)();
    const char16_t *(*skillDescription)(uint32_t skill, uint32_t concise);
    void *(*skillImageCacheAcquire)();
    // 0 when no cache exists.
    uint32_t (*skillImageCacheTrim)(uint32_t keep);
    // Kind 0 the tournament's table, 16..18 the skill lists'.
    const void *(*kindTable)(uint32_t kind, uint32_t *count);
    // The walking control.
    void (*walkReset)();
    void (*walkSetOption)(uint32_t on);
    void (*walkTick)(float seconds);
    void (*walkSetMoveInput)(float x, float y);
    void (*walkClearFollow)();
    // The help guide, the person list, the chat editor.
    void (*helpGuideStart)(uint32_t mapId, uint32_t instanceType);
    void (*personTick)(float seconds);
    void (*chatMapBegin)();
    void (*chatMapEnd)();
    // The mission client's tick.
    void (*missionTick)(float seconds);
    // The agent-anchored frames.
    void (*anchoredInit)(HFrame view);
    void (*anchoredShutdown)();
    void (*anchoredTick)(float seconds);
    // The avatars' display settings and display bits.
    void (*avatarDisplayOptions)(uint32_t optionB, uint32_t optionC, uint32_t option);
    void (*avatarDisplayFilter)(uint32_t displayBit, uint32_t filter);
    void (*avatarSetHover)(uint32_t agent);
    // 1 while the render cache draws a cached entry.
    uint32_t (*renderCacheActive)();
    // The character and account reads no client module answers yet.
    void (*observeSelect)(uint32_t target);
    uint32_t (*unlockBitSet)(uint32_t bit);
    uint32_t (*accountHasBag)(uint32_t bag);
    // {player, side} of a player's membership record; 0 when none.
    uint32_t (*playerTeam)(uint32_t playerNumber, uint32_t *player, uint32_t *side);
    uint32_t (*observablePartyCount)();
    // The panels and windows of later drafts, each made by its owner.
    void (*matchPanelOpen)(HFrame view);
    void (*mapTitleShow)(HFrame view);
    // The guild client's outpost counter 0..2.
    uint32_t (*outpostCounter)(uint32_t index);
    void (*startMenuNotify)(HFrame view, const FrNotifyRecord *record);
    void (*startMenuSelect)(HFrame view, uint32_t entry);
    FrProc worldMapProc;
    FrProc partyProc;
    FrProc partyLabelProc;
    FrProc cinematicLayerProc;
    // The character client's table of used records (the score chart's):
    // the index after the next used one from *index, 0 when none.
    uint32_t (*charUsedEntryNext)(uint32_t *index);
    // The walking control's mouse entries.
    void (*walkMouseMove)(float x, float y);
    void (*walkTwoButtonRun)();
    void (*walkMouseButtons)(uint32_t held, uint32_t down);
    void (*walkClickToMove)(float x, float y);
    void (*walkLeftRelease)();
    // The gold and item amount dialogs (children 105 and 106).
    void (*goldSplitOpen)(HFrame view);
    void (*itemSplitOpen)(HFrame view, uint32_t item);
    // The split of a stack moved into a bag (child 107), its place kept in
    // the dialog's two caller values.
    void (*itemMoveSplitOpen)(HFrame view, uint32_t item, uint32_t bag, uint32_t slot);
    // The walking control's keys: its eight registrations, a key offered
    // (1 when it took it) and released.
    void (*walkRegisterKeys)(HFrame view);
    uint32_t (*walkKeyDown)(uint32_t action);
    void (*walkKeyUp)(uint32_t action);
    // The interaction with an agent a selection asks for (GmViewInteract
    // unless a test records it).
    void (*interact)(uint32_t agent, uint32_t interactFlags, uint32_t modifiers);
    // The walking control's walk to an agent's state record, and its stop.
    void (*walkGoToPoint)(const AgentPosition &state);
    void (*walkSuspend)();
    // The skill bar's use of slot 0..7 of the own character.
    void (*skillUseBarSlot)(uint32_t agent, uint32_t slot);
    // The walking control's player (a new controlled player) and its stop.
    void (*walkSetPlayer)(uint32_t player);
    void (*walkStop)();
    // An agent's attribute changed: its skill list is brought up to date.
    void (*skillListRefresh)(uint32_t agent, uint32_t value);
    // The item upgrade: the request for an item of an inventory, and the
    // chosen upgrade's move into the item's slot.
    void (*itemUpgradeRequest)(uint32_t inventory, uint32_t item);
    void (*itemContainerMove)(uint32_t item, uint32_t bag, uint32_t slot);
    // The person list: a friend or guild member (its list name) whose
    // character came online or went offline.
    void (*personFriendOnline)(const char16_t *friendName, const char16_t *characterName);
    void (*personFriendOffline)(const char16_t *friendName, const char16_t *characterName);
    void (*personMemberOnline)(const char16_t *memberName, const char16_t *characterName);
    void (*personMemberOffline)(const char16_t *memberName, const char16_t *characterName);
    // The frames of later work the view's answers create (null: the
    // answer creates nothing): the agent-anchored floating texts, numbers
    // and model texts, speech bubbles and name plates; the colour overlay
    // (child 9); the credits (children 2 and 3); the book (10); the score
    // summary (100); the quest completion panel (8); the redirect dialog
    // (90); the entries of the notice, hint and unlock-blurb queues; the
    // salvage confirmations' message box (98, 99); the NPC dialogue's lines.
    FrProc floatTextProc;
    FrProc floatNumberProc;
    FrProc floatLabelProc;
    FrProc speechBubbleProc;
    FrProc namePlateProc;
    FrProc overlayProc;
    FrProc creditsProc;
    FrProc bookProc;
    FrProc scoreSummaryProc;
    FrProc questCompleteProc;
    FrProc redirectProc;
    FrProc notifyTextProc;
    FrProc hintProc;
    FrProc unlockBlurbProc;
    FrProc messageBoxProc;
    FrProc agentDialogueProc;  // an NPC dialogue line's entry in its panel's queue
    // The promotion panel (270), made with a GmPromotionParam.
    FrProc promotionProc;
    // The HUD panels' own state lines beside a captured frame's (the game
    // view's frame given).
    void (*captureNote)(HFrame view);
};
// Replaces the table; null members stay neutral. Start-up, before a view.
void GmViewSetHooks(const GmViewHooks &hooks);
// A HUD panel's procedure, registered by its family; a panel without one is
// a plain frame that draws nothing. The blurb box's (94) is the one panel
// of the frame queue the box then is. REQUIRES: childId < 134.
void GmViewSetPanelProc(uint32_t childId, FrProc proc);

// ---------------------------------------------------------------------------
// The game windows: 57 rows, ids 18..74 (the id is the window's child id
// under the view, so a window is open exactly while that child exists).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGmWindowCount = 57;
inline constexpr uint32_t kGmWindowFirstId = 18;
inline constexpr uint32_t kGmWindowLastId = 74;
inline constexpr uint32_t kGmWindowNoKey = 298;    // no hotkey action
inline constexpr uint32_t kGmWindowNoEntry = 17;   // no start-menu entry
inline constexpr uint32_t kGmWindowNoSlot = 102;   // no placement slot
inline constexpr uint32_t kGmWindowGuild = 14;  // registry indices
inline constexpr uint32_t kGmWindowNpcInteract = 25;
inline constexpr uint32_t kGmWindowVendor = 54;
inline constexpr uint32_t kGmWindowVendorNpc = 55;
struct GmWindowDef {
    const char *procName;  // the owner's procedure, registered by the program
    const char16_t *layoutName;
    uint32_t dialogFlags;  // UiCtlDlgProc's word; 0x08 / 0x10 keep the saved width / height
    uint32_t frameStyle;
    uint32_t persistFlags;  // bit 0 saved open state, bit 1 restored without a start-menu entry
    uint32_t titleTextId;   // kGmTextNone: none
    uint32_t hotkeyAction;
    uint32_t startMenuEntry;
    uint32_t placementSlot;
};
// REQUIRES: index < 57.
const GmWindowDef &GmWindowGetDef(uint32_t index);
// A window family's procedure for its id (start-up, before a view). A row
// without one keeps its open state and opens nothing, said once a run.
void GmViewSetWindowProc(uint32_t windowId, FrProc proc);
uint32_t GmWindowIsPersistent(uint32_t index);
uint32_t GmWindowRestoreWithoutMenu(uint32_t index);
// Shows (param 0 activates an open window, another rebuilds it for the
// new param) or hides (destroys) window index; the open state of a saved
// row is stored first, always. The window frame or 0.
HFrame GmViewShowWindow(HFrame view, uint32_t index, uint32_t show, uintptr_t param);
// The party window (child 89): shown only with a party to show (the
// observed one while observing, else the player's own), an open one only
// activated; show 0 destroys it.
void GmViewShowPartyWindow(HFrame view, uint32_t show);
// Key action 191 and the start menu: observing, the party windows' hide
// reason 0 flips and is saved (preference flag 36); else in an instance of
// type 0 an open window is activated and never closed, in other types the
// window opens or closes.
void GmViewTogglePartyWindow(HFrame view);
// UI_MSG_TRADE_STARTED {prompt, partner}: a trade window already open is
// replaced; with the prompt the partner asked, else the inventory opens
// beside it and the trade button hides.
void GmViewOnTradeStarted(HFrame view, const uint32_t *words);
// UI_MSG_NPC_DIALOG: a dialogue step opens or feeds the vendor window
// (NPCInteract for kind 6): a new dialogue agent starts it afresh; kinds 8
// and 9 take the big layout, also over an open normal window; every step
// reaches the window as its control message 70.
void GmViewOnNpcDialog(HFrame view, const ChCliDialogRecord *record);
// UI_MSG_SELECTION_CHANGED: the trade button shows for a player who may
// trade while the trade window is not busy; a new primary agent becomes
// the hovered one; a new target ends the camera's look at a second agent.
void GmViewOnSelectionChanged(HFrame view, const uint32_t *words);
void GmViewRestoreWindows(HFrame view);
void GmViewRefreshWindowTexts(HFrame view);
// The user ended a move or resize of a dialog (UI_MSG_DIALOG_PLACED).
void GmViewSaveWindowPlacement(HFrame view, HFrame moved);
void GmViewOnWindowNotify(HFrame view, uint32_t index, const FrNotifyRecord &record);
// FrClose for every open window but the trade, then the chat panel's
// control message 70 with 0.
void GmViewCloseAllWindows(HFrame view);
void GmViewCloseNpcWindows(HFrame view);

// ---------------------------------------------------------------------------
// The start menu's entries 0..16 (17: none).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGmStartEntryCount = 17;
inline constexpr uint32_t kGmStartNoKey = 117;
// REQUIRES (each): entry <= 16.
const char16_t *GmStartMenuEntryName(uint32_t entry);
uint32_t GmStartMenuEntryShown(uint32_t entry);
uint32_t GmStartMenuEntryEnabled(uint32_t entry);
// Shown and enabled; entry 14 also needs a party.
uint32_t GmStartMenuEntryAvail(uint32_t entry);
// The entry's action and the first key bound to it (117: none).
void GmStartMenuEntryKey(uint32_t entry, uint32_t *action, uint32_t *key);
// The *index-th entry bound to action, *index then one more; 17 (and
// *index unchanged) when no more.
uint32_t GmStartMenuEntryFromAction(uint32_t action, uint32_t *index);
uint32_t GmStartMenuEntrySlot(uint32_t entry);
uint32_t GmStartMenuEntryIcon(uint32_t entry);
// 1 while the entry's placement record has bit 1 clear.
uint32_t GmStartMenuIsDocked(uint32_t entry);

// The start menu on the screen. The button (HUD child 110) opens the list of
// rows (its child 0); a row's icon dragged out becomes a docked shortcut,
// the game view's child 114 + entry. Drag kinds: 9 a row, 10 a shortcut.
inline constexpr uint32_t kGmDragStartRow = 9, kGmDragStartIcon = 10;
inline constexpr uint32_t kGmStartShortcutBase = 114;
// The notifications the game view hears: from the button code 9 (a row
// dropped on the world, data a GmStartDockRecord) and 10 (open the entry in
// the data word); from a shortcut code 6 (clicked), 9 (dropped on the
// button: undock), 10 (the mouse entered: 1, or left: 0) and 11 (dropped on
// the world or a shortcut, data the FrPoint of its new lower-left).
enum : uint32_t {
    kGmStartNotifyUndock = 9,
    kGmStartNotifySelect = 10,
    kGmStartNotifyHover = 10,
    kGmStartNotifyMoved = 11,
};
struct GmStartDockRecord {
    uint32_t entry;
    FrPoint point;  // in the game view's coordinates
};
uintptr_t GmStartButtonProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmStartListProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmStartRowProc(const FrameMsg *msg, uintptr_t value, void *out);
// Param the entry; style bit 0x800000 (a row's icon) shows no tip, bit
// 0x1000000 the hand cursor on hover.
uintptr_t GmStartIconProc(const FrameMsg *msg, uintptr_t value, void *out);
// The entry an icon frame shows (17 for another frame).
uint32_t GmStartMenuIconEntry(HFrame icon);
// The button's key toggle (control message 81): opens the list, or closes
// it when open.
inline constexpr uint32_t kGmStartButtonToggle = 81;
// The docked shortcut of an entry as parent's child childId: placed from
// its slot, dropped at a point (its placement saved, anchored to the nearer
// edges or centred), removed (the slot stores flags 3, a zero rectangle).
void GmStartMenuDockPlace(uint32_t entry, HFrame parent, uint32_t childId);
void GmStartMenuDockDrop(uint32_t entry, HFrame parent, uint32_t childId, const FrPoint &point);
void GmStartMenuDockRemove(uint32_t entry, HFrame parent, uint32_t childId);
// The anchors a shortcut dropped at point takes in a parent of that size
// (kFrAnchorLeft / Right / Bottom / Top, none on an axis where the centre
// is nearest).
uint32_t GmStartMenuDockAnchors(const FrPoint &point, const FrSize &frame, const FrSize &parent);
// The view's side: the entry opened (when available), the shortcuts'
// notifications, and every shown, docked shortcut not yet there placed.
void GmViewStartMenuSelect(HFrame view, uint32_t entry);
void GmViewOnStartMenuNotify(HFrame view, const FrNotifyRecord *record);
void GmViewPlaceStartShortcuts(HFrame view);

// ---------------------------------------------------------------------------
// Core actions: what the player can do to an agent by clicking it. Action
// ids 3 (announce) and 24..29 (the agent actions 0..5 offset by 24).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGmCoreActionAnnounce = 3;
inline constexpr uint32_t kGmCoreActionFirst = 24;
inline constexpr uint32_t kGmAgentActionNone = 6;
inline constexpr uint32_t kGmCoreActionRoom = 31;
// The agent action run when the player interacts with the agent, 0..5, or
// 6 for none. REQUIRES: the agent has a valid avatar.
uint32_t GmCoreActionGetDefault(uint32_t agent);
// Performs agent action 0..5 on the agent; the announce key adds the
// announce flag unless noAnnounce. REQUIRES: action < 6, a valid avatar.
void GmCoreActionDo(uint32_t action, uint32_t agent, uint32_t noAnnounce);
// The control that offers an agent's actions in a drop menu (child 0 of an
// agent status panel): control messages 70 set agent, 71 set name (fewer
// than 20 characters), 72 and 73 the two object subjects; each clears the
// other subjects and refreshes the menu (74 to child 0).
class CCoreActionCtl;
enum GmCoreActionCtlMsg : uint32_t {
    kGmCoreActionSetAgent = 70,
    kGmCoreActionSetName = 71,
    kGmCoreActionSetFirst = 72,
    kGmCoreActionSetSecond = 73,
};
VD_UI_PAYLOAD(kGmCoreActionSetAgent, uint32_t)
VD_UI_PAYLOAD(kGmCoreActionSetName, const char16_t *)
VD_UI_PAYLOAD(kGmCoreActionSetFirst, uintptr_t)
VD_UI_PAYLOAD(kGmCoreActionSetSecond, uintptr_t)
uintptr_t GmCoreActionCtlProc(const FrameMsg *msg, uintptr_t value, void *out);
// The ids the control's agent offers now: empty without a valid avatar or
// while observing; the default first, then 0, 3, 5, 1, 2, 4 and always 3
// last. REQUIRES: ctl and out.
void GmCoreActionList(const CCoreActionCtl *ctl, CArray<uint32_t> *out);
// A menu choice: 24..29 the agent action, 3 the announce.
void GmCoreActionPerform(const CCoreActionCtl *ctl, uint32_t action);
// The control's agent (0 none).
uint32_t GmCoreActionCtlAgent(const CCoreActionCtl *ctl);

// ---------------------------------------------------------------------------
// The mouse over the world (frame messages 34, 38, 40, 42 to 45) and the
// target selection.
// ---------------------------------------------------------------------------
// The hover position (flag 0x01 when it moved) and the flags 0x100 (over
// the world) and 0x200 (the second pick filter).
void GmViewSetHover(float x, float y, uint32_t overWorld, uint32_t second);
void GmViewOnMouseDown(HFrame view, const FrMouseMsg &record);
void GmViewOnMouseMove(HFrame view, const FrMouseMsg &record);
void GmViewOnMouseDrag(HFrame view, const FrMouseMsg &record);
void GmViewOnMouseUp(HFrame view, const FrMouseMsg &record);
// The record's button word is the wheel's delta; 120 a notch.
void GmViewOnWheel(HFrame view, const FrMouseMsg &record);
void GmViewOnDragOver(HFrame view, const FrDragMsg &record);
void GmViewOnDrop(HFrame view, const FrDragMsg &record);
// A single item at once unless a trade is busy or less than 60 whole
// seconds old: then the confirmation (child 91, the item its user data).
void GmViewDropItem(HFrame view, uint32_t item);
inline constexpr uint32_t kGmViewDropConfirm = 91;
void GmViewOnDropConfirmed(HFrame box);
// The target (when the agent is valid) and, unless key action 208 is held,
// the server told whom the player watches: {0x4A, player} for a party
// member player, else {0x48, agent} for a party member agent.
void GmViewSelectAgent(uint32_t agent, uint32_t player);
// UI_MSG_AGENT_SELECT / UI_MSG_PLAYER_SELECT {flags, agent or player}.
void GmViewOnSelectMsg(uint32_t id, const uint32_t *words);

// ---------------------------------------------------------------------------
// The keys: the actions the view registers (flags 4) and their handlers
// (frame messages 30 and 32).
// ---------------------------------------------------------------------------
void GmViewRegisterKeys(HFrame view);
void GmViewOnKeyDown(HFrame view, const FrKeyMsg &record);
void GmViewOnKeyUp(HFrame view, const FrKeyMsg &record);
// The developer keys and diagnostics: only while the instance's developer
// flag (MsCliGetInstanceFlagC) is set. The keys are physical key ids
// registered with flags 41 and act only with the modifier word exactly 6;
// the view offers every key to them first (1 when taken).
void GmViewRegisterDevKeys(HFrame view);
uint32_t GmViewOnDevKey(HFrame view, uint32_t key, uint32_t modifiers);
uint32_t GmViewOnDevKeyUp(HFrame view, uint32_t key);
// The prop under a hover position, said at level 0 ("Intersection with
// prop file 0x%x found", "... \"%s\" found", "No prop intersection found").
void GmViewPickProp(float x, float y);
// UI_MSG_CHAT_TOGGLE_EXAMINE: examine mode flips (flag 0x08), said on chat
// channel 10. UI_MSG_CHAT_EXAMINE_TARGET and a new target in examine mode:
// the command "/.examine <agent>" for the selected agent, the whole id.
void GmViewToggleExamine(HFrame view);
void GmViewExamineSelected(HFrame view);
// UI_MSG_AGENT_ANIMATION: the animation monitor (child 0 "AnimMonitor")
// made and handed the report, unless child 0 is in use.
void GmViewShowAnimMonitor(HFrame view, uintptr_t value);
// The skill events 0x10000023..0x10000027 {agent, skill} while the monitor
// (flag 0x04) is on: a line on chat channel 5.
void GmViewPostSkillEvent(uint32_t code, uintptr_t value);
// What the developer keys call in floors that cannot be included or that
// have no such operation yet; the program registers them. A null member
// says so in the log when its key is pressed.
struct GmViewDevHooks {
    void (*mapToggleDebugA)();
    void (*mapToggleDebugB)();
    void (*mapDebugOperation)();
    void (*mapDevOperation)();
    void (*mapSetDebugColour)(const uint8_t colour[4]);
    uint32_t (*mapPointCount)(uint32_t kind);
    void (*modelToggleDebug)();
    void (*dynamicGeometry)(uint32_t on);
    void (*agentTrackDump)();
    void (*walkToMapPoint)(uint32_t index);
    void (*walkToHover)(float x, float y);
    FrProc soundDialogProc;  // child 16
    FrProc textProc;         // child 17 "DevText"
    FrProc animMonitorProc;  // child 0 "AnimMonitor"
    // The communication client's chat command sender (a line, the agent it
    // concerns or 0).
    void (*chatCommand)(const char16_t *line, uint32_t agent);
};
// The credits window (GmViewHooks::creditsProc, registered by the
// program). Style 0x1000 makes the browser: a chapter drop list (chapters 1
// to 5) over a scrolling list; else the rolling window, whose list rises 16
// units a second from below its bottom edge and which destroys itself once
// the list has passed its own height and the window's. Control message 70
// {chapter} fills the list with the chapter's categories (row id = table
// index + 1).
inline constexpr uint32_t kCreditsMsgChapter = 70;
// A category row's children: 0 the title, 1 the subtitle, 2.. the
// one-column names, 0x1000003.. the two-column names (odd ids left, even
// ids right); the decoded names arrive in the slots of the first ids.
inline constexpr uint32_t kCreditsChildTitle = 0, kCreditsChildSubtitle = 1;
inline constexpr uint32_t kCreditsFirstOneColumn = 2, kCreditsEndOneColumn = 0x1000002;
inline constexpr uint32_t kCreditsFirstTwoColumns = 0x1000003, kCreditsEndTwoColumns = 0x11000003;
uintptr_t CreditsProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t CreditsCategoryProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t CreditsTitleProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t CreditsSubtitleProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t CreditsNameProc(const FrameMsg *msg, uintptr_t value, void *out);
void CreditsFill(HFrame window, uint32_t chapter);
// The rolling window's step to the time now (what its tick runs).
void CreditsTick(HFrame window, uint32_t nowMs);
// Asks the category's name texts again (on creation and language change).
void CreditsRequestNames(HFrame category);
// The names of a decoded text split at ";" (double quotes keep a name with
// separators whole; empty names are skipped) into the children firstId..;
// a lone two-column name of a category without one-column names goes to
// child 2, centred; children left over from a longer text are removed.
// REQUIRES: firstId < endId.
void CreditsSetNames(HFrame category, const char16_t *text, uint32_t firstId, uint32_t endId);
// Places the title, subtitle and one-column names down from the top, then
// the two columns in the halves below; with measured non-null only
// measures, into *measured.
void CreditsArrange(HFrame category, FrRectF *rect, FrSize *measured);
// The developer dialogs the program registers in those hooks. The text
// dialog lists the 15 text styles (a sample line and DlgDevTextDescribe's
// lines each) and the named markup colours. The sound dialog edits the
// distance model and the category levels, applied at every slider move and
// kept for the next opening; there is at most one (a second is a failed
// assertion: the developer action destroys an open one instead).
uintptr_t DlgDevTextProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t DlgDevSoundProc(const FrameMsg *msg, uintptr_t value, void *out);
// Appends style's description (its name, font kind, effects, colour and
// line height) to a terminated text; nothing for a style past 14.
void DlgDevTextDescribe(uint32_t style, CArray<char16_t> *out);
// The value text of a sound dialog child (2 the fall-off in hundredths, 5
// and 8 percent, 11 feet, 14..82 a category level) and, for 5, 8 and 11, the
// derived default minimum and maximum lines 12 and 13.
void DlgDevSoundSetText(HFrame dialog, uint32_t child, int32_t value);
// REQUIRES: hooks null or living as long as the program.
void GmViewSetDevHooks(const GmViewDevHooks *hooks);
// The developer toggles, kept for the program's run.
struct GmViewDevState {
    int32_t walkPoint;
    uint32_t modelDetail;
    uint32_t graphicsToggle;  // starts 1
    int32_t preset;           // -1: post-processing off
};
GmViewDevState GmViewDevGetState();
// Party cycling (keys 202 and 203) over the own party's members in list
// order: from the start's place (count: none) one step in the direction
// (wrapping), then on past members whose agent is not valid unless the own
// character is a ghost (missing or dead); the member's index, or -1 when
// the party is empty or every member was passed.
struct GmCycleMember {
    uint32_t player;  // 0 for a member that is not a player
    uint32_t agent;
    uint32_t valid;   // the agent has a valid avatar
};
int32_t GmViewPartyCycle(const GmCycleMember *members, uint32_t count, uint32_t start, uint32_t forward,
                         uint32_t ghost);
// The interaction with an agent (keys 128 and 204, a click's selection):
// its default core action, or with the announce key held its call. Non-zero
// interact flags turn attacking, talking, picking up and using into going
// to. Modifier bit 0x2 without 0x1 queues: a character is then only
// selected. 1 when an action ran. REQUIRES: modifier bit 0x4 clear, bit 0x1
// only with 0x2.
uint32_t GmViewInteract(uint32_t agent, uint32_t interactFlags, uint32_t modifiers);
