// The game view's registrations: what the view calls in other folders and
// in the floors above it, handed over at start-up. The game view cannot
// name the chat panel's folder's neighbours nor the vendor floor above it,
// so the program gives it their entry points: the game-view context in its
// UI context slot, the hooks that have landed (the map-name banner, the
// hovered agent), the chat panel as the HUD's child 12 with the services it
// asks of the view and the avatars, and the vendor window for the game
// server's page-open records (registry windows 72 "Vendor" and 73
// "NPCInteract") with the game's gold display for their amounts. A hook
// left out keeps its neutral answer.
#include "App/InApi.h"
#include "App/PrefNeighbours.h"
#include "Avatar/AvatarApi.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Client/Char/ChCliScore.h"
#include "Client/Char/ChCliSkillQuery.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsCliClockApi.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Game/AgentText/AtApi.h"
#include "Game/Books/BkApi.h"
#include "Game/Char/GmCharApi.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/Compass/CompassApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlColorPickApi.h"
#include "Game/Ctl/GmSkApi.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Hud/GmAgentDollApi.h"
#include "Game/Hud/GmAgentSelectionApi.h"
#include "Game/Hud/GmAgentStatusApi.h"
#include "Game/Hud/GmBlurbListApi.h"
#include "Game/Hud/GmBundleApi.h"
#include "Game/Hud/GmCharActionApi.h"
#include "Game/Hud/GmDmgMonitorApi.h"
#include "Game/Hud/GmDollApi.h"
#include "Game/Hud/GmEffectApi.h"
#include "Game/Hud/GmGoldApi.h"
#include "Game/Hud/GmMatchApi.h"
#include "Game/Hud/GmMissionStatusApi.h"
#include "Game/Hud/GmNoticeApi.h"
#include "Game/Hud/GmPerfApi.h"
#include "Game/Hud/GmPosseRosterApi.h"
#include "Game/Hud/GmProgressApi.h"
#include "Game/Hud/GmPromotionApi.h"
#include "Game/Hud/GmQuestCompleteApi.h"
#include "Game/Hud/GmSkBarApi.h"
#include "Game/Hud/GmSkMonitorApi.h"
#include "Game/Hud/GmTipApi.h"
#include "Game/Hud/GmTradeCartApi.h"
#include "Game/Hud/GmWeaponBarApi.h"
#include "Game/Items/GmDyeApi.h"
#include "Game/Items/GmSalvageApi.h"
#include "Game/Items/GmTradeApi.h"
#include "Game/Items/InvAccountApi.h"
#include "Game/Items/InvApi.h"
#include "Game/Items/InvAuxiliaryApi.h"
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"
#include "Game/Npc/GmCommanderApi.h"
#include "Game/Npc/GmNpcApi.h"
#include "Game/Observe/ObApi.h"
#include "Game/Party/GmSelectMissionApi.h"
#include "Game/Party/GmVoteApi.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtBattleGuideApi.h"
#include "Game/Party/PtSearchApi.h"
#include "Game/Pvp/PvpApi.h"
#include "Game/Quest/QuestApi.h"
#include "Game/Score/ScoreApi.h"
#include "Game/Skills/GmSkillsApi.h"
#include "Game/Social/GmSocialApi.h"
#include "Game/Templates/TemplatesApi.h"
#include "Game/Tourn/AtnApi.h"
#include "Game/View/GmCamApi.h"
#include "Game/View/GmViewApi.h"
#include "Game/Walk/GmWalkApi.h"
#include "Main/MainApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiCharCreateApi.h"
#include "Vendor/VendorApi.h"

namespace {

// The registry windows the vendor's page-open records open.
constexpr uint32_t kWindowVendor = kGmWindowFirstId + kGmWindowVendor;
// An agent's game position for the map windows, 0 without a valid avatar.
uint32_t MapAgentPosition(uint32_t agent, Vec2 *game) {
    if (!agent || !AvIsAgentValid(agent))
        return 0;
    float p[3];
    AvGetPosition(p, agent);
    *game = Vec2{p[0], p[1]};
    return 1;
}
// The map window's row of the game windows' table ("MapWindow").
constexpr uint32_t kWindowMap = kGmWindowFirstId + 23;
constexpr uint32_t kWindowVendorNpc = kGmWindowFirstId + kGmWindowVendorNpc;
constexpr uint32_t kWindowGuild = kGmWindowFirstId + kGmWindowGuild;
constexpr uint32_t kWindowNpc = kGmWindowFirstId + kGmWindowNpcInteract;
constexpr uint32_t kWindowSelectMission = 60;
constexpr uint32_t kWindowVote = 74;
constexpr uint32_t kWindowPartyMinions = 46;
constexpr uint32_t kWindowPartySearch = 47;
constexpr uint32_t kWindowPartyBattle = 45;
constexpr uint32_t kWindowInventory = 35;
constexpr uint32_t kWindowAutoTourn = kGmWindowFirstId + 9;
constexpr uint32_t kWindowDye = 29;
constexpr uint32_t kWindowUpgrade = 40, kWindowSalvage = 58, kWindowTrade = 71;
constexpr uint32_t kWindowAccount = 36, kWindowAggregate = 37, kWindowAuxiliary = 38, kWindowEquipSet = 39;
// The skill windows: capture, placement and the tome.
constexpr uint32_t kWindowSkillCapture = 61, kWindowSkillPlace = 62, kWindowSkillTome = 63;
// The deck builder.
constexpr uint32_t kWindowDeckBuilder = 28;
// The feat board.
constexpr uint32_t kWindowFeatBoard = 30;
// The attributes window.
constexpr uint32_t kWindowAttributes = 26;
// The quest log.
constexpr uint32_t kWindowQuest = 57;
constexpr uint32_t kWindowPvpItemCreate = 56;
constexpr uint32_t kWindowScoreChart = 59;
constexpr uint32_t kWindowObserveSelect = 44;
// The friends window and the help guide.
constexpr uint32_t kWindowFriends = 31, kWindowHelpGuide = 34;

// The friends window's entries: the character action button of the HUD's
// controls.
void CreateFriendAction(HFrame parent, uint32_t childId, uint32_t mask, const char16_t *name) {
    const GmCharActionParam param{mask, name};
    FrCreate(parent, 0, childId, GmCharActionProc, reinterpret_cast<uintptr_t>(&param), nullptr);
}
// The mercenary roster and the hair stylist.
constexpr uint32_t kWindowMercenaryRoster = 42, kWindowHairStyle = 33;

// The stylist windows drive the character doll with its own records.
static_assert(sizeof(GmStylistDollColour) == sizeof(GmDollPedestalColour));
static_assert(sizeof(GmStylistDollSlot) == sizeof(GmDollSlotRecord));
static_assert(sizeof(GmStylistDollMouse) == sizeof(GmDollMouseRecord));
static_assert(sizeof(GmStylistDollView) == sizeof(GmDollViewRecord));
static_assert(sizeof(GmStylistDollItem) == sizeof(GmDollItemModelRecord));
constexpr uint32_t kStylistDollCodes[][2] = {
    {kStylistDollMsgAppearance, kGmDollMsgAppearance}, {kStylistDollMsgPedestal, kGmDollMsgPedestal},
    {kStylistDollMsgClear, kGmDollMsgShow},           {kStylistDollMsgSlot, kGmDollMsgSlot},
    {kStylistDollMsgMouse, kGmDollMsgMouse},          {kStylistDollMsgAlpha, kGmDollMsgAlpha},
    {kStylistDollMsgView, kGmDollMsgView},            {kStylistDollMsgItem, kGmDollMsgItemModel},
    {kStylistDollNotifyPress, kGmDollNotifyPress},
};
static_assert([] {
    for (const auto &pair : kStylistDollCodes)
        if (pair[0] != pair[1])
            return false;
    return true;
}());

// Character creation's portraits drive the character doll with the
// creation's own names of its messages and records.
constexpr uint32_t kCreationDollCodes[][2] = {
    {kCrDollMsgPhase, kGmDollMsgFreeze}, {kCrDollMsgAppearance, kGmDollMsgAppearance},
    {kCrDollMsgParts, kGmDollMsgPartMask}, {kCrDollMsgMouse, kGmDollMsgMouse},
    {kCrDollMsgAlpha, kGmDollMsgAlpha}, {kCrDollMsgView, kGmDollMsgView},
};
static_assert([] {
    for (const auto &pair : kCreationDollCodes)
        if (pair[0] != pair[1])
            return false;
    return true;
}());
static_assert(sizeof(uint32_t[3]) == sizeof(GmDollMouseRecord) && sizeof(uint32_t[2]) == sizeof(GmDollViewRecord));
// The armour colour pickers' item icon and colours.
HFrame CreationItemImage(HFrame parent, uint32_t id, const char16_t *name) {
    const GmItemImageDesc desc{2, 0, 0, kGmItemSourceItem};
    return FrCreate(parent, 0, id, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&desc), name);
}
HFrame CreationColourPick(HFrame parent, uint32_t id, const uint32_t *colours, uint32_t count, uint32_t rows,
                          const char16_t *name) {
    const ColorPickSetup setup{colours, kColorPickItem, 0, count, rows, -1};
    return FrCreate(parent, 0, id, ColorPickProc, reinterpret_cast<uintptr_t>(&setup), name);
}

// The attributes window's portrait: the agent doll of the agent, facing
// front at once, turned by the mouse and zoomed to the head.
void CreateAttribPortrait(HFrame parent, uint32_t childId, uint32_t style, uint32_t agentId) {
    const HFrame doll = FrCreate(parent, style, childId, GmAgentDollProc, 0, nullptr);
    if (!doll)
        return;
    FrSendMsg(doll, kGmAgentDollMsgAgent, agentId, nullptr);
    const GmDollViewRecord view{0, 1};
    FrSendMsg(doll, kGmAgentDollMsgView, reinterpret_cast<uintptr_t>(&view), nullptr);
    const GmDollMouseRecord mouse{0, 0, 14};
    FrSendMsg(doll, kGmAgentDollMsgMouse, reinterpret_cast<uintptr_t>(&mouse), nullptr);
}

// The deck builder's remembered selections live in the game-view context.
uint32_t *DeckSelections() {
    return GmContextGet()->deckSelections;
}

void SetHoverAgent(uint32_t agent) {
    // The pick gives an agent with an avatar or none.
    if (!agent || AvIsAgentValid(agent))
        AvSetHighlightAgent(agent);
}

// A name clicked in the chat log with the press flag makes its agent the
// target, as a click on it in the world does.
// The own party's first player as the mission status names it.
const char16_t *MissionFirstPlayerName() {
    const PartyPlayer *player = PyCliPartyGetPlayer(0, 0);
    return player ? ChCliPlayerGetDisplayName(player->playerNumber) : nullptr;
}

uint32_t MissionClockMs() {
    uint32_t ms = 0;
    MsCliGetCountdown(&ms);
    return ms;
}

void ChatSelectAgent(uint32_t agent) {
    GmViewSelectAgent(agent, 0);
}

// The own character's skill use from its bar, its target chosen by the
// skill's target kind; another agent's bar uses the selected agent.
void UseBarSlot(uint32_t agent, uint32_t slot) {
    if (agent && agent == ChCliGetControlledAgentId() && slot <= 7)
        GmSkUseBarSlot(agent, slot);
    else
        ChCliSkillBarSendUse(agent, slot, AvGetSelectedAgent());
}

const char16_t *SkillDescription(uint32_t skill, uint32_t concise) {
    return skill < kConstSkillCount ? GmSkGetDescription(skill, concise) : nullptr;
}

// A vital bar as the status panels read it.
GmStatusBarRecord StatusRecord(const AvVitalInfo &v) {
    return GmStatusBarRecord{v.shown, v.maximum, v.rate, v.cap, v.stateBits};
}
void StatusHealth(uint32_t agent, GmStatusBarRecord *out) {
    AvVitalInfo v{};
    AvGetCharHealthInfo(agent, &v);
    *out = StatusRecord(v);
}
void StatusEnergy(uint32_t agent, GmStatusBarRecord *out) {
    AvVitalInfo v{};
    AvGetCharEnergyInfo(agent, &v);
    *out = StatusRecord(v);
}

// The amount dialogs the view asks for: gold dragged out of the purse
// (child 105), part of a stack dropped (106) or moved into a bag (107, its
// place kept in the dialog's two values), each over the dialog behaviour.
void Dialog(HFrame dialog) {
    if (dialog)
        FrPushProc(dialog, UiCtlDlgProc, 0);
}
void OpenGoldSplit(HFrame view) {
    const GmSplitTexts texts{TextEncodeId(809), TextEncodeId(808)};
    Dialog(FrCreate(view, 0, 105, GmGoldSplitProc, reinterpret_cast<uintptr_t>(&texts), nullptr));
}
void OpenItemSplit(HFrame view, uint32_t item) {
    const GmItemSplitParam param{item, {TextEncodeId(807), TextEncodeId(806)}};
    Dialog(FrCreate(view, 0, 106, GmItemSplitProc, reinterpret_cast<uintptr_t>(&param), nullptr));
}
void OpenItemMoveSplit(HFrame view, uint32_t item, uint32_t bag, uint32_t slot) {
    const GmItemSplitParam param{item, {TextEncodeId(32945), TextEncodeId(32942)}};
    const HFrame dialog = FrCreate(view, 0, 107, GmItemSplitProc, reinterpret_cast<uintptr_t>(&param), nullptr);
    Dialog(dialog);
    const uint32_t place[2] = {bag, slot};
    if (dialog)
        FrSendMsg(dialog, kGmItemSplitSetValues, UiWord<kGmItemSplitSetValues>(place), nullptr);
}

// The HUD's skill tip on the shared controls' frames.
void SetSkillTip(HFrame frame, uint32_t skill, uint32_t mode, uint32_t agent) {
    const SkillTipRecord record{skill, 0, mode, agent, 0};
    FrSetTip(frame, 0, GmTipSkillProc, &record, sizeof record);
}

// What the agent-anchored frames read of the avatars and the camera.
void AnchoredAgentPosition(uint32_t agent, float out[3]) {
    AvGetPosition(out, agent);
}
void CameraEye(Vec3 *eye) {
    Vec3 lookAt{};
    float fov = 0;
    GmCamGetView(eye, &lookAt, &fov);
}

// The walking control's entries in the view's own shapes.
uint32_t WalkKeyDown(uint32_t action) {
    uint32_t handled = 0;
    GmWalkKeyDown(action, &handled);
    return handled;
}
void WalkKeyUp(uint32_t action) {
    uint32_t handled = 0;
    GmWalkKeyUp(action, &handled);
}

// The HUD's and the world map screen's own lines of a captured frame.
void CaptureNote(HFrame view) {
    CompassCaptureNote(view);
    WorldMapCaptureNote(view ? FrGetChild(view, kGmViewWorldMap) : HFrame{});
    PtCaptureNote();
    QuestCaptureNote();
}

void RegisterWalk(GmViewHooks &hooks) {
    hooks.walkReset = GmWalkClear;
    hooks.walkSetOption = GmWalkSetDoubleTap;
    hooks.walkTick = GmWalkTick;
    hooks.walkSetMoveInput = GmWalkSetMoveVector;
    hooks.walkClearFollow = GmWalkAutorunOff;
    hooks.walkMouseMove = GmWalkMouseMove;
    hooks.walkTwoButtonRun = GmWalkSteerBegin;
    hooks.walkMouseButtons = GmWalkMouseButtons;
    hooks.walkClickToMove = GmWalkClickToMove;
    hooks.walkLeftRelease = GmWalkSteerEnd;
    hooks.walkRegisterKeys = GmWalkRegisterKeys;
    hooks.walkKeyDown = WalkKeyDown;
    hooks.walkKeyUp = WalkKeyUp;
    hooks.walkGoToPoint = GmWalkGoToPoint;
    hooks.walkSuspend = GmWalkSuspend;
    hooks.walkSetPlayer = GmWalkSetPlayer;
    hooks.walkStop = GmWalkSuspend;
}

// The retailers' pages are the installation's; the panel asks at a click.
const char *RetailerPage(uint32_t retailer) {
    static char page[512];
    InGetRetailerPage(retailer, sizeof page, page);
    return page;
}

uint32_t OwnCharacterDead() {
    constexpr uint32_t kCharDead = 0x10;
    const uint32_t agent = ChCliGetControlledAgentId();
    return agent && (AvGetCharFlags(agent) & kCharDead) ? 1 : 0;
}

// The game view's kind tables: kind 0 the tournament parties view's
// pairs; the skill lists' tables (16..18) come with those lists.
const void *KindTable(uint32_t kind, uint32_t *count) {
    const uint32_t *table = nullptr;
    *count = 0;
    if (kind == 0)
        AtnPartySortValues(&table, count);
    return table;
}

// The parties an observer may watch are the team instance's entries; the
// view asks while observing, and an observer outside a team instance
// watches none rather than asking the team table out of its instance.
uint32_t ObservablePartyCount() {
    return MsCliGetInstanceType() == 1 ? MsCliTeamGetCount() : 0;
}

// The account's bags the view asks after are bags of the player inventory
// (the auxiliary bag is its index 6); none without the inventory.
uint32_t AccountHasBag(uint32_t bag) {
    return ItCliBagGetId(int32_t(bag)) != 0 ? 1 : 0;
}

}  // namespace

void MainRegisterGameViewHooks() {
    UiContextRegister(kUiContextGameView, UiContextHooks{GmContextCreate, GmContextResetAll, GmContextDestroy});
    // The guild context is made with the UI context; the game view resets
    // and destroys it with its own.
    UiContextRegister(kUiContextGuild, UiContextHooks{GuildContextCreate, nullptr, nullptr});
    // The tournament windows' remembered rounds likewise.
    UiContextRegister(kUiContextTournament, UiContextHooks{AtnContextCreate, nullptr, nullptr});
    UiPrefSetPartySortValues(AtnPartySortValues);
    GmViewHooks hooks{};
    hooks.tournamentReset = AtnContextClear;
    hooks.tournamentDestroy = AtnContextDestroy;
    hooks.kindTable = KindTable;
    hooks.guildReset = GuildContextReset;
    hooks.guildDestroy = GuildContextDestroy;
    GuildSetGoldProc(GmGoldProc);
    // The person queue likewise: made with the UI context, emptied and
    // destroyed with the game context, fed and ticked by the game view.
    UiContextRegister(kUiContextPersonList, UiContextHooks{GmPersonCreate, nullptr, nullptr});
    hooks.personListReset = GmPersonClear;
    hooks.personListDestroy = GmPersonDestroy;
    hooks.personTick = GmPersonTick;
    // The view's tick moves the mission's progress bars at their rates.
    hooks.missionTick = MsCliProgressTick;
    hooks.personFriendOnline = GmPersonFriendOnline;
    hooks.personFriendOffline = GmPersonFriendOffline;
    hooks.personMemberOnline = GmPersonMemberOnline;
    hooks.personMemberOffline = GmPersonMemberOffline;
    // The help guide's recent missions and skills: the same lifetime; the
    // game view records each map it is built for, the HUD each skill it
    // shows.
    UiContextRegister(kUiContextHelpGuide, UiContextHooks{HelpGuideContextCreate, nullptr, nullptr});
    // The observer context likewise: made with the UI context, destroyed
    // with the game view's.
    UiContextRegister(kUiContextObserver, UiContextHooks{ObContextCreate, nullptr, nullptr});
    hooks.observerDestroy = ObContextDestroy;
    hooks.observerReset = ObContextCheck;
    // The observer's choice of what it watches, the watched parties and
    // the score chart's entry (enabled while the score table has columns).
    hooks.observeSelect = ChCliSendObserveGame;
    hooks.observablePartyCount = ObservablePartyCount;
    hooks.charUsedEntryNext = ChCliScoreNextColumn;
    hooks.accountHasBag = AccountHasBag;
    // The salvage confirmations (children 98 and 99) are plain message boxes.
    hooks.messageBoxProc = UiCtlMsgBoxProc;
    hooks.helpGuideReset = HelpGuideContextReset;
    hooks.helpGuideDestroy = HelpGuideContextDestroy;
    hooks.helpGuideStart = HelpGuideRecordMission;
    hooks.avatarSetHover = SetHoverAgent;
    hooks.mapTitleShow = GmLabelShowMapTitle;
    hooks.matchPanelOpen = GmMatchShow;
    hooks.goldSplitOpen = OpenGoldSplit;
    hooks.itemSplitOpen = OpenItemSplit;
    hooks.itemMoveSplitOpen = OpenItemMoveSplit;
    hooks.skillUseBarSlot = UseBarSlot;
    hooks.skillListsClear = GmCtlSkListCtxClear;
    hooks.skillListsResync = GmCtlSkListCtxResyncAll;
    hooks.skillListRefresh = GmCtlSkListCtxAttributeChanged;
    hooks.skillDescription = SkillDescription;
    hooks.agentDialogueProc = GmAgentDialogue;
    hooks.scoreSummaryProc = ScoreSummaryProc;
    GmMissionStatusSetScoreBoxProc(ScoreBoxProc);
    hooks.notifyTextProc = GmNotifyTextProc;
    hooks.hintProc = GmHintProc;
    hooks.overlayProc = GmOverlay;
    hooks.anchoredInit = AtInit;
    hooks.anchoredShutdown = AtShutdown;
    hooks.anchoredTick = AtAvoidUpdate;
    hooks.captureNote = CaptureNote;
    hooks.namePlateProc = AtNameProc;
    hooks.speechBubbleProc = AtMonologProc;
    hooks.floatTextProc = AtFloatProc;
    hooks.floatNumberProc = AtModelNumberProc;
    hooks.floatLabelProc = AtModelTextProc;
    hooks.partyLabelProc = AtPartyProc;
    hooks.unlockBlurbProc = GmUnlockBlurbProc;
    hooks.cinematicLayerProc = GmCinematicEffectsProc;
    hooks.questCompleteProc = GmQuestCompleteProc;
    hooks.promotionProc = GmPromotionProc;
    hooks.creditsProc = CreditsProc;
    hooks.bookProc = BkMainProc;
    BkSetItemTipProc(GmTipItemProc);
    // The world map screen (child 133) and its travel requests.
    hooks.worldMapProc = WorldMapProc;
    // The party panel (child 89) and the redirect offer (child 90).
    hooks.partyProc = PtFrameProc;
    hooks.redirectProc = PtRedirectProc;
    // The observer's rosters of the watched teams (child 88).
    GmViewSetPanelProc(kGmHudObservedParties, PtObservedPartiesHudProc);
    RegisterWalk(hooks);
    GmViewSetHooks(hooks);
    // The developer keys' neighbours that have landed; the map's, model's,
    // graphics core's and agent client's debug operations and the walk to a
    // map point come with their owners.
    static constexpr GmViewDevHooks kDev = {
        .mapToggleDebugA = nullptr,
        .mapToggleDebugB = nullptr,
        .mapDebugOperation = nullptr,
        .mapDevOperation = nullptr,
        .mapSetDebugColour = nullptr,
        .mapPointCount = nullptr,
        .modelToggleDebug = nullptr,
        .dynamicGeometry = nullptr,
        .agentTrackDump = nullptr,
        .walkToMapPoint = nullptr,
        .walkToHover = GmWalkSendCursorPoint,
        .soundDialogProc = DlgDevSoundProc,
        .textProc = DlgDevTextProc,
        .animMonitorProc = GmAnim,
        .chatCommand = CommCliSendText,
    };
    GmViewSetDevHooks(&kDev);
    static constexpr GmNoticeServices kNotices = {
        .agentPreview = AvCharBuildPreview,
        .agentIsPlayer = AvIsPlayerChar,
    };
    GmNoticeSetServices(&kNotices);
    static constexpr GmPromotionServices kPromotion = {
        .featureCount = nullptr, .accountRegion = nullptr, .retailerPage = RetailerPage, .openPage = nullptr};
    GmPromotionSetServices(&kPromotion);
    static constexpr AtServices kAnchored = {
        .agentValid = AvIsAgentValid,
        .position = AnchoredAgentPosition,
        .height = AvGetHeight,
        .charFlags = AvGetCharFlags,
        .charMode = AvGetCharMode,
        .screenSize = GmViewGetScreenSize,
        .cameraEye = CameraEye,
    };
    AtSetServices(&kAnchored);
    static constexpr GmAgentDollServices kAgentDolls = {.agentPreview = AvCharBuildPreview};
    GmAgentDollSetServices(&kAgentDolls);
    GmViewSetPanelProc(kGmHudChat, GmChatProc);
    static constexpr GmChatServices kChat = {
        .selectAgent = ChatSelectAgent,
        .mapDisplayType = GmMapGetDisplayType,
        .hallGuild = nullptr,
        .mapOwner = nullptr,
    };
    GmChatSetServices(&kChat);
    // The location tags show the type the game view shows; the guild
    // emblem pictures' table has not landed, so the emblem layer stays
    // empty.
    static constexpr GmMapTagServices kTags = {.displayType = GmMapGetDisplayType, .emblemFile = nullptr};
    GmMapSetTagServices(&kTags);
    // The world map view draws the player's trail as the avatars keep it.
    GmMapSetViewFootprints(AvGetFootprintTrail);
    // The map window keeps its zoom in the game view's context and follows
    // the player's avatar, else the observed marker.
    static constexpr GmMapWindowServices kMapWindow = {
        .getZoom = [] { return GmContextGet()->worldMapZoom; },
        .setZoom = [](float zoom) { GmContextGet()->worldMapZoom = zoom; },
        .areaHasPicture = GmMapAreaHasPicture,
        .playerPosition = [](Vec2 *game) { return MapAgentPosition(AvGetPlayerAgent(), game); },
        .targetMarker = AvGetObservedMarker,
        .selectMarker = ChCliSendCmd73,
        .viewDir = [](uint32_t observing) {
            Vec3 d{0, 1, 0};
            GmCamGetViewDir(&d, observing);
            return Vec2{d.x, d.y};
        },
        .findAgents = AvFindAgents,
        .agentPosition = MapAgentPosition,
        .agentColor = AvGetMarkerColor,
        .playerAgent = AvGetPlayerAgent,
        .selectAgent = [](uint32_t flags, uint32_t agent) {
            const uint32_t words[2] = {flags, agent};
            FrPostUi<UI_MSG_AGENT_SELECT>(words);
        },
        .pointRequestAllowed = MsCliGetInstanceFlagB,
        .sendPoint = [](const Vec2 &game) { ChCliSendMovePoint(AgentPosition{game.x, game.y, 0, 0}); },
    };
    GmMapSetWindowServices(&kMapWindow);
    GmViewSetPanelProc(kGmHudSkillBar, GmSkBarProc);
    static constexpr GmSkBarServices kSkillBar = {
        .useBarSlot = UseBarSlot,
        .selectedAgent = AvGetSelectedAgent,
        .announceKeyHeld = GmChatIsAnnounceKeyHeld,
        .usableOnMap = GmSkIsAvailableHere,
    };
    GmSkBarSetServices(&kSkillBar);
    GmCtlSetSkillTip(SetSkillTip);
    static constexpr GmSkServices kSkillRules = {
        .target = AvGetTarget,
        .setTarget = AvSetTarget,
        .agentValid = AvIsAgentValid,
        .secondMarker = AvGetSecondMarker,
        .targetAllowed = nullptr,
    };
    GmSkSetServices(&kSkillRules);
    GmViewSetPanelProc(kGmHudStatEnergy, GmAgentStatusProc);
    GmViewSetPanelProc(kGmHudStatHealth, GmAgentStatusProc);
    static constexpr GmAgentStatusServices kStatus = {
        .isCharacter = AvIsCharacter,
        .health = StatusHealth,
        .energy = StatusEnergy,
        .characterFlags = AvGetCharFlags,
        .healthKind = nullptr,
        .target = AvGetTarget,
        .agentValid = AvIsAgentValid,
        .announceKeyHeld = GmChatIsAnnounceKeyHeld,
        .coreActionProc = GmCoreActionCtlProc,
    };
    GmAgentStatusSetServices(&kStatus);
    static constexpr GmStatusDotServices kDots = {
        .agentValid = AvIsAgentValid,
        .agentType = AvGetAgentType,
        .stateBits = AvGetCharFlags,
        .statusValue = nullptr,
    };
    GmStatusDotSetServices(&kDots);
    GmViewSetPanelProc(kGmHudTarget, GmAgentSelectionProc);
    static constexpr GmAgentSelectionServices kSelection = {
        .selectedAgent = AvGetSelectedAgent,
        .target = AvGetTarget,
        .setTarget = AvSetTarget,
        .agentValid = AvIsAgentValid,
        .agentType = AvGetAgentType,
        .charMode = AvGetCharMode,
        .markerColour = AvGetMarkerColor,
        .kindTag = nullptr,
    };
    GmAgentSelectionSetServices(&kSelection);
    static constexpr GmNameLabelServices kLabels = {
        .agentType = AvGetAgentType,
        .professions = AvGetCharProfessions,
        .level = AvGetCharLevel,
    };
    GmNameLabelSetServices(&kLabels);
    static constexpr PtRowServices kPartyRows = {
        .agentStatusProc = GmAgentStatusProc,
        .nameProfProc = GmAgentNameLabelProc,
        .agentProfessionText = GmAgentProfessionText,
        .selectedAgent = AvGetSelectedAgent,
    };
    PtSetRowServices(&kPartyRows);
    static constexpr PtHeroServices kPartyHeroes = {.professionText = GmAgentNameLabelProfessionText};
    PtHeroSetServices(&kPartyHeroes);
    static constexpr PtPlayerRowServices kPartyPlayers = {.agentValid = AvIsAgentValid, .setTarget = AvSetTarget};
    PtPlayerRowSetServices(&kPartyPlayers);
    static constexpr PtSearchServices kPartySearch = {.professionText = GmAgentNameLabelProfessionText,
                                                      .agentProfessionText = GmAgentProfessionText};
    PtSearchSetServices(&kPartySearch);
    static constexpr PtFormationServices kPartyFormation = {.startMenuEntryAvailable = GmStartMenuEntryAvail,
                                                            .selectedAgent = AvGetSelectedAgent};
    PtFormationSetServices(&kPartyFormation);
    static constexpr GmTipItemServices kItemTips = {
        .isCharacter = AvIsCharacter,
        .itemParam = AvGetCharLevel,
    };
    GmTipItemSetServices(&kItemTips);
    GmViewSetPanelProc(kGmHudDamageMonitor, GmDmgMonitorProc);
    static constexpr GmDmgMonitorServices kDamage = {
        .noteSkill = HelpGuideRecordSkill,
        .ownDead = OwnCharacterDead,
        .observing = MsCliIsObserving,
    };
    GmDmgMonitorSetServices(&kDamage);
    GmViewSetPanelProc(kGmHudBlurb, GmBlurbListProc);
    VnSetGoldProc(GmGoldProc);
    VnSetDollProcs(GmAgentDollProc, GmDollProc);
    // The equipment page's doll, gold and template menu and the window's
    // roster.
    static constexpr InvServices kInventory = {.doll = GmAgentDollProc,
                                               .gold = GmGoldProc,
                                               .saveLoad = TemplatesStorageMenuProc,
                                               .roster = GmPosseRosterProc,
                                               .itemTip = GmTipItemProc,
                                               .kindTip = GmTipItemKindProc};
    InvSetServices(&kInventory);
    GmViewSetPanelProc(kGmHudSkillMonitor, GmSkMonitorProc);
    GmViewSetPanelProc(kGmHudSkillWarmup, GmSkWarmupProc);
    static constexpr GmSkMonitorServices kSkillUse = {
        .target = AvGetTarget,
        .selectedAgent = AvGetSelectedAgent,
        .controlledAgent = ChCliGetControlledAgentId,
        .noteSkill = HelpGuideRecordSkill,
        .announceKeyHeld = GmChatIsAnnounceKeyHeld,
        .announceSkill = ChCliSendCmd42,
    };
    GmSkMonitorSetServices(&kSkillUse);
    GmViewSetPanelProc(kGmHudWeaponBar, GmWeaponBarProc);
    GmViewSetPanelProc(kGmHudBundle, GmBundleProc);
    static constexpr GmWeaponBarServices kWeapons = {
        .controlledAgent = ChCliGetControlledAgentId,
        .announceKeyHeld = GmChatIsAnnounceKeyHeld,
        .selectSet = ChCliSendCmd56,
        .dropBundle = ChCliSendDropBundle,
        .announceSet = ChCliSendCmd43,
    };
    GmWeaponBarSetServices(&kWeapons);
    // The effects on the own character (75) and the buffs it maintains
    // (103, style 0x3000) are one display in its two modes.
    GmViewSetPanelProc(kGmHudEffects, GmEffectProc);
    GmViewSetPanelProc(kGmHudSkillUpkeep, GmEffectProc);
    static constexpr GmEffectServices kEffects = {
        .agentValid = AvIsAgentValid,
        .isCharacter = AvIsCharacter,
        .setTarget = AvSetTarget,
        .announceKeyHeld = GmChatIsAnnounceKeyHeld,
        .noteSkill = HelpGuideRecordSkill,
        .nowMs = nullptr,
    };
    GmEffectSetServices(&kEffects);
    GmViewSetPanelProc(kGmHudCompass, CompassProc);
    GmViewSetPanelProc(kGmHudMissionProgress, GmMissionProgressProc);
    GmViewSetPanelProc(kGmHudLevelProgress, GmLevelProgressProc);
    static constexpr GmProgressServices kProgress = {
        .ownAgent = ChCliGetControlledAgentId,
        .setTarget = ChatSelectAgent,
        .announceKeyHeld = GmChatIsAnnounceKeyHeld,
        .announce = ChCliSendCmd40,
    };
    GmProgressSetServices(&kProgress);
    GmViewSetPanelProc(kGmHudPerf, GmPerfProc);
    GmViewSetPanelProc(kGmHudMissionStatus, GmMissionStatusProc);
    static constexpr GmMissionStatusServices kMission = {
        .firstPlayerName = MissionFirstPlayerName,
        .partyFlagB = nullptr,
        .partyRequest = nullptr,
        .missionClockMs = MissionClockMs,
    };
    GmMissionStatusSetServices(&kMission);
    GmViewSetWindowProc(kWindowVendor, UiCtlInstance<VnFrame>::Proc);
    GmViewSetWindowProc(kWindowMap, MapWindowProc);
    GmViewSetWindowProc(kWindowVendorNpc, UiCtlInstance<VnFrame>::Proc);
    GmViewSetWindowProc(kWindowGuild, GuildWindowProc);
    GmViewSetWindowProc(kWindowNpc, NpcWindowProc);
    GmViewSetWindowProc(kWindowSelectMission, SelectMissionProc);
    GmViewSetWindowProc(kWindowVote, VoteProc);
    GmViewSetWindowProc(kWindowPartyMinions, PartyMinionsProc);
    GmViewSetWindowProc(kWindowPartySearch, PartySearchProc);
    static constexpr PtSearchPages kSearchPages = {
        .heroes = PtSearchHeroListProc,
        .henchmen = PtSearchHenchmanListProc,
        .rememberedTab = [] { return &GmContextGet()->partySearchTab; },
    };
    PtSearchSetPages(&kSearchPages);
    static constexpr BattleGuideServices kBattleGuide = {
        .battleType = [] { return &GmContextGet()->guideBattleType; },
        .text = [](uint32_t mapKind) { return mapKind ? &GmContextGet()->guideTextB : &GmContextGet()->guideTextA; },
    };
    BattleGuideSetServices(&kBattleGuide);
    GmViewSetWindowProc(kWindowPartyBattle, PartyBattleProc);
    GmViewSetWindowProc(kWindowInventory, InventoryProc);
    GmViewSetWindowProc(kWindowDye, DyeProc);
    GmViewSetWindowProc(kWindowUpgrade, InvUpgradeProc);
    GmViewSetWindowProc(kWindowSalvage, SalvageProc);
    GmViewSetWindowProc(kWindowTrade, DlgTradeProc);
    static constexpr InvAccountServices kAccount = {.gold = GmGoldProc,
                                                    .goldSplit = GmGoldSplitProc,
                                                    .depositLimit = GmGoldDepositLimit,
                                                    .withdrawLimit = GmGoldWithdrawLimit};
    InvAccountSetServices(&kAccount);
    GmViewSetWindowProc(kWindowAccount, InvAccountProc);
    GmViewSetWindowProc(kWindowAggregate, InvAggregateProc);
    GmViewSetWindowProc(kWindowAuxiliary, InvAuxiliaryProc);
    GmViewSetWindowProc(kWindowEquipSet, InvEquipSetProc);
    // The hero commanders, one per commander slot, and the announcements.
    for (uint32_t slot = 0; slot < kGmCommanderSlots; ++slot)
        GmViewSetWindowProc(kGmWindowFirstId + slot, AgentCommanderProc);
    GmViewSetWindowProc(kGmWindowFirstId + kGmCommanderSlots, AnnouncementProc);
    // The pet commanders: the own character's pet, then one per hero slot.
    for (uint32_t window = 48; window <= 48 + kGmCommanderSlots; ++window)
        GmViewSetWindowProc(window, PetCommanderProc);
    static constexpr TradeServices kTrade = {.cart = GmTradeCartProc, .gold = GmGoldProc, .goldEdit = GmGoldEditProc};
    TradeSetServices(&kTrade);
    static constexpr DyeServices kDye = {.doll = GmDollProc};
    DyeSetServices(&kDye);
    static constexpr CrControls kCreation = {.doll = GmDollProc,
                                             .itemImage = CreationItemImage,
                                             .colourPick = CreationColourPick,
                                             .itemKind = nullptr,
                                             .sound = nullptr};
    CrSetControls(&kCreation);
    GmViewSetWindowProc(kWindowSkillCapture, GmSkCaptureProc);
    GmViewSetWindowProc(kWindowSkillPlace, GmSkPlaceProc);
    GmViewSetWindowProc(kWindowSkillTome, GmSkTomeProc);
    GmViewSetWindowProc(kWindowFeatBoard, FeatBoardProc);
    GmViewSetWindowProc(kWindowAutoTourn, AtnMainProc);
    static constexpr AttribFrameServices kAttrib = {.createPortrait = CreateAttribPortrait};
    AttribFrameSetServices(&kAttrib);
    GmViewSetWindowProc(kWindowAttributes, AttribFrameProc);
    GmViewSetWindowProc(kWindowQuest, QuestLogProc);
    // The template load windows share one procedure; the record of the
    // message that opens them says which kind.
    GmViewSetWindowProc(kTemplatesLoadEquipWindow, TemplatesLoadProc);
    GmViewSetWindowProc(kTemplatesLoadSkillWindow, TemplatesLoadProc);
    GmViewSetWindowProc(kTemplatesSaveEquipWindow, TemplatesSaveProc);
    GmViewSetWindowProc(kTemplatesSaveSkillWindow, TemplatesSaveProc);
    GmViewSetWindowProc(kTemplatesCodeEquipWindow, TemplatesCodeProc);
    GmViewSetWindowProc(kTemplatesCodeSkillWindow, TemplatesCodeProc);
    GmViewSetWindowProc(kTemplatesManageWindow, TemplatesManageProc);
    GmViewSetWindowProc(kWindowPvpItemCreate, PvpItemCreateWindowProc);
    GmViewSetWindowProc(kWindowScoreChart, ScoreChartProc);
    GmViewSetWindowProc(kWindowObserveSelect, ObserveSelectProc);
    ObSetAutoPanelServices(ObAutoPanelServices{GmCamGetModeRequest, GmCamSetModeRequest, ChCliSendObserveGame});
    GmViewSetPanelProc(kGmHudObserveAuto, ObObserveAutoProc);
    // The template menu has not landed: the deck builder keeps an empty
    // frame in its place.
    // The deck builder's template menu is the storage menu of skills.
    static constexpr GmDeckBuilderServices kDeck = {.selector = GmPosseRosterProc,
                                                    .skillBar = GmSkBarProc,
                                                    .attribList = AttribListProc,
                                                    .templateMenu = TemplatesStorageMenuProc,
                                                    .selections = DeckSelections};
    GmDeckBuilderSetServices(&kDeck);
    GmViewSetWindowProc(kWindowDeckBuilder, GmDeckBuilderProc);
    static constexpr FriendsWindowServices kFriends = {.createCharAction = CreateFriendAction, .connected = nullptr};
    FriendsWindowSetServices(&kFriends);
    GmViewSetWindowProc(kWindowFriends, FriendsWindowProc);
    GmViewSetWindowProc(kWindowHelpGuide, HelpGuideProc);
    static constexpr GmStylistServices kStylist = {.doll = GmDollProc, .arrangeRows = GmCartArrangeRows};
    GmStylistSetServices(&kStylist);
    GmViewSetWindowProc(kWindowMercenaryRoster, MercenaryRosterProc);
    GmViewSetWindowProc(kWindowHairStyle, HairStyleProc);
}
