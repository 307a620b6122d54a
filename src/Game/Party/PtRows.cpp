// The party roster's rows beside the players': a henchman, a pet or other
// allied agent (with the commander toggle for the player's own pets), and
// another party that asked to join or was invited, with its leader, its
// size and a tip listing its members. Each row tells the roster when it is
// chosen and shows the roster's selection; none keeps a copy of the party.
#include <algorithm>
#include <cmath>

#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliPet.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Engine/Frame/FrNames.h"
#include "Game/Party/PtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiTipApi.h"

namespace pt_rows {

// The rows share this pointer and keep no copy, so the record behind it must outlive them. Each
// use checks both the pointer and the entry it needs. A party row looks up `nameProfProc` just
// once, while initializing, so services registered later don't give an existing row its name
// child.
const PtRowServices *g_services = nullptr;

constexpr uint32_t kLabelStyle = 0x300, kCommanderStyle = 0x300;
constexpr uint32_t kMouseTake = 17, kMouseAll = ~0u;
// Message numbers belong to the control that receives them, which is why values recur: 70 gives a
// label its agent but tells a selection frame about hovering, and 74 sets a name's player but a
// count text's colour. Check the receiver before reusing one.
constexpr uint32_t kStatusAgent = 70, kStatusSelected = 73;
constexpr uint32_t kNameAgentColour = 71, kNamePlayer = 74, kCountColour = 74;
constexpr uint32_t kSelectionMarkB = 71, kSelectionHover = 70;
constexpr uint32_t kNameStyle = 0x8000, kCountStyle = 0x88000;
constexpr uint32_t kTextNumber = 4, kTextCount = 1221, kTextTipStart = 1, kTextTipJoin = 2;
constexpr uint32_t kTextTipMember = 1222, kTextTipHero = 50540, kTextNone = 3;
constexpr uint32_t kTargetShift = 3, kTargetPlain = 6;
// `OnMoved` passes these two as a pair and swaps them to turn the tip to the row's other side.
constexpr uint32_t kTipAnchorRight = 10, kTipAlignRight = 12;
constexpr float kLabelPixelPad = 4.0f;

// The third argument takes flags away and the second adds them. Enabling therefore adds
// `kMouseTake` and leaves other flags alone, while disabling removes the whole set.
void SetMouse(HFrame frame, uint32_t enabled) {
    FrSetMouseFlags(frame, enabled ? kMouseTake : 0, enabled ? 0 : kMouseAll);
}

// A null child is ignored, so callers can pass the result of `FrGetChild` directly. Negative sizes
// become 0, which covers a label whose toggle is wider than the row.
void Place(HFrame child, float x, float y, float w, float h) {
    if (!child)
        return;
    const FrPoint at{x, y};
    const FrSize size{std::max(w, 0.0f), std::max(h, 0.0f)};
    FrSetRect(child, &at, &size);
}

// Null and plain, unencoded text both turn into text `kTextNone`, so what goes into an encoder
// parameter is encoded text whatever the source delivered.
const char16_t *Encoded(const char16_t *text) {
    return text && TextIsEncoded(text) ? text : TextEncodeId(kTextNone);
}

// Missing services, a missing callback and a null answer end in the same fallback text, through
// `Encoded`.
const char16_t *ProfessionText(uint32_t agent) {
    return Encoded(g_services && g_services->agentProfessionText ? g_services->agentProfessionText(agent) : nullptr);
}

// The record the roster made the row with; a row without one shows no
// agent.
const PtRowRecord *RecordOf(uintptr_t value) {
    // Two steps of indirection: the attach value points to a word, and that word holds the address
    // of the record.
    const uintptr_t *word = UiArg<kFrMsgAttached>(value);
    const auto *record = word ? reinterpret_cast<const PtRowRecord *>(*word) : nullptr;
    if (!record || !record->entry) {
        LogRateLimited(1, __FILE__, __LINE__, "PtRows: a row without its entry");
        return nullptr;
    }
    return record;
}

// A henchman's row: the label, selected when the roster selects it.
class PtHenchman : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtHenchman";
    void OnCreate(uintptr_t value) override {
        if (const PtRowRecord *r = RecordOf(value)) {
            m_party = r->partyIndex;
            // Only the entry's first 32-bit word is read, so an entry type used for these rows
            // must begin with its agent id. The id is copied here, and later changes to the entry
            // don't reach the row. Without a record the agent stays 0.
            m_agent = *static_cast<const uint32_t *>(r->entry);
        }
    }
    void OnInitialize() {
        // The agent travels as the label's creation value; `PtAgentLabelProc` stores it and hands
        // it on once the label is initialized. Label and mouse flags then take the row's present
        // enable state, since `OnEnableChanged` covers just the changes after this.
        const HFrame label = FrCreate(frame, PtRowTextStyle(frame) | kLabelStyle, kPtRowLabel, PtAgentLabelProc,
                                      m_agent, nullptr);
        if (label)
            FrEnable(label, FrIsEnabled(frame));
        SetMouse(frame, FrIsEnabled(frame));
    }
    void OnEnableChanged(uintptr_t enabled) override {
        SetMouse(frame, uint32_t(enabled));
        if (const HFrame label = FrGetChild(frame, kPtRowLabel))
            FrEnable(label, uint32_t(enabled));
    }
    // The label reports a press here, with nonzero data for selected. The row changes nothing in
    // its own look: it tells the roster, and the look follows when the roster sends
    // `kPtRowMsgSelection` back.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kPtRowLabel && n.code == kFrNotifyFirstControl)
            Select(kPtSelectHenchman, uint32_t(n.data));
    }
    void OnArranged(const FrArrangedMsg &a) override {
        Place(FrGetChild(frame, kPtRowLabel), 0, 0, a.clientWidth, a.clientHeight);
    }
    // The row takes the full width offered and the height its label needs at that width.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const FrSize label = GmCtlMeasuredIn(FrGetChild(frame, kPtRowLabel), m.width);
        *m.desired = {m.width, label.h};
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kPtRowMsgSelection)
            return false;
        const PtSelection *s = UiArg<kPtRowMsgSelection>(value);
        // Kind and key must both match. A message about another row leaves this one as it is, so
        // losing the selection takes a message of its own with `selected` 0.
        if (s && s->kind == kPtSelectHenchman && s->key == m_agent)
            if (const HFrame label = FrGetChild(frame, kPtRowLabel))
                FrSendMsg(label, kStatusSelected, s->selected, nullptr);
        return true;
    }

protected:
    void Select(uint32_t kind, uint32_t selected) {
        // The record lives on this stack frame and its address is good only during the
        // notification. A receiver that wants to keep the selection must copy it. Any nonzero
        // `selected` is reduced to 1.
        PtSelection s{kind, selected ? 1u : 0u, m_agent};
        FrNotifyParent(frame, kPtRowNotifySelect, reinterpret_cast<uintptr_t>(&s), nullptr);
    }
    uint32_t m_party = 0;
    uint32_t m_agent = 0;
};

// A pet's or other allied agent's row.
class PtTeamAgent : public PtHenchman {
public:
    static constexpr const char *kProcName = "PtTeamAgent";
    void OnInitialize() {
        // The base comes first and makes the label; the toggle is added beside it.
        PtHenchman::OnInitialize();
        if (const HFrame toggle = FrCreate(frame, kCommanderStyle, kPtRowCommander, PtAgentCommanderBtnProc, 0, nullptr))
            FrEnable(toggle, FrIsEnabled(frame));
        // `Refresh` handles a pet that is already known, the message one that becomes known later.
        // The first pass sends no refile notice, because the roster is just making the row.
        FrRegisterMsg(frame, UI_MSG_PET_ADDED);
        Refresh(false);
    }
    void OnEnableChanged(uintptr_t enabled) override {
        PtHenchman::OnEnableChanged(enabled);
        if (const HFrame toggle = FrGetChild(frame, kPtRowCommander))
            FrEnable(toggle, uint32_t(enabled));
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // Everything from the toggle ends here, including codes other than the two handled.
        // Opening and closing the commander is posted as a UI message with the agent; the toggle
        // doesn't touch the row's selection.
        if (n.childId == kPtRowCommander) {
            if (n.code == kCtlNotifyChecked)
                FrPostUi<UI_MSG_PET_COMMANDER_OPEN>(m_agent);
            else if (n.code == kCtlNotifyUnchecked)
                FrPostUi<UI_MSG_PET_COMMANDER_CLOSE>(m_agent);
            return;
        }
        if (n.childId == kPtRowLabel && n.code == kFrNotifyFirstControl)
            Select(kPtSelectHenchman, uint32_t(n.data));
    }
    // The toggle, while shown, at the left against the upper edge; the
    // label in the rest.
    void OnArranged(const FrArrangedMsg &a) override {
        float x = 0;
        const HFrame toggle = FrGetChild(frame, kPtRowCommander);
        if (toggle && FrIsVisible(toggle)) {
            // In a client area of 200 by 24 with a toggle of 20 by 18, the toggle goes to x 0, y
            // 6, and the label to x 20 with a width of 180 and the full height of 24. With the
            // toggle hidden, x stays 0 and the label fills the row.
            const FrSize t = GmCtlMeasuredIn(toggle, a.clientWidth);
            Place(toggle, 0, a.clientHeight - t.h, t.w, t.h);
            x = t.w;
        }
        Place(FrGetChild(frame, kPtRowLabel), x, 0, a.clientWidth - x, a.clientHeight);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize t{0, 0};
        const HFrame toggle = FrGetChild(frame, kPtRowCommander);
        if (toggle && FrIsVisible(toggle))
            t = GmCtlMeasuredIn(toggle, m.width);
        // The label is measured in the width `OnArranged` will leave it, so both agree on the
        // height. For a width of 200, a toggle of 20 by 18 and a label 16 high, the row asks for
        // 200 by 18.
        const FrSize label = GmCtlMeasuredIn(FrGetChild(frame, kPtRowLabel), m.width - t.w);
        *m.desired = {m.width, std::max(t.h, label.h)};
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case UI_MSG_PET_ADDED:
            // The message reaches the row for any added pet, hence the check for its own agent.
            // Passing true lets the roster refile the row now that it is known to be a pet.
            if (const uint32_t *w = UiArg<UI_MSG_PET_ADDED>(value); w && w[0] == m_agent)
                Refresh(true);
            return true;
        case UI_MSG_PET_COMMANDER_NUMBER:
            // Only the row whose agent is asked for writes the answer. The others leave the out
            // word untouched, so several rows can hear one query without spoiling the result.
            if (out && UiArg<UI_MSG_PET_COMMANDER_NUMBER>(value) == m_agent)
                *static_cast<uint32_t *>(out) = m_number;
            return true;
        case UI_MSG_PET_COMMANDER_CLOSED:
        case UI_MSG_PET_COMMANDER_OPENED:
            // Here the value is the agent itself, not a pointer. The toggle follows the
            // commander's real state this way, also when it was opened or closed from elsewhere.
            if (uint32_t(value) == m_agent)
                if (const HFrame toggle = FrGetChild(frame, kPtRowCommander))
                    CtlMsg71Set(toggle, msg->id == UI_MSG_PET_COMMANDER_OPENED ? 1 : 0);
            return true;
        default:
            return PtHenchman::OnMessage(msg, value, out);
        }
    }
    uint32_t Number() const { return m_number; }

private:
    // Brings toggle, number and registrations in line with whether the agent is a pet at this
    // moment. It can run repeatedly: each step either gives the same result again or is guarded.
    void Refresh(bool notify) {
        const HFrame toggle = FrGetChild(frame, kPtRowCommander);
        PetRecord pet{};
        const bool isPet = ChCliPetGet(m_agent, &pet) != 0;
        // Layout and size are invalidated only when the visibility really changes, since the
        // toggle's width and height enter both.
        if (toggle && (FrIsVisible(toggle) != 0) != isPet) {
            FrShow(toggle, isPet ? 1 : 0);
            FrInvalidateLayout(frame);
            FrInvalidateSize(frame);
        }
        // For an agent that is no pet the work ends here: no number, no commander messages and no
        // notice to the roster.
        if (!isPet)
            return;
        // Pets are numbered after the active heroes: with 3 heroes, the second pet in the list
        // gets 3 + 2 = 5.
        m_number = ChCliHeroGetActiveCount() + PetPlace();
        if (toggle) {
            CtlBtnSetText(toggle, TextEncodeIdParams(kTextNumber, {{1, m_number}}));
            // Starts at 0, so the toggle shows closed when nobody answers the query.
            uint32_t open = 0;
            FrSendUiMsg(UI_MSG_PET_COMMANDER_QUERY, UiWord<UI_MSG_PET_COMMANDER_QUERY>(m_agent), &open);
            CtlMsg71Set(toggle, open ? 1 : 0);
        }
        // The commander messages are needed only once the agent is a pet, and the flag keeps a
        // second `UI_MSG_PET_ADDED` from registering them again.
        if (!m_registered) {
            for (const uint32_t code : {uint32_t(UI_MSG_PET_COMMANDER_CLOSED), uint32_t(UI_MSG_PET_COMMANDER_OPENED),
                                        uint32_t(UI_MSG_PET_COMMANDER_NUMBER)})
                FrRegisterMsg(frame, code);
            m_registered = true;
        }
        // Sent last, so a roster that asks for `PtTeamAgentCommanderNumber` while handling it
        // already gets the new number.
        if (notify)
            FrNotifyParent(frame, kPtRowNotifyRefile, m_agent, nullptr);
    }
    // The pet's 1-based place in the character client's pet list.
    uint32_t PetPlace() const {
        // The enumeration advances through `cursor` and ends at agent 0. A pet missing from the
        // list is logged and yields 0, which can't be confused with a place, as places start at 1.
        uint32_t cursor = 0, place = 0;
        while (const uint32_t pet = ChCliPetEnum(&cursor)) {
            ++place;
            if (pet == m_agent)
                return place;
        }
        LogRateLimited(1, __FILE__, __LINE__, "PtTeamAgent: pet %u is not in the pet list", m_agent);
        return 0;
    }
    uint32_t m_number = 0;
    bool m_registered = false;
};

// The members' tip of another party; rebuilt on the party's composition
// messages.
class PtPartyEntryTip : public CUiTipSource {
public:
    explicit PtPartyEntryTip(uint32_t party) : m_party(party) {}
    // The text is built anew on each call and points into `m_words`, so it holds only until the
    // next `Build` or the end of this object.
    const char16_t *GetText() override { return Build(); }
    uint32_t OnMessage(uint32_t msg, uintptr_t value, void *) override {
        // `UI_MSG_PARTY_VALUE_CHANGED` is left out here as well as in `GetMessages`; keep the two
        // in step. A result of 1 marks a change in the tip's own party, 0 one that doesn't concern
        // it.
        if (!PtPartyIsCompositionMsg(msg) || msg == UI_MSG_PARTY_VALUE_CHANGED)
            return 0;
        // Every composition message carries the same record: the party first.
        const uintptr_t *w = UiArg<UI_MSG_PARTY_PLAYER_ADDED>(value);
        return w && w[0] == m_party ? 1 : 0;
    }
    void GetMessages(CArray<uint32_t> *messages) override {
        for (const uint32_t code : kPtPartyCompositionMsgs)
            if (code != UI_MSG_PARTY_VALUE_CHANGED)
                ArrayPush(messages, code);
    }
    // The argument is the party index that `CountRefresh` put into the source data.
    static CUiTipSource *Make(const UiTipSourceData *data) { return new PtPartyEntryTip(uint32_t(data->argument)); }
    // Takes effect with the next `Build`; text already handed out stays as it was.
    void SetParty(uint32_t party) { m_party = party; }

    // One pass of the encoder over the whole tip: each line is appended as
    // an element of its own, its texts checked as they come.
    const char16_t *Build() {
        // Emptying the array reuses it for the new text and ends the validity of the pointer
        // returned before.
        ArraySetCount(&m_words, 0, 0);
        TextEncodeElement(&m_words, kTextTipStart, nullptr, 0);
        bool first = true;
        // The join goes before each line but the first, so none trails at the end. A player with
        // one hero, plus a henchman, gives: start, member, join, hero, join, member.
        const auto line = [&](uint32_t text, uint32_t agent, const char16_t *name) {
            if (!first)
                TextEncodeElement(&m_words, kTextTipJoin, nullptr, 0);
            first = false;
            const TextParam params[2] = {{10, ProfessionText(agent)}, {11, Encoded(name)}};
            TextEncodeElement(&m_words, text, params, 2);
        };
        // The party client's PartyHenchman list holds the windows' heroes
        // (with their owners), its PartyHero list the henchmen.
        for (uint32_t i = 0; const PartyPlayer *player = PyCliPartyGetPlayer(m_party, i); ++i) {
            line(kTextTipMember, ChCliPlayerGetAgentId(player->playerNumber),
                 ChCliPlayerGetDisplayName(player->playerNumber));
            for (uint32_t j = 0; const PartyHenchman *hero = PyCliPartyGetHenchman(m_party, j); ++j)
                if (hero->ownerPlayer == player->playerNumber)
                    line(kTextTipHero, hero->agentId, ChCliAgentGetName(hero->agentId));
        }
        for (uint32_t i = 0; const PartyHero *henchman = PyCliPartyGetHero(m_party, i); ++i)
            line(kTextTipMember, henchman->agentId, ChCliAgentGetName(henchman->agentId));
        return m_words.data;
    }

private:
    uint32_t m_party;
    TextWords m_words;
};

// Another party's row.
class PtPartyEntry : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtPartyEntry";
    void OnCreate(uintptr_t value) override {
        // Unlike the agent rows, the word here is the party index itself and not the address of a
        // record. Index 0 is the own party, which has no place in this kind of row; it is logged,
        // and `SelectedAgentCheck` then never matches.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        m_party = word ? uint32_t(*word) : 0;
        if (!m_party)
            LogRateLimited(1, __FILE__, __LINE__, "PtPartyEntry: a row for the own party");
    }
    void OnInitialize() {
        if (const HFrame selection = FrCreate(frame, 0, kPtPartyEntrySelection, GmCtlSelectionProc, 0, u"Selection"))
            FrSetOrder(selection, -1);
        // The row takes the clicks: its children only show.
        if (g_services && g_services->nameProfProc)
            if (const HFrame name = FrCreate(frame, kNameStyle, kPtPartyEntryName, g_services->nameProfProc, 0,
                                             u"NameProf"))
                FrSetMouseFlags(name, 0, kMouseAll);
        FrCreate(frame, kCountStyle, kPtPartyEntryCount, CtlTextProc, 0, u"TxtCount");
        // Both refreshes look up the children by id, so they must follow the creation above.
        // `CountRefresh` also binds the form that lays the children out.
        CountRefresh();
        LeaderRefresh();
        // The message registered below reports later changes only. An agent selected before the
        // row existed has to be asked for, or its party would not be chosen.
        if (g_services && g_services->selectedAgent)
            if (const uint32_t agent = g_services->selectedAgent())
                SelectedAgentCheck(agent);
        FrRegisterMsg(frame, UI_MSG_SELECTION_CHANGED);
        PtPartyRegisterMsgs(frame);
    }
    void OnHover(uintptr_t over) override {
        if (const HFrame selection = FrGetChild(frame, kPtPartyEntrySelection))
            FrSendMsg(selection, kSelectionHover, over ? 1 : 0, nullptr);
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button != 0 || !m.over)
            return;
        // The press targets the party's first player, in a way that depends on modifier bit 0, and
        // also chooses the row. A party with no player posts nothing, but the row is still chosen.
        if (const PartyPlayer *first = PyCliPartyGetPlayer(m_party, 0)) {
            const uint32_t words[2] = {(m.modifiers & 1) ? kTargetShift : kTargetPlain, first->playerNumber};
            FrPostUi<UI_MSG_PLAYER_SELECT>(words);
        }
        Select();
    }
    // The tip opens on the side of the row that faces the screen's middle.
    void OnMoved(const FrMovedMsg &moved) override {
        // The row's middle is mapped to screen coordinates before comparing. On a screen 1600
        // wide, a middle at x 1200 lies beyond 800 and takes the first branch; one at exactly 800
        // takes the second.
        FrPoint centre{}, local{moved.width / 2, moved.height / 2};
        FrMapPoint(&centre, frame, &local, 0);
        float screenW = 0, screenH = 0;
        FrGetScreenSize(&screenW, &screenH);
        const FrPoint offset{0, 0};
        if (centre.x > screenW / 2)
            FrSetTipParams(frame, kTipAnchorRight, kTipAlignRight, &offset);
        else
            FrSetTipParams(frame, kTipAlignRight, kTipAnchorRight, &offset);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kPtRowMsgSelection) {
            // The kind is compared as well as the party, so a request row doesn't react to an
            // invitation with the same party index.
            if (const PtSelection *s = UiArg<kPtRowMsgSelection>(value); s && s->kind == Kind() && s->key == m_party)
                Look(s->selected);
            return true;
        }
        if (msg->id == UI_MSG_SELECTION_CHANGED) {
            // Word 4 is the selected agent. When it is 0 the roster's selection stays as it is.
            if (const uint32_t *w = UiArg<UI_MSG_SELECTION_CHANGED>(value); w && w[4])
                SelectedAgentCheck(w[4]);
            return true;
        }
        if (PtPartyIsCompositionMsg(msg->id)) {
            const uintptr_t *w = UiArg<UI_MSG_PARTY_PLAYER_ADDED>(value);
            if (w && w[0] == m_party) {
                CountRefresh();
                // The leader shown is the player at index 0, and a removal can move another player
                // there. The other composition messages refresh the count alone.
                if (msg->id == UI_MSG_PARTY_PLAYER_REMOVED)
                    LeaderRefresh();
            }
            return true;
        }
        return false;
    }

private:
    // Derived from the row's style at each call, so nothing stored can disagree with it.
    uint32_t Kind() const { return FrTestStyle(frame, kPtPartyEntryRequest) ? kPtSelectRequest : kPtSelectInvitation; }
    void Select() {
        PtSelection s{Kind(), 1, m_party};
        FrNotifyParent(frame, kPtRowNotifySelect, reinterpret_cast<uintptr_t>(&s), nullptr);
    }
    void Look(uint32_t selected) {
        if (const HFrame selection = FrGetChild(frame, kPtPartyEntrySelection))
            FrSendMsg(selection, kSelectionMarkB, selected ? 1 : 0, nullptr);
        // The colour is sent by address from this stack frame and is valid only during the two
        // sends below.
        const uint32_t colour = selected ? kPtPartyEntrySelectedColour : kPtPartyEntryColour;
        if (const HFrame name = FrGetChild(frame, kPtPartyEntryName))
            FrSendMsg(name, kNameAgentColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
        if (const HFrame count = FrGetChild(frame, kPtPartyEntryCount))
            FrSendMsg(count, kCountColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
    }
    void CountRefresh() {
        const uint32_t size = PtPartySize(m_party);
        const HFrame count = FrGetChild(frame, kPtPartyEntryCount);
        // A party of one, or an empty one, has nothing to count or list: tip and count go away and
        // the name gets the wider form. From 2 members on, all three come back.
        if (size < 2) {
            FrClearTip(frame);
            if (count)
                FrShow(count, 0);
            BindForm(u"PartyEntry-NoCount", false);
            return;
        }
        // Set only once while the party stays at 2 or more; after that the tip follows membership
        // through its own messages.
        if (!FrHasTip(frame)) {
            const UiTipSourceData data{PtPartyEntryTip::Make, m_party};
            FrSetTip(frame, 0, UiTipProcSource, &data, sizeof data);
        }
        if (count) {
            CtlTextSetText(count, TextEncodeIdParams(kTextCount, {{1, size}}));
            FrShow(count, 1);
        }
        BindForm(u"PartyEntry", true);
    }
    void LeaderRefresh() {
        const HFrame name = FrGetChild(frame, kPtPartyEntryName);
        // With no first player the name keeps what it showed last.
        if (const PartyPlayer *first = PyCliPartyGetPlayer(m_party, 0); name && first)
            FrSendMsg(name, kNamePlayer, first->playerNumber, nullptr);
    }
    void SelectedAgentCheck(uint32_t agent) {
        const uint32_t player = ChCliAgentGetPlayerNumber(agent);
        // The player number is 0 for an agent that is no player, and party 0 is excluded so that
        // selecting an own party member doesn't choose this row.
        if (player && m_party && PyCliPartyFindPlayer(m_party, player))
            Select();
    }
    // The form of the game data, or the rows' own where it has none.
    void BindForm(const char16_t *name, bool withCount) {
        // The rest runs only when `FrSetForm` fails for this name.
        if (FrSetForm(frame, name))
            return;
        static constexpr FrSizeInt kDesign{240, 24};
        // In the 240-wide design the name spans 4 to 190 and the count 190 to 236. Without a count
        // the name runs on to 236, keeping the same margin of 4. The number of controls passed to
        // `FrFormDefine` must match these arrays.
        const FrFormControlDef withCountDefs[] = {
            {kPtPartyEntrySelection, 0, 0, 240, 24, 15, 0, 0},
            {kPtPartyEntryName, 4, 0, 186, 24, 15, 0, 0},
            {kPtPartyEntryCount, 190, 0, 46, 24, 13, 0, 0},
        };
        const FrFormControlDef noCountDefs[] = {
            {kPtPartyEntrySelection, 0, 0, 240, 24, 15, 0, 0},
            {kPtPartyEntryName, 4, 0, 232, 24, 15, 0, 0},
        };
        if (withCount)
            FrFormDefine(frame, name, &kDesign, 3, withCountDefs);
        else
            FrFormDefine(frame, name, &kDesign, 2, noCountDefs);
    }

    uint32_t m_party = 0;
};

}  // namespace pt_rows

// Stores the address only. Null is allowed and leaves the rows with their fallbacks.
void PtSetRowServices(const PtRowServices *services) {
    pt_rows::g_services = services;
}

// A thin layer over the registered status control: it names that control as its base, adds the
// agent and adjusts the height. After its own step each message still goes to `FrDefProc`.
uintptr_t PtAgentLabelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace pt_rows;
    switch (msg->id) {
    case kFrMsgQueryBase:
        if (g_services && g_services->agentStatusProc)
            UiArg<kFrMsgQueryBase>(value)->baseProc = g_services->agentStatusProc;
        break;
    case kFrMsgClassInit:
        FrNameProc(PtAgentLabelProc, "PtAgentLabel");
        break;
    case kFrMsgAttached:
        if (const uintptr_t *param = UiArg<kFrMsgAttached>(value))
            *msg->procData = *param;
        break;
    case kFrMsgInitialize: {
        // The base must be initialized before it can take the agent. Agent 0, from a row without a
        // record, is not sent.
        const uintptr_t r = FrDefProc(msg, value, out);
        if (*msg->procData)
            FrSendMsg(msg->frame, kStatusAgent, *msg->procData, nullptr);
        return r;
    }
    case kFrMsgMeasure: {
        // The base fills in the desired size first; the adjustment works on its result.
        const uintptr_t r = FrDefProc(msg, value, out);
        // On a screen whose pixels are larger than a unit the label takes
        // a little more room, in whole pixels.
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired) {
            const float pixel = FrGetPixelSize();
            if (pixel > 1.0f)
                m->desired->h = std::round((m->desired->h + kLabelPixelPad) / pixel) * pixel;
        }
        return r;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t PtHenchmanProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_rows::PtHenchman, PtHenchmanProc>(msg, value, out);
}

uintptr_t PtTeamAgentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_rows::PtTeamAgent, PtTeamAgentProc>(msg, value, out);
}

// Answers 0 when the frame holds no such instance, and also for a row whose agent has not been
// found to be a pet.
uint32_t PtTeamAgentCommanderNumber(HFrame row) {
    const auto *self = CtlInstanceOf<pt_rows::PtTeamAgent>(row);
    return self ? self->Number() : 0;
}

uintptr_t PtPartyEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_rows::PtPartyEntry, PtPartyEntryProc>(msg, value, out);
}

TextString PtPartyEntryTipText(uint32_t partyIndex) {
    // One builder reused: the text stays valid until the next call.
    static pt_rows::PtPartyEntryTip *tip = nullptr;
    if (!tip)
        tip = new pt_rows::PtPartyEntryTip(partyIndex);
    // The constructor's index counts only for the first call, so the party is set on every call
    // before building.
    tip->SetParty(partyIndex);
    return tip->Build();
}
