// The guild windows' shared records: the guild context (the window's UI
// state that outlives it) and the guild requests (every guild action of
// every guild window, numbered, with its result reported to the player).
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// ---------------------------------------------------------------------------
// The guild context: one from the UI context's creation until the game
// context is destroyed; a game context reset zeroes it, so the guild page
// opens on the roster again with every category expanded.
// ---------------------------------------------------------------------------
struct GuildContext {
    uint32_t selectedPage;                 // tab 0..3 last chosen on the guild page
    uint32_t collapsedAllianceCategories;  // bit n: alliance category n is collapsed
    uint32_t collapsedMemberCategories;    // bit n: member category n is collapsed
};
// REQUIRES: no context.
void GuildContextCreate();
// Nothing without one.
void GuildContextDestroy();
// REQUIRES: a context.
void GuildContextReset();
// REQUIRES: a context.
GuildContext *GuildContextGet();

// ---------------------------------------------------------------------------
// Guild requests. Each has a type that fixes the guild client's sender, its
// argument, the text naming the type and the text posted on success.
// ---------------------------------------------------------------------------
enum GuildTxType : uint32_t {
    kGuildTxMember186 = 1,             // 186, member name
    kGuildTxMember187 = 2,             // 187, member name
    kGuildTxLeaderLeave = 3,           // 194 from the leader's own row
    kGuildTxAcceptAlliance = 4,        // 189, invitation index
    kGuildTxAcceptMembership = 5,      // 189, invitation index
    kGuildTxInviteGuild = 6,           // 188 kind 0, guild name
    kGuildTxDeclineAlliance = 7,       // 190, invitation index
    kGuildTxDeclineMembership = 8,     // 190, invitation index
    kGuildTxInviteGuest = 9,           // 188 kind 1, name
    kGuildTxInviteMember = 10,         // 188 kind 2, name
    kGuildTxGuest191 = 11,             // 191, member name
    kGuildTxRemoveGuild = 12,          // 192, guild index
    kGuildTxMember193 = 13,            // 193, member name
    kGuildTxLeaveAlliance = 14,        // 195
    kGuildTxLeave = 15,                // 194 from a non-leader's own row
    kGuildTxMember196 = 16,            // 196, member name
    kGuildTxCancelGuildInvite = 17,    // 198 kind 0, guild name
    kGuildTxCancelMemberInvite = 18,   // 198 kind 2, member name
    kGuildTxTypeCount = 19,
};
// The argument the type's sender takes: a name for the name types, an
// invitation or guild index for the index types, nothing for 3, 14, 15.
struct GuildTxArgument {
    const char16_t *text = nullptr;
    uint32_t index = 0;
};
struct GuildTxResult {
    uint32_t id;
    uint32_t code;  // 0 success
};

// REQUIRES: no record. Made by the guild window when it is created.
void GuildTransactionCreate();
// Drops the pending requests; nothing without a record.
void GuildTransactionDestroy();
// REQUIRES: a record, 1 <= type <= 18. Numbers the request from 1, keeps
// {type, id, name (at most 31 characters, empty for null)} and sends it.
// Answers the id, or 0 when the result arrived before the send returned
// (the guild client's own check failed): its report has then been shown.
uint32_t GuildTransactionRequest(uint32_t type, GuildTxArgument argument, const char16_t *name);
// Completes the pending request of that id (none: nothing): the success
// text to chat or the error dialog.
void GuildTransactionOnResult(const GuildTxResult &result);
// REQUIRES: type <= 18. Type 0 names no text.
uint32_t GuildTransactionGetTypeNameId(uint32_t type);
// The number of pending requests (0 without a record).
uint32_t GuildTransactionPendingCount();

// ---------------------------------------------------------------------------
// The guild window (the game window registry's "Guild"): empty until the
// guild client has its data, then the guild page for a member of a guild,
// else the invitations page. It owns the guild requests while it exists.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGuildWindowContent = 0;
inline constexpr uint32_t kGuildOwn = 0;  // a guild client query's own guild
uintptr_t GuildWindowProc(const FrameMsg *msg, uintptr_t value, void *out);

// The invitations page: the guest invitations; without a guild also the
// founding text and the membership invitations.
enum GuildIncomingChild : uint32_t {
    kGuildIncomingTitle = 0,
    kGuildIncomingText = 1,
    kGuildIncomingMembers = 2,
    kGuildIncomingGuests = 3,
};
uintptr_t GuildInviteIncomingProc(const FrameMsg *msg, uintptr_t value, void *out);

// The guild page: title, travel button, status line and the tabs.
enum GuildNavChild : uint32_t {
    kGuildNavTitle = 0,
    kGuildNavStatus = 1,
    kGuildNavTravel = 2,
    kGuildNavPages = 3,
};
enum GuildPageId : uint32_t {
    kGuildPageRoster = 0,
    kGuildPageStatus = 1,
    kGuildPageInvites = 2,
    kGuildPageAlliance = 3,
};
uintptr_t GuildNavProc(const FrameMsg *msg, uintptr_t value, void *out);
// Whether the player may travel to a guild hall from here (an observer:
// from the map last entered for real), and whether the player stands in a
// guild hall it may leave.
uint32_t GuildTravelAllowedHere();
uint32_t GuildHallLeaveOffered();

// An invitation list of one kind (creation value): 0 alliance, 1 guest,
// 2 membership. Rows are GuildInvitationProc with the invitation record;
// a row's user data is the id of its pending accept or decline.
enum GuildInviteKind : uint32_t {
    kGuildInviteKindAlliance = 0,
    kGuildInviteKindGuest = 1,
    kGuildInviteKindMember = 2,
};
enum GuildInvitesChild : uint32_t {
    kGuildInvitesHeader = 0,
    kGuildInvitesList = 1,  // a view; its content the selecting list
    kGuildInvitesAccept = 2,
    kGuildInvitesDecline = 3,
};
uintptr_t GuildInvitationListProc(const FrameMsg *msg, uintptr_t value, void *out);
enum GuildInvitationChild : uint32_t {
    kGuildInvitationGuild = 0,
    kGuildInvitationInviter = 1,
    kGuildInvitationTime = 2,  // guest invitations only
    kGuildInvitationSelect = 3,
};
uintptr_t GuildInvitationProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The roster (tab 0): the tabard and the member list, one category per rank
// (leader, officers, members, invited, guests), each member a row with its
// status, an action menu and a tool tip.
// ---------------------------------------------------------------------------
enum GuildRosterChild : uint32_t {
    kGuildRosterMembers = 0,
    kGuildRosterTabard = 1,
};
uintptr_t GuildRosterProc(const FrameMsg *msg, uintptr_t value, void *out);
// The member list's messages (the value a GuildMemberView * unless said).
enum GuildMembersMsg : uint32_t {
    kGuildMembersAdd = 70,          // and update its category's title
    kGuildMembersAddBulk = 71,      // without the title
    kGuildMembersTitles = 72,       // every category's title
    kGuildMembersRemove = 73,       // value: the member's slot
    kGuildMembersUpdate = 74,       // moved when its rank changed
    kGuildMembersReset = 75,        // every category gone, no selection
    kGuildMembersInviteFlag = 76,   // value 0 or 1: categories 1 and 2 stay while empty
    kGuildMembersSelectFirst = 77,  // out: uint32_t, the selected slot
    kGuildMembersRefresh = 78,      // value: the tick; every row's offline text
};
uintptr_t GuildMemberListProc(const FrameMsg *msg, uintptr_t value, void *out);
// Creation value: the rank. Row id of each member row: the member's slot.
// Its title counts the members (and, but for the invited, those online):
// message 80 answers both.
inline constexpr uint32_t kGuildCategoryMsgCounts = 80;
struct GuildCategoryCounts {
    uint32_t count, online;
    bool operator==(const GuildCategoryCounts &) const = default;
};
uintptr_t GuildMemberCategoryProc(const FrameMsg *msg, uintptr_t value, void *out);
enum GuildMemberChild : uint32_t {
    kGuildMemberMenu = 0,
    kGuildMemberName = 1,
    kGuildMemberStatus = 2,  // all ranks but the invited
    kGuildMemberConfirm = 3,
};
// The member row's menu button: the toggle button drawn with the three
// cells of its art (enabled, pressed, disabled), 32 x 16.
uintptr_t GuildMemberMenuFaceProc(const FrameMsg *msg, uintptr_t value, void *out);
// Creation value: the member's GuildMemberView.
uintptr_t GuildMemberProc(const FrameMsg *msg, uintptr_t value, void *out);
// The row's tool tip; creation value: a pointer to the member's slot.
enum GuildTipChild : uint32_t {
    kGuildTipName = 0,
    kGuildTipAccount = 1,
    kGuildTipJoined = 2,
    kGuildTipRelated = 3,
    kGuildTipComment = 4,
    kGuildTipStatus = 5,
};
uintptr_t GuildMemberTipProc(const FrameMsg *msg, uintptr_t value, void *out);

// A member row's menu: what the player may do to that member (or to the
// own row: leave the guild).
inline constexpr uint32_t kGuildMenuChat = 19;  // a private chat, no request
inline constexpr uint32_t kGuildMenuItemsMost = 7;
enum GuildMenuNamed : uint32_t {
    kGuildMenuNamedNone = 0,
    kGuildMenuNamedMember = 1,  // parameter 7: the member's character name
    kGuildMenuNamedGuild = 2,   // parameter 7: the own guild's name
};
struct GuildMenuState {
    uint32_t ownRank;
    uint32_t memberRank;
    bool online;
    bool ownRow;              // the member's character name is the player's
    bool allianceWithOthers;  // the player leads an alliance with other guilds
    uint32_t memberCount;     // ranks 3 to 5
};
struct GuildMenuItem {
    uint32_t group;   // a separator between groups
    uint32_t action;  // kGuildMenuChat or a request type
    uint32_t caption;
    uint32_t named;
    bool enabled;
    bool operator==(const GuildMenuItem &) const = default;
};
// The items in menu order; answers their count (at most 7).
uint32_t GuildMemberMenuItems(const GuildMenuState &s, GuildMenuItem *out);

// ---------------------------------------------------------------------------
// The alliance page (tab 3): the alliance's guilds by standing, the leading
// guild's tabard, the buttons for the selected guild, and the alliance
// invitations while some wait.
// ---------------------------------------------------------------------------
enum GuildAllianceChild : uint32_t {
    kGuildAllyList = 0,
    kGuildAllyTabard = 1,
    kGuildAllyIncoming = 2,  // while alliance invitations wait
    kGuildAllyBtnRemove = 3,
    kGuildAllyBtnLeave = 4,
    kGuildAllyBtnLeaveHall = 5,  // only where the hall may be left
    kGuildAllyBtnCancelInvite = 6,
    kGuildAllyBtnTravel = 7,  // only where travel is allowed
    kGuildAllyConfirm = 8,
};
uintptr_t GuildAllianceProc(const FrameMsg *msg, uintptr_t value, void *out);
// The alliance list's messages (the value a GuildAllianceEntry * unless said).
enum GuildAllyListMsg : uint32_t {
    kGuildAllyListAdd = 70,
    kGuildAllyListRemove = 71,       // value: the guild index
    kGuildAllyListUpdate = 72,       // moved when its standing changed
    kGuildAllyListReset = 73,
    kGuildAllyListInviteFlag = 74,   // value 0 or 1: category 1 stays while empty
    kGuildAllyListSelectFirst = 75,  // out: uint32_t, the selected guild index
};
uintptr_t GuildAllianceListProc(const FrameMsg *msg, uintptr_t value, void *out);
// Creation value: the standing (1 invited, 2 member, 3 leading). Row id of
// each guild row: the guild index. Message 80 answers {count, 0}.
uintptr_t GuildAllianceCategoryProc(const FrameMsg *msg, uintptr_t value, void *out);
enum GuildAllyRowChild : uint32_t {
    kGuildAllyRowSelect = 0,
    kGuildAllyRowTabard = 1,
    kGuildAllyRowFaction = 2,
    kGuildAllyRowTitle = 3,
    kGuildAllyRowJoined = 4,
};
inline constexpr uint32_t kGuildAllyRowSet = 72;  // value: the entry
// Creation value: the alliance entry (or null).
uintptr_t GuildAllianceMemberProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The rules the guild lists and rows follow.
// ---------------------------------------------------------------------------
struct GuildMemberView;
struct GuildInviteRecord;

// A guest invitation lasts 480 minutes from its sending: the time left in
// whole hours (rounded up) while an hour or more remains, else in minutes;
// {0, 0} once it has run out.
struct GuildRemaining {
    uint32_t hours;
    uint32_t minutes;
    bool operator==(const GuildRemaining &) const = default;
};
GuildRemaining GuildInviteRemaining(const GuildInviteRecord &invite, uint32_t nowMs);
// 519 {1: hours} while hours remain, else 520 {1: minutes}.
uint32_t GuildInviteRemainingTextId(const GuildRemaining &left);

// The online status's text: 0 offline, 1..3 the online states.
uint32_t GuildMemberStatusTextId(uint32_t status);
// 0 without offline information, else the seconds since the member went
// offline (unsigned tick arithmetic).
uint32_t GuildMemberOfflineSeconds(uint32_t nowMs, const GuildMemberView &member);
// True when a goes after b in its category: online ones first by character
// name; then offline ones by their offline time at the shown granularity
// (unit, then count), ties by name; members without offline information last,
// by name. The first form reads the clock.
bool GuildMemberCompare(const GuildMemberView &a, const GuildMemberView &b);
bool GuildMemberCompareAt(const GuildMemberView &a, const GuildMemberView &b, uint32_t nowMs);

// ---------------------------------------------------------------------------
// The invite box: a name typed, "+" (or Enter) checks the carried gold
// against the kind's cost, asks for confirmation and sends the request.
// Creation value: the kind, 0 a guild into the alliance (1000 gold), 1 a
// guest (100), 2 a member (100).
// ---------------------------------------------------------------------------
enum GuildInviteEditChild : uint32_t {
    kGuildInviteBtn = 0,
    kGuildInviteEdit = 1,
    kGuildInviteGold = 2,
    kGuildInviteNoGold = 3,   // the not-enough-gold message
    kGuildInviteConfirm = 4,  // the confirmation
};
uintptr_t GuildInviteEditProc(const FrameMsg *msg, uintptr_t value, void *out);
// The gold display the box shows its cost with (the HUD's), registered by
// the program; without one the box shows no cost.
void GuildSetGoldProc(FrProc proc);

// What an invite category says above its invite box, and whether it has
// the box. Observing: no text (100298), no box.
struct GuildInviteRule {
    uint32_t text;
    bool allowed;
    bool operator==(const GuildInviteRule &) const = default;
};
// The roster's categories 1 (invited: members, officers invite from rank 4)
// and 2 (guests: officers, once the guild's status value reaches 40).
GuildInviteRule GuildMemberInviteRule(uint32_t category, bool observing, uint32_t ownRank, uint32_t ownStatus);
// The alliance's category 1: its leader invites, once the own guild's
// status value reaches 20 and it has a faction (4: none).
GuildInviteRule GuildAllianceInviteRule(bool observing, bool allianceLeader, uint32_t ownStatus, uint32_t ownFaction);
// Alliance rows by guild name (at most 32 code units): true when a goes
// after b; never when either has no name.
bool GuildAllianceGuildCompare(const char16_t *a, const char16_t *b);

// The alliance page's buttons for the selected guild.
struct GuildAllianceState {
    bool allianceLeader;   // the own guild leads the alliance
    uint32_t selected;     // guild index, 0 none
    bool selectedIsOwn;
    uint32_t standing;     // of the selected guild: 1 invited, 2 member, 3 leading
    uint32_t status;       // the selected guild's status value
    uint32_t ownRank;
    bool pending;          // a request of the page is out
    bool leaveHallOffered; // the leave-hall button exists
};
struct GuildAllianceButton {
    bool shown;
    bool enabled;
    bool operator==(const GuildAllianceButton &) const = default;
};
enum GuildAllianceButtonIndex : uint32_t {
    kGuildAllyRemove,       // child 3, caption 507: request 12
    kGuildAllyLeave,        // child 4, caption 565: request 14
    kGuildAllyLeaveHall,    // child 5, caption 512 (when it exists)
    kGuildAllyCancelInvite, // child 6, caption 509: request 17
    kGuildAllyTravel,       // child 7, caption 508 (when it exists)
    kGuildAllyButtonCount,
};
struct GuildAllianceButtons {
    GuildAllianceButton button[kGuildAllyButtonCount];
};
GuildAllianceButtons GuildAllianceButtonRules(const GuildAllianceState &s);

// ---------------------------------------------------------------------------
// The guild's event history (the status tab): one row per event, text 31279
// {date, event}, the newest on top. Children: 0 the title (577), 1 the view
// of the rows.
// ---------------------------------------------------------------------------
enum GuildHistoryChild : uint32_t {
    kGuildHistoryTitle = 0,
    kGuildHistoryList = 1,
};
uintptr_t GuildHistoryProc(const FrameMsg *msg, uintptr_t value, void *out);
// A row: a plain text with margins of 4 above and below.
uintptr_t GuildEventRowProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// The message of the day (the status tab): officers and the leader edit it
// (Enter submits, Escape restores); everyone sees it with its author.
// ---------------------------------------------------------------------------
enum GuildMotdChild : uint32_t {
    kGuildMotdTitle = 0,
    kGuildMotdAuthor = 1,
    kGuildMotdEdit = 2,
    kGuildMotdBtnEdit = 3,
    kGuildMotdBtnCancel = 4,
    kGuildMotdBtnSubmit = 5,
};
uintptr_t GuildMotdProc(const FrameMsg *msg, uintptr_t value, void *out);
// The status tab: child 0 the message of the day, child 1 the history,
// each in the product's panel border (UiCtlPanelProc).
uintptr_t GuildStatusProc(const FrameMsg *msg, uintptr_t value, void *out);
