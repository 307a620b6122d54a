// The heroes in a player's party row: one sub-row per hero (its label and,
// for the own heroes, the numbered toggle of its commander window) and the
// own row's drop list that adds a hero of the account's pool. Both read the
// party, hero and mission clients on every change they hear.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Party/PtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_hero {

constexpr uint32_t kLabelStyleRow = 0x300, kLabelStyleTrack = 0x40000, kToggleStyle = 0x300;
constexpr uint32_t kToggleTextSlot = 4;
constexpr uint32_t kRowMouseFlags = 0x11;
// A label without a toggle starts at 20 + 2 = 22. OnArranged and OnMeasure both apply these two
// values, so a change has to reach both or the measured width stops matching the placed one.
constexpr float kNoToggleInset = 20.0f, kLabelGap = 2.0f;
constexpr uint32_t kDropStyle = 8960;
constexpr float kDropOpenHeight = 150.0f, kDropInset = 20.0f;
constexpr uint32_t kTextNoHero = 50539, kTextHeroItem = 1222, kTextLiteral = 8;
// Fill makes one pass for each value in this range, both ends included. A pool hero whose first
// value lies outside 1 to 10 matches no pass and is not listed.
constexpr uint32_t kFirstProfession = 1, kLastProfession = 10;

// Null until PtHeroSetServices is called. Only the pointer is kept, so the structure has to stay
// alive while lists can still be filled.
const PtHeroServices *g_services = nullptr;

// One row stands for one hero, identified by owner and agent together. OnCreate reads the pair,
// OnInitialize builds the children from it, and the later handlers look the children up by id. The
// toggle exists only on the own player's heroes, so each lookup of it has to allow for null.
class CPtHeroRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtHeroRow";
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        // The value leads to a word that itself holds the record's address, hence the two steps.
        // Two numbers are copied out and no pointer to the record is kept.
        const auto *record = word ? reinterpret_cast<const PtHeroRowRecord *>(*word) : nullptr;
        ASSERTMSG(record && record->hero, "PtHeroRow: no hero entry");
        // Leaving here keeps agent and owner at 0, which makes OnInitialize create a label for
        // agent 0 and no toggle.
        if (!record || !record->hero)
            return;
        m_agent = record->hero->agentId;
        m_owner = record->hero->ownerPlayer;
    }
    void OnInitialize() {
        uint32_t style = PtRowTextStyle(frame);
        // With instance type 0 just the 0x40000 bit is cleared; the other bits from PtRowTextStyle
        // stay, and 0x300 is added in the call below.
        if (MsCliGetInstanceType() == 0)
            style &= ~kLabelStyleTrack;
        FrCreate(frame, style | kLabelStyleRow, kPtHeroRowLabel, PtAgentLabelProc, m_agent, nullptr);
        // Rows of other players' heroes stop here, so they neither get a toggle nor register for
        // the commander messages.
        if (!m_agent || m_owner != MsCliGetOwnPlayerNumber())
            return;
        const HFrame toggle = FrCreate(frame, kToggleStyle, kPtHeroRowToggle, PtAgentCommanderBtnProc, 0, nullptr);
        // Starts at 0 so that an unanswered query leaves the toggle off. The query supplies the
        // state at creation; the two messages registered below report only later changes.
        uint32_t open = 0;
        FrSendUiMsg(UI_MSG_HERO_COMMANDER_QUERY, UiWord<UI_MSG_HERO_COMMANDER_QUERY>(m_agent), &open);
        CtlMsg71Set(toggle, open ? 1 : 0);
        FrRegisterMsg(frame, UI_MSG_AGENT_COMMANDER_SET);
        FrRegisterMsg(frame, UI_MSG_AGENT_COMMANDER_CLOSED);
    }
    void OnEnableChanged(uintptr_t enabled) override {
        FrSetMouseFlags(frame, enabled ? kRowMouseFlags : 0, enabled ? 0 : 0xFFFFFFFFu);
        if (const HFrame label = FrGetChild(frame, kPtHeroRowLabel))
            FrEnable(label, enabled ? 1 : 0);
    }
    // Label clicks go up to the parent as a selection, while toggle changes become posted
    // commander requests. The selection lives on this stack frame, so the parent must copy
    // whatever it wants to keep before the notification returns.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kPtHeroRowLabel && n.code == kCtlNotifyClicked) {
            const PtSelection selection{kPtSelectHero, uint32_t(n.data), Key()};
            FrNotifyParent(frame, kCtlNotifyChecked, reinterpret_cast<uintptr_t>(&selection), nullptr);
        } else if (n.childId == kPtHeroRowToggle && n.code == kCtlNotifyChecked) {
            FrPostUi<UI_MSG_HERO_COMMANDER_OPEN>(m_agent);
        } else if (n.childId == kPtHeroRowToggle && n.code == kCtlNotifyUnchecked) {
            FrPostUi<UI_MSG_HERO_COMMANDER_CLOSE>(m_agent);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        // Both halves of the key must match this row before its label is changed. The message is
        // answered with true even when it names another hero.
        case kPtHeroRowSelect:
            if (const PtSelection *s = UiArg<kPtHeroRowSelect>(value); s && s->kind == kPtSelectHero) {
                uint32_t owner = 0, agent = 0;
                PtPartyKeySplit(s->key, &owner, &agent);
                if (owner == m_owner && agent == m_agent)
                    if (const HFrame label = FrGetChild(frame, kPtHeroRowLabel))
                        FrSendMsg(label, 73, s->selected, nullptr);
            }
            return true;
        case kPtHeroRowSlot:
            // The slot counts from 0 and the caption from 1, so slot 0 shows as 1. Rows without a
            // toggle ignore the number.
            if (const HFrame toggle = FrGetChild(frame, kPtHeroRowToggle))
                CtlBtnSetText(toggle, TextEncodeIdParams(kToggleTextSlot, {{1, UiArg<kPtHeroRowSlot>(value) + 1}}));
            return true;
        case UI_MSG_AGENT_COMMANDER_SET:
        case UI_MSG_AGENT_COMMANDER_CLOSED:
            // The message can concern any agent, so the row compares the id first. This keeps the
            // toggle in step when the window is opened or closed by something other than the
            // toggle.
            if (uint32_t(value) == m_agent)
                if (const HFrame toggle = FrGetChild(frame, kPtHeroRowToggle))
                    CtlMsg71Set(toggle, msg->id == UI_MSG_AGENT_COMMANDER_SET ? 1 : 0);
            return false;
        default:
            return false;
        }
    }
    // The toggle against the left edge, centred; without one the label
    // starts as far in as the own heroes' labels do.
    void OnArranged(const FrArrangedMsg &a) override {
        // The rectangle shrinks step by step, so the order matters. In a client 200 wide, a toggle
        // of 20 and the gap of 2 leave 178 for the label; without a toggle the fixed inset of 20
        // gives the same result.
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        if (const HFrame toggle = FrGetChild(frame, kPtHeroRowToggle))
            FrRectPlace(toggle, kFrPlaceConsumeWidth | kFrPlaceLeft | kFrPlaceCentre, &r, nullptr);
        else
            FrRectInset(kFrPlaceLeft, &r, kNoToggleInset);
        FrRectInset(kFrPlaceLeft, &r, kLabelGap);
        if (const HFrame label = FrGetChild(frame, kPtHeroRowLabel))
            FrRectPlace(label, kFrPlaceFillWidth | kFrPlaceFillHeight, &r, nullptr);
    }
    // Repeats the steps of OnArranged on a trial rectangle. Widths add up and the height is the
    // larger of toggle and label: without a toggle, a label 90 wide asks for 20 + 2 + 90 = 112.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrRectF r{0, 0, m.width, m.height};
        FrSize grown{0, 0};
        if (const HFrame toggle = FrGetChild(frame, kPtHeroRowToggle)) {
            FrRectPlaceGrow(toggle, kFrPlaceConsumeWidth | kFrPlaceLeft | kFrPlaceCentre, &r, &grown, nullptr);
        } else {
            FrRectInset(kFrPlaceLeft, &r, kNoToggleInset);
            grown.w += kNoToggleInset;
        }
        FrRectInset(kFrPlaceLeft, &r, kLabelGap);
        grown.w += kLabelGap;
        if (const HFrame label = FrGetChild(frame, kPtHeroRowLabel)) {
            // The label is measured into its own size because its width must be added to the
            // total, whereas its height only competes with the toggle's.
            FrSize size{0, 0};
            FrRectPlaceGrow(label, kFrPlaceFillWidth | kFrPlaceCentre, &r, &size, nullptr);
            grown.w += size.w;
            grown.h = std::max(grown.h, size.h);
        }
        *m.desired = grown;
    }

private:
    // Returns 0 when either number does not fit its half of the packed key, since a cut-off number
    // could otherwise name a different hero.
    uint32_t Key() const {
        return m_owner <= kPtPartyKeyHalfMax && m_agent <= kPtPartyKeyHalfMax ? PtPartyKeyMake(m_owner, m_agent) : 0;
    }
    uint32_t m_agent = 0, m_owner = 0;
};

// Contents and visibility are handled apart: Fill rebuilds the items from the hero pool, and
// UpdateShown decides whether the list is visible at all. Choosing an item only sends a request;
// the list itself changes when the resulting client messages arrive.
class CPtHeroAddList : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtHeroAddList";
    void OnInitialize() {
        const HFrame list = FrCreate(frame, kDropStyle, kPtHeroAddListDrop, UiCtlDropListProc, 0, nullptr);
        CtlDropListSetMaxHeight(list, kDropOpenHeight);
        Fill();
        UpdateShown();
        for (const uint32_t code :
             {uint32_t(UI_MSG_HERO_ACTIVATED), uint32_t(UI_MSG_HERO_ADDED), uint32_t(UI_MSG_HERO_DEACTIVATED),
              uint32_t(UI_MSG_HERO_DISABLED), uint32_t(UI_MSG_HERO_ENABLED)})
            FrRegisterMsg(frame, code);
        PtPartyRegisterMsgs(frame);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kPtHeroAddListDrop || n.code != kCtlDropNotifySelected)
            return;
        // The notification carries the item's index, and the item's value is the hero id that Fill
        // stored. The first entry has value 0 and therefore fails the range test below, so
        // choosing it requests nothing.
        const uint32_t hero = CtlDropListGetItemValue(FrGetChild(frame, kPtHeroAddListDrop), uint32_t(n.data));
        if (hero >= 1 && hero <= kPtHeroAddIdMax)
            ChCliHeroAdd(hero);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_HERO_ACTIVATED:
        case UI_MSG_HERO_ADDED:
        case UI_MSG_HERO_DEACTIVATED:
            Fill();
            UpdateShown();
            return false;
        // These two rebuild the items but leave the list's visibility as it is.
        case UI_MSG_HERO_DISABLED:
        case UI_MSG_HERO_ENABLED:
            Fill();
            return false;
        default:
            break;
        }
        if (PtPartyIsCompositionMsg(msg->id)) {
            // The eight share one payload: the party's words, the party first.
            const uintptr_t *words = UiArg<UI_MSG_PARTY_HERO_ADDED>(value);
            // Index 0 is the own party, the same one UpdateShown measures with PtPartySize(0).
            // Changes in other parties are ignored, and the items need no rebuild because party
            // size affects only visibility.
            if (words && words[0] == 0)
                UpdateShown();
        }
        return false;
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const HFrame list = FrGetChild(frame, kPtHeroAddListDrop);
        if (!list || !FrIsVisible(list))
            return;
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        FrRectInset(kFrPlaceLeft, &r, kDropInset);
        FrRectPlace(list, kFrPlaceFillWidth | kFrPlaceFillHeight, &r, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize grown{0, 0};
        const HFrame list = FrGetChild(frame, kPtHeroAddListDrop);
        // A hidden list leaves the size at zero, so the control asks for no room.
        if (list && FrIsVisible(list)) {
            FrRectF r{0, 0, m.width, m.height};
            FrRectInset(kFrPlaceLeft, &r, kDropInset);
            FrRectPlaceGrow(list, kFrPlaceConsumeHeight | kFrPlaceTop | kFrPlaceFillWidth, &r, &grown, nullptr);
            // The list was measured inside the reduced rectangle, so the inset is added back: a
            // list 180 wide asks for 200.
            grown.w += kDropInset;
        }
        *m.desired = grown;
    }

private:
    static TextString ItemText(const HeroRecord &hero) {
        const char16_t *professions =
            g_services && g_services->professionText
                ? g_services->professionText(hero.values[0], hero.values[1], int32_t(hero.level))
                : nullptr;
        // A missing service, a null result and a text that is not encoded all end in the same
        // substitute, so parameter 10 is filled in each case.
        if (!professions || !TextIsEncoded(professions))
            professions = TextEncodeId(kTextNone);
        // The party's member lines take the same text: professions {10},
        // name {11}; a name of the hero's own is a literal in text 8.
        const HeroDef *def = hero.name[0] ? nullptr : ConstGetHero(hero.heroId);
        // The hero's own name wins. Otherwise the definition supplies it, and a hero id without a
        // definition falls back to the same substitute text as the professions.
        const TextString name = hero.name[0] ? TextEncodeIdParams(kTextLiteral, {{7, hero.name}})
                                             : TextEncodeId(def ? def->nameId : kTextNone);
        return TextEncodeIdParams(kTextHeroItem, {{10, professions}, {11, name}});
    }
    // Rebuilds the whole list, grouped by the first profession value and in pool order within a
    // group. Pool heroes with values 3, 1, 3 appear as second, first, third.
    void Fill() {
        const HFrame list = FrGetChild(frame, kPtHeroAddListDrop);
        if (!list)
            return;
        FrSendMsg(list, 72, 0, nullptr);
        CtlDropListAddItem(list, TextEncodeId(kTextNoHero), 0);
        FrSendMsg(list, 81, 0, nullptr);
        for (uint32_t p = kFirstProfession; p <= kLastProfession; ++p) {
            // The cursor restarts for each profession because every pass walks the entire pool
            // again.
            uint32_t cursor = 0;
            while (const HeroRecord *hero = ChCliHeroEnumPool(&cursor)) {
                // Heroes that already have an agent are left out. Testing the profession before
                // the id also means an unusable id is reported in one pass at most, not in all
                // ten.
                if (hero->agentId || hero->values[0] != p)
                    continue;
                // The pool comes from the server; the add request takes only
                // these ids.
                if (hero->heroId < 1 || hero->heroId > kPtHeroAddIdMax) {
                    LogRateLimited(2, __FILE__, __LINE__, "PtHeroAddList: pool hero %u is not offered", hero->heroId);
                    continue;
                }
                if (ChCliHeroTestFlag(hero->heroId))
                    CtlDropListAddMarkedItem(list, ItemText(*hero), hero->heroId);
                else
                    CtlDropListAddItem(list, ItemText(*hero), hero->heroId);
            }
        }
    }
    void UpdateShown() {
        const HFrame list = FrGetChild(frame, kPtHeroAddListDrop);
        if (!list)
            return;
        // The account's own hero limit is not known to the client: seven.
        const uint32_t heroLimit = kPtHeroActiveMax;
        // Both conditions must hold: room in the party and an active count below the limit. With a
        // limit of seven, six active heroes still show the list and seven hide it.
        const uint32_t shown =
            PtPartySize(0) < PtMapPartySizeMax() && ChCliHeroGetActiveCount() < std::min(heroLimit, kPtHeroActiveMax)
                ? 1
                : 0;
        // Most messages change nothing here, and returning early spares the frame a new layout
        // each time.
        if (shown == FrIsVisible(list))
            return;
        FrShow(list, shown);
        // OnMeasure and OnArranged both depend on the list's visibility, so size and layout have
        // to be worked out again after it changes.
        FrInvalidateSize(frame);
        FrInvalidateLayout(frame);
    }
    static constexpr uint32_t kTextNone = 100298;
};

}  // namespace pt_hero

// Null is accepted and brings back the substitute profession text. Items already in a list keep
// their text until the next Fill.
void PtHeroSetServices(const PtHeroServices *services) {
    pt_hero::g_services = services;
}

uintptr_t PtHeroRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_hero::CPtHeroRow, PtHeroRowProc>(msg, value, out);
}

uintptr_t PtHeroAddListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_hero::CPtHeroAddList, PtHeroAddListProc>(msg, value, out);
}
