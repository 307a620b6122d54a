// One player's row of the party roster: the name, the heroes the player
// took along as sub-rows, the assist button beside a player who called a
// target, and for the own player in an outpost the ready menu and the
// add-hero list. The hero sub-rows follow the party client's broadcasts;
// what the server announces is checked before it becomes a child.
#include <algorithm>

#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Party/PtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"

namespace pt_player_row {

// The Add values are joined with the text style PtRowTextStyle gives for the row; the others are
// complete styles.
constexpr uint32_t kLabelStyleAdd = 0x300, kHeroStyleAdd = 0x300, kReadyStyle = 768, kAddHeroStyle = 768;
constexpr uint32_t kAssistStyle = 32;
// Messages to the label: the first carries the player number, the second carries nothing, the
// third carries the selected state.
constexpr uint32_t kLabelPlayer = 72, kLabelOffline = 71, kLabelSelected = 73;
constexpr uint32_t kEntryFlagOnline = 1;
constexpr uint32_t kMapFlagNoHeroes = 0x4000000;
constexpr uint32_t kTipReady = 65933, kTipNotReady = 68603;
constexpr uint32_t kPlaceMenu = kFrPlaceConsumeWidth | kFrPlaceTop | kFrPlaceLeft;
constexpr uint32_t kPlaceLine = kFrPlaceConsumeHeight | kFrPlaceTop | kFrPlaceFillWidth;
// The highest agent whose child id (agent + base) stays above the fixed
// children.
constexpr uint32_t kHeroAgentMax = 0xFFFFFFFFu - kPtPlayerRowHeroBase;

// Stands in for the offered height in OnMeasure, so that the lines placed there do not run out of
// room.
constexpr float kUnboundedHeight = 100000.0f;

// Shared by all rows and not owned. It may be null, and so may each function in it, so a click
// tests both before calling.
const PtPlayerRowServices *g_services = nullptr;

// The hero sub-rows are kept twice: as agents in m_slots, packed from the front with 0 for empty,
// and as children whose id is agent + kPtPlayerRowHeroBase. AddHero and RemoveHero change both
// together, and the layout walks the slots to find the children.
class CPtPlayerRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtPlayerRow";
    void OnCreate(uintptr_t value) override {
        // The value points to a word that in turn holds the address of the record. The fields
        // needed are copied out, so the row keeps no pointer to the record or the player entry.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *record = word ? reinterpret_cast<const PtPlayerRowRecord *>(*word) : nullptr;
        ASSERTMSG(record && record->player, "PtPlayerRow: no player entry");
        if (!record || !record->player)
            return;
        m_party = record->partyIndex;
        m_player = record->player->playerNumber;
        m_target = record->player->calledTarget;
        m_entryFlags = record->player->flags;
    }
    void OnInitialize() {
        // The ready menu is made for the own player alone, in instance type 0 and not while
        // watching. Everywhere else the child is missing, so its users test for it.
        if (IsOwn() && MsCliGetInstanceType() == 0 && !MsCliIsObserving()) {
            static const UiDropMenuCreate kMenu{PtReadyIndicatorProc, 0};
            FrCreate(frame, kReadyStyle, kPtPlayerRowReady, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&kMenu),
                     nullptr);
        }
        const HFrame assist = FrCreate(frame, kAssistStyle, kPtPlayerRowAssist, PtAssistButtonProc, 0, nullptr);
        // Hidden until SetTarget is given an agent other than 0.
        FrShow(assist, 0);
        const HFrame label =
            FrCreate(frame, PtRowTextStyle(frame) | kLabelStyleAdd, kPtPlayerRowLabel, PtAgentLabelProc, 0, nullptr);
        // The label learns its player first; the offline message that may follow carries no player
        // number.
        FrSendMsg(label, kLabelPlayer, m_player, nullptr);
        if (!(m_entryFlags & kEntryFlagOnline))
            FrSendMsg(label, kLabelOffline, 0, nullptr);
        // A target called before this row was made is taken over from the entry. The assist button
        // is marked as latest just when the newest call on record came from this player.
        if (m_target) {
            SetTarget(m_target);
            const PyCliCalledTarget *latest = PyCliGetCalledTarget(0);
            FrSendMsg(assist, kPtAssistSetLatest, latest && latest->playerNumber == m_player ? 1 : 0, nullptr);
        }
        // The party's list holds the heroes of all its players; AddHero passes over those of other
        // owners.
        const uint32_t heroes = PyCliPartyGetHenchmanCount(m_party);
        for (uint32_t i = 0; i < heroes; ++i)
            if (const PartyHenchman *hero = PyCliPartyGetHenchman(m_party, i))
                AddHero(hero);
        UpdateAddHero();
        // Registered after the row has filled itself from the present state, so the handlers find
        // the label and the assist button in place. The lock message is missing here because
        // UpdateAddHero registers it together with the list it concerns.
        for (const uint32_t code :
             {uint32_t(UI_MSG_HERO_ADDED), uint32_t(UI_MSG_PARTY_HENCHMAN_ADDED), uint32_t(UI_MSG_PARTY_HENCHMAN_REMOVED),
              uint32_t(UI_MSG_PARTY_CALLED_TARGET), uint32_t(UI_MSG_PARTY_PLAYER_BIT0_SET),
              uint32_t(UI_MSG_PARTY_PLAYER_BIT0_CLEARED)})
            FrRegisterMsg(frame, code);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kPtPlayerRowLabel && n.code == kCtlNotifyClicked) {
            // The selection lives on the stack, so the parent may use the pointer just for the
            // length of the call.
            const PtSelection s{kPtSelectPlayer, uint32_t(n.data), m_player};
            FrNotifyParent(frame, kCtlNotifyChecked, reinterpret_cast<uintptr_t>(&s), nullptr);
        } else if (n.childId == kPtPlayerRowReady && n.code == kCtlNotifyClicked) {
            FillReadyMenu(FrGetChild(frame, kPtPlayerRowReady));
        } else if (n.childId == kPtPlayerRowReady && n.code == kCtlNotifyChecked) {
            ReadyChosen(uint32_t(n.data));
        } else if (n.childId == kPtPlayerRowAssist && n.code == kCtlNotifyClicked) {
            // The target was stored when it was called, so the click asks again whether that agent
            // is still valid before setting it.
            if (m_target && g_services && g_services->agentValid && g_services->agentValid(m_target) &&
                g_services->setTarget)
                g_services->setTarget(m_target);
        } else if (n.childId >= kPtPlayerRowHeroBase && n.code == kCtlNotifyChecked) {
            // A hero row's selection goes up to the parent unchanged.
            FrNotifyParent(frame, kCtlNotifyChecked, n.data, nullptr);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kPtPlayerRowQuerySlots:
            // The caller's buffer needs room for all kPtPlayerRowHeroSlots words; empty slots are
            // copied as 0.
            if (out)
                std::copy(std::begin(m_slots), std::end(m_slots), static_cast<uint32_t *>(out));
            return true;
        case kPtPlayerRowSelect:
            Select(UiArg<kPtPlayerRowSelect>(value));
            return true;
        case UI_MSG_HERO_ADDED:
            UpdateAddHero();
            return false;
        case UI_MSG_PARTY_HENCHMAN_ADDED:
            // Word 0 is the party and word 1 the hero entry. Whether the hero belongs to this
            // player is left to AddHero.
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_HENCHMAN_ADDED>(value); w && w[0] == m_party && w[1])
                AddHero(reinterpret_cast<const PartyHenchman *>(w[1]));
            return false;
        case UI_MSG_PARTY_HENCHMAN_REMOVED:
            // Word 1 is the hero's agent and word 2 the owning player.
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_HENCHMAN_REMOVED>(value); w && w[0] == m_party)
                RemoveHero(uint32_t(w[1]), uint32_t(w[2]));
            return false;
        case UI_MSG_PARTY_CALLED_TARGET:
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_CALLED_TARGET>(value))
                CalledTarget(uint32_t(w[0]), uint32_t(w[1]), uint32_t(w[2]));
            return false;
        case UI_MSG_PARTY_PLAYER_BIT0_SET:
        case UI_MSG_PARTY_PLAYER_BIT0_CLEARED:
            // Both messages carry the same record, so one type serves to read either.
            EntryChanged(msg->id, UiArg<UI_MSG_PARTY_PLAYER_BIT0_SET>(value));
            return false;
        case UI_MSG_PARTY_LOCK_CHANGED:
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_LOCK_CHANGED>(value))
                if (const HFrame add = FrGetChild(frame, kPtPlayerRowAddHero)) {
                    // A first word other than 0 means locked and hides the list. Hidden, it drops
                    // out of ForEachLine, so the size and the layout have to be worked out again.
                    FrShow(add, w[0] ? 0 : 1);
                    FrInvalidateSize(frame);
                    FrInvalidateLayout(frame);
                }
            return false;
        default:
            return false;
        }
    }
    // The assist button faces the middle of the screen.
    void OnMoved(const FrMovedMsg &moved) override {
        const HFrame assist = FrGetChild(frame, kPtPlayerRowAssist);
        if (!assist)
            return;
        // The middle of the row in its own coordinates, mapped below so that it can be compared
        // with the screen's width.
        FrPoint centre{}, local{moved.width / 2, moved.height / 2};
        FrMapPoint(&centre, frame, &local, 0);
        float screenW = 0, screenH = 0;
        FrGetScreenSize(&screenW, &screenH);
        // Side 0 puts the button left of the row and side 1 right of it. On a screen 1600 wide, a
        // row centred at 1200 lies beyond 800 and gets side 0; a row exactly in the middle gets 1.
        const uint32_t side = centre.x > screenW / 2 ? 0 : 1;
        uint32_t old = 0;
        FrSendMsg(assist, kPtAssistQuerySide, 0, &old);
        // Moves that leave the side as it was end here and cost no new layout.
        if (old == side)
            return;
        FrSendMsg(assist, kPtAssistSetSide, side, nullptr);
        FrInvalidateLayout(frame);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        // r is the space still free: the menu takes its width from the left, then each line its
        // height from the top. The calls must therefore run in the order menu, label, sub-rows.
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        float menuWidth = 0;
        if (const HFrame menu = FrGetChild(frame, kPtPlayerRowReady); menu && FrIsVisible(menu)) {
            FrRectPlacement placed{};
            FrRectPlace(menu, kPlaceMenu, &r, &placed);
            menuWidth = placed.outWidth;
        }
        FrRectPlacement line{};
        if (const HFrame label = FrGetChild(frame, kPtPlayerRowLabel))
            FrRectPlace(label, kPlaceLine, &r, &line);
        if (const HFrame assist = FrGetChild(frame, kPtPlayerRowAssist)) {
            FrSize size{0, 0};
            // The button lies outside the row, so it is measured without limits and takes nothing
            // from r. On the left, r.left already stands past the menu, hence the subtraction of
            // menuWidth: with a menu 20 wide and a button 16 wide, 20 - 16 - 20 = -16, and the
            // button ends at the row's left edge.
            FrMeasureUnbounded(&size, assist);
            uint32_t side = 0;
            FrSendMsg(assist, kPtAssistQuerySide, 0, &side);
            // Outside the row, centred on the name line.
            const FrPoint at{side ? a.clientWidth : r.left - size.w - menuWidth,
                             line.outY + (line.outHeight - size.h) / 2};
            FrSetRect(assist, &at, &size);
        }
        ForEachLine([&](HFrame child) { FrRectPlace(child, kPlaceLine, &r, nullptr); });
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // The row is as tall as its lines, whatever height is offered.
        FrRectF r{0, 0, m.width, kUnboundedHeight};
        FrSize grown{0, 0};
        if (const HFrame menu = FrGetChild(frame, kPtPlayerRowReady); menu && FrIsVisible(menu)) {
            FrSize menuSize{0, 0};
            FrRectPlaceGrow(menu, kPlaceMenu, &r, &menuSize, nullptr);
            grown.w += menuSize.w;
        }
        FrSize lines{0, 0};
        if (const HFrame label = FrGetChild(frame, kPtPlayerRowLabel))
            FrRectPlaceGrow(label, kPlaceLine, &r, &lines, nullptr);
        ForEachLine([&](HFrame child) { FrRectPlaceGrow(child, kPlaceLine, &r, &lines, nullptr); });
        *m.desired = {grown.w + lines.w, lines.h};
    }

private:
    bool IsOwn() const {
        // Agent 0 means the player has none, and it must not match a controlled agent that is 0 as
        // well.
        const uint32_t agent = ChCliPlayerGetAgentId(m_player);
        return agent && agent == ChCliGetControlledAgentId();
    }
    // The hero sub-rows in slot order, then the add-hero list when shown.
    template <class F>
    void ForEachLine(F &&f) {
        // Measuring and arranging both go through here, so they see the same lines in the same
        // order.
        for (const uint32_t agent : m_slots)
            if (agent)
                if (const HFrame row = FrGetChild(frame, agent + kPtPlayerRowHeroBase))
                    f(row);
        if (const HFrame add = FrGetChild(frame, kPtPlayerRowAddHero); add && FrIsVisible(add))
            f(add);
    }
    void SetTarget(uint32_t agent) {
        m_target = agent;
        if (const HFrame assist = FrGetChild(frame, kPtPlayerRowAssist))
            FrShow(assist, agent ? 1 : 0);
    }
    // Each row hears every call. If player 3 calls a target, row 3 stores it and is marked as
    // latest, while the other rows lose that mark but keep their own targets. A message without a
    // caller that clears another player changes nothing here.
    void CalledTarget(uint32_t caller, uint32_t target, uint32_t cleared) {
        const HFrame assist = FrGetChild(frame, kPtPlayerRowAssist);
        if (cleared == m_player) {
            SetTarget(0);
        } else if (caller == m_player) {
            SetTarget(target);
            FrSendMsg(assist, kPtAssistSetLatest, 1, nullptr);
        } else if (caller) {
            FrSendMsg(assist, kPtAssistSetLatest, 0, nullptr);
        }
    }
    void EntryChanged(uint32_t code, const uintptr_t *w) {
        const auto *entry = w ? reinterpret_cast<const PartyPlayer *>(w[1]) : nullptr;
        if (!entry) {
            LogRateLimited(2, __FILE__, __LINE__, "PtPlayerRow: a player entry message without its entry");
            return;
        }
        // The broadcast reaches all rows, so those of other parties and players leave here.
        if (w[0] != m_party || entry->playerNumber != m_player)
            return;
        m_entryFlags = entry->flags;
        const HFrame label = FrGetChild(frame, kPtPlayerRowLabel);
        if (code == UI_MSG_PARTY_PLAYER_BIT0_SET) {
            FrSendMsg(label, kLabelPlayer, m_player, nullptr);
        } else {
            FrSendMsg(label, kLabelOffline, 0, nullptr);
            if (const HFrame assist = FrGetChild(frame, kPtPlayerRowAssist))
                FrShow(assist, 0);
        }
    }
    void Select(const PtSelection *s) {
        if (!s)
            return;
        if (s->kind == kPtSelectPlayer && s->key == m_player) {
            FrSendMsg(FrGetChild(frame, kPtPlayerRowLabel), kLabelSelected, s->selected, nullptr);
        } else if (s->kind == kPtSelectHero) {
            // A hero's key packs the owner and the agent into one word; the split gives both
            // halves back.
            uint32_t owner = 0, agent = 0;
            PtPartyKeySplit(s->key, &owner, &agent);
            // Kept even when the hero sits in another player's row. That does no harm, because
            // RemoveHero compares it just with agents found in its own slots.
            m_highlighted = s->selected ? agent : 0;
            // The limit keeps agent + kPtPlayerRowHeroBase from wrapping round to the id of a
            // fixed child.
            if (agent && agent <= kHeroAgentMax)
                if (const HFrame row = FrGetChild(frame, agent + kPtPlayerRowHeroBase))
                    FrSendMsg(row, kPtHeroRowSelect, reinterpret_cast<uintptr_t>(s), nullptr);
        }
    }
    // The server may announce a hero twice or give a player an eighth: the
    // row shows each hero once and seven at most.
    void AddHero(const PartyHenchman *hero) {
        if (hero->ownerPlayer != m_player)
            return;
        // Agent 0 marks an empty slot and so cannot be stored in one; an agent above the limit
        // would wrap its child id.
        if (!hero->agentId || hero->agentId > kHeroAgentMax) {
            LogRateLimited(2, __FILE__, __LINE__, "PtPlayerRow: hero agent %u is not shown", hero->agentId);
            return;
        }
        if (FrGetChild(frame, hero->agentId + kPtPlayerRowHeroBase)) {
            LogRateLimited(2, __FILE__, __LINE__, "PtPlayerRow: hero %u of player %u is listed already", hero->agentId,
                           m_player);
            return;
        }
        // As the slots are packed, the first 0 is also the end of the list, and the new hero goes
        // last.
        uint32_t *free = std::find(std::begin(m_slots), std::end(m_slots), 0u);
        if (free == std::end(m_slots)) {
            LogRateLimited(2, __FILE__, __LINE__, "PtPlayerRow: player %u has seven heroes; hero %u is not shown",
                           m_player, hero->agentId);
            return;
        }
        *free = hero->agentId;
        const PtHeroRowRecord record{m_party, hero};
        const HFrame row = FrCreate(frame, PtRowTextStyle(frame) | kHeroStyleAdd, hero->agentId + kPtPlayerRowHeroBase,
                                    PtHeroRowProc, reinterpret_cast<uintptr_t>(&record), nullptr);
        // The distance from the start of the array is the slot number: the third hero is told 2.
        FrSendMsg(row, kPtHeroRowSlot, uint32_t(free - m_slots), nullptr);
        FrInvalidateSize(frame);
    }
    void RemoveHero(uint32_t agent, uint32_t owner) {
        if (owner != m_player)
            return;
        // Agent 0 is not searched for, since it would match an empty slot and count as a listed
        // hero.
        uint32_t *at = agent ? std::find(std::begin(m_slots), std::end(m_slots), agent) : std::end(m_slots);
        if (at == std::end(m_slots)) {
            LogRateLimited(2, __FILE__, __LINE__, "PtPlayerRow: hero %u of player %u is not listed", agent, m_player);
            return;
        }
        if (agent == m_highlighted) {
            m_highlighted = 0;
            // The parent is told that the selection is gone while the row still exists. Halves too
            // large to be packed give key 0.
            const PtSelection s{kPtSelectHero, 0,
                                owner <= kPtPartyKeyHalfMax && agent <= kPtPartyKeyHalfMax ? PtPartyKeyMake(owner, agent)
                                                                                          : 0};
            FrNotifyParent(frame, kCtlNotifyChecked, reinterpret_cast<uintptr_t>(&s), nullptr);
        }
        FrDestroy(FrGetChild(frame, agent + kPtPlayerRowHeroBase));
        // Closes the gap so the slots stay packed. With seven heroes 11 to 17, removing 12 leaves
        // 11, 13, 14, 15, 16, 17, 17, and the last word then has to be cleared.
        std::move(at + 1, std::end(m_slots), at);
        m_slots[kPtPlayerRowHeroSlots - 1] = 0;
        // The heroes behind the removed one have each moved up by one, so their rows are told the
        // new number. The first empty slot ends the run.
        for (uint32_t i = uint32_t(at - m_slots); i < kPtPlayerRowHeroSlots && m_slots[i]; ++i)
            FrSendMsg(FrGetChild(frame, m_slots[i] + kPtPlayerRowHeroBase), kPtHeroRowSlot, i, nullptr);
        FrInvalidateSize(frame);
    }
    void UpdateAddHero() {
        if (!IsOwn() || MsCliGetInstanceType() != 0 || (MsCliGetMapFlags() & kMapFlagNoHeroes))
            return;
        // A cursor of 0 starts the enumeration at its beginning, so a null answer means that the
        // pool is empty.
        uint32_t cursor = 0;
        const bool pool = ChCliHeroEnumPool(&cursor) != nullptr;
        const HFrame add = FrGetChild(frame, kPtPlayerRowAddHero);
        // The list exists just as long as the pool has a hero, and the lock message is registered
        // for the same span. When nothing has to change, the last branch returns without a new
        // layout.
        if (pool && !add) {
            const HFrame made = FrCreate(frame, kAddHeroStyle, kPtPlayerRowAddHero, PtHeroAddListProc, 0, nullptr);
            FrShow(made, PyCliIsPartyLocked() ? 0 : 1);
            FrRegisterMsg(frame, UI_MSG_PARTY_LOCK_CHANGED);
        } else if (!pool && add) {
            FrDestroy(add);
            FrUnregisterMsg(frame, UI_MSG_PARTY_LOCK_CHANGED);
        } else {
            return;
        }
        FrInvalidateSize(frame);
        FrInvalidateLayout(frame);
    }
    static void FillReadyMenu(HFrame menu) {
        // Static, because the entries carry the addresses of these words and not their values, and
        // may be read after this function has returned.
        static const uint32_t kKinds[] = {kPtReadyItemReady, kPtReadyItemNotReady};
        const UiDropMenuEntry ready{kPtReadyItemReady,
                                    {nullptr, PtReadyIndicatorProc, uintptr_t(&kKinds[0]), TextEncodeId(kTipReady)}};
        const UiDropMenuEntry notReady{
            kPtReadyItemNotReady, {nullptr, PtReadyIndicatorProc, uintptr_t(&kKinds[1]), TextEncodeId(kTipNotReady)}};
        FrSendMsg(menu, kUiDropMenuMsgAdd, reinterpret_cast<uintptr_t>(&ready), nullptr);
        FrSendMsg(menu, kUiDropMenuMsgAdd, reinterpret_cast<uintptr_t>(&notReady), nullptr);
    }
    static void ReadyChosen(uint32_t item) {
        // The present state is read first, so choosing the state already held sends nothing.
        const uint32_t ready = PyCliPartyGetPlayerToggle(0, MsCliGetOwnPlayerNumber());
        if (item == kPtReadyItemReady) {
            if (!ready)
                PyCliSendPlayerToggle(1);
        } else if (item == kPtReadyItemNotReady) {
            if (ready)
                PyCliSendPlayerToggle(0);
        } else {
            LogRateLimited(2, __FILE__, __LINE__, "PtPlayerRow: no ready item %u", item);
        }
    }

    // Agents in the order shown, packed from the front; 0 is an empty slot.
    uint32_t m_slots[kPtPlayerRowHeroSlots] = {};
    // For the target and the highlighted hero, 0 means none.
    uint32_t m_party = 0, m_player = 0, m_target = 0, m_entryFlags = 0, m_highlighted = 0;
};

}  // namespace pt_player_row

// Keeps the pointer and makes no copy, so the services have to live as long as rows may use them.
// Null takes them away, and clicks on the assist button then do nothing.
void PtPlayerRowSetServices(const PtPlayerRowServices *services) {
    pt_player_row::g_services = services;
}

uintptr_t PtPlayerRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_player_row::CPtPlayerRow, PtPlayerRowProc>(msg, value, out);
}
