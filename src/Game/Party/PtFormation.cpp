// The formation page of the party panel, where a party forms in a town or
// outpost: the members with the invite box, the leader's start button,
// kick, leave, party search, the party mode and the join list. Every
// control's visibility and enabled state is read again from the party
// client on each change; the page itself holds only what the server has
// not answered yet (a request sent, a selection window open) and an entry
// choice waiting for the map entry.
#include <algorithm>
#include <bit>

#include "Base/rtl/LogRate.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/PtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_formation {

constexpr uint32_t kStartStyle = 0x20300, kStartEntryFlags = 3, kSearchStyle = 0x300, kMembersStyle = 0x300;
constexpr uint32_t kDividerStyle = 0x2300, kBoxStyle = 0x94000;
constexpr uint32_t kViewStyle = 0x20300, kRosterStyle = 0x300, kInviteStyle = 0x20100, kEditStyle = 0x92e100;
constexpr uint32_t kStartMenuSearch = 14;
// Bits of the map flags. The first lets the start button ask before a party below the minimum sets
// out and the second suppresses that question; the others choose the button's text, and the queue
// bit also chooses the request sent.
constexpr uint32_t kFlagAsksSmallParty = 0x100, kFlagNeverAsks = 0x80000, kFlagQueue = 0x100000,
                   kFlagOtherStart = 0x40000;
constexpr uint32_t kMapTypeGuildHall = 4, kMapTypeArena = 9, kMapTypeOutpostMission = 15;
constexpr uint32_t kTextQueue = 1214, kTextArena = 36701, kTextEnter = 31437, kTextEnterOther = 31436,
                   kTextOutpostMission = 61768, kTextGuildHall = 61767, kTextSmallParty = 1223, kTextOk = 25,
                   kTextCancel = 26, kTextNoName = 704;
// The edit's second text and its notifications of a change and a clear.
constexpr uint32_t kEditMsgHint = 76, kEditNotifyChanged = 6, kEditNotifyCleared = 8;
constexpr uint32_t kBoxMsgFirstButton = 78, kBoxMsgSecondButton = 76, kBoxNotifyConfirmed = 11;
constexpr uint32_t kBattleResultShowsNoBox = 8;
// Stands for no map in a mission request, and is the first number MapChoice refuses as a map.
constexpr uint32_t kNoMap = 877;
constexpr uint32_t kPlaceTopCut = kFrPlaceConsumeHeight | kFrPlaceTop | kFrPlaceLeft;        // 276
constexpr uint32_t kPlaceBottomLeft = kFrPlaceConsumeHeight | kFrPlaceBottom | kFrPlaceLeft;  // 261
constexpr uint32_t kPlaceAcross = kFrPlaceConsumeHeight | kFrPlaceBottom | kFrPlaceFillWidth;  // 289
constexpr uint32_t kPlaceButton = kFrPlaceConsumeHeight | kFrPlaceCentre | kFrPlaceBottom;   // 259
constexpr uint32_t kPlaceFill = kFrPlaceFillWidth | kFrPlaceFillHeight;                      // 96
constexpr uint32_t kPlaceInvite = kFrPlaceConsumeWidth | kFrPlaceBottom | kFrPlaceLeft;       // 133
constexpr uint32_t kPlaceEdit = kFrPlaceBottom | kFrPlaceLeft;                               // 33
constexpr float kMinButtonWidth = 120.0f, kMembersGap = 2.0f;
constexpr uint32_t kMinWidthExact = 4;
// Two separate bits of m_flags: a selection or its lists are still open, and a request has no
// answer yet. Either one disables the start button, and each is cleared by its own events.
constexpr uint32_t kWaiting = 1, kRequestPending = 2;
// Has static storage because the member panel passes its address to the roster as a creation
// value.
constexpr uint32_t kOwnParty = 0;
constexpr uint32_t kTargetNone = 0, kTargetHenchman = 1, kTargetPlayer = 2;

const PtFormationServices *g_services = nullptr;

// Null when the current map number lies outside the table; the callers check for it before they
// read limits or names.
const MissionDef *Map() {
    const uint32_t map = MsCliGetMapId();
    return map < kConstMissionCount ? ConstGetMission(map) : nullptr;
}
uint32_t MapFlags() {
    return MsCliGetMapFlags();
}
// Stricter than the plain leader flag: a locked party counts as not led, which hides the start
// button and the invite row and disables the mode selector.
uint32_t Leads() {
    return PyCliGetOwnPartyFlag() && !PyCliIsPartyLocked() ? 1 : 0;
}
// Visibility changed: true when it did.
bool ShowChanged(HFrame child, uint32_t shown) {
    // The visibility is compared as 0 or 1, so shown must be exactly one of these. A missing child
    // counts as unchanged, which lets callers pass the result of FrGetChild directly.
    if (!child || (FrIsVisible(child) ? 1u : 0u) == shown)
        return false;
    FrShow(child, shown);
    return true;
}
void Relayout(HFrame frame) {
    FrInvalidateLayout(frame);
    FrInvalidateSize(frame);
}

// The queue bit wins over the rest: flags 0x140000 give the queue text even though the other-start
// bit is set. Outside outpost missions an arena has its own text; within them the map type
// separates the mission outpost from the guild hall.
uint32_t StartTextOfMap() {
    const uint32_t flags = MapFlags(), type = MsCliGetMapType();
    if (flags & kFlagQueue)
        return kTextQueue;
    if (!PtMapIsOutpostMission()) {
        if (type == kMapTypeArena)
            return kTextArena;
        return flags & kFlagOtherStart ? kTextEnterOther : kTextEnter;
    }
    return type == kMapTypeOutpostMission ? kTextOutpostMission : kTextGuildHall;
}

// The member panel.
class PtFormationMembers : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtFormationMembers";

    // Builds the roster view, the invite button and the name edit, then sets the target before the
    // first Refresh, because the button's enabled state and the edit's hint depend on it.
    void OnInitialize() {
        const CtlViewChildDesc content{kRosterStyle, PtRosterProc, reinterpret_cast<uintptr_t>(&kOwnParty)};
        FrCreate(frame, kViewStyle, kPtMembersView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        FrCreate(frame, kInviteStyle, kPtMembersInvite, PtInviteButtonProc, 0, nullptr);
        FrCreate(frame, kEditStyle, kPtMembersEdit, UiCtlEditProc, 0, nullptr);
        for (const uint32_t code : {uint32_t(UI_MSG_SELECTION_CHANGED), uint32_t(UI_MSG_PARTY_LEADER_CHANGED),
                                    uint32_t(UI_MSG_PARTY_LOCK_CHANGED)})
            FrRegisterMsg(frame, code);
        PtPartyRegisterMsgs(frame);
        SetTarget(SelectedAgent());
        Refresh();
    }
    // Turns the children's notifications into the panel's own: a roster selection and a size
    // change go up to the page, while a click on the invite button and the edit's keys are handled
    // here.
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kPtMembersView:
            if (n.code == kPtRosterNotifySelection) {
                if (const auto *s = reinterpret_cast<const PtSelection *>(n.data))
                    m_selection = *s;
                // Hands up a pointer to the panel's own copy; the page passes it straight on to
                // the kick button, which copies it during the message.
                FrNotifyParent(frame, kPtMembersNotifySelection, reinterpret_cast<uintptr_t>(&m_selection), nullptr);
            } else if (n.code == kCtlViewNotifySize) {
                FrNotifyParent(frame, kPtMembersNotifySize, 0, nullptr);
            }
            break;
        case kPtMembersInvite:
            if (n.code == kPtNotifyClicked)
                Invite();
            break;
        case kPtMembersEdit:
            OnEdit(n.code);
            break;
        default:
            break;
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_SELECTION_CHANGED) {
            SetTarget(SelectedAgent());
            Refresh();
            return false;
        }
        if (PtPartyIsCompositionMsg(msg->id)) {
            // A change of the selected agent's membership changes whether it
            // can be invited; any other only the limits.
            const uintptr_t *record = UiArg<UI_MSG_PARTY_PLAYER_ADDED>(value);
            const uint32_t selected = SelectedAgent();
            // Players are matched through their agent, heroes and henchmen directly. The target is
            // worked out again only if the changed member is the selected agent; Refresh runs in
            // either case, as the counts have changed.
            if (record && selected && ConcernsAgent(msg->id, record, selected))
                SetTarget(selected);
            Refresh();
            return false;
        }
        if (msg->id == UI_MSG_PARTY_LEADER_CHANGED || msg->id == UI_MSG_PARTY_LOCK_CHANGED)
            Refresh();
        return false;
    }
    // The invite row lies at the bottom and the roster view fills what is left. If the row is
    // hidden, the view gets the whole panel.
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        const HFrame invite = FrGetChild(frame, kPtMembersInvite), edit = FrGetChild(frame, kPtMembersEdit);
        if (invite && FrIsVisible(invite)) {
            ASSERTMSG(edit && FrIsVisible(edit), "PtFormationMembers: the invite button without its edit");
            // A copy, so that placing the button and the edit does not cut the panel's own
            // rectangle. The button goes first and takes its width from the row; the edit gets the
            // remainder.
            FrRectF row = r;
            FrRectPlace(invite, kPlaceInvite, &row, nullptr);
            const FrSize button = GmCtlMeasuredIn(invite, a.clientWidth);
            FrSize text{};
            if (edit) {
                FrRectPlace(edit, kPlaceEdit, &row, nullptr);
                text = GmCtlMeasuredIn(edit, row.right - row.left);
            }
            // The taller of the two decides the row's height: a button of 24 and an edit of 20
            // take 24 + 2 = 26 from the view's bottom.
            FrRectInset(kFrPlaceBottom, &r, std::max(button.h, text.h) + kMembersGap);
        }
        if (const HFrame view = FrGetChild(frame, kPtMembersView))
            FrRectPlace(view, kPlaceFill, &r, nullptr);
    }
    // Counts the same row height and gap as OnArranged, so a change to one needs the same change
    // in the other. The edit is measured in the width left beside the button, since its height may
    // depend on it.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const FrSize view = GmCtlMeasuredIn(FrGetChild(frame, kPtMembersView), m.width);
        float h = view.h;
        if (const HFrame invite = FrGetChild(frame, kPtMembersInvite); invite && FrIsVisible(invite)) {
            const FrSize button = GmCtlMeasuredIn(invite, m.width);
            const FrSize text = GmCtlMeasuredIn(FrGetChild(frame, kPtMembersEdit), m.width - button.w);
            h += std::max(button.h, text.h) + kMembersGap;
        }
        *m.desired = {std::max(m.width, view.w), h};
    }

private:
    static uint32_t SelectedAgent() { return g_services && g_services->selectedAgent ? g_services->selectedAgent() : 0; }
    // The second word of the record differs by message: a player number for players, which is
    // translated to an agent, and the agent itself for heroes and henchmen. Returns 1 when it
    // names the given agent.
    static uint32_t ConcernsAgent(uint32_t code, const uintptr_t *record, uint32_t agent) {
        switch (code) {
        case UI_MSG_PARTY_PLAYER_ADDED:
        case UI_MSG_PARTY_PLAYER_REMOVED:
            return ChCliPlayerGetAgentId(uint32_t(record[1])) == agent ? 1 : 0;
        case UI_MSG_PARTY_HERO_ADDED:
        case UI_MSG_PARTY_HERO_REMOVED:
        case UI_MSG_PARTY_HENCHMAN_ADDED:
        case UI_MSG_PARTY_HENCHMAN_REMOVED:
            return uint32_t(record[1]) == agent ? 1 : 0;
        default:
            return 0;
        }
    }
    // The target is cleared first, so an agent that cannot be invited leaves none.
    // PtCanInviteAgent also fills in the player number: agent 57 with player 4 gives the player
    // target 4, with player 0 the henchman target 57.
    void SetTarget(uint32_t agent) {
        m_targetKind = kTargetNone;
        m_targetKey = 0;
        uint32_t player = 0;
        if (!agent || !PtCanInviteAgent(agent, &player))
            return;
        m_targetKind = player ? kTargetPlayer : kTargetHenchman;
        m_targetKey = player ? player : agent;
    }
    // The leader may invite freely in a guild hall. Elsewhere both the whole party and its players
    // must be under the map's limits: with a party size of 8, a party of 8 is full even if some of
    // them are henchmen. Without map data the answer is no.
    static uint32_t InviteAllowed() {
        if (!Leads())
            return 0;
        if (MsCliGetMapType() == kMapTypeGuildHall)
            return 1;
        const MissionDef *map = Map();
        return map && PtPartySize(kOwnParty) < map->partySize &&
                       PyCliPartyGetPlayerCount(kOwnParty) < map->partyLimit2
                   ? 1
                   : 0;
    }
    // The text for the edit's hint: the target's name, a substitute text while the name is unknown
    // or empty, and null when there is no target.
    const char16_t *TargetName() const {
        const char16_t *name = m_targetKind == kTargetHenchman ? ChCliAgentGetName(m_targetKey)
                               : m_targetKind == kTargetPlayer ? ChCliPlayerGetDisplayName(m_targetKey)
                                                               : nullptr;
        if (m_targetKind == kTargetNone)
            return nullptr;
        return name && *name ? name : TextEncodeId(kTextNoName);
    }
    // Reads everything again instead of tracking what changed, so it may be called after any
    // message.
    void Refresh() {
        const uint32_t allowed = InviteAllowed();
        const HFrame invite = FrGetChild(frame, kPtMembersInvite), edit = FrGetChild(frame, kPtMembersEdit);
        bool moved = ShowChanged(invite, allowed);
        // The call stands before the || on purpose: the other way round, a change of the button
        // would skip the edit, and OnArranged needs the two shown together.
        moved = ShowChanged(edit, allowed) || moved;
        // There must be somebody to invite: a typed name or a selected target.
        if (invite)
            FrEnable(invite, allowed && (CtlEditGetLength(edit) || m_targetKind != kTargetNone) ? 1 : 0);
        if (edit)
            FrSendMsg(edit, kEditMsgHint, reinterpret_cast<uintptr_t>(TargetName()), nullptr);
        // The row's coming or going changes the panel's height, so the page must hear of it as
        // well.
        if (moved) {
            Relayout(frame);
            FrNotifyParent(frame, kPtMembersNotifySize, 0, nullptr);
        }
    }
    void Invite() {
        const uint32_t now = TimeGetMs();
        // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x100 it
        // gives 0x200, or 512 ms. The flag lets the first invitation through, when m_lastInvite is
        // still 0 and says nothing.
        if (m_invitedOnce && now - m_lastInvite < kPtMembersInviteGapMs)
            return;
        m_invitedOnce = true;
        m_lastInvite = now;
        // One unit more than the longest name for the terminator, and filled with zeros so that a
        // missing edit reads as no name.
        char16_t name[kPtMembersNameMax + 1] = {};
        if (const HFrame edit = FrGetChild(frame, kPtMembersEdit))
            CtlEditGetText(edit, name, kPtMembersNameMax + 1);
        // A typed name goes before the selected target, which is asked only when the edit is
        // empty.
        if (name[0]) {
            PyCliInviteByName(name);
            return;
        }
        if (m_targetKind != kTargetNone && !m_targetKey) {
            LogRateLimited(2, __FILE__, __LINE__, "PtFormationMembers: an invite target without its key");
            return;
        }
        if (m_targetKind == kTargetHenchman)
            PyCliInviteParty(m_targetKey);
        else if (m_targetKind == kTargetPlayer)
            PyCliInvitePlayer(m_targetKey);
    }
    void OnEdit(uint32_t code) {
        const HFrame edit = FrGetChild(frame, kPtMembersEdit);
        switch (code) {
        case kEditNotifyChanged:
            Refresh();
            break;
        case kEditNotifyCleared:
            CtlEditSetText(edit, u"");
            FrSetUserData(edit, 0);
            Refresh();
            break;
        // Enter goes the long way round: the message makes the invite button notify this panel,
        // which then runs Invite as for a mouse click. The focus leaves the edit afterwards.
        case kCtlEditNotifyEnter:
            if (const HFrame invite = FrGetChild(frame, kPtMembersInvite))
                FrSendMsg(invite, kPtActionClick, 0, nullptr);
            FrSetFocus(0);
            break;
        case kCtlEditNotifyEscape:
        case kCtlEditNotifyTab:
            FrSetFocus(0);
            break;
        default:
            break;
        }
    }

    uint32_t m_lastInvite = 0;
    bool m_invitedOnce = false;
    PtSelection m_selection{};
    uint32_t m_targetKind = kTargetNone;
    // A player number or an agent, depending on m_targetKind; 0 when there is no target.
    uint32_t m_targetKey = 0;
};

// The page that joins the member panel, the buttons, the mode selector and the join list. It
// passes selections down to the kick button, turns start clicks into requests, and keeps the start
// button disabled until an answer or a closed window clears m_flags. Children may be missing on
// some maps, so code that uses one looks it up by id first.
class PtFormation : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtFormation";

    void OnInitialize() {
        const uint32_t parties = PtMapAllowsParty();
        // The messages that answer a start request are registered only along with the start
        // button.
        if (PtMapShowsStartButton()) {
            const HFrame start = FrCreate(frame, kStartStyle, kPtFormationStart, UiCtlBtnProc, 0, nullptr);
            FrSetProcFlags(start, UiCtlBtnProc, kStartEntryFlags, 0);
            for (const uint32_t code :
                 {uint32_t(UI_MSG_PARTY_LAUNCHED), uint32_t(UI_MSG_PARTY_REFUSED), uint32_t(UI_MSG_PARTY_LOCK_CHANGED),
                  uint32_t(UI_MSG_PARTY_FORMATION_LISTS), uint32_t(UI_MSG_PARTY_BATTLE_RESULT),
                  uint32_t(UI_MSG_MISSION_STATUS_CONFIRM)})
                FrRegisterMsg(frame, code);
        }
        if (g_services && g_services->startMenuEntryAvailable && g_services->startMenuEntryAvailable(kStartMenuSearch))
            FrCreate(frame, kSearchStyle, kPtFormationSearch, PtActionButtonProc, kPtActionSearch, nullptr);
        if (parties) {
            const HFrame members =
                FrCreate(frame, kMembersStyle, kPtFormationMembers, PtFormationMembersProc, 0, nullptr);
            FrPushProc(members, UiCtlPanelProc, 0);
            FrCreate(frame, 0, kPtFormationKick, PtActionButtonProc, kPtActionKick, nullptr);
            FrCreate(frame, 0, kPtFormationLeave, PtActionButtonProc, kPtActionLeave, nullptr);
            const HFrame join = FrCreate(frame, 0, kPtFormationJoin, PtJoinProc, 0, nullptr);
            FrPushProc(join, UiCtlPanelProc, 0);
            FrCreate(frame, kDividerStyle, kPtFormationDivider, UiCtlSeparatorProc, 0, nullptr);
            for (const uint32_t code : {uint32_t(UI_MSG_FORMATION), uint32_t(UI_MSG_PARTY_STATE_BIT4),
                                        uint32_t(UI_MSG_PARTY_LEADER_CHANGED)})
                FrRegisterMsg(frame, code);
            // The join list starts hidden and shows with its first request.
            FrShow(FrGetChild(frame, kPtFormationJoin), 1);
            FrShow(FrGetChild(frame, kPtFormationDivider), 1);
            // ShowJoinList does nothing when the visibility already matches. The two were shown
            // just before, so that this call really hides them and reports the height to the
            // parent.
            ShowJoinList(0);
        }
        RefreshStart();
        RefreshMode();
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kPtFormationStart:
            if (n.code == kCtlNotifyClicked)
                StartClicked();
            break;
        case kPtFormationKick:
        case kPtFormationLeave:
            // The kick and leave buttons show and hide themselves; the page passes the news up
            // because its desired height counts only visible children.
            if (n.code == kPtNotifyShownChanged)
                FrNotifyParent(frame, kPtFormationNotifySize, 0, nullptr);
            break;
        case kPtFormationMembers:
            if (n.code == kPtMembersNotifySelection) {
                if (const HFrame kick = FrGetChild(frame, kPtFormationKick))
                    FrSendMsg(kick, kPtActionSelect, n.data, nullptr);
            } else if (n.code == kPtMembersNotifySize) {
                FrNotifyParent(frame, kPtFormationNotifySize, 0, nullptr);
            }
            break;
        case kPtFormationJoin:
            // The data is the number of rows: 0 hides the list and any other number shows it.
            if (n.code == kPtJoinNotifyRows)
                ShowJoinList(uint32_t(n.data));
            break;
        case kPtFormationBoxRequest:
        case kPtFormationBoxSmallParty:
            // Both boxes lead to the same request and differ in its argument: 0 after the answer
            // box, 1 after the small-party question, which matches a start click that needed no
            // question. Other notifications of the boxes start nothing.
            if (n.code == kBoxNotifyConfirmed)
                StartRequest(n.childId == kPtFormationBoxRequest ? 0 : 1);
            break;
        default:
            break;
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        // The three page kinds are tested in order: a map without parties comes first, then a
        // visible join list, then the plain page.
        case kPtFormationState:
            if (out)
                *static_cast<uint32_t *>(out) = !PtMapAllowsParty()     ? kPtFormationPageNoParty
                                                : JoinListShown()        ? kPtFormationPageJoinList
                                                                         : kPtFormationPagePlain;
            return true;
        case kPtFormationMembersHeight:
            if (out)
                *static_cast<float *>(out) = GmCtlMeasuredIn(FrGetChild(frame, kPtFormationMembers), Width()).h;
            return true;
        case kPtFormationMapChoice:
            MapChoice(UiArg<kPtFormationMapChoice>(value));
            return true;
        case kPtFormationMissionWindow:
            // An open mission window keeps the start button disabled; the message with 0 frees it
            // again.
            SetFlag(kWaiting, UiArg<kPtFormationMissionWindow>(value));
            RefreshStart();
            return true;
        case UI_MSG_FORMATION:
        case UI_MSG_PARTY_STATE_BIT4:
            RefreshMode();
            return false;
        case UI_MSG_PARTY_LEADER_CHANGED:
            RefreshStart();
            RefreshMode();
            return false;
        case UI_MSG_PARTY_LAUNCHED: {
            const uintptr_t *record = UiArg<UI_MSG_PARTY_LAUNCHED>(value);
            // A waiting entry choice is used now that the launch has gone through. The key is
            // cleared before the call, so a later launch does not enter the same battle again.
            // Without a key, a nonzero first word opens the battle window.
            if (m_key) {
                const uint32_t key = m_key;
                m_key = 0;
                PyCliBattleEnterByTournament(key);
            } else if (record && record[0]) {
                const uint32_t open = 1;
                FrPostUi<UI_MSG_PARTY_BATTLE_SHOW>(&open);
            }
            return false;
        }
        case UI_MSG_PARTY_REFUSED:
            // The launch the choice was waiting for did not happen, so the choice is dropped
            // together with the pending request.
            m_key = 0;
            SetFlag(kRequestPending, 0);
            RefreshStart();
            return false;
        case UI_MSG_PARTY_LOCK_CHANGED:
            SetFlag(kRequestPending, 0);
            RefreshStart();
            if (const HFrame search = FrGetChild(frame, kPtFormationSearch); ShowChanged(search, !PyCliIsPartyLocked()))
                Relayout(frame);
            RefreshMode();
            return false;
        case UI_MSG_PARTY_FORMATION_LISTS:
            // The lists have arrived, so the request is answered, but the choice among them is
            // still open: waiting stays set until MapChoice or the mission window's message clears
            // it. The lists go up to the parent untouched.
            SetFlag(kWaiting, 1);
            SetFlag(kRequestPending, 0);
            RefreshStart();
            FrNotifyParent(frame, kPtFormationNotifyQueue, value, nullptr);
            return false;
        case UI_MSG_PARTY_BATTLE_RESULT:
            BattleResult(UiArg<UI_MSG_PARTY_BATTLE_RESULT>(value));
            return false;
        case UI_MSG_MISSION_STATUS_CONFIRM:
            EntryChoice(UiArg<UI_MSG_MISSION_STATUS_CONFIRM>(value));
            return false;
        default:
            return false;
        }
    }
    // Each placed part cuts its space from what remains: the mode selector from the top, then the
    // join list, the divider and the buttons from the bottom up, with the search button lowest and
    // kick highest. The members come last because they fill the rest.
    void OnArranged(const FrArrangedMsg &a) override {
        // Half a line of text is the gap around the parts, so it grows with the font: a height of
        // 16 gives gaps of 8.
        const float h = FrGetFontHeight(frame) * 0.5f;
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        if (const HFrame mode = Shown(kPtFormationMode)) {
            FrRectInset(kFrPlaceTop, &r, h);
            FrRectPlace(mode, kPlaceTopCut, &r, nullptr);
        }
        if (JoinListShown()) {
            FrRectInset(kFrPlaceBottom, &r, h);
            FrRectPlace(FrGetChild(frame, kPtFormationJoin), kPlaceBottomLeft, &r, nullptr);
            FrRectInset(kFrPlaceBottom, &r, h);
            if (const HFrame divider = FrGetChild(frame, kPtFormationDivider))
                FrRectPlace(divider, kPlaceAcross, &r, nullptr);
        }
        for (const uint32_t id : {kPtFormationSearch, kPtFormationStart, kPtFormationLeave, kPtFormationKick})
            if (const HFrame button = Shown(id)) {
                FrRectPlacement place{kMinWidthExact, kMinButtonWidth, 0, 0, 0, 0, 0};
                FrRectPlace(button, kPlaceButton, &r, &place);
            }
        if (const HFrame members = Shown(kPtFormationMembers))
            FrRectPlace(members, kPlaceFill, &r, nullptr);
    }
    // Adds up the same visible parts and gaps as OnArranged, and the two must stay in step. With a
    // half line of 8, a join list of 100 and a divider of 4 add 16 + 104 = 120.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float h = FrGetFontHeight(frame) * 0.5f;
        float width = m.width, height = 0;
        auto add = [&](uint32_t id, float minWidth) {
            if (const HFrame child = Shown(id)) {
                const FrSize size = GmCtlMeasuredIn(child, m.width);
                width = std::max(width, std::max(size.w, minWidth));
                height += size.h;
            }
        };
        if (Shown(kPtFormationMode))
            height += h;
        add(kPtFormationMode, kMinButtonWidth);
        if (JoinListShown()) {
            height += 2 * h;
            add(kPtFormationJoin, 0);
            add(kPtFormationDivider, 0);
        }
        for (const uint32_t id : {kPtFormationSearch, kPtFormationStart, kPtFormationLeave, kPtFormationKick})
            add(id, kMinButtonWidth);
        add(kPtFormationMembers, 0);
        *m.desired = {width, height};
    }

private:
    // Gives 0 for a child that does not exist and for a hidden one, so layout treats both alike.
    HFrame Shown(uint32_t id) const {
        const HFrame child = FrGetChild(frame, id);
        return child && FrIsVisible(child) ? child : 0;
    }
    bool JoinListShown() const { return Shown(kPtFormationJoin) != 0; }
    float Width() const {
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        return size.w;
    }
    void SetFlag(uint32_t bit, uint32_t on) { m_flags = on ? m_flags | bit : m_flags & ~bit; }

    // Safe to call on maps without the start button, where it returns at once. The button's text
    // is set only while it shows.
    void RefreshStart() {
        const HFrame start = FrGetChild(frame, kPtFormationStart);
        if (!start)
            return;
        const uint32_t shown = Leads();
        if (ShowChanged(start, shown))
            Relayout(frame);
        FrEnable(start, m_flags & (kWaiting | kRequestPending) ? 0 : 1);
        if (shown)
            CtlBtnSetText(start, TextEncodeId(StartTextOfMap()));
    }
    // The selector exists only while the character has the mode option: it is made when the option
    // appears and destroyed when it goes. Otherwise it is enabled for the leader of an unlocked
    // party and told to read the mode again.
    void RefreshMode() {
        HFrame mode = FrGetChild(frame, kPtFormationMode);
        if (!ChCliHasPartyModeOption()) {
            if (mode) {
                FrDestroy(mode);
                Relayout(frame);
            }
            return;
        }
        if (!mode) {
            mode = FrCreate(frame, 0, kPtFormationMode, PtModeSelectorProc, 0, nullptr);
            Relayout(frame);
        }
        FrEnable(mode, Leads());
        FrSendMsg(mode, kPtModeSelectorRelabel, 0, nullptr);
    }
    void ShowJoinList(uint32_t shown) {
        const HFrame join = FrGetChild(frame, kPtFormationJoin), divider = FrGetChild(frame, kPtFormationDivider);
        // Any row count above 0 is taken as 1, so going from 2 rows to 3 does not count as a
        // change and sends no notification.
        if (!join || (FrIsVisible(join) ? 1u : 0u) == (shown ? 1u : 0u))
            return;
        FrShow(join, shown ? 1 : 0);
        if (divider)
            FrShow(divider, shown ? 1 : 0);
        Relayout(frame);
        const float width = Width();
        const float height =
            GmCtlMeasuredIn(join, width).h + (divider ? GmCtlMeasuredIn(divider, width).h : 0.0f);
        // The height of list and divider is reported on hiding too, so the parent can take back
        // what it added. The gaps are not included. The float travels as its bits, 1.0f as
        // 0x3F800000, and the receiver must cast the bits back rather than convert the number.
        FrNotifyParent(frame, kPtFormationNotifyJoinList, uintptr_t(std::bit_cast<uint32_t>(height)), nullptr);
    }
    void Box(uint32_t id, TextString text) {
        // At most one box of an id exists: a newer text replaces the box still open.
        if (const HFrame old = FrGetChild(frame, id))
            FrDestroy(old);
        const HFrame box = FrCreate(frame, kBoxStyle, id, UiCtlMsgBoxProc, reinterpret_cast<uintptr_t>(text), nullptr);
        if (!box)
            return;
        FrPushProc(box, UiCtlDlgProc, 0);
        FrSendMsg(box, kBoxMsgFirstButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextOk)), nullptr);
        FrSendMsg(box, kBoxMsgSecondButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextCancel)), nullptr);
    }
    void StartClicked() {
        const uint32_t flags = MapFlags();
        const MissionDef *map = Map();
        const uint32_t size = PtPartySize(kOwnParty);
        // The question needs the map's data, the asking bit, no suppressing bit and a party below
        // the minimum: with a minimum of 4, a party of 2 is asked and one of 4 goes straight to
        // the request. The request itself waits for the box to be confirmed.
        if (map && (flags & kFlagAsksSmallParty) && !(flags & kFlagNeverAsks) && size < map->partyMin) {
            Box(kPtFormationBoxSmallParty,
                TextEncodeIdParams(kTextSmallParty,
                                   {{1, TextEncodeId(map->nameId)}, {2, map->partySize}, {3, size}}));
            return;
        }
        StartRequest(1);
    }
    // Picks the request by the kind of map and sets the bit whose answer will free the button. The
    // argument is used only by the mission request in the last branch.
    void StartRequest(uint32_t a) {
        if (PtMapIsOutpostMission()) {
            SetFlag(kRequestPending, 1);
            // On an outpost mission the same button starts and takes back the launch, depending on
            // the state bit.
            if (PyCliGetStateBit6())
                PyCliSendLaunchCancel();
            else
                PyCliSendLaunch();
        } else if (MapFlags() & kFlagQueue) {
            // With the hold, request 170 goes out instead of the lists. Asking for the lists sets
            // waiting rather than pending, since their arrival still leaves a choice to make.
            if (PyCliTestMatchHold()) {
                SetFlag(kRequestPending, 1);
                PyCliRequest170();
            } else {
                SetFlag(kWaiting, 1);
                PyCliRequestFormationLists();
            }
        } else {
            SetFlag(kRequestPending, 1);
            if (PyCliTestMatchHold())
                PyCliRequest170();
            else
                PyCliRequestMission(kNoMap, 0, a);
        }
        // Comes after the flags are set, so the button is disabled at once and a second click
        // cannot send the request twice.
        RefreshStart();
    }
    // The answer of the selection window: a map number and a second word, both passed on in the
    // mission request. A refused choice changes no flag.
    void MapChoice(const uint32_t *choice) {
        if (!choice || choice[0] >= kNoMap) {
            LogRateLimited(2, __FILE__, __LINE__, "PtFormation: a map choice without a map");
            return;
        }
        SetFlag(kWaiting, 0);
        SetFlag(kRequestPending, 1);
        PyCliRequestMission(choice[0], choice[1], 0);
        RefreshStart();
    }
    // The party client posts no text for some success answers: no box then.
    void BattleResult(const uintptr_t *record) {
        // Done before the checks below, so the button is freed even by an answer that shows no
        // box.
        SetFlag(kRequestPending, 0);
        RefreshStart();
        if (!record || !PyCliGetOwnPartyFlag() || record[1] == kBattleResultShowsNoBox)
            return;
        const auto *text = reinterpret_cast<const char16_t *>(record[2]);
        // The box takes an encoded text, so a plain or empty string is logged and not shown.
        if (!text || !*text || !TextIsEncoded(text)) {
            LogRateLimited(2, __FILE__, __LINE__, "PtFormation: a party answer %u without its text",
                           uint32_t(record[0]));
            return;
        }
        Box(kPtFormationBoxRequest, text);
    }
    // If the state bit is already set, the battle is entered at once and the battle window closed.
    // Otherwise the key is kept and the launch is started as if the button had been clicked;
    // UI_MSG_PARTY_LAUNCHED then uses the key.
    void EntryChoice(const uint32_t *record) {
        if (!record)
            return;
        if (PyCliGetStateBit6()) {
            PyCliBattleEnterByTournament(record[0]);
            const uint32_t close = 0;
            FrPostUi<UI_MSG_PARTY_BATTLE_SHOW>(&close);
            return;
        }
        // Must be set before StartClicked, so that the key is there when the launch is answered.
        m_key = record[0];
        if (FrGetChild(frame, kPtFormationStart))
            StartClicked();
    }

    // The chosen battle waiting for the launch; 0 means none, and a launch or a refusal clears it.
    uint32_t m_key = 0;
    uint32_t m_flags = 0;
};

}  // namespace pt_formation

uint32_t PtFormationStartText() {
    return pt_formation::StartTextOfMap();
}

// Keeps the pointer and not a copy, so the services must outlive their use here. Null is allowed:
// there is then no selected agent and no search button.
void PtFormationSetServices(const PtFormationServices *services) {
    pt_formation::g_services = services;
}

uintptr_t PtFormationMembersProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_formation::PtFormationMembers, PtFormationMembersProc>(msg, value, out);
}

uintptr_t PtFormationProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_formation::PtFormation, PtFormationProc>(msg, value, out);
}
