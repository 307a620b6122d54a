// The deck builder: for one member of the player's party (the own
// character or an active hero) the skills it may put on its bar, beside
// that bar and the member's attribute panel, and the choice of its
// secondary profession. Skills reach the bar by drag and drop, which the
// bar handles; the window sends only the profession change and shows what
// the client state says.
//
// Everything it lists comes from the server at its own pace: professions
// may not have arrived (11), heroes leave the party at will and the
// account's unlocks come late. Each such state shows as nothing listed,
// never as a fault.
#include <algorithm>

#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Client/Char/ChCliSkill.h"
#include "Client/Char/ChCliSkillQuery.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmSkApi.h"
#include "Game/Skills/GmSkillsApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"

namespace gm_deck {

// Texts.
constexpr uint32_t kTextNone = 3, kTextLiteral = 8, kTextLabel = 44161, kTextProfessionPair = 44162;
constexpr uint32_t kTextHeroSuffixOwnLook = 11, kTextHeroSuffixOther = 10;
constexpr uint32_t kTextTitleType5 = 78942, kTextTitle = 35886, kTextTitleMember = 51772;
constexpr uint32_t kTextPoints = 57737, kTextEmpty = 43670, kTextNoticeType5 = 78941, kTextNotice = 43669;
constexpr uint32_t kTextSealed = 82871, kTextCaption = 44160;
constexpr uint32_t kTextBarSkill = 58889, kTextBarEmptyType5 = 78940, kTextBarEmpty = 58888;
// Preferences.
constexpr uint32_t kPrefClearedOnOpen = 49, kPrefBarRefresh = 50;
// The class preference is the first of five flags in a row, 73 to 77, which the skill panel reads
// in a loop.
constexpr uint32_t kPrefSealedSeed = 34, kPrefSealedCount = 35, kPrefSealedClassFirst = 73;
// Styles and control messages.
constexpr uint32_t kSeparatorStyle = 768, kNoticeStyle = 0x24100, kBarStyle = 0x11100, kListStyle = 0x1100;
constexpr uint32_t kBarPartStyle = 768, kToggleStyle = 0x18000;
constexpr uint32_t kMsgTextColour = 74, kMsgTextFlags = 75, kLabelFlags = 16, kLabelColour = 0xFFFFEAB8;
constexpr uint32_t kMsgNoticeAlign = 78, kNoticeAlign = 2;
constexpr uint32_t kSelectorSelect = 71, kSelectorGet = 70, kSelectorChose = 6;
constexpr uint32_t kBarMsgSlotSize = 70, kBarMsgAgent = 71;
constexpr uint32_t kDropMsgCount = 74, kDropMsgSelectQuiet = 81;
constexpr uint32_t kTemplatesMsgInit = 71;
// Real professions run from 1 to 10. Zero stands for no profession, and 11 for one that is not
// known yet, so both fall outside KnownProfession.
constexpr uint32_t kMaxProfession = 10, kNoProfession = 11;
constexpr uint32_t kChatChannel = 10;
// Skills and maps.
constexpr uint32_t kNoTitle = 48, kElite = 0x4, kKeepsOwnId = 0x400000;
// Either bit alone bars a skill from a hero's list; the test looks for any overlap, not for both.
constexpr uint32_t kHeroBarredFlags = 0x80000 | 0x2000000;
constexpr uint32_t kMapFlagReplacement = 0x40000, kMapTypeReplacement = 4;
constexpr uint32_t kShowAllLimit = 1000, kSealedCategory = 11, kResetCount = 20;
constexpr uint32_t kInstanceOutpost = 0;
// SelectionOf indexes words 0 to 7, so the array returned by the selections service must hold at
// least this many.
constexpr uint32_t kSelectionWords = 8;
// kDragFromList appears in the slot word of a drag and lies one past the last bar slot, 7, so it
// cannot be mistaken for a real slot.
constexpr uint32_t kDragSkill = 8, kDragFromList = 8, kDropAnswer = 5;  // the own character and seven heroes
// Layout.
constexpr float kSelectorGap = 3, kMenuLeft = 1, kMenuGap = 10, kLabelGap = 5, kPanelGap = 6, kMinDrop = 1;
constexpr float kListGap = 2, kToggleAbove = 2, kBarViewGap = 4;
constexpr float kToggleW = 64, kToggleH = 12, kToggleCellReach = 5;

// Borrowed from the caller of GmDeckBuilderSetServices and not copied, so the table must outlive
// every deck window. It may be null; the parts it would supply are then left out or replaced by a
// plain group.
const GmDeckBuilderServices *g_services = nullptr;

// Takes a pointer to a member so that one null test covers every procedure in the table. Callers
// must expect null and skip the child.
FrProc Service(FrProc GmDeckBuilderServices::*member) {
    return g_services ? g_services->*member : nullptr;
}
// Null when there is no table, no callback, or the callback has no array; selections are then
// simply not remembered.
uint32_t *Selections() {
    return g_services && g_services->selections ? g_services->selections() : nullptr;
}

bool InOutpost() {
    return MsCliGetInstanceType() == kInstanceOutpost;
}
// The first test keeps agent 0 from counting as the own character while no agent is controlled and
// both sides would be 0.
bool IsOwn(uint32_t agent) {
    return agent && agent == ChCliGetControlledAgentId();
}
bool IsActiveHero(uint32_t agent) {
    return agent && ChCliHeroGetByAgent(agent) != nullptr;
}
// Only the own character and its active heroes have a deck; any other
// agent (a hero the server took from the party) shows as none.
bool IsMember(uint32_t agent) {
    return IsOwn(agent) || IsActiveHero(agent);
}
bool KnownProfession(uint32_t p) {
    return p != 0 && p <= kMaxProfession;
}
TextString ProfessionName(uint32_t p) {
    return KnownProfession(p) ? TextEncodeId(ConstProfessionGetNameId(p)) : TextEncodeId(kTextNone);
}
// Wraps plain characters, such as names and markup tags, as an encoded text, so that TextConcat
// can join them with texts made from ids.
TextString Literal(const char16_t *text) {
    return TextEncodeIdParams(kTextLiteral, {{7, text}});
}
// An unknown agent and one whose name is null or empty both give the "none" text, so titles and
// captions always have something to insert.
TextString AgentName(uint32_t agent) {
    const char16_t *name = agent ? ChCliAgentGetName(agent) : nullptr;
    return name && *name ? Literal(name) : TextEncodeId(kTextNone);
}
// The remembered-selection word of a member: 0 the own character, 1..7 the
// active heroes in their order; none for a later hero or a stranger.
uint32_t *SelectionOf(uint32_t agent) {
    uint32_t *words = Selections();
    if (!words || !agent)
        return nullptr;
    if (IsOwn(agent))
        return &words[0];
    // The word is found by the hero's place in the enumeration, not by its id: the third active
    // hero uses words[3]. If the order of heroes changes, the words keep their places and so
    // belong to other heroes.
    uint32_t cursor = 0;
    for (uint32_t slot = 1; slot < kSelectionWords; ++slot) {
        const ActiveHero *h = ChCliHeroEnumActive(&cursor);
        if (!h)
            return nullptr;
        if (h->agentId == agent)
            return &words[slot];
    }
    return nullptr;
}
// The member's professions (11 none), as the client holds them.
struct Professions {
    uint32_t primary, secondary;
};
// Asked anew at each use and not cached, as the professions can change while the window is open.
Professions ProfessionsOf(uint32_t agent) {
    return {ChCliAgentGetPrimaryProfession(agent), ChCliAgentGetSecondaryProfession(agent)};
}

}  // namespace gm_deck

// Turns a skill id into the id the list shows. Under the replacement rule that is the skill's
// variant, unless the definition is absent, the variant is out of range or the skill is flagged to
// keep its own id. Adding and removing must both go through here, or a forgotten skill would be
// looked up under an id the list does not hold.
uint32_t GmDeckListedSkill(uint32_t skill, bool rule) {
    using namespace gm_deck;
    if (!rule || skill >= kConstSkillCount)
        return skill;
    const SkillDef *d = ConstGetSkill(skill);
    if (!d || d->variant >= kConstSkillCount || (d->flags & kKeepsOwnId))
        return skill;
    return d->variant;
}

// Decides whether an unlocked skill may appear for a hero. Ids out of range and ids without a
// definition are refused, so callers can pass raw bit positions.
bool GmDeckHeroMayList(uint32_t skill, uint32_t primary, uint32_t secondary) {
    using namespace gm_deck;
    const SkillDef *d = skill < kConstSkillCount ? ConstGetSkill(skill) : nullptr;
    if (!d)
        return false;
    const uint32_t p = d->profession;
    // Profession 0 marks a skill open to all. A hero with professions 3 and 5 gets skills of 0, 3
    // and 5, but none tied to a title and none with a barred flag.
    return (p == 0 || p == primary || p == secondary) && d->title == kNoTitle && !(d->flags & kHeroBarredFlags);
}

// The filter for the own character's sealed deck. Unlike the hero filter it looks at the elite
// flag and not at titles or the hero flags.
bool GmDeckSealedMayList(uint32_t skill, uint32_t deckCount, uint32_t primary, uint32_t secondary, uint32_t showAll) {
    using namespace gm_deck;
    const SkillDef *d = skill && skill < kConstSkillCount ? ConstGetSkill(skill) : nullptr;
    if (!d)
        return false;
    // With showAll set, a deck of up to 1000 entries is listed whole, elites and foreign
    // professions included. From 1001 entries on, the ordinary filter below applies in spite of
    // the flag.
    if (showAll && deckCount <= kShowAllLimit)
        return true;
    const uint32_t p = d->profession;
    return (p == 0 || p == primary || p == secondary) && !(d->flags & kElite);
}

namespace gm_deck {

// Either the map's flag or its type switches the rule on. Fill reads it once per rebuild, so all
// items of one fill follow the same rule.
bool ReplacementRule() {
    return (MsCliGetMapFlags() & kMapFlagReplacement) || MsCliGetMapType() == kMapTypeReplacement;
}

// ---------------------------------------------------------------------------
// The view toggle: a 64 x 12 check button drawn from four 64 x 16 cells.
// ---------------------------------------------------------------------------
constexpr uint32_t kToggleFile = 193143;
// Shared by all toggles through its address in the descriptor below; the draw branch paints
// nothing while it is null.
HFrameImageList g_toggleCells = nullptr;
// The 64 x 64 image holds four cells of 64 x 16. The last entry picks the cell from the button's
// own state and from whether the mouse is over it, so it is evaluated at each draw.
const UiSkinCellButton kToggleButton{
    &g_toggleCells,
    kImgFmtArgb8888,
    0,
    FrCellSize{64, 16},
    FrCellSize{64, 64},
    kToggleFile,
    4,
    "GmDeckBuilderViewToggle: the image list exists already",
    [](const FrameMsg *msg) { return UiCtlBtnExpandCell(CtlMsg72Get(msg->frame), FrIsMouseOver(msg->frame)); }};

// ---------------------------------------------------------------------------
// The bar view: the member's eight bar slots, each an image and its text.
// ---------------------------------------------------------------------------
class BarView : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmDeckBuilderBarView";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The children come first because Refresh looks them up by id. No agent is known yet, so all
    // slots start out empty until the panel sends kGmDeckMsgAgent.
    void OnInitialize() {
        for (uint32_t n = 0; n < kGmDeckBarRows; ++n) {
            FrCreate(frame, kBarPartStyle, n, GmCtlSkImageProc, 0, nullptr);
            FrCreate(frame, kBarPartStyle, kGmDeckBarTextFirst + n, CtlTextMlProc, 0, nullptr);
        }
        Refresh();
        for (const uint32_t code : {UI_MSG_ATTRIBUTE_CHANGED, UI_MSG_SKILLBAR_CHANGED, UI_MSG_TITLE_CHANGED,
                                    UI_MSG_PREF_FLAG})
            FrRegisterMsg(frame, code);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        // Only this message is claimed with true. The client's change messages return false, and
        // those that name an agent refresh the view only if it is the one shown.
        case kGmDeckMsgAgent:
            m_agent = uint32_t(value);
            Refresh();
            return true;
        case UI_MSG_ATTRIBUTE_CHANGED:
            if (const ChCliAttribChangedMsg *c = UiArg<UI_MSG_ATTRIBUTE_CHANGED>(value); c && c->agentId == m_agent)
                Refresh();
            return false;
        case UI_MSG_SKILLBAR_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_SKILLBAR_CHANGED>(value); w && w[0] == m_agent)
                Refresh();
            return false;
        case UI_MSG_TITLE_CHANGED:
            Refresh();
            return false;
        case UI_MSG_PREF_FLAG:
            if (const uint32_t *w = UiArg<UI_MSG_PREF_FLAG>(value); w && w[0] == kPrefBarRefresh)
                Refresh();
            return false;
        default:
            return false;
        }
    }
    // A link in a text switches to the list view.
    void OnNotifyChild(FrNotifyRecord &n) override {
        // The click sets only the preference. The skill panel hears of it through UI_MSG_PREF_FLAG
        // and swaps the views, so a link and the toggle button take the same path.
        if (n.childId >= kGmDeckBarTextFirst && n.childId < kGmDeckBarTextFirst + kGmDeckBarRows && n.code == 7 &&
            n.data == 1)
            PrefSetFlag(kGmDeckPrefListView, 1);
    }
    // The y axis points up, so rows are laid from the client height downwards, slot 0 at the top.
    // With a font height of 12 the icon is 40 and the gap 3; a width of 243 leaves 200 for the
    // text. A text 52 high makes the row 52, and the next row starts 64 lower.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, font = FrGetFontHeight(frame);
        const float icon = 3 * font + 4, gap = font / 4;
        float top = a.clientHeight;
        for (uint32_t n = 0; n < kGmDeckBarRows; ++n) {
            const HFrame text = FrGetChild(frame, int32_t(kGmDeckBarTextFirst + n));
            const float textW = w - icon - gap;
            const float th = GmCtlMeasuredIn(text, textW).h;
            const float row = std::max(icon, th);
            // Subtracting each part's own height from top aligns the upper edges of icon and text,
            // even where one is taller than the other.
            GmCtlPut(FrGetChild(frame, int32_t(n)), 0, top - icon, icon, icon);
            GmCtlPut(text, icon + gap, top - th, textW, th);
            top -= row + font;
        }
    }
    // Must use the same icon, gap and row sums as OnArranged, or the scroll view around it would
    // get the wrong height. Eight rows have seven font-high spaces: with a font of 12 and short
    // texts that is 8 * 40 + 7 * 12 = 404.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float font = FrGetFontHeight(frame), icon = 3 * font + 4, gap = font / 4;
        float h = 0;
        for (uint32_t n = 0; n < kGmDeckBarRows; ++n) {
            const HFrame text = FrGetChild(frame, int32_t(kGmDeckBarTextFirst + n));
            h += std::max(icon, GmCtlMeasuredIn(text, m.width - icon - gap).h) + (n + 1 < kGmDeckBarRows ? font : 0);
        }
        *m.desired = FrSize{m.width, h};
    }

private:
    void Refresh() {
        const bool type5 = MsCliMapIsType5() != 0;
        for (int32_t n = int32_t(kGmDeckBarRows) - 1; n >= 0; --n) {
            // Both stay 0 without an agent, which SlotText shows as an empty slot.
            uint32_t skill = 0, variant = 0;
            if (m_agent)
                ChCliSkillBarGetSlot(m_agent, uint32_t(n), &skill, &variant);
            // SlotText reads the skill's definition without a further test, so an id past the
            // table must become 0, an empty slot, before it gets there.
            if (skill >= kConstSkillCount)
                skill = 0;
            if (const HFrame image = FrGetChild(frame, n)) {
                FrSendMsg(image, kGmSkImageAgent, m_agent, nullptr);
                FrSendMsg(image, kGmSkImageSkill, skill, nullptr);
            }
            if (const HFrame text = FrGetChild(frame, int32_t(kGmDeckBarTextFirst) + n))
                CtlTextMlSetText(text, SlotText(skill, type5));
        }
    }
    // Builds the text from the inside out: the name in the label colour, then name and description
    // in one pattern, then grey around the whole. The closing tags must match this nesting.
    TextString SlotText(uint32_t skill, bool type5) const {
        TextString body;
        if (skill) {
            TextString label = TextConcat(Literal(u"<c=@Label>"), TextEncodeId(ConstGetSkill(skill)->nameId));
            label = TextConcat(label, Literal(u"</c>"));
            // With an agent the description carries the numbers for that agent's rank, which is
            // why Refresh also runs when the agent's attributes change.
            const TextString description = m_agent ? GmSkGetDescriptionAtRank(skill, GmSkGetRank(skill, m_agent))
                                                   : GmSkGetDescription(skill);
            body = TextEncodeIdParams(kTextBarSkill, {{10, label}, {11, description}});
        } else {
            body = TextEncodeId(type5 ? kTextBarEmptyType5 : kTextBarEmpty);
        }
        return TextConcat(TextConcat(Literal(u"<c=#B0B0B0>"), body), Literal(u"</c>"));
    }

    uint32_t m_agent = 0;
};

// ---------------------------------------------------------------------------
// The attribute panel: the member's points as a group header over its
// attribute list, open while flag preference 11 is set.
// ---------------------------------------------------------------------------
class AttribPanel : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmDeckBuilderAttribPanel";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The list exists only if the service supplies it, so every later use tests for it. The header
    // starts with the "none" text, and Header replaces it once an agent with points is known.
    void OnInitialize() {
        if (const FrProc list = Service(&GmDeckBuilderServices::attribList))
            FrCreate(frame, 0, kGmDeckAttribList, list, 0, nullptr);
        if (const HFrame header =
                FrCreate(frame, 0, kGmDeckAttribHeader, UiCtlGroupHeaderProc,
                         reinterpret_cast<uintptr_t>(TextEncodeId(kTextNone)), nullptr))
            FrSendMsg(header, kUiGroupHeaderMsgSetOpen, PrefGetFlag(kGmDeckPrefAttributes) ? 1 : 0, nullptr);
        ShowList();
        Header();
        for (const uint32_t code :
             {UI_MSG_ATTRIBUTE_POINTS_CHANGED, UI_MSG_ATTRIBUTE_SECOND_POINTS_CHANGED, UI_MSG_PREF_FLAG})
            FrRegisterMsg(frame, code);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        // The agent is also passed on to the attribute list, which is a child of this panel and
        // gets it from nowhere else here.
        case kGmDeckMsgAgent:
            m_agent = uint32_t(value);
            Header();
            if (const HFrame list = FrGetChild(frame, kGmDeckAttribList))
                FrSendMsg(list, kGmDeckMsgAgent, m_agent, nullptr);
            return true;
        case UI_MSG_ATTRIBUTE_POINTS_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_ATTRIBUTE_POINTS_CHANGED>(value); w && w[0] == m_agent)
                Header();
            return false;
        case UI_MSG_ATTRIBUTE_SECOND_POINTS_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_ATTRIBUTE_SECOND_POINTS_CHANGED>(value); w && w[0] == m_agent)
                Header();
            return false;
        case UI_MSG_PREF_FLAG:
            // The header's open state and the list's visibility both follow the preference, so a
            // change made elsewhere is shown just like a click on the header.
            if (const uint32_t *w = UiArg<UI_MSG_PREF_FLAG>(value); w && w[0] == kGmDeckPrefAttributes) {
                if (const HFrame header = FrGetChild(frame, kGmDeckAttribHeader))
                    FrSendMsg(header, kUiGroupHeaderMsgSetOpen, w[1] ? 1 : 0, nullptr);
                ShowList();
            }
            return false;
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // The click is written to the preference and not applied here; the change message then
        // calls ShowList.
        if (n.childId == kGmDeckAttribHeader && n.code == kFrNotifyFirstControl)
            PrefSetFlag(kGmDeckPrefAttributes, n.data ? 1 : 0);
    }
    // The header sits at the top and the list fills what is below. At height 200 with a header of
    // 20, the header lies at y 180 and the list covers 0 to 180.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        const HFrame header = FrGetChild(frame, kGmDeckAttribHeader);
        const float hh = GmCtlMeasuredIn(header, w).h;
        GmCtlPut(header, 0, h - hh, w, hh);
        if (const HFrame list = FrGetChild(frame, kGmDeckAttribList); list && FrIsVisible(list))
            GmCtlPut(list, 0, 0, w, h - hh);
    }
    // A hidden list adds nothing, so a closed panel is as high as its header and the skill panel
    // below gains the space.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        float h = GmCtlMeasuredIn(FrGetChild(frame, kGmDeckAttribHeader), m.width).h;
        if (const HFrame list = FrGetChild(frame, kGmDeckAttribList); list && FrIsVisible(list))
            h += GmCtlMeasuredIn(list, m.width).h;
        *m.desired = FrSize{m.width, h};
    }

private:
    // Showing or hiding the list changes the desired height, so the size has to be invalidated and
    // not only the layout inside.
    void ShowList() {
        if (const HFrame list = FrGetChild(frame, kGmDeckAttribList))
            FrShow(list, PrefGetFlag(kGmDeckPrefAttributes) ? 1 : 0);
        FrInvalidateSize(frame);
    }
    // Points are read only when the agent has an attribute record. Before it arrives the header
    // shows the "none" text and not zeros that could be taken for real points.
    void Header() {
        const HFrame header = FrGetChild(frame, kGmDeckAttribHeader);
        if (!header)
            return;
        const TextString text =
            m_agent && ChCliAttribHasRecord(m_agent) ? TextEncodeIdParams(kTextPoints, {{1, ChCliAttribGetFreePoints(m_agent)},
                                                       {2, ChCliAttribGetTotalPoints(m_agent)}})
                    : TextEncodeId(kTextNone);
        FrSendMsg(header, kUiGroupHeaderMsgSetName, reinterpret_cast<uintptr_t>(text), nullptr);
    }

    uint32_t m_agent = 0;
};

// ---------------------------------------------------------------------------
// The skill panel: the view toggle, the bar view, the skill bar and the
// list of the member's skills.
// ---------------------------------------------------------------------------
class SkillPanel : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmDeckBuilderSkillPanel";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Makes the children, loads the sealed-deck state and then fills. No agent is set yet, so this
    // first fill lists nothing; the window's kGmDeckMsgAgent brings the real one.
    void OnInitialize() {
        if (const HFrame toggle = FrCreate(frame, 0, kGmDeckToggle, GmDeckBuilderViewToggle, 0, nullptr)) {
            // The button's state is the reverse of the preference: set while the bar view shows,
            // clear while the list does. The preference handler below has to keep the same
            // reversal.
            CtlMsg71Set(toggle, PrefGetFlag(kGmDeckPrefListView) ? 0 : 1);
            FrSetOrder(toggle, 1);
        }
        // The bar view is the content of a scroll view and not a direct child, so SetAgent has to
        // reach it through CtlViewGetContent.
        const CtlViewChildDesc content{0, GmDeckBuilderBarView, 0};
        FrCreate(frame, 0, kGmDeckBarViewScroll, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        if (const FrProc bar = Service(&GmDeckBuilderServices::skillBar))
            FrCreate(frame, kBarStyle, kGmDeckSkillBar, bar, 0, nullptr);
        if (const HFrame list = FrCreate(frame, kListStyle, kGmDeckList, GmCtlSkListProc, 0, nullptr))
            FrSendMsg(list, kGmSkListMsgKind, kGmSkListKindDeckBuilder, nullptr);
        // On such a map the preferences give the state at opening; later changes arrive by
        // UI_MSG_DECK_RESET and UI_MSG_SEALED_DECK_CHANGED. A seed of 0 means that no sealed deck
        // is in use, whatever the other values are.
        if (ConstIsSealedDeckMap(MsCliGetMapId())) {
            m_sealed.seed = PrefGetEnum(kPrefSealedSeed);
            m_sealed.count = PrefGetEnum(kPrefSealedCount);
            for (uint32_t i = 0; i < 5; ++i)
                m_sealed.classes[i] = PrefGetFlag(kPrefSealedClassFirst + i);
            if (m_sealed.seed)
                CommCliPostText(kChatChannel, TextEncodeId(kTextSealed));
        }
        // Fill and Notice each end in ApplyView, so the views match the preference before the
        // first layout.
        Fill();
        Notice();
        for (const uint32_t code :
             {UI_MSG_PROFESSIONS_CHANGED, UI_MSG_SKILL_LEARNED, UI_MSG_SKILLBAR_CHANGED, UI_MSG_KNOWN_SKILLS_CHANGED,
              UI_MSG_SKILL_FORGOTTEN, UI_MSG_SKILL_UNLOCK, UI_MSG_SKILL_UNLOCKS, UI_MSG_PREF_FLAG, UI_MSG_DECK_RESET,
              UI_MSG_SEALED_DECK_CHANGED})
            FrRegisterMsg(frame, code);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kGmDeckMsgAgent:
            SetAgent(uint32_t(value));
            return true;
        case UI_MSG_SKILL_LEARNED:
            if (const uint32_t *w = UiArg<UI_MSG_SKILL_LEARNED>(value); w && IsOwn(m_agent) && !m_sealed.seed &&
                                                                        !MsCliMapIsType5()) {
                // One skill is added without a refill, which keeps the list's state. The
                // conditions restrict this to lists built from the character's knowledge; sealed
                // decks and type 5 maps take their items from elsewhere.
                Add(w[0], ReplacementRule());
                // Empty has to follow every change to the items, as it creates or removes the
                // notice that stands in for an empty list.
                Empty();
            }
            return false;
        case UI_MSG_SKILL_FORGOTTEN:
            if (const uint32_t *w = UiArg<UI_MSG_SKILL_FORGOTTEN>(value); w && IsOwn(m_agent) && !m_sealed.seed &&
                                                                          !MsCliMapIsType5()) {
                // The list holds ids as Add mapped them, so the forgotten skill passes through the
                // same mapping before it is removed.
                if (const HFrame list = List())
                    FrSendMsg(list, kGmSkListMsgRemove, GmDeckListedSkill(w[0], ReplacementRule()), nullptr);
                Empty();
            }
            return false;
        case UI_MSG_KNOWN_SKILLS_CHANGED:
            if (IsOwn(m_agent))
                Fill();
            return false;
        // On a type 5 map the list is a copy of the bar, so a changed bar means a new list. On
        // other maps the list does not depend on the bar.
        case UI_MSG_SKILLBAR_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_SKILLBAR_CHANGED>(value);
                w && m_agent && w[0] == m_agent && MsCliMapIsType5())
                Fill();
            return false;
        // A hero's list is filtered by profession and is rebuilt when its professions change.
        case UI_MSG_PROFESSIONS_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_PROFESSIONS_CHANGED>(value);
                w && m_agent && w[0] == m_agent && IsActiveHero(m_agent))
                Fill();
            return false;
        case UI_MSG_SKILL_UNLOCK:
            // A skill unlocked while the window is open joins the hero's
            // list without the profession test, as the player just earned
            // it; the next refill applies the filter again.
            if (const uint32_t *w = UiArg<UI_MSG_SKILL_UNLOCK>(value); w && IsActiveHero(m_agent) &&
                                                                       !MsCliMapIsType5() && w[0] < kConstSkillCount) {
                Add(w[0], ReplacementRule());
                Empty();
            }
            return false;
        case UI_MSG_SKILL_UNLOCKS:
            if (IsActiveHero(m_agent))
                Fill();
            return false;
        case UI_MSG_DECK_RESET:
            // Here the argument is the seed itself and not a pointer to a record. The count
            // returns to 20 and all five class flags are set before the refill.
            m_sealed.seed = UiArg<UI_MSG_DECK_RESET>(value);
            m_sealed.count = kResetCount;
            std::fill(std::begin(m_sealed.classes), std::end(m_sealed.classes), 1u);
            Fill();
            return false;
        case UI_MSG_SEALED_DECK_CHANGED:
            // The record has eight words: seed, count, five class flags in words 2 to 6, and the
            // show-all flag in word 7. All are taken over before Fill, which reads them.
            if (const uint32_t *w = UiArg<UI_MSG_SEALED_DECK_CHANGED>(value)) {
                m_sealed.seed = w[0];
                m_sealed.count = w[1];
                std::copy(w + 2, w + 7, m_sealed.classes);
                m_sealed.showAll = w[7];
                Fill();
            }
            return false;
        case UI_MSG_PREF_FLAG:
            if (const uint32_t *w = UiArg<UI_MSG_PREF_FLAG>(value); w && w[0] == kGmDeckPrefListView) {
                if (const HFrame toggle = FrGetChild(frame, kGmDeckToggle))
                    CtlMsg71Set(toggle, w[1] ? 0 : 1);
                ApplyView();
            }
            return false;
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kGmDeckToggle && n.code == kCtlNotifyClicked) {
            // Only the preference is flipped. The message it causes updates the button and the
            // view, so both change in one place whatever the source.
            PrefSetFlag(kGmDeckPrefListView, PrefGetFlag(kGmDeckPrefListView) ? 0 : 1);
            return;
        }
        if (n.childId != kGmDeckList)
            return;
        switch (n.code) {
        case kGmSkListNotifyDragSize:
            // The list's out pointer is handed on to the bar, which knows its slot size; without a
            // bar it is left as the list set it.
            if (const HFrame bar = FrGetChild(frame, kGmDeckSkillBar); bar && n.out)
                FrSendMsg(bar, kBarMsgSlotSize, reinterpret_cast<uintptr_t>(n.out), nullptr);
            return;
        case kGmSkListNotifyMayDrag:
            // The answer is written only in an outpost. Elsewhere the list's own default stands.
            if (n.out && InOutpost())
                *static_cast<uint32_t *>(n.out) = 1;
            return;
        // The last chance to save the selection when the window closes, as no change of agent will
        // follow to do it.
        case kFrNotifyDestroyed:
            Remember(m_agent);
            return;
        default:
            return;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        const HFrame toggle = FrGetChild(frame, kGmDeckToggle);
        // In the bar view the toggle reaches 2 above the client area and the scroll view ends 4
        // below it. At height 400 the toggle covers y 390 to 402 and the scroll view 0 to 386.
        if (!ListView()) {
            GmCtlPut(toggle, (w - kToggleW) / 2, h + kToggleAbove - kToggleH, kToggleW, kToggleH);
            GmCtlPut(FrGetChild(frame, kGmDeckBarViewScroll), 0, 0, w, h + kToggleAbove - kToggleH - kBarViewGap);
            return;
        }
        const HFrame bar = FrGetChild(frame, kGmDeckSkillBar);
        const FrSize bs = GmCtlMeasuredIn(bar, w);
        // A bar that measures no width gets the whole width, and one wider than the panel is cut
        // to it, so the centring never yields a negative x.
        const float bw = std::min(bs.w > 0 ? bs.w : w, w);
        GmCtlPut(bar, (w - bw) / 2, 0, bw, bs.h);
        // The toggle is centred on the bar's upper edge: for a bar 50 high it covers y 44 to 56.
        // The list starts at 52, so the two overlap a little.
        GmCtlPut(toggle, (w - kToggleW) / 2, bs.h - kToggleH / 2, kToggleW, kToggleH);
        // The notice gets exactly the bar's rectangle and so lies over it. The list and its empty
        // notice share one rectangle too, of which ApplyView shows just one.
        GmCtlPut(FrGetChild(frame, kGmDeckNotice), (w - bw) / 2, 0, bw, bs.h);
        for (const uint32_t id : {uint32_t(kGmDeckList), uint32_t(kGmDeckEmpty)})
            GmCtlPut(FrGetChild(frame, int32_t(id)), 0, bs.h + kListGap, w, h - bs.h - kListGap);
    }

private:
    HFrame List() const { return FrGetChild(frame, kGmDeckList); }
    static bool ListView() { return PrefGetFlag(kGmDeckPrefListView) != 0; }

    // The order matters: the old agent's selection is saved while the list still holds its items,
    // then the children learn the new agent, and Fill comes last to restore that agent's own
    // selection.
    void SetAgent(uint32_t agent) {
        if (agent == m_agent)
            return;
        Remember(m_agent);
        m_agent = agent;
        if (const HFrame view = FrGetChild(frame, kGmDeckBarViewScroll))
            if (const HFrame content = CtlViewGetContent(view))
                FrSendMsg(content, kGmDeckMsgAgent, agent, nullptr);
        if (const HFrame bar = FrGetChild(frame, kGmDeckSkillBar))
            FrSendMsg(bar, kBarMsgAgent, agent, nullptr);
        if (const HFrame list = List()) {
            FrSendMsg(list, kGmSkListMsgAgent, agent, nullptr);
            FrSendMsg(list, kGmSkListMsgCaption,
                      reinterpret_cast<uintptr_t>(TextEncodeIdParams(kTextCaption, {{10, AgentName(agent)}})),
                      nullptr);
        }
        Fill();
    }
    // Does nothing for an agent without a word, such as 0, a stranger or a hero that has left. The
    // validity test is needed because this also runs from the list's destruction notice.
    void Remember(uint32_t agent) {
        const HFrame list = List();
        if (uint32_t *word = SelectionOf(agent); word && list && FrIsValid(list))
            *word = GmCtlSkListSelected(list).skill;
    }
    void Add(uint32_t skill, bool rule) {
        // The range test comes after the mapping and so covers the id that is really sent; 0 and
        // ids past the table never reach the list.
        const SkillListItem item{GmDeckListedSkill(skill, rule), 0};
        if (const HFrame list = List(); list && item.skill && item.skill < kConstSkillCount)
            FrSendMsg(list, kGmSkListMsgAdd, reinterpret_cast<uintptr_t>(&item), nullptr);
    }

    // Rebuilds the list from scratch; nearly every change that affects more than one skill ends
    // here. The type 5 test comes first, so on such maps even a hero or a sealed deck shows just
    // the bar's skills.
    void Fill() {
        const HFrame list = List();
        if (!list)
            return;
        const bool rule = ReplacementRule();
        FrSendMsg(list, kGmSkListMsgClear, 0, nullptr);
        // A hero may leave between the message and this call. The list then stays cleared and the
        // empty notice appears.
        if (m_agent && !IsMember(m_agent))
            LogPrintf(2, "GmDeckBuilder: agent %u is neither the own character nor an active hero; nothing listed",
                      m_agent);
        if (m_agent && IsMember(m_agent)) {
            if (MsCliMapIsType5())
                FillBar();
            else if (IsOwn(m_agent))
                FillOwn(rule);
            else
                FillHero(rule);
        }
        Empty();
        // Selecting has to wait until the items exist. A word of 0 means that nothing was
        // selected, and then no message is sent.
        if (const uint32_t *word = SelectionOf(m_agent); word && *word)
            FrSendMsg(list, kGmSkListMsgSelect, *word, nullptr);
    }
    // Walks from slot 7 down to 0 and skips empty slots. The replacement rule is off, so the list
    // shows the very ids that are on the bar.
    void FillBar() {
        for (int32_t slot = int32_t(kGmDeckBarRows) - 1; slot >= 0; --slot) {
            uint32_t skill = 0, variant = 0;
            ChCliSkillBarGetSlot(m_agent, uint32_t(slot), &skill, &variant);
            if (skill && skill < kConstSkillCount)
                Add(skill, false);
        }
    }
    void FillOwn(bool rule) {
        // A sealed deck takes the place of the character's knowledge altogether: its entries are
        // built from seed and count, and known skills outside it are not listed.
        if (m_sealed.seed) {
            CArray<uint32_t> deck;
            ConstSealedDeckBuild(&deck, m_sealed.seed, m_sealed.count, kSealedCategory, 0);
            const Professions own = ProfessionsOf(m_agent);
            for (uint32_t i = 0; i < deck.count; ++i)
                if (GmDeckSealedMayList(deck.data[i], deck.count, own.primary, own.secondary, m_sealed.showAll))
                    Add(deck.data[i], rule);
            return;
        }
        uint32_t cursor = 0, skill = 0, copies = 0;
        // Each copy becomes an item of its own: a skill held three times is listed three times,
        // one with no copies not at all. No profession test is made here.
        while (ChCliSkillKnowledgeNext(&cursor, &skill, &copies))
            for (uint32_t c = 0; c < copies; ++c)
                Add(skill, rule);
    }
    void FillHero(bool rule) {
        // The account's unlocks may not have arrived: nothing until their
        // replacement (UI_MSG_SKILL_UNLOCKS) refills.
        const CBitArray *unlocked = AcctCliGetSkillUnlocks();
        if (!unlocked)
            return;
        const Professions hero = ProfessionsOf(m_agent);
        // The bit array counts 32-bit words, so 4 words cover ids up to 127. The limit is the
        // smaller of that and the skill table, as the array may be shorter or longer than the
        // table.
        const uint32_t last = std::min<uint32_t>(unlocked->count * 32, kConstSkillCount);
        // Starts at 1 because 0 means no skill. Skill 70, for example, is bit 6 of word 2.
        for (uint32_t skill = 1; skill < last; ++skill)
            if ((unlocked->data[skill / 32] >> (skill % 32) & 1) &&
                GmDeckHeroMayList(skill, hero.primary, hero.secondary))
                Add(skill, rule);
    }

    // Brings the empty notice in line with the list. It can be called at any time: it creates the
    // text only if there is none and destroys it only if there is one.
    void Empty() {
        const HFrame list = List();
        // Starts as 1, so a panel without a list counts as empty and shows the notice.
        uint32_t empty = 1;
        if (list)
            FrSendMsg(list, kGmSkListMsgIsEmpty, 0, &empty);
        HFrame text = FrGetChild(frame, kGmDeckEmpty);
        if (empty && !text) {
            text = FrCreate(frame, kNoticeStyle, kGmDeckEmpty, CtlTextProc,
                            reinterpret_cast<uintptr_t>(TextEncodeId(kTextEmpty)), nullptr);
            if (text) {
                FrPushProc(text, UiCtlTipProc, 0);
                FrSetOrder(text, 1);
            }
        } else if (!empty && text) {
            FrDestroy(text);
        }
        // Runs even if nothing was created or destroyed, since a text made just now must be hidden
        // again when the bar view is on.
        ApplyView();
    }
    // Outside an outpost a notice covers the bar, where OnNotifyChild also grants no drag. It is
    // decided when the panel is made, as OnInitialize is the one caller.
    void Notice() {
        HFrame notice = FrGetChild(frame, kGmDeckNotice);
        if (!InOutpost() && !notice) {
            const uint32_t id = MsCliMapIsType5() ? kTextNoticeType5 : kTextNotice;
            notice = FrCreate(frame, kNoticeStyle, kGmDeckNotice, CtlTextProc,
                              reinterpret_cast<uintptr_t>(TextEncodeId(id)), nullptr);
            if (notice) {
                FrPushProc(notice, UiCtlTipProc, 0);
                FrSetOrder(notice, 1);
                FrSendMsg(notice, kMsgNoticeAlign, kNoticeAlign, nullptr);
            }
        } else if (InOutpost() && notice) {
            FrDestroy(notice);
        }
        ApplyView();
    }
    // The single place that decides what is visible. The bar view shows alone; in the list view
    // the bar and its notice show, with either the list or the empty notice. The toggle is left
    // out because it is needed in both views.
    void ApplyView() {
        const bool listView = ListView();
        if (const HFrame view = FrGetChild(frame, kGmDeckBarViewScroll))
            FrShow(view, listView ? 0 : 1);
        const HFrame empty = FrGetChild(frame, kGmDeckEmpty);
        for (const uint32_t id : {uint32_t(kGmDeckSkillBar), uint32_t(kGmDeckNotice)})
            if (const HFrame f = FrGetChild(frame, int32_t(id)))
                FrShow(f, listView ? 1 : 0);
        if (const HFrame list = List())
            FrShow(list, listView && !empty ? 1 : 0);
        if (empty)
            FrShow(empty, listView ? 1 : 0);
        FrInvalidateLayout(frame);
    }

    uint32_t m_agent = 0;
    // Describes the sealed deck of the own character. A nonzero seed is the switch that FillOwn
    // and the skill messages test.
    struct {
        uint32_t seed = 0, count = 0;
        uint32_t classes[5] = {};
        uint32_t showAll = 0;
    } m_sealed;
};

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------
class DeckBuilder : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmDeckBuilder";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The value is copied out at once because the selector that needs it is made only in
    // OnInitialize. Without an argument it is 0, which leaves the choice to SelectorAgent.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *agent = word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
        m_initial = agent ? *agent : 0;
    }
    void OnInitialize() {
        // Makes the window a drop target, so that OnDragOver can accept skills dragged off the
        // bar.
        FrSetMouseFlags(frame, kFrMouseDropTarget, 0);
        FrCreate(frame, 0, kGmDeckAttribPanel, GmDeckBuilderAttribPanel, 0, nullptr);
        FrCreate(frame, 0, kGmDeckProfessions, UiCtlDropListProc, 0, nullptr);
        // Without the service a plain group takes the menu's id, so lookups and layout need no
        // special case; the start message goes only to a real menu.
        const FrProc menu = Service(&GmDeckBuilderServices::templateMenu);
        if (const HFrame m = FrCreate(frame, 0, kGmDeckTemplates, menu ? menu : CtlDefGroupProc, 0, nullptr);
            m && menu)
            FrSendMsg(m, kTemplatesMsgInit, 0, nullptr);
        FrCreate(frame, kSeparatorStyle, kGmDeckSeparator, UiCtlSeparatorProc, 0, nullptr);
        if (const HFrame label = FrCreate(frame, 0, kGmDeckLabel, CtlTextProc,
                                          reinterpret_cast<uintptr_t>(TextEncodeId(kTextLabel)), nullptr)) {
            FrSetFont(label, 8);
            UiSkinSetTextColour(label, kLabelColour);
            FrSendMsg(label, kMsgTextFlags, kLabelFlags, nullptr);
        }
        if (const FrProc selector = Service(&GmDeckBuilderServices::selector))
            if (const HFrame s = FrCreate(frame, 0, kGmDeckSelector, selector, 0, nullptr); s && m_initial)
                FrSendMsg(s, kSelectorSelect, m_initial, nullptr);
        FrCreate(frame, 0, kGmDeckSkillPanel, GmDeckBuilderSkillPanel, 0, nullptr);
        // On type 5 maps these parts are hidden and not left out. OnArranged skips hidden
        // children, so the skill panel gets the whole window.
        if (MsCliMapIsType5())
            for (const uint32_t id : {kGmDeckAttribPanel, kGmDeckProfessions, kGmDeckTemplates, kGmDeckSeparator,
                                      kGmDeckLabel, kGmDeckSelector})
                if (const HFrame f = FrGetChild(frame, int32_t(id)))
                    FrShow(f, 0);
        // Must come after all children exist, because SetShown sends them the agent, fills the
        // drop list and builds the title from the selector's visibility.
        SetShown(SelectorAgent());
        if (const HFrame panel = FrGetChild(frame, kGmDeckAttribPanel); panel && FrIsVisible(panel))
            PrefSetFlag(kPrefClearedOnOpen, 0);
        for (const uint32_t code : {UI_MSG_PROFESSION_BITS_CHANGED, UI_MSG_PROFESSIONS_CHANGED,
                                    UI_MSG_SKILLBAR_QUERY_DECK_AGENT, UI_MSG_HERO_DEACTIVATED})
            FrRegisterMsg(frame, code);
    }
    void OnDestroy() override {
        // Cleared before the post, so that a listener asking for the deck's agent in answer to it
        // gets 0 and not the agent of a closing window.
        m_shown = 0;
        FrPostUi<UI_MSG_SKILLS_WINDOW_AGENT>(0u);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_PROFESSION_BITS_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_PROFESSION_BITS_CHANGED>(value); w && m_shown && w[0] == m_shown)
                Professions();
            return false;
        case UI_MSG_PROFESSIONS_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_PROFESSIONS_CHANGED>(value); w && m_shown && w[0] == m_shown)
                Professions();
            return false;
        // A question from elsewhere, answered through the pointer it carries; 0 means that no
        // member is shown.
        case UI_MSG_SKILLBAR_QUERY_DECK_AGENT:
            if (uint32_t *out = UiArg<UI_MSG_SKILLBAR_QUERY_DECK_AGENT>(value))
                *out = m_shown;
            return false;
        case UI_MSG_HERO_DEACTIVATED:
            // The message names the hero that left; the window moves on only if it was showing
            // that one.
            if (const ActiveHero *h = UiArg<UI_MSG_HERO_DEACTIVATED>(value); h && m_shown && h->agentId == m_shown)
                FallBackToOwn();
            return false;
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kGmDeckSelector && n.code == kSelectorChose) {
            SetShown(uint32_t(n.data));
        } else if (n.childId == kGmDeckProfessions && n.code == kCtlDropNotifySelected && n.sender) {
            // The index is checked against the current count before the item is read. The item's
            // value is the profession number, not its position, as the list leaves some
            // professions out. Nothing is changed locally; the list is rebuilt when the client
            // reports the new profession.
            if (m_shown && n.data < Count(n.sender))
                ChCliSendProfessionChange(m_shown, CtlDropListGetItemValue(n.sender, uint32_t(n.data)));
        }
    }
    void OnDragOver(const FrDragMsg &d) {
        // A skill dragged off the bar ({skill, agent, slot}; slot 8: from a
        // list) may be dropped here to take it off the bar.
        const auto *drag = static_cast<const uint32_t *>(d.data);
        // A drag that began in a list is not accepted here, since such a skill is on no slot to be
        // cleared. Outside an outpost nothing is accepted, as the bar cannot be changed there.
        if (d.type == kDragSkill && drag && drag[2] != kDragFromList && InOutpost() && d.accept)
            *reinterpret_cast<uintptr_t *>(d.accept) = kDropAnswer;
    }
    // Stacks the parts from the top down and gives the rest to the skill panel. In a window 600
    // high, a selector of 30, a separator of 4, a row of 24 and an attribute panel of 100 leave
    // 600 - 33 - 4 - 24 - 106 = 433.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth;
        float top = a.clientHeight;
        // Hidden children are treated like absent ones, so they take neither height nor gap.
        const auto shown = [this](uint32_t id) {
            const HFrame f = FrGetChild(frame, int32_t(id));
            return f && FrIsVisible(f) ? f : HFrame(0);
        };
        if (const HFrame s = shown(kGmDeckSelector)) {
            const float h = GmCtlMeasuredIn(s, w).h;
            GmCtlPut(s, 0, top - h, w, h);
            top -= h + kSelectorGap;
        }
        if (const HFrame s = shown(kGmDeckSeparator)) {
            const float h = GmCtlMeasuredIn(s, w).h;
            GmCtlPut(s, 0, top - h, w, h);
            top -= h;
        }
        const HFrame menu = shown(kGmDeckTemplates), label = shown(kGmDeckLabel), drop = shown(kGmDeckProfessions);
        const FrSize ms = GmCtlMeasuredIn(menu, w), ls = GmCtlMeasuredIn(label, w), ds = GmCtlMeasuredIn(drop, w);
        const float row = std::max({ms.h, ls.h, ds.h});
        if (row > 0) {
            float x = kMenuLeft;
            // Centres a part in the row and moves x past it; a part that is not shown leaves x
            // alone, so the next one closes up. In a row of 24 a label 16 high sits 4 above the
            // row's lower edge.
            const auto place = [&](HFrame f, FrSize s, float gap) {
                if (!f)
                    return;
                GmCtlPut(f, x, top - row + (row - s.h) / 2, s.w, s.h);
                x += s.w + gap;
            };
            place(menu, ms, kMenuGap);
            place(label, ls, kLabelGap);
            // The drop list comes last and takes the remaining width, but at least 1, so a narrow
            // window never gives it a negative size.
            if (drop)
                GmCtlPut(drop, x, top - row + (row - ds.h) / 2, std::max(w - x, kMinDrop), ds.h);
            top -= row;
        }
        if (const HFrame p = shown(kGmDeckAttribPanel)) {
            const float h = GmCtlMeasuredIn(p, w).h;
            GmCtlPut(p, 0, top - h, w, h);
            top -= h + kPanelGap;
        }
        GmCtlPut(FrGetChild(frame, kGmDeckSkillPanel), 0, 0, w, top);
    }

private:
    // The control writes its count through the pointer; n starts at 0, so a control that does not
    // answer counts as empty.
    static uint32_t Count(HFrame drop) {
        uint32_t n = 0;
        FrSendMsg(drop, kDropMsgCount, reinterpret_cast<uintptr_t>(&n), nullptr);
        return n;
    }
    // The selector decides if it exists, even when its answer is 0. Only without one does the
    // agent given at creation count, and after that the own character.
    uint32_t SelectorAgent() const {
        if (const HFrame s = FrGetChild(frame, kGmDeckSelector)) {
            uint32_t agent = 0;
            FrSendMsg(s, kSelectorGet, 0, &agent);
            return agent;
        }
        return m_initial ? m_initial : ChCliGetControlledAgentId();
    }
    // The selector is moved first, then the window. If the selector reports the choice back,
    // SetShown has already run for it and the second call returns at its equality test.
    void FallBackToOwn() {
        const uint32_t own = ChCliGetControlledAgentId();
        LogPrintf(2, "GmDeckBuilder: agent %u left the party while shown; showing the own character", m_shown);
        if (const HFrame s = FrGetChild(frame, kGmDeckSelector))
            FrSendMsg(s, kSelectorSelect, own, nullptr);
        SetShown(IsMember(own) ? own : 0);
    }
    // The one way to change the shown member while the window lives. An agent that is no member is
    // replaced by the own character, or by 0 if there is none, so the children receive only
    // members or 0.
    void SetShown(uint32_t agent) {
        if (agent && !IsMember(agent)) {
            LogPrintf(2, "GmDeckBuilder: agent %u is neither the own character nor an active hero", agent);
            agent = IsMember(ChCliGetControlledAgentId()) ? ChCliGetControlledAgentId() : 0;
        }
        // Stops repeated requests, including those that come back from the selector, before they
        // reset the panels.
        if (agent == m_shown)
            return;
        // Set before the messages go out, so that a child asking for the deck's agent meanwhile
        // gets the new one.
        m_shown = agent;
        for (const uint32_t id : {kGmDeckAttribPanel, kGmDeckSkillPanel, kGmDeckTemplates})
            if (const HFrame f = FrGetChild(frame, int32_t(id)))
                FrSendMsg(f, kGmDeckMsgAgent, agent, nullptr);
        Professions();
        const TextString title = TextEncodeId(MsCliMapIsType5() ? kTextTitleType5 : kTextTitle);
        const HFrame selector = FrGetChild(frame, kGmDeckSelector);
        // The member's name joins the title only when there is a visible selector to choose
        // between members.
        FrSetNonclientText(frame, agent && selector && FrIsVisible(selector)
                                      ? TextEncodeIdParams(kTextTitleMember, {{10, title}, {11, AgentName(agent)}})
                                      : title);
        // Posted last, when the window's own parts already show the new agent.
        FrPostUi<UI_MSG_SKILLS_WINDOW_AGENT>(agent);
    }

    // Rebuilds the list of possible secondary professions for the shown member, selects the
    // present one and decides whether it may be changed.
    void Professions() {
        const HFrame drop = FrGetChild(frame, kGmDeckProfessions);
        if (!drop)
            return;
        CtlMsg72(drop);
        const uint32_t agent = m_shown;
        // The member may have left without this window having heard of it. The fallback changes
        // m_shown and so comes back here through SetShown, this time with a member or 0; the outer
        // call must therefore stop.
        if (agent && !IsMember(agent)) {
            FallBackToOwn();
            return;
        }
        if (agent) {
            const bool hero = IsActiveHero(agent);
            const auto [a, b] = ProfessionsOf(agent);
            // Professions the server has not reported yet (11) select no
            // item; equal ones are the server's fault and are listed as for
            // that secondary.
            if (a == b && KnownProfession(a) && !m_warnedEqual) {
                LogPrintf(1, "GmDeckBuilder: agent %u has profession %u as primary and secondary", agent, a);
                // The list is rebuilt often, so the warning is given once per window.
                m_warnedEqual = true;
            }
            // 0x7FE has bits 1 to 10 set, so a hero may take any profession as secondary. The own
            // character is limited to the professions its bits name.
            const uint32_t allowed = hero ? 0x7FEu : ChCliProfessionGetBits(agent);
            TextString suffix = nullptr;
            if (hero) {
                const ActiveHero *h = ChCliHeroGetByAgent(agent);
                const HeroRecord *record = h ? ChCliHeroGetData(h->heroId) : nullptr;
                if (record)
                    suffix = TextEncodeId(record->lookSource ? kTextHeroSuffixOther : kTextHeroSuffixOwnLook);
                else
                    LogPrintf(2, "GmDeckBuilder: hero agent %u without its pool record", agent);
            }
            const TextString primaryName = ProfessionName(a);
            // The present secondary is listed even if the bits do not allow it; otherwise 0, the
            // primary and professions not allowed are skipped. With primary 3, secondary 5 and
            // bits for 1 and 3, the items are 1 and 5. Zero appears only while there is no
            // secondary, and shows the primary's name alone.
            for (uint32_t i = 0; i <= kMaxProfession; ++i) {
                if (i != b && (i == 0 || i == a || !(allowed >> i & 1)))
                    continue;
                TextString text = i == 0 ? primaryName
                                         : TextEncodeIdParams(kTextProfessionPair,
                                                              {{10, primaryName}, {11, ProfessionName(i)}});
                if (suffix)
                    text = TextConcat(text, suffix);
                CtlDropListAddItem(drop, text, i);
            }
            const uint32_t count = Count(drop);
            // Positions differ from profession numbers because some were skipped, so the item is
            // searched by value. A secondary of 11 matches none and leaves nothing selected.
            for (uint32_t i = count; i-- > 0;)
                if (CtlDropListGetItemValue(drop, i) == b) {
                    FrSendMsg(drop, kDropMsgSelectQuiet, i, nullptr);
                    break;
                }
        }
        // The list can be used only where a change is possible: in an outpost, with a second item
        // to choose, with a member shown and with its secondary already reported.
        FrEnable(drop, InOutpost() && Count(drop) > 1 && agent && ProfessionsOf(agent).secondary != kNoProfession);
    }

    // m_initial is the agent asked for at creation and does not change after OnCreate; m_shown is
    // the member on display, 0 for none.
    uint32_t m_initial = 0, m_shown = 0;
    bool m_warnedEqual = false;
};

}  // namespace gm_deck

// The children are made from this table while a window initialises, so it has to be set before the
// window opens; a later call does not add parts to one that is already open.
void GmDeckBuilderSetServices(const GmDeckBuilderServices *services) {
    gm_deck::g_services = services;
}

// Each of these four procedures ties one class above to a frame procedure and passes itself as the
// second template argument. The parents name these functions when they create their children.
uintptr_t GmDeckBuilderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_deck::DeckBuilder, GmDeckBuilderProc>(msg, value, out);
}
uintptr_t GmDeckBuilderAttribPanel(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_deck::AttribPanel, GmDeckBuilderAttribPanel>(msg, value, out);
}
uintptr_t GmDeckBuilderSkillPanel(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_deck::SkillPanel, GmDeckBuilderSkillPanel>(msg, value, out);
}
uintptr_t GmDeckBuilderBarView(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_deck::BarView, GmDeckBuilderBarView>(msg, value, out);
}

// Handles what is particular to this button, then offers the message to the shared cell-button
// code and last to the default procedure. A case that breaks goes on along this path; one that
// returns 0 ends it.
uintptr_t GmDeckBuilderViewToggle(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gm_deck;
    switch (msg->id) {
    case kFrMsgQueryBase: {
        FrProcQuery *q = UiArg<kFrMsgQueryBase>(value);
        // The base is the ordinary button, which supplies the clicks the skill panel listens for.
        // The style bits are added to those the creator gave.
        q->baseProc = UiCtlBtnProc;
        *q->style |= kToggleStyle;
        break;
    }
    case kFrMsgMeasure:
        // The size is fixed and does not depend on the width offered. A request without a place
        // for the answer goes on to the shared path.
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired) {
            *m->desired = FrSize{kToggleW, kToggleH};
            return 0;
        }
        break;
    case kFrMsgDrawElement: {
        // The cell reaches below the button, over what lies under it.
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        if (e && e->kind == 0 && e->layer == 0 && g_toggleCells) {
            // Lowering the second coordinate by 5 extends the quad downwards: a button 12 high is
            // painted 17 high. Its own rectangle and the area it reports stay the same.
            const FrQuadRect q{e->rect[0], e->rect[1] - kToggleCellReach, e->rect[2], e->rect[3]};
            FrAddImgListImage(msg->frame, &q, g_toggleCells, kToggleButton.cellOf(msg), e->layer,
                              static_cast<HGrModel *>(e->out));
        }
        // Returned for every element, drawn or not, so none of the base button's own drawing shows
        // through.
        return 0;
    }
    default:
        break;
    }
    if (UiSkinCellButtonMessage(kToggleButton, msg, value, out))
        return 0;
    return FrDefProc(msg, value, out);
}
