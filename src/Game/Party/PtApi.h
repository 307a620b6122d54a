// The party windows: what they share (the map tests and party sizes, the
// list keys, the party search's categories, the party-composition
// messages) and the buttons that kick, leave, open the party search,
// invite and switch the party mode.
//
// Every party window reads the party through the party client on each
// change and keeps no copy. Party index 0 is the own party; any other
// names a party record of the party client. The party client's
// `PartyHero` entries (52 bytes, named) are the windows' henchmen and its
// `PartyHenchman` entries ({agent, owner player, value}) their heroes.
//
// Thread rules: the UI thread of the game's event context; no locks.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"
#include "Text/TextApi.h"

// ---------------------------------------------------------------------------
// Shared functions
// ---------------------------------------------------------------------------
// The name text's style inside a list row, from the row's style.
uint32_t PtRowTextStyle(HFrame row);
// 1 unless the current map forbids parties.
uint32_t PtMapAllowsParty();
uint32_t PtRegionIs2();
// 1 when the agent can be invited into the own party: a player neither in
// it nor invited, or a hireable henchman not in its henchman list. The
// agent's player number (0 for no player) is written to *playerNumber
// when given, even when the answer is 0.
uint32_t PtCanInviteAgent(uint32_t agentId, uint32_t *playerNumber);
uint32_t PtMapShowsStartButton();
// The team's name, or text 2655 {number, name} when the entry has one.
TextString PtTeamCaption(uint32_t teamEntry);
// REQUIRES: the party has a first player entry.
TextString PtPartyLeaderName(uint32_t partyIndex);
// Extra count + players + heroes + henchmen; without the henchmen.
uint32_t PtPartySize(uint32_t partyIndex);
uint32_t PtPartyCountMembers(uint32_t partyIndex);
// The current map's party size limit; 0 without a map.
uint32_t PtMapPartySizeMax();
// A captured frame's state line of the own party (nothing before the
// server names it): "Game: party <id> players <numbers> leader <0|1>
// requests <party ids> invitations <party ids>", "none" for an empty list.
void PtCaptureNote();

// Party search categories 0..4, shown in the order 1, 2, 0, 4, 3; a
// position past the last gives kPtSearchCategoryEnd.
inline constexpr uint32_t kPtSearchCategoryEnd = 5;
uint32_t PtSearchCategorySortOrder(uint32_t position);
uint32_t PtSearchCategoryText(uint32_t category);
uint32_t PtMapIsOutpostMission();

// The party-composition UI messages every party window follows alike;
// each record's first word is the party index that changed.
inline constexpr uint32_t kPtPartyCompositionMsgs[] = {
    UI_MSG_PARTY_HERO_ADDED,       UI_MSG_PARTY_HERO_REMOVED,   UI_MSG_PARTY_HEROES_CLEARED,
    UI_MSG_PARTY_HENCHMAN_ADDED,   UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_PLAYER_ADDED,
    UI_MSG_PARTY_PLAYER_REMOVED,   UI_MSG_PARTY_VALUE_CHANGED,
};
uint32_t PtPartyIsCompositionMsg(uint32_t code);
void PtPartyRegisterMsgs(HFrame frame);

// A list key of two 16-bit halves, high half first (a hero of a player:
// the owner's number high, the hero's agent low). REQUIRES: each half at
// most kPtPartyKeyHalfMax.
inline constexpr uint32_t kPtPartyKeyHalfMax = 0xFFFE;
uint32_t PtPartyKeyMake(uint32_t high, uint32_t low);
void PtPartyKeySplit(uint32_t key, uint32_t *high, uint32_t *low);

// ---------------------------------------------------------------------------
// Buttons
// ---------------------------------------------------------------------------
// What the buttons tell their parent: 9 clicked (before the click acts),
// 10 the button was shown or hidden anew.
inline constexpr uint32_t kPtNotifyClicked = 9, kPtNotifyShownChanged = 10;

// A roster's selection as the kick button hears it: the row's kind, 1
// while a row is selected, and the row's key (agent, player number, party
// index or PtPartyKeyMake(owner, hero agent)).
enum : uint32_t {
    kPtSelectHenchman = 2,
    kPtSelectHero = 3,
    kPtSelectRequest = 4,
    kPtSelectInvitation = 5,
    kPtSelectPlayer = 9,
};
struct PtSelection {
    uint32_t kind;
    uint32_t selected;
    uint32_t key;
};

// The party action button; its creation value is its kind. Control
// messages: kPtActionSelect {const PtSelection *} the roster's selection,
// kPtActionClick a click as if pressed (also the invite button's).
enum : uint32_t { kPtActionKick = 0, kPtActionLeave = 1, kPtActionSearch = 3 };
enum PtActionMsg : uint32_t { kPtActionSelect = 81, kPtActionClick = 82 };
VD_UI_PAYLOAD(kPtActionSelect, const PtSelection *)
VD_UI_PAYLOAD(kPtActionClick, UiNoData)
uintptr_t PtActionButtonProc(const FrameMsg *msg, uintptr_t value, void *out);

// The invite button: a click tells the parent kPtNotifyClicked. Its face
// of the 21-image list: 8 disabled, 7 pressed, else 6.
enum : uint32_t { kPtInviteFaceUp = 6, kPtInviteFacePressed = 7, kPtInviteFaceDisabled = 8 };
uintptr_t PtInviteButtonProc(const FrameMsg *msg, uintptr_t value, void *out);
uint32_t PtInviteButtonFace(HFrame button);

// The party mode selector: the buttons of mode 1 (child 0) and mode 0
// (child 1) and the mode's label (child 2), in one row 1, 0, 2. Control
// message kPtModeSelectorRelabel follows a mode change.
enum : uint32_t { kPtModeSelectorHard = 0, kPtModeSelectorNormal = 1, kPtModeSelectorLabel = 2 };
inline constexpr uint32_t kPtModeSelectorRelabel = 70;
uintptr_t PtModeSelectorProc(const FrameMsg *msg, uintptr_t value, void *out);
// A mode button (creation value its mode, 0 or 1), 24 x 24; a press asks
// the server for its mode (request 162), the current one too.
uintptr_t PtModeButtonProc(const FrameMsg *msg, uintptr_t value, void *out);
// Its face: 1 when its mode is the party's, else 0 while the own player
// leads an unlocked party, else 2; 3 more for mode 1.
uint32_t PtModeButtonFace(uint32_t mode);

// ---------------------------------------------------------------------------
// Ready menu and commander toggle
// ---------------------------------------------------------------------------
// The drawing of a player row's ready menu: its button (no creation value)
// shows the own player's ready state with its tip, an entry (creation
// value: a pointer to 1 ready or 2 not ready) the state it stands for. A
// toggle button beneath draws the parts; this proc gives their faces and
// redraws when the own player's ready flag changes.
uintptr_t PtReadyIndicatorProc(const FrameMsg *msg, uintptr_t value, void *out);

// The pet row's commander toggle: a check button of 20 x 20 whose face
// shows the checked state; its label is white, yellow under the mouse and
// grey while disabled.
inline constexpr uint32_t kPtCommanderLabelColour = 0xFFFFFFFF, kPtCommanderLabelOver = 0xFFFFFF00,
                          kPtCommanderLabelDisabled = 0xFFA0A0A0;
enum PtCommanderBtnMsg : uint32_t { kPtCommanderBtnMsgLabel = 79 };  // the button's label elements
VD_UI_PAYLOAD(kPtCommanderBtnMsgLabel, const FrTextParams *)
uintptr_t PtAgentCommanderBtnProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// Roster rows: henchmen, pets and allied agents, other parties
// ---------------------------------------------------------------------------
// What the rows show through floors above them; the program registers
// them. Null entries: no status control beneath a label (a plain group),
// no name control, text 3 for a profession, no selected agent.
struct PtRowServices {
    FrProc agentStatusProc;  // the agent status control beneath a row's label
    FrProc nameProfProc;     // the player name and profession control (70 agent, 71 colour, 74 player)
    const char16_t *(*agentProfessionText)(uint32_t agent);  // encoded, with the level
    uint32_t (*selectedAgent)();
};
void PtSetRowServices(const PtRowServices *services);

// A row's creation record: the party and the entry the roster lists (a
// henchman's 52-byte entry, or a pointer to an allied agent's id).
struct PtRowRecord {
    uint32_t partyIndex;
    const void *entry;
};
// The rows' messages: kPtRowMsgSelection the roster's selection; a row
// tells the roster kPtRowNotifySelect {const PtSelection *} when it is
// chosen, and a pet's row kPtRowNotifyRefile {agent} when its pet data
// changed.
enum PtRowMsg : uint32_t { kPtRowMsgSelection = 70 };
VD_UI_PAYLOAD(kPtRowMsgSelection, const PtSelection *)
inline constexpr uint32_t kPtRowNotifyRefile = 6, kPtRowNotifySelect = 7;
// The label child of henchman and agent rows (child 0), over the agent
// status control: its style is the row's text style with 0x300.
inline constexpr uint32_t kPtRowLabel = 0, kPtRowCommander = 1;
uintptr_t PtAgentLabelProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t PtHenchmanProc(const FrameMsg *msg, uintptr_t value, void *out);
// An allied agent's row; a pet of the player's has the commander toggle
// (child 1) labelled with its commander number: the activated heroes plus
// its 1-based place among the pets.
uintptr_t PtTeamAgentProc(const FrameMsg *msg, uintptr_t value, void *out);
uint32_t PtTeamAgentCommanderNumber(HFrame row);

// Another party's row (creation value: its party index, not 0): its
// leader, from two members its size with the members' tip. Style 0x8000
// lists an incoming request (selection kind 4), else an invitation (5).
inline constexpr uint32_t kPtPartyEntryRequest = 0x8000;
inline constexpr uint32_t kPtPartyEntryName = 0, kPtPartyEntrySelection = 1, kPtPartyEntryCount = 2;
inline constexpr uint32_t kPtPartyEntrySelectedColour = 0xFFFFEAB8, kPtPartyEntryColour = 0xFFF0F0F0;
uintptr_t PtPartyEntryProc(const FrameMsg *msg, uintptr_t value, void *out);
// The members' tip of a party: text 1, then one line a member (1222 for a
// player and for a henchman, 50540 for a hero after its owner), lines
// joined by text 2.
TextString PtPartyEntryTipText(uint32_t partyIndex);

// ---------------------------------------------------------------------------
// Minion roster and the party minions window (game window 46)
// ---------------------------------------------------------------------------
// A minion's kind by its character flags: 2 with 0x4000, else 1 with
// 0x100, else 0 (no minion).
inline constexpr uint32_t kPtMinionKindOne = 1, kPtMinionKindTwo = 2;
uint32_t PtMinionKind(uint32_t agent);
// The roster of a party's minions (creation value: a pointer to the party
// index, null the own party): list k (1, 2) of pet rows under header k + 3,
// the header shown with the list's first row. Style 0x1000 lists only
// agents flagged 0x400, 0x8000 makes no sections; child 6, a caller's,
// stands above them. Messages: kPtMinionRosterMsgSelection (out
// PtSelection), kPtMinionRosterMsgDirty (out u32: 1 after any change,
// then cleared). The parent hears kPtMinionRosterNotifySelection with a
// pointer to the selection when a row reports one.
inline constexpr uint32_t kPtMinionRosterFiltered = 0x1000, kPtMinionRosterNoSections = 0x8000;
inline constexpr uint32_t kPtMinionRosterExtra = 6;
inline constexpr uint32_t kPtMinionRosterNotifySelection = 7;
enum PtMinionRosterMsg : uint32_t { kPtMinionRosterMsgSelection = 70, kPtMinionRosterMsgDirty = 71 };
uintptr_t PtMinionRosterProc(const FrameMsg *msg, uintptr_t value, void *out);
// Window 46: the roster in a scrolling view, fitted to it after every
// change of the roster and every party-composition message.
uintptr_t PartyMinionsProc(const FrameMsg *msg, uintptr_t value, void *out);
// A party window's close query: its parent hears code 6 with the query's
// out word.
void PtNotifyCloseQuery(HFrame window, void *out);
// The window at least 200 wide and tall enough for its content (50, or
// the dialog child's height less its answer plus 100); at its width the
// measured size.
void PtFitWindowToContent(HFrame window);

// ---------------------------------------------------------------------------
// Hero rows and the add-hero list
// ---------------------------------------------------------------------------
struct PartyHenchman;
// A hero row's creation record: the party and the party client's entry of
// one of its heroes ({agent, owner player, ...}).
struct PtHeroRowRecord {
    uint32_t partyIndex;
    const PartyHenchman *hero;
};
// The sub-row of a hero some player took into the party: the hero's label
// (child 0) and, for the own heroes, the numbered toggle of the hero's
// commander window (child 1). Control messages: kPtHeroRowSelect the
// roster's selection (the label shows it for this hero), kPtHeroRowSlot
// the hero's place among its owner's heroes (the toggle reads place + 1).
// A click on the label tells the parent kCtlNotifyChecked (7) with the
// selection {kPtSelectHero, flag, PtPartyKeyMake(owner, agent)}.
enum : uint32_t { kPtHeroRowLabel = 0, kPtHeroRowToggle = 1 };
enum PtHeroRowMsg : uint32_t { kPtHeroRowSelect = 70, kPtHeroRowSlot = 72 };
VD_UI_PAYLOAD(kPtHeroRowSelect, const PtSelection *)
VD_UI_PAYLOAD(kPtHeroRowSlot, uint32_t)
uintptr_t PtHeroRowProc(const FrameMsg *msg, uintptr_t value, void *out);

// The own row's drop list (child kPtHeroAddListDrop) that adds one of the
// account's heroes not yet in the party; shown while the party has room
// and fewer than kPtHeroActiveMax heroes are out. Hero ids outside
// 1..kPtHeroAddIdMax are never offered (the add request takes no other).
enum : uint32_t { kPtHeroAddListDrop = 0 };
inline constexpr uint32_t kPtHeroActiveMax = 7, kPtHeroAddIdMax = 37;
uintptr_t PtHeroAddListProc(const FrameMsg *msg, uintptr_t value, void *out);

// What the add-hero list asks of the floors above it; the program
// registers it. Null: text 100298 for the professions. (The hero rows'
// label is the roster rows' PtAgentLabelProc over PtRowServices.)
struct PtHeroServices {
    // A pool hero's professions and level as one encoded line.
    const char16_t *(*professionText)(uint32_t primary, uint32_t secondary, int32_t level);
};
void PtHeroSetServices(const PtHeroServices *services);

// ---------------------------------------------------------------------------
// The observe switch, the observe button and the assist button
// ---------------------------------------------------------------------------
// The team switch of a watched match: a team button (child id = team entry
// + 1) per team of the match, the first one set, then the menu button
// (child kPtObserveMenu). Control messages: kPtObserveQuery answers the
// shown team entry through out (uint32_t); kPtObserveSelect {record whose
// fifth word is a team entry} shows that team without telling the parent.
// The parent hears kCtlNotifyClicked (6) {the team entry} when the player
// picks another team, and kCtlNotifyChecked (7) {const PtObserveMenuRecord *}
// when the menu button is clicked.
enum : uint32_t { kPtObserveMenu = 0 };
enum PtObserveSwitchMsg : uint32_t { kPtObserveQuery = 70, kPtObserveSelect = 71 };
VD_UI_PAYLOAD(kPtObserveQuery, UiNoData)
VD_UI_PAYLOAD(kPtObserveSelect, const uint32_t *)
struct PtObserveMenuRecord {
    float x0, y0, x1, y1;  // the menu button in the switch's coordinates
    uint32_t teamEntry;    // the team shown
};
// The buttons' flow: 24 x 24 from the upper-left corner, 1 apart and 8
// before the menu button, rows 25 apart.
inline constexpr float kPtObserveButtonSize = 24, kPtObserveGap = 1, kPtObserveMenuGap = 8, kPtObserveRowStep = 25;
uintptr_t PtObserveSwitchProc(const FrameMsg *msg, uintptr_t value, void *out);

// One team's button in the team's colours and guild emblem (control
// message kPtObserveTeam {team entry}); with style kPtObserveMenuStyle the
// switch's menu button.
inline constexpr uint32_t kPtObserveTeamStyle = 0x850000, kPtObserveMenuStyle = 0x1000000;
enum PtObserveButtonMsg : uint32_t { kPtObserveTeam = 81 };
VD_UI_PAYLOAD(kPtObserveTeam, uint32_t)
uintptr_t PtObserveButtonProc(const FrameMsg *msg, uintptr_t value, void *out);
// The cell of the shared 32 x 32 grid a button's frame shows now: a team
// button 1 set, 2 pushed down, 3 under the mouse, else 0; the menu button
// 4, or 5 pushed down.
uint32_t PtObserveButtonCell(HFrame button);

// The flashing button beside a player who called a target, labelled with
// the assist key. Control messages: kPtAssistQuerySide answers the side
// bit through out (uint32_t); kPtAssistSetSide 1 when its row lies in the
// left half of the screen; kPtAssistSetLatest 1 while the call is the
// party's latest. It tells its parent kCtlNotifyClicked (6) when clicked.
enum PtAssistMsg : uint32_t { kPtAssistQuerySide = 81, kPtAssistSetSide = 82, kPtAssistSetLatest = 83 };
VD_UI_PAYLOAD(kPtAssistQuerySide, UiNoData)
VD_UI_PAYLOAD(kPtAssistSetSide, uint32_t)
VD_UI_PAYLOAD(kPtAssistSetLatest, uint32_t)
inline constexpr uint32_t kPtAssistAction = 159;
inline constexpr float kPtAssistWidth = 32, kPtAssistHeight = 16;
uintptr_t PtAssistButtonProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The player row
// ---------------------------------------------------------------------------
struct PartyPlayer;
// A player row's creation record: the party and the party client's entry
// of the player ({player number, called target, flag word}).
struct PtPlayerRowRecord {
    uint32_t partyIndex;
    const PartyPlayer *player;
};
// One player's row of a roster: the name label (child 0), for the own
// player in an outpost the ready menu (child 1) and the add-hero list
// (child 3), the assist button (child 2, shown while the player has called
// a target) and one hero sub-row per hero of the player (child id = the
// hero's agent + kPtPlayerRowHeroBase), packed in the order they came.
// Control message kPtPlayerRowSelect: the roster's selection. It tells its
// parent kCtlNotifyChecked (7) {const PtSelection *}: {9, flag, player}
// when the label is clicked, a hero row's selection as it came.
enum : uint32_t { kPtPlayerRowLabel = 0, kPtPlayerRowReady = 1, kPtPlayerRowAssist = 2, kPtPlayerRowAddHero = 3 };
inline constexpr uint32_t kPtPlayerRowHeroBase = 4, kPtPlayerRowHeroSlots = 7;
// kPtPlayerRowQuerySlots answers the sub-rows' hero agents in slot order
// (0 = free) through out (uint32_t[kPtPlayerRowHeroSlots]).
enum PtPlayerRowMsg : uint32_t { kPtPlayerRowSelect = 70, kPtPlayerRowQuerySlots = 74 };
VD_UI_PAYLOAD(kPtPlayerRowSelect, const PtSelection *)
VD_UI_PAYLOAD(kPtPlayerRowQuerySlots, UiNoData)
// The ready menu's entries: 1 ready, 2 not ready.
enum : uint32_t { kPtReadyItemReady = 1, kPtReadyItemNotReady = 2 };
uintptr_t PtPlayerRowProc(const FrameMsg *msg, uintptr_t value, void *out);

// What the assist button asks of the avatars; the program registers it.
// Null entries: no agent is valid.
struct PtPlayerRowServices {
    uint32_t (*agentValid)(uint32_t agent);
    void (*setTarget)(uint32_t agent);
};
void PtPlayerRowSetServices(const PtPlayerRowServices *services);

// ---------------------------------------------------------------------------
// The party roster
// ---------------------------------------------------------------------------
// The member list of one party (creation value: a pointer to the party
// index, null the own party): list 0 its players (PtPlayerRowProc), 1 its
// henchmen, 3 the player's pets (under header 8) and 4 its other allied
// agents (under header 7), and in an outpost list 5 the invited parties;
// with style kPtRosterJoinRequests it lists instead, in an outpost, the
// parties asking to join (list 2), the first of them selected. Style
// kPtRosterCaption adds the team's caption (child 9, alpha 0.7 with
// kPtRosterCaptionDim); kPtRosterFiltered lists only pets and agents
// flagged 0x400; the low 15 bits go to the player and henchman rows.
// Control messages: kPtRosterMsgSelection (out PtSelection), kPtRosterMsgDirty
// (out u32: 1 after any change, then cleared). The parent hears
// kPtRosterNotifyCount {1} when the first counted row (player, henchman,
// request, invitation) comes and {0} when the last goes, and
// kPtRosterNotifySelection {const PtSelection *} after each selection change.
inline constexpr uint32_t kPtRosterJoinRequests = 0x8000, kPtRosterCaption = 0x10000, kPtRosterCaptionDim = 0x4000,
                          kPtRosterFiltered = 0x1000, kPtRosterRowStyles = 0x7fff;
enum : uint32_t {
    kPtRosterPlayers = 0,
    kPtRosterHenchmen = 1,
    kPtRosterRequests = 2,
    kPtRosterPets = 3,
    kPtRosterAgents = 4,
    kPtRosterInvitations = 5,
    kPtRosterAgentsHeader = 7,
    kPtRosterPetsHeader = 8,
    kPtRosterCaptionText = 9,
};
enum PtRosterMsg : uint32_t { kPtRosterMsgSelection = 70, kPtRosterMsgDirty = 71 };
VD_UI_PAYLOAD(kPtRosterMsgSelection, UiNoData)
VD_UI_PAYLOAD(kPtRosterMsgDirty, UiNoData)
inline constexpr uint32_t kPtRosterNotifyCount = 6, kPtRosterNotifySelection = 7;
uintptr_t PtRosterProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The join panel and the observe page
// ---------------------------------------------------------------------------
// The parties asking the own party to take them in: a scrolling view
// (child 0) of a join-request roster, and for the leader the accept
// (child 1) and decline (child 2) buttons, enabled while a request is
// selected and disabled again by a click until the next selection or
// own-party change. The parent hears kPtJoinNotifyRows {1} when the first
// request comes and {0} when the last goes.
enum : uint32_t { kPtJoinView = 0, kPtJoinAccept = 1, kPtJoinDecline = 2 };
inline constexpr uint32_t kPtJoinNotifyRows = 6;
uintptr_t PtJoinProc(const FrameMsg *msg, uintptr_t value, void *out);

// The party panel's page while the player watches a match: the team
// switch (child 0) and a scrolling view (child 1) of the shown team's
// roster, made anew for each team shown. Control messages:
// kPtObservePageHeight answers the view's measured height (out float);
// kPtObservePageShow {team entry} sets the switch and shows its team. The
// panel hears kPtObservePageNotifyTeam {team entry} whenever a team is
// shown, kPtObservePageNotifyMenu {const PtObserveMenuRecord *} from the
// switch's menu button, and kPtObservePageNotifySize when the roster's
// content changed its size.
enum : uint32_t { kPtObservePageSwitch = 0, kPtObservePageView = 1 };
enum PtObservePageMsg : uint32_t { kPtObservePageHeight = 70, kPtObservePageShow = 71 };
VD_UI_PAYLOAD(kPtObservePageHeight, UiNoData)
VD_UI_PAYLOAD(kPtObservePageShow, uint32_t)
inline constexpr uint32_t kPtObservePageNotifyTeam = 6, kPtObservePageNotifyMenu = 7, kPtObservePageNotifySize = 8;
uintptr_t PtObserveProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The party panel and the redirect popup
// ---------------------------------------------------------------------------
// The game view's party panel (its child "Party"), dialog-framed, with one
// page made at creation: while watching a match the observe page (child
// kPtPanelObserve, its user word the team entry shown), in a team instance
// the own roster in a scrolling view (kPtPanelRoster), else the formation
// page (kPtPanelFormation). Control messages: kPtPanelState answers the
// formation page's state (out u32; without it 1 with an observe page, else
// 0); kPtPanelMapChoice {const uint32_t[2] map, district}, kPtPanelShowTeam
// {team entry} and kPtPanelMissionWindow {1 open, 0 closed} go on to the
// page. The parent hears kPtPanelNotifyQueue {queue record} from the
// formation page and kPtPanelNotifyMenu {const PtObserveMenuRecord *} from
// the observe page, and answers close queries (code 6).
enum : uint32_t { kPtPanelRoster = 0, kPtPanelFormation = 1, kPtPanelObserve = 2 };
enum PtPanelMsg : uint32_t {
    kPtPanelState = 70,
    kPtPanelMapChoice = 71,
    kPtPanelShowTeam = 72,
    kPtPanelMissionWindow = 73,
};
VD_UI_PAYLOAD(kPtPanelState, UiNoData)
VD_UI_PAYLOAD(kPtPanelMapChoice, const uint32_t *)
VD_UI_PAYLOAD(kPtPanelShowTeam, uint32_t)
VD_UI_PAYLOAD(kPtPanelMissionWindow, uint32_t)
inline constexpr uint32_t kPtPanelNotifyMenu = 7, kPtPanelNotifyQueue = 8;
uintptr_t PtFrameProc(const FrameMsg *msg, uintptr_t value, void *out);
// The panel's caption: the shown team's (text 1207 without one) while
// watching, on the formation page of a map with parties text 52068 {1 the
// own party's size, 2 the map's limit}, else text 1207. In a team instance
// the second caption text is PtPanelKeyName, the key bound to the panel's
// action (null when none).
TextString PtPanelCaption(HFrame panel);
const char16_t *PtPanelKeyName();
// A team entry's tint: its group's colour at alpha 190, 0 without a group.
uint32_t PtPanelTeamTint(uint32_t teamEntry);

// The redirect offer (the game view's "DlgRedirect"): its text (child
// kPtRedirectText) and, for the leader only, the button (kPtRedirectButton)
// that takes the offer through the party client's gate.
enum : uint32_t { kPtRedirectButton = 0, kPtRedirectText = 1 };
uintptr_t PtRedirectProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The formation page
// ---------------------------------------------------------------------------
// The panel's page where a party forms (creation by the panel): the start
// button, kick, leave and party search buttons, the member panel with the
// invite box, the party mode selector and the join list with its divider,
// each made when the map's conditions allow it. Control messages:
// kPtFormationState answers 3 on a map without parties, 4 while the join
// list shows, else 2 (out u32); kPtFormationMembersHeight the member
// panel's measured height (out float); kPtFormationMapChoice {const
// uint32_t[2] map, district} a choice of the mission selection window;
// kPtFormationMissionWindow {1 open, 0 closed}. The parent hears
// kPtFormationNotifyQueue {queue record}, kPtFormationNotifyJoinList
// {float height of the join list and divider} and kPtFormationNotifySize.
enum : uint32_t {
    kPtFormationStart = 0,
    kPtFormationKick = 1,
    kPtFormationLeave = 2,
    kPtFormationSearch = 4,
    kPtFormationDivider = 6,
    kPtFormationMode = 7,
    kPtFormationMembers = 8,
    kPtFormationJoin = 9,
    kPtFormationBoxRequest = 10,
    kPtFormationBoxSmallParty = 11,
};
enum PtFormationMsg : uint32_t {
    kPtFormationState = 70,
    kPtFormationMembersHeight = 71,
    kPtFormationMapChoice = 72,
    kPtFormationMissionWindow = 73,
};
VD_UI_PAYLOAD(kPtFormationState, UiNoData)
VD_UI_PAYLOAD(kPtFormationMembersHeight, UiNoData)
VD_UI_PAYLOAD(kPtFormationMapChoice, const uint32_t *)
VD_UI_PAYLOAD(kPtFormationMissionWindow, uint32_t)
inline constexpr uint32_t kPtFormationPageNoParty = 3, kPtFormationPageJoinList = 4, kPtFormationPagePlain = 2;
inline constexpr uint32_t kPtFormationNotifyQueue = 6, kPtFormationNotifyJoinList = 7, kPtFormationNotifySize = 8;
uintptr_t PtFormationProc(const FrameMsg *msg, uintptr_t value, void *out);
// The start button's text on the current map: 1214 for a queue, 36701 on
// map type 9, else 31437 (31436 with flag 0x40000); on an outpost mission
// 61768, in a guild hall 61767.
uint32_t PtFormationStartText();

// The member panel: the own roster in a scrolling view (child
// kPtMembersView), the invite button (kPtMembersInvite) and the name edit
// (kPtMembersEdit), both shown while the own player may invite. An invite
// sends at most one request a second: a typed name first, else the
// selected agent's player or henchman. The parent hears
// kPtMembersNotifySelection {const PtSelection *} and kPtMembersNotifySize.
enum : uint32_t { kPtMembersView = 0, kPtMembersInvite = 1, kPtMembersEdit = 2 };
inline constexpr uint32_t kPtMembersNotifySelection = 6, kPtMembersNotifySize = 7;
inline constexpr uint32_t kPtMembersInviteGapMs = 1000, kPtMembersNameMax = 20;
uintptr_t PtFormationMembersProc(const FrameMsg *msg, uintptr_t value, void *out);
// What the formation page asks of the floors above it; the program
// registers it. Null entries: no party search button, no selected agent.
struct PtFormationServices {
    uint32_t (*startMenuEntryAvailable)(uint32_t entry);
    uint32_t (*selectedAgent)();
};
void PtFormationSetServices(const PtFormationServices *services);

// ---------------------------------------------------------------------------
// The observed-parties display
// ---------------------------------------------------------------------------
// The game view's HUD element "ObservedPartiesHud" while the player watches
// a match: it never takes the mouse, and when the party client first
// announces observed parties (UI_MSG_PARTY_STATE_BIT8) it makes the list
// (child kPtObservedList, bordered) and keeps it in the corner of the HUD
// nearest the screen's corner the HUD sits in.
inline constexpr uint32_t kPtObservedList = 0;
uintptr_t PtObservedPartiesHudProc(const FrameMsg *msg, uintptr_t value, void *out);
// The list: one compact roster (child id = team entry +
// kPtObservedRosterBase, the team entry as its party) per team that the
// character client's ranking names (UI_MSG_OBSERVER_RANKING), best first,
// side by side, as many as fit kPtObservedColumnMin apart; hidden while no
// ranked key has a team entry, and unchanged while the mouse is over it.
inline constexpr uint32_t kPtObservedRosterBase = 0x1000000;
inline constexpr uint32_t kPtObservedRosterStyle = 0x17300;
inline constexpr float kPtObservedColumnMin = 220.0f, kPtObservedRosterMax = 280.0f, kPtObservedGap = 4.0f;
uintptr_t PtObservedPartiesProc(const FrameMsg *msg, uintptr_t value, void *out);
