// The party roster: one party's players (with their heroes), henchmen,
// pets and other allied agents, and in an outpost the parties it invited
// or, in the join-request mode, the parties asking to join. It follows the
// party client's broadcasts row by row, keeps one selection, and tells its
// parent when it has its first counted row and when it loses its last.
#include <algorithm>

#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliPet.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/PtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"

namespace pt_roster {

constexpr uint32_t kListStyle = 0x300, kHeaderStyle = 0x2300, kCaptionStyle = 0x2300;
constexpr uint32_t kTextAgents = 56559, kTextPets = 51862;
constexpr uint32_t kFlagWord = 4, kFlagListed = 0x400, kFlagMinion = 0x100 | 0x4000;
constexpr uint32_t kMouseTake = 17, kMouseAll = ~0u;
// Size of m_counts, which is indexed by selection kind. Count ignores a kind at or above it, so a
// new kind with a larger value needs this raised before it is counted.
constexpr uint32_t kKinds = 10;
constexpr float kCaptionInset = 8.0f, kCaptionGap = 2.0f, kCaptionDimAlpha = 0.7f;
// List ids are also child ids of the roster and start at 0, so the loops over lists use this as an
// inclusive bound. They pass over ids for which no list was created.
constexpr uint32_t kLastList = kPtRosterInvitations;

// The row starts at 0 and the call's result is not looked at, so an empty list reads as "no row".
// ClearHenchmen and the loops over rows rely on that.
HFrame First(HFrame list) {
    HFrame row = 0;
    CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, nullptr);
    return row;
}

// The neighbour is looked up by the row's child id, which is its key in the list, so the row must
// still stand when this is called. After the last row the result is 0.
HFrame Next(HFrame list, HFrame row) {
    HFrame next = 0;
    CtlFrameListGetRowRelative(list, kCtlRowNext, uint32_t(FrGetChildId(row)), &next, nullptr);
    return next;
}

void SetMouse(HFrame f, uint32_t e) {
    FrSetMouseFlags(f, e ? kMouseTake : 0, e ? 0 : kMouseAll);
}

// A negative size becomes 0. A caption in a roster 5 wide would otherwise get 5 - 8 = -3 as its
// width.
void Place(HFrame child, float x, float y, float w, float h) {
    const FrPoint at{x, y};
    const FrSize size{std::max(w, 0.0f), std::max(h, 0.0f)};
    FrSetRect(child, &at, &size);
}

// An agent without character data yields 0. In AddAgent that fails the filter when
// kPtRosterFiltered is set, and otherwise lets the agent through the minion test.
uint32_t FlagWord(uint32_t agent) {
    const uint32_t *data = ChCliAgentGetCharData(agent);
    return data ? data[kFlagWord] : 0;
}

// The header above a list, 0 for a list without one.
uint32_t HeaderOf(uint32_t list) {
    if (list == kPtRosterPets)
        return kPtRosterPetsHeader;
    return list == kPtRosterAgents ? uint32_t(kPtRosterAgentsHeader) : 0u;
}

// A row's child id in its list is its key: player number, agent id or party id. Broadcasts,
// selection and removal therefore find rows with FrGetChild, and the roster keeps no row table of
// its own. What it does keep is the selection, the counts per kind and a changed flag.
class PtRoster : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtRoster";

    // The attached word is itself a pointer to the party id, hence the two steps. The id is copied
    // here, and a missing word or pointer leaves the party at 0.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *party = word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
        m_party = party ? *party : 0;
    }
    // Lists and headers are created before any row is added, because AddRow drops a row whose list
    // does not exist.
    void OnInitialize() {
        const bool requests = JoinRequests();
        if (!requests) {
            // These four lists do not exist in the join-request mode. Code that looks one up must
            // accept a frame of 0.
            for (const uint32_t id : {kPtRosterPlayers, kPtRosterHenchmen, kPtRosterPets, kPtRosterAgents})
                FrCreate(frame, kListStyle, id, CtlFrameListProc, 0, nullptr);
            for (const uint32_t list : {kPtRosterPets, kPtRosterAgents}) {
                const uint32_t text = list == kPtRosterPets ? kTextPets : kTextAgents;
                const HFrame header = FrCreate(frame, kHeaderStyle, HeaderOf(list), UiCtlGroupHeaderProc,
                                               reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
                FrSendMsg(header, kUiGroupHeaderMsgSetOpen, UiWord<kUiGroupHeaderMsgSetOpen>(1), nullptr);
                // A header starts hidden because its list is empty. AddAgent shows it with a row,
                // and RemoveAgent hides it again when the last row goes.
                FrShow(header, 0);
            }
        }
        if (FrTestStyle(frame, kPtRosterCaption)) {
            const HFrame caption = FrCreate(frame, kCaptionStyle, kPtRosterCaptionText, CtlTextMlProc, 0, nullptr);
            // Teams have names only in a team instance.
            if (MsCliGetInstanceType() == 1)
                CtlTextMlSetText(caption, PtTeamCaption(m_party));
            if (FrTestStyle(frame, kPtRosterCaptionDim))
                FrSetAlpha(caption, kCaptionDimAlpha);
        }
        // One list serves either direction: parties asking to join, or parties invited. The mode
        // picks which of the two is created.
        if (MsCliGetInstanceType() == 0) {
            const uint32_t list = requests ? kPtRosterRequests : kPtRosterInvitations;
            FrCreate(frame, kListStyle, list, CtlFrameListProc, 0, nullptr);
            CArray<uint32_t> ids;
            if (requests)
                PyCliGetIncomingRequests(&ids);
            else
                PyCliGetOutgoingRequests(&ids);
            for (uint32_t i = 0; i < ids.count; ++i)
                AddParty(list, ids[i]);
            // AddParty does not select anything, so the first request is selected here once the
            // list is filled. For a request that arrives later, OnMessage does the same when it is
            // the sole one.
            if (requests)
                if (const HFrame first = First(FrGetChild(frame, list)))
                    Select({kPtSelectRequest, 1, uint32_t(FrGetChildId(first))});
            FrRegisterMsg(frame, requests ? UI_MSG_PARTY_INCOMING_ADDED : UI_MSG_PARTY_OUTGOING_ADDED);
            FrRegisterMsg(frame, UI_MSG_PARTY_REQUEST_REMOVED);
        }
        // In the join-request mode the roster shows no members of its own, so it neither fills
        // those rows nor registers for the member broadcasts.
        if (requests)
            return;
        for (uint32_t i = 0, n = PyCliPartyGetPlayerCount(m_party); i < n; ++i)
            if (const PartyPlayer *p = PyCliPartyGetPlayer(m_party, i))
                AddPlayer(p);
        for (uint32_t i = 0, n = PyCliPartyGetHeroCount(m_party); i < n; ++i)
            if (const PartyHero *h = PyCliPartyGetHero(m_party, i))
                AddHenchman(h);
        for (uint32_t i = 0, n = PyCliPartyGetMinionCount(m_party); i < n; ++i)
            if (const uint32_t *agent = PyCliPartyGetMinion(m_party, i))
                AddAgent(*agent);
        for (const uint32_t code :
             {uint32_t(UI_MSG_PARTY_HERO_ADDED), uint32_t(UI_MSG_PARTY_HERO_REMOVED),
              uint32_t(UI_MSG_PARTY_HEROES_CLEARED), uint32_t(UI_MSG_PARTY_PLAYER_ADDED),
              uint32_t(UI_MSG_PARTY_PLAYER_REMOVED), uint32_t(UI_MSG_PARTY_MINION_ADDED),
              uint32_t(UI_MSG_PARTY_MINION_REMOVED)})
            FrRegisterMsg(frame, code);
    }
    // The lists get mouse flags while their rows are enabled or disabled as frames. Rows added
    // later take the roster's current state in AddRow.
    void OnEnableChanged(uintptr_t value) override {
        const uint32_t e = value ? 1 : 0;
        SetMouse(frame, e);
        if (const HFrame caption = FrGetChild(frame, kPtRosterCaptionText))
            SetMouse(caption, e);
        for (uint32_t id = 0; id <= kLastList; ++id)
            if (const HFrame list = FrGetChild(frame, id)) {
                SetMouse(list, e);
                for (HFrame row = First(list); row; row = Next(list, row))
                    FrEnable(row, e);
            }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // Headers come first because their data is an open flag that may be 0, and the test for
        // list notices below drops anything with no data.
        if ((n.childId == kPtRosterAgentsHeader || n.childId == kPtRosterPetsHeader) &&
            n.code == kFrNotifyFirstControl) {
            const uint32_t list = n.childId == kPtRosterPetsHeader ? kPtRosterPets : kPtRosterAgents;
            if (const HFrame l = FrGetChild(frame, list))
                FrShow(l, n.data ? 1 : 0);
            // Showing or hiding a list changes the height the roster asks for, so it has to be
            // measured and arranged again.
            Changed();
            return;
        }
        if (n.childId > kLastList || n.code != kFrNotifyFirstControl || !n.data)
            return;
        const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
        // The meaning of the row's data depends on the code: a pointer to a PtSelection for a
        // check, the agent id itself for a refile.
        if (row->code == kCtlNotifyChecked && row->data) {
            Select(*reinterpret_cast<const PtSelection *>(row->data));
        } else if (row->code == kPtRowNotifyRefile &&
                   (n.childId == kPtRosterPets || n.childId == kPtRosterAgents)) {
            // A pet changed: an agent filed as another agent may be a pet now.
            const uint32_t agent = uint32_t(row->data);
            const HFrame others = FrGetChild(frame, kPtRosterAgents), pets = FrGetChild(frame, kPtRosterPets);
            // Refiling is done just for an agent that stands among the other agents and not among
            // the pets. RemoveAgent has to come first, then AddAgent sorts the agent afresh; if it
            // is still no pet, it may return to the list it left.
            if (others && FrGetChild(others, int32_t(agent)) && !(pets && FrGetChild(pets, int32_t(agent)))) {
                RemoveAgent(agent);
                AddAgent(agent);
            }
        }
    }
    // Downward from the upper edge (y grows upward): the caption, then
    // lists 0 to 5, each under its header when that is shown.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth;
        // v is the lower edge of what has been placed so far. With a height of 100 and a caption
        // 18 high, the caption goes to y = 82, the gap takes v to 80, and a list 30 high then goes
        // to y = 50.
        float v = a.clientHeight;
        if (const HFrame caption = FrGetChild(frame, kPtRosterCaptionText)) {
            const float h = GmCtlMeasuredIn(caption, w - kCaptionInset).h;
            v -= h;
            Place(caption, 0, v, w - kCaptionInset, h);
            v -= kCaptionGap;
        }
        for (uint32_t id = 0; id <= kLastList; ++id) {
            const HFrame list = FrGetChild(frame, id);
            if (!list)
                continue;
            // Header and list are tested separately: a closed group keeps its header visible while
            // its list is hidden and takes no height.
            if (const uint32_t header = HeaderOf(id))
                if (const HFrame hf = FrGetChild(frame, header); hf && FrIsVisible(hf)) {
                    const float h = GmCtlMeasuredIn(hf, w).h;
                    v -= h;
                    Place(hf, 0, v, w, h);
                }
            if (FrIsVisible(list)) {
                const float h = GmCtlMeasuredIn(list, w).h;
                v -= h;
                Place(list, 0, v, w, h);
            }
        }
    }
    // This must add up the same parts as OnArranged, under the same visibility tests and at the
    // same widths, or the rows would not fit the height asked for. A caption of 18, its gap of 2
    // and a list of 30 give 50.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        float h = 0;
        // The caption is measured at the narrowed width it will be placed with, since wrapping at
        // another width could give another height.
        if (const HFrame caption = FrGetChild(frame, kPtRosterCaptionText))
            h += GmCtlMeasuredIn(caption, m.width - kCaptionInset).h + kCaptionGap;
        for (uint32_t id = 0; id <= kLastList; ++id) {
            const HFrame list = FrGetChild(frame, id);
            if (!list)
                continue;
            if (const uint32_t header = HeaderOf(id))
                if (const HFrame hf = FrGetChild(frame, header); hf && FrIsVisible(hf))
                    h += GmCtlMeasuredIn(hf, m.width).h;
            if (FrIsVisible(list))
                h += GmCtlMeasuredIn(list, m.width).h;
        }
        *m.desired = {m.width, h};
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kPtRosterMsgSelection:
            if (out)
                *static_cast<PtSelection *>(out) = m_selection;
            return true;
        // Reading the flag clears it, even when no out pointer is given. After one change a first
        // query gets 1 and a second gets 0.
        case kPtRosterMsgDirty:
            if (out)
                *static_cast<uint32_t *>(out) = m_changed;
            m_changed = 0;
            return true;
        default:
            break;
        }
        // Every message below carries words, the party (or the request) first.
        const uintptr_t *w = UiArg<UI_MSG_PARTY_HERO_ADDED>(value);
        if (!w)
            return false;
        // This test serves the member broadcasts. In the request broadcasts word 0 is the id of
        // the party to list or remove, so those cases do not use it.
        const bool ours = w[0] == m_party;
        switch (msg->id) {
        case UI_MSG_PARTY_HERO_ADDED:
            // In the added messages word 1 is a pointer to the member's record, so it is tested
            // for null. In the removed messages it is the row's key itself, and RemoveRow or
            // RemoveAgent copes with an unknown one.
            if (ours && w[1])
                AddHenchman(reinterpret_cast<const PartyHero *>(w[1]));
            break;
        case UI_MSG_PARTY_HERO_REMOVED:
            if (ours)
                RemoveRow(kPtRosterHenchmen, kPtSelectHenchman, uint32_t(w[1]));
            break;
        case UI_MSG_PARTY_HEROES_CLEARED:
            if (ours)
                ClearHenchmen();
            break;
        case UI_MSG_PARTY_PLAYER_ADDED:
            if (ours && w[1])
                AddPlayer(reinterpret_cast<const PartyPlayer *>(w[1]));
            break;
        case UI_MSG_PARTY_PLAYER_REMOVED:
            if (ours)
                RemoveRow(kPtRosterPlayers, kPtSelectPlayer, uint32_t(w[1]));
            break;
        case UI_MSG_PARTY_MINION_ADDED:
            if (ours && w[1])
                AddAgent(*reinterpret_cast<const uint32_t *>(w[1]));
            break;
        case UI_MSG_PARTY_MINION_REMOVED:
            if (ours)
                RemoveAgent(uint32_t(w[1]));
            break;
        case UI_MSG_PARTY_INCOMING_ADDED:
            // AddParty returns false for a request already listed, so a repeat does not select
            // again. If 42 arrives in an empty list the count becomes 1 and 42 is selected; if 57
            // follows, the count is 2 and the selection stays on 42.
            if (JoinRequests() && AddParty(kPtRosterRequests, uint32_t(w[0])) && m_counts[kPtSelectRequest] == 1)
                Select({kPtSelectRequest, 1, uint32_t(w[0])});
            break;
        case UI_MSG_PARTY_OUTGOING_ADDED:
            if (!JoinRequests())
                AddParty(kPtRosterInvitations, uint32_t(w[0]));
            break;
        case UI_MSG_PARTY_REQUEST_REMOVED:
            // Word 1 tells which list the request was in. A list that this mode did not create
            // makes RemoveRow return without effect.
            if (w[1] == 1 || w[1] == 3)
                RemoveRow(kPtRosterInvitations, kPtSelectInvitation, uint32_t(w[0]));
            else if (w[1] == 0 || w[1] == 2)
                RemoveRow(kPtRosterRequests, kPtSelectRequest, uint32_t(w[0]));
            break;
        default:
            return false;
        }
        // Broadcasts return false even when they were acted on; true is kept for the two queries
        // at the top.
        return false;
    }

private:
    bool JoinRequests() const { return FrTestStyle(frame, kPtRosterJoinRequests) != 0; }
    uint32_t RowStyle() const { return FrTestStyle(frame, kPtRosterRowStyles); }
    // Marks the roster for the next kPtRosterMsgDirty query and asks for both a new size and a new
    // layout, since a row added or removed affects both.
    void Changed() {
        m_changed = 1;
        FrInvalidateSize(frame);
        FrInvalidateLayout(frame);
    }
    // The server names the rows' keys: a key the list holds already, or one
    // a child id cannot carry, is logged and not listed again.
    HFrame AddRow(uint32_t listId, uint32_t kind, uint32_t key, uint32_t style, FrProc proc, uintptr_t param) {
        const HFrame list = FrGetChild(frame, listId);
        if (!list)
            return 0;
        // Child ids are signed, so a key such as 0x80000001 would turn negative, and 0 is refused
        // as no key. The duplicate test keeps one row per key, which lookups and counts depend on.
        if (!key || key > uint32_t(INT32_MAX) || FrGetChild(list, int32_t(key))) {
            LogRateLimited(2, __FILE__, __LINE__, "PtRoster: row %u of list %u is listed already or has no key", key,
                           listId);
            return 0;
        }
        const HFrame row = CtlFrameListAddRow(list, style, key, proc, param);
        if (!row)
            return 0;
        // OnEnableChanged reaches just the rows that exist when it runs, so a new row must pick up
        // the present state here.
        FrEnable(row, FrIsEnabled(frame));
        // Pets and other agents come with kind 0. They are not counted and so do not affect the
        // parent's count notice.
        if (kind)
            Count(kind, 1);
        Changed();
        return row;
    }
    // The record is a local, so the address given to the row is good only until AddRow returns.
    void AddPlayer(const PartyPlayer *player) {
        const PtPlayerRowRecord record{m_party, player};
        AddRow(kPtRosterPlayers, kPtSelectPlayer, player->playerNumber, RowStyle(), PtPlayerRowProc,
               reinterpret_cast<uintptr_t>(&record));
    }
    void AddHenchman(const PartyHero *henchman) {
        const PtRowRecord record{m_party, henchman};
        AddRow(kPtRosterHenchmen, kPtSelectHenchman, henchman->agentId, RowStyle(), PtHenchmanProc,
               reinterpret_cast<uintptr_t>(&record));
    }
    // The party id travels as the parameter itself, with no record behind it. The result tells the
    // caller whether a new row was really added.
    bool AddParty(uint32_t listId, uint32_t party) {
        const uint32_t kind = listId == kPtRosterRequests ? kPtSelectRequest : kPtSelectInvitation;
        return AddRow(listId, kind, party, listId == kPtRosterRequests ? kPtPartyEntryRequest : 0, PtPartyEntryProc,
                      party) != 0;
    }
    // The order of tests matters. The filter applies to pets too, but the pet test comes before
    // the minion flags: an agent with flag 0x100 is listed if it is a pet and dropped if it is
    // not.
    void AddAgent(uint32_t agent) {
        const uint32_t flags = FlagWord(agent);
        if (FrTestStyle(frame, kPtRosterFiltered) && !(flags & kFlagListed))
            return;
        PetRecord pet{};
        uint32_t listId;
        if (ChCliPetGet(agent, &pet))
            listId = kPtRosterPets;
        else if (!(flags & kFlagMinion))
            listId = kPtRosterAgents;
        else
            return;
        const PtRowRecord record{m_party, &agent};
        // The header is shown only when a row was added, so a refused duplicate cannot bring up a
        // header over an empty list.
        if (AddRow(listId, 0, agent, RowStyle(), PtTeamAgentProc, reinterpret_cast<uintptr_t>(&record)))
            FrShow(FrGetChild(frame, HeaderOf(listId)), 1);
    }
    // Both lists are searched instead of asking ChCliPetGet again, because the answer may have
    // changed since the agent was filed. The search ends at the first row found.
    void RemoveAgent(uint32_t agent) {
        for (const uint32_t listId : {kPtRosterAgents, kPtRosterPets}) {
            const HFrame list = FrGetChild(frame, listId);
            const HFrame row = list && agent <= uint32_t(INT32_MAX) ? FrGetChild(list, int32_t(agent)) : 0;
            if (!row)
                continue;
            FrDestroy(row);
            if (!First(list))
                FrShow(FrGetChild(frame, HeaderOf(listId)), 0);
            Changed();
            return;
        }
    }
    // A key that is not listed is ignored without a log entry. The row is destroyed and the counts
    // brought up to date before the selection moves, so the parent's selection notice comes after
    // both.
    void RemoveRow(uint32_t listId, uint32_t kind, uint32_t key) {
        const HFrame list = FrGetChild(frame, listId);
        const HFrame row = list && key && key <= uint32_t(INT32_MAX) ? FrGetChild(list, int32_t(key)) : 0;
        if (!row)
            return;
        // The next request is found while the old one still stands.
        HFrame next = 0;
        if (kind == kPtSelectRequest)
            next = Next(list, row);
        FrDestroy(row);
        Count(kind, -1);
        Changed();
        if (m_selection.kind == kind && m_selection.key == key)
            DropSelection(kind, list, next);
        else if (kind == kPtSelectPlayer && m_selection.kind == kPtSelectHero && (m_selection.key >> 16) == key)
            DropSelection(kPtSelectHero, list, 0);
    }
    void ClearHenchmen() {
        const HFrame list = FrGetChild(frame, kPtRosterHenchmen);
        if (!list)
            return;
        int32_t removed = 0;
        // The first row is fetched anew each time, because a destroyed row cannot lead to its
        // neighbour.
        while (const HFrame row = First(list)) {
            FrDestroy(row);
            ++removed;
        }
        if (!removed)
            return;
        // One call takes off all removed rows together, so the parent hears at most one count
        // notice however many henchmen leave.
        Count(kPtSelectHenchman, -removed);
        Changed();
        if (m_selection.kind == kPtSelectHenchman)
            DropSelection(kPtSelectHenchman, list, 0);
    }
    // In the join-request mode a request stays selected while there is one.
    void DropSelection(uint32_t kind, HFrame list, HFrame next) {
        // The selection is emptied before Select runs, so Select does not try to tell a row that
        // is already gone. The parent gets one selection notice either way, from Select or from
        // the end of this method.
        m_selection = {};
        if (JoinRequests() && kind == kPtSelectRequest) {
            // No next row means the removed request was the last in the list, so the choice goes
            // back to the top. With 11, 12 and 13 listed, removing a selected 13 selects 11, and
            // removing a selected 11 selects 12.
            if (!next)
                next = First(list);
            if (next) {
                Select({kPtSelectRequest, 1, uint32_t(FrGetChildId(next))});
                return;
            }
        }
        FrNotifyParent(frame, kPtRosterNotifySelection, reinterpret_cast<uintptr_t>(&m_selection), nullptr);
    }
    void Count(uint32_t kind, int32_t n) {
        if (kind >= kKinds)
            return;
        // A removal larger than the count is refused whole, because the unsigned counters would
        // wrap to huge values and the notice at 0 would be missed.
        if (n < 0 && (m_counts[kind] < uint32_t(-n) || m_total < uint32_t(-n))) {
            LogRateLimited(1, __FILE__, __LINE__, "PtRoster: more rows of kind %u removed than counted", kind);
            return;
        }
        // A negative n is added as its unsigned equivalent and wraps to the right result: 5 +
        // uint32_t(-2) is 3.
        m_counts[kind] += uint32_t(n);
        m_total += uint32_t(n);
        // The total equals n just after adding n only if it was 0 before, so this marks the step
        // from empty to filled. Going from 1 to 2 sends nothing.
        if (n > 0 && m_total == uint32_t(n))
            FrNotifyParent(frame, kPtRosterNotifyCount, 1, nullptr);
        else if (n < 0 && m_total == 0)
            FrNotifyParent(frame, kPtRosterNotifyCount, 0, nullptr);
    }
    // Finds the row that shows a selection, or 0. A hero has no row of its own here: key
    // 0x00030007 leads to the row of player 3, which is then sent the full key.
    HFrame RowOf(const PtSelection &s) const {
        uint32_t listId = 0, key = s.key;
        switch (s.kind) {
        case kPtSelectHenchman: listId = kPtRosterHenchmen; break;
        case kPtSelectRequest: listId = kPtRosterRequests; break;
        case kPtSelectInvitation: listId = kPtRosterInvitations; break;
        case kPtSelectPlayer: listId = kPtRosterPlayers; break;
        case kPtSelectHero:
            listId = kPtRosterPlayers;
            key = s.key >> 16;
            break;
        default:
            return 0;
        }
        const HFrame list = FrGetChild(frame, listId);
        return list && key && key <= uint32_t(INT32_MAX) ? FrGetChild(list, int32_t(key)) : 0;
    }
    void Select(const PtSelection &s) {
        const bool current = m_selection.kind == s.kind && m_selection.key == s.key;
        // A row reporting that it was unchecked is heeded only while it is the current selection.
        // A late notice from the previous row therefore cannot clear the new one.
        if (!s.selected && !current)
            return;
        if (m_selection.selected) {
            // The old row gets a copy with selected set to 0, and it is told before the new row.
            // Selecting the same key again sends that row off and then on.
            PtSelection old = m_selection;
            old.selected = 0;
            if (const HFrame row = RowOf(old))
                FrSendMsg(row, kPtRowMsgSelection, reinterpret_cast<uintptr_t>(&old), nullptr);
        }
        if (s.selected) {
            const HFrame row = RowOf(s);
            if (!row) {
                LogRateLimited(2, __FILE__, __LINE__, "PtRoster: no row for selection %u/%u", s.kind, s.key);
                // When the row is missing the old selection has already been switched off, so the
                // roster is left with none, and the parent is still told below.
                m_selection = {};
            } else {
                m_selection = s;
                FrSendMsg(row, kPtRowMsgSelection, reinterpret_cast<uintptr_t>(&m_selection), nullptr);
            }
        } else {
            m_selection = {};
        }
        // The parent receives the address of the member itself, so what it reads there later is
        // whatever is selected by then. A cleared selection is all zero.
        FrNotifyParent(frame, kPtRosterNotifySelection, reinterpret_cast<uintptr_t>(&m_selection), nullptr);
    }

    uint32_t m_party = 0, m_changed = 0;
    PtSelection m_selection{};
    // m_total is the sum of these counts; Count changes both together, so that they stay in step.
    uint32_t m_counts[kKinds] = {};
    uint32_t m_total = 0;
};

}  // namespace pt_roster

uintptr_t PtRosterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_roster::PtRoster, PtRosterProc>(msg, value, out);
}
