// The posse roster. Members are agent dolls with child ids agent +
// 0x1000000, placeholders children 0..7 kept after the members; the cells
// are laid from the left, at most 45 wide and half as high again.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Game/Hud/GmAgentDollApi.h"
#include "Game/Hud/GmDollApi.h"
#include "Game/Hud/GmPosseRosterApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace gm_posse {

// Keeps a row of dolls in step with the player's part of the party. Rebuild makes the members anew
// from the party list, while the added and removed messages change one member; each path ends in
// Refill, which tops the row up with placeholders. Counts and layout are read from the live child
// frames, so there is no second list to keep in step. Select recolours the dolls, tells the parent
// and writes the shared selection; the message it posts brings the other rosters through the same
// method, where an unchanged agent returns at once.
constexpr uint32_t kMemberStyle = 0x7300, kPlaceholderStyle = 0x3300;
constexpr uint32_t kPlaceCells = 0x94, kPlaceExact = 9;
constexpr uint32_t kPortraitZoomView = 14;
constexpr uint32_t kPortraitView = 3;
constexpr float kCellHeight = 1.5f;

// The selection the rosters share and how many rosters exist.
struct Shared {
    uint32_t selected = 0;
    uint32_t rosters = 0;
};
Shared g_shared;

bool IsMemberId(uint32_t id) {
    // Agent 0x2A has child id 0x100002A, and the largest agent, 0xFFFFFF, gives 0x1FFFFFF, still
    // under the upper bound. Members therefore can't collide with placeholders 0..7.
    return id >= kGmPosseMemberBase && id < 2 * kGmPosseMemberBase;
}
bool IsCellId(uint32_t id) {
    return IsMemberId(id) || id < kGmPosseSlots;
}

// The record lies on the stack and goes by address, so it is valid just for the length of the
// send. New dolls get their first colour with snap 1; a change of selection uses 0.
void Pedestal(HFrame doll, uint32_t colour, uint32_t snap) {
    const GmDollPedestalColour c{colour, snap};
    FrSendMsg(doll, kGmAgentDollMsgPedestal, reinterpret_cast<uintptr_t>(&c), nullptr);
}
void PortraitMouse(HFrame doll) {
    const GmDollMouseRecord m{0, 0, kPortraitZoomView};
    FrSendMsg(doll, kGmAgentDollMsgMouse, reinterpret_cast<uintptr_t>(&m), nullptr);
}

class CGmPosseRoster : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmPosseRoster";

    uint32_t selected = 0;

    void OnCreate(uintptr_t) override {
        // The first roster seeds the selection from the controlled character; later ones raise the
        // count and take up what is already shared.
        if (g_shared.rosters++ == 0) {
            g_shared.selected = ChCliGetControlledAgentId();
            // A window may open while no character is controlled (between
            // maps): its roster shows empty cells rather than stop the game.
            if (!g_shared.selected)
                LogPrintf(1, "GmPosseRoster: a roster made without a controlled character");
        }
    }

    void OnInitialize() {
        // Must come before Rebuild: Add compares each agent with selected to highlight it, and
        // Rebuild replaces a selection that is no longer a member.
        selected = g_shared.selected;
        Rebuild();
        FrRegisterMsg(frame, UI_MSG_PARTY_OWN_SET);
        FrRegisterMsg(frame, UI_MSG_PARTY_HENCHMAN_ADDED);
        FrRegisterMsg(frame, UI_MSG_PARTY_HENCHMAN_REMOVED);
        FrRegisterMsg(frame, UI_MSG_POSSE_SELECTION_CHANGED);
    }

    void OnDestroy() override {
        ASSERTMSG(g_shared.rosters, "GmPosseRoster: more rosters destroyed than made");
        if (--g_shared.rosters == 0)
            g_shared.selected = 0;
    }

    void OnNotifyChild(FrNotifyRecord &r) override {
        if (!IsMemberId(r.childId))
            return;
        if (r.code == kGmAgentDollNotifyPress) {
            const auto *mouse = reinterpret_cast<const uint32_t *>(r.data);
            // A press counts if its record's first word is 0; taking the base off the child id
            // gives back the agent.
            if (mouse && mouse[0] == 0)
                Select(r.childId - kGmPosseMemberBase);
        } else if (r.code == kGmAgentDollNotifyHover) {
            FrSendMsg(r.sender, kGmAgentDollMsgHover, r.data ? 1 : 0, nullptr);
        }
    }

    void OnArranged(const FrArrangedMsg &a) override {
        // The width is shared among the live cells: 320 for 8 cells gives 40 by 60, while 400
        // would give 50 and is held to 45 by 67.5.
        const float cell = Cell(a.right - a.left);
        FrRectF r{0, 0, a.right - a.left, a.top - a.bottom};
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c)) {
            // The same filter as in Cells; if the two differed, the cell width would be worked out
            // for another number of cells than are placed.
            if (FrIsDestroying(c) || !IsCellId(uint32_t(FrGetChildId(c))))
                continue;
            FrRectPlacement p{kPlaceExact, cell, kCellHeight * cell, 0, 0, 0, 0};
            FrRectPlace(c, kPlaceCells, &r, &p);
        }
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float cell = Cell(m.width);
        *m.desired = {float(Cells()) * cell, kCellHeight * cell};
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmPosseRosterGetSelected:
            if (out)
                *static_cast<uint32_t *>(out) = selected;
            return true;
        case kGmPosseRosterSelect:
            Select(UiArg<kGmPosseRosterSelect>(value));
            return true;
        case UI_MSG_PARTY_OWN_SET:
            Rebuild();
            return false;
        case UI_MSG_PARTY_HENCHMAN_ADDED:
            // Word 1 is the address of the henchman's record here, so it is tested before it is
            // read. Henchmen of other players in the party are passed over.
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_HENCHMAN_ADDED>(value); w && w[0] == 0 && w[1]) {
                const auto &h = *reinterpret_cast<const PartyHenchman *>(w[1]);
                if (h.ownerPlayer == MsCliGetOwnPlayerNumber()) {
                    Add(h.agentId);
                    Refill();
                }
            }
            return false;
        case UI_MSG_PARTY_HENCHMAN_REMOVED:
            // Unlike the added message, this one carries the agent id itself in word 1 and the
            // owner in word 2.
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_HENCHMAN_REMOVED>(value);
                w && w[0] == 0 && uint32_t(w[2]) == MsCliGetOwnPlayerNumber())
                Leave(uint32_t(w[1]));
            return false;
        case UI_MSG_POSSE_SELECTION_CHANGED:
            // In the roster that posted the message the two values agree already, so nothing
            // happens there.
            Select(g_shared.selected);
            return false;
        default:
            return false;
        }
    }

private:
    // A frame on its way out counts as absent. Rebuild depends on this: it destroys the members
    // and adds the same agents again in one pass, and Add would otherwise refuse them as
    // duplicates.
    HFrame Child(uint32_t id) const {
        const HFrame c = FrGetChild(frame, int32_t(id));
        return c && !FrIsDestroying(c) ? c : 0;
    }
    HFrame Member(uint32_t agent) const {
        // The range is checked before the base is added, because the sum could wrap: agent
        // 0xFF000003 would become child 3, a placeholder.
        return agent && agent <= kGmPosseMaxAgent ? Child(agent + kGmPosseMemberBase) : 0;
    }
    uint32_t Members() const {
        uint32_t n = 0;
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c))
            n += !FrIsDestroying(c) && IsMemberId(uint32_t(FrGetChildId(c)));
        return n;
    }
    uint32_t Cells() const {
        uint32_t n = 0;
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c))
            n += !FrIsDestroying(c) && IsCellId(uint32_t(FrGetChildId(c)));
        return n;
    }
    float Cell(float width) const {
        const uint32_t n = Cells();
        // Without cells the width is 0, which avoids a division by zero; a negative width is
        // raised to 0 first.
        return n ? std::min(std::max(width, 0.0f) / float(n), kGmPosseWidestCell) : 0.0f;
    }

    void Add(uint32_t agent) {
        // The heroes' and henchmen's ids are the server's: a member's child
        // id holds 24 bits of agent.
        if (!agent || agent > kGmPosseMaxAgent) {
            LogPrintf(2, "GmPosseRoster: agent %u cannot be a member (ids 1..0xFFFFFF); no portrait", agent);
            return;
        }
        if (Member(agent)) {
            LogPrintf(1, "GmPosseRoster: agent %u is a member already", agent);
            return;
        }
        const HFrame doll = FrCreate(frame, kMemberStyle, agent + kGmPosseMemberBase, GmAgentDollProc, 0, nullptr);
        if (!doll)
            return;
        FrSendMsg(doll, kGmAgentDollMsgAgent, agent, nullptr);
        PortraitMouse(doll);
        const GmDollViewRecord view{kPortraitView, 1};
        FrSendMsg(doll, kGmAgentDollMsgView, reinterpret_cast<uintptr_t>(&view), nullptr);
        Pedestal(doll, kGmPosseMemberColour, 1);
        // A selected member made anew, as in Rebuild, gets its highlight here, since Select would
        // return early for an unchanged agent.
        if (agent == selected) {
            Pedestal(doll, kGmPosseSelectedColour, 0);
            FrSendMsg(doll, kGmAgentDollMsgSelected, 1, nullptr);
        }
    }

    void Leave(uint32_t agent) {
        const HFrame doll = Member(agent);
        if (!doll) {
            LogPrintf(1, "GmPosseRoster: agent %u left without a portrait", agent);
            return;
        }
        // The selection moves to the controlled character before the doll is destroyed, so the row
        // isn't left pointing at a member who has gone. Refill then no longer counts the dying
        // doll and fills its place.
        if (agent == selected)
            Select(ChCliGetControlledAgentId());
        FrDestroy(doll);
        Refill();
    }

    // The placeholders up to eight cells, after the members.
    void Refill() {
        const uint32_t m = Members();
        // With 3 members 5 placeholders are owed: children 0..4 are kept or made and 5..7
        // destroyed. With 8 or more members none is owed and all of them go.
        uint32_t owed = m < kGmPosseSlots ? kGmPosseSlots - m : 0;
        for (uint32_t i = 0; i < kGmPosseSlots; ++i) {
            HFrame p = Child(i);
            if (!owed) {
                if (p)
                    FrDestroy(p);
                continue;
            }
            if (!p) {
                p = FrCreate(frame, kPlaceholderStyle, i, GmAgentDollProc, 0, nullptr);
                // A failed creation leaves owed as it was, so a later index can still make up the
                // number.
                if (!p)
                    continue;
                PortraitMouse(p);
                Pedestal(p, kGmPossePlaceholderColour, 1);
            }
            // Kept placeholders are moved too; a member created after them would otherwise stand
            // behind them in the row.
            FrSetSiblingPos(p, 1, 0);
            --owed;
        }
        FrInvalidateSize(frame);
    }

    void Rebuild() {
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c;) {
            // The next sibling is read before c is destroyed, so the walk doesn't depend on a
            // frame that is going away.
            const HFrame next = FrGetRelative(frame, kFrRelSiblingNext, c);
            if (!FrIsDestroying(c) && IsMemberId(uint32_t(FrGetChildId(c))))
                FrDestroy(c);
            c = next;
        }
        const uint32_t own = MsCliGetOwnPlayerNumber();
        const uint32_t player = ChCliPlayerGetAgentId(own);
        if (player)
            Add(player);
        const uint32_t party = PyCliGetOwnPartyId();
        const uint32_t count = PyCliPartyGetHenchmanCount(party);
        for (uint32_t i = 0; i < count; ++i) {
            const PartyHenchman *h = PyCliPartyGetHenchman(party, i);
            ASSERTMSG(h, "GmPosseRoster: a missing entry of the party's list");
            if (h && h->ownerPlayer == own)
                Add(h->agentId);
        }
        // Runs after the members are added, so a selection that is still present survives the
        // rebuild. Otherwise the player's own character takes over, for the other rosters as well.
        if (!Member(selected))
            Select(player);
        Refill();
    }

    void Select(uint32_t agent) {
        if (agent == selected)
            return;
        const uint32_t previous = selected;
        // Set before the parent is told, so a parent that asks for the selection from its handler
        // gets the new member.
        selected = agent;
        // A first selection, from 0, is highlighted and shared but not reported to the parent.
        if (previous) {
            FrNotifyParent(frame, kGmPosseRosterSelected, agent, nullptr);
            if (const HFrame old = Member(previous)) {
                Pedestal(old, kGmPosseMemberColour, 0);
                FrSendMsg(old, kGmAgentDollMsgSelected, 0, nullptr);
            }
        }
        if (const HFrame now = Member(agent)) {
            Pedestal(now, kGmPosseSelectedColour, 0);
            FrSendMsg(now, kGmAgentDollMsgSelected, 1, nullptr);
        }
        // A roster that is following the shared value finds it equal and posts nothing, which ends
        // the round of messages.
        if (g_shared.selected != agent) {
            g_shared.selected = agent;
            FrPostUi<UI_MSG_POSSE_SELECTION_CHANGED>();
        }
    }
};

}  // namespace gm_posse

uint32_t GmPosseRosterSharedSelection() {
    return gm_posse::g_shared.selected;
}

uintptr_t GmPosseRosterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_posse::CGmPosseRoster, GmPosseRosterProc>(msg, value, out);
}
