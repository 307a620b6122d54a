// Game window 47: the party search. Three tabs (the map's listed parties,
// the account's heroes, the henchmen here), the action buttons that follow
// the selected row, the leader's list-my-party box with the description,
// the region box and a status line. Every request goes through the party
// and character clients; nothing is kept but the selections, the tab and
// the own party's size.
#include <algorithm>

#include "App/PrefApi.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtSearchApi.h"
#include "Net/gc/GcApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_search_window {

// Null until PtSearchSetPages runs. The window then adds the hero and henchman pages with a null
// procedure and keeps the tab in g_ownTab.
const PtSearchPages *g_pages = nullptr;
uint32_t g_ownTab = 0;

// Hands out a writable reference: OnInitialize reads the start tab through it and SwitchTab stores
// the new one. The callback may be absent or return null, and g_ownTab takes over in both cases.
uint32_t &RememberedTab() {
    uint32_t *tab = g_pages && g_pages->rememberedTab ? g_pages->rememberedTab() : nullptr;
    return tab ? *tab : g_ownTab;
}

constexpr uint32_t kButtonStyle = 0x20100, kCheckStyle = 0x8100, kDescStyle = 0x100, kStatusStyle = 0x100;
// Indexed by the button's child id, which OnInitialize uses both as the id and as the index here.
constexpr uint32_t kButtonTexts[10] = {1219, 57768, 57765, 1220, 40, 1210, 1209, 1211, 39926, 77606};
constexpr uint32_t kTextRegion = 57829, kTextListed = 53637;
constexpr uint32_t kTabTexts[kPtSearchTabCount] = {52140, 52139, 52138};
constexpr uint32_t kTextLeader = 52135, kTextNotListed = 57318, kTextListedDesc = 57317, kTextListedNoDesc = 57764;
constexpr uint32_t kTextHeroes = 57769, kTextHenchmenLeader = 57766, kTextHenchmen = 57767;
// The nine buttons of the tabs, by mask bit.
constexpr uint32_t kMaskChildren[9] = {1, 2, 0, 3, 5, 6, 7, 8, 9};
// Bit n belongs to the child in kMaskChildren[n], so the two lists must change together. Child 4
// is in neither, and so Apply never hides or greys it.
enum : uint32_t {
    kBitAddHero = 1u << 0,
    kBitAddHenchman = 1u << 1,
    kBitAccept = 1u << 2,
    kBitDecline = 1u << 3,
    kBitJoin = 1u << 4,
    kBitRemove = 1u << 5,
    kBitWithdraw = 1u << 6,
    kBitWhisper = 1u << 7,
    kBitVote = 1u << 8,
};
constexpr uint32_t kMapTypeNoSearch = 4, kMapFlagNoHeroes = 1u << 26;
constexpr uint32_t kNoticeRefusedA = 62, kNoticeRefusedB = 72;
constexpr uint32_t kPageNotifyActivated = 6, kPageNotifySelected = 7;
constexpr float kButtonMinWidth = 100, kDescWidth = 400;

// Ignores a missing child and raises a negative size to zero, which lets Layout subtract heights
// freely when the window is too small for its content.
void Place(HFrame child, float x, float y, float w, float h) {
    if (!child)
        return;
    const FrPoint at{x, y};
    const FrSize size{std::max(w, 0.0f), std::max(h, 0.0f)};
    FrSetRect(child, &at, &size);
}

// Button clicks go out as client requests, and the UI messages that come back make the window read
// the clients again. Buttons, Status, OwnSize and RegionBox each rebuild their part from current
// data, so they can be called at any time and repeatedly.
class PtSearchWindow : public CUiCtl {
public:
    static constexpr const char *kProcName = "PartySearch";
    void OnInitialize() {
        // Copied before the pages exist, because SwitchTab overwrites the remembered tab further
        // down. A value past the last tab is logged and replaced, since it would otherwise index
        // m_selection out of range.
        uint32_t remembered = RememberedTab();
        if (remembered >= kPtSearchTabCount) {
            LogRateLimited(1, __FILE__, __LINE__, "PartySearch: a remembered tab %u out of range", remembered);
            remembered = kPtSearchTabParties;
        }
        FrCreate(frame, kStatusStyle, kPtSearchStatus, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextLeader)),
                 nullptr);
        FrCreate(frame, kCheckStyle, kPtSearchChkRegion, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextRegion)),
                 nullptr);
        FrCreate(frame, kCheckStyle, kPtSearchChkListed, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextListed)),
                 nullptr);
        FrCreate(frame, kDescStyle, kPtSearchDescription, PtSearchDescriptionProc, 0, nullptr);
        for (const uint32_t b : {0u, 2u, 1u, 3u, 4u, 5u, 6u, 7u, 8u, 9u})
            FrCreate(frame, kButtonStyle, b, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kButtonTexts[b])),
                     nullptr);
        const HFrame tabs = FrCreate(frame, 0, kPtSearchTabs, UiCtlPageProc, 0, nullptr);
        const bool allowed = PtSearchMapAllowed() != 0;
        // Where the map allows no search the page is still added, with a null procedure, so that
        // the page ids stay equal to the tab numbers. Message 71 then disables it and NextEnabled
        // passes over it.
        AddPage(tabs, kPtSearchTabParties, allowed ? PtSearchPartyListProc : nullptr);
        if (tabs && !allowed)
            FrSendMsg(tabs, 71, kPtSearchTabParties, nullptr);
        AddPage(tabs, kPtSearchTabHeroes, g_pages ? g_pages->heroes : nullptr);
        // No fallback here or for the henchmen below: the start tab is picked once all three tabs
        // have their enabled state.
        HeroTab(false);
        AddPage(tabs, kPtSearchTabHenchmen, g_pages ? g_pages->henchmen : nullptr);
        HenchmanTab(false);
        const uint32_t start = NextEnabled(remembered);
        if (tabs)
            FrSendMsg(tabs, 77, start, nullptr);
        // Called directly so that m_tab, the selection, the buttons and the status are right
        // whether or not the tab control reports message 77 back. The children must all exist by
        // now, as Buttons and Status look them up by id.
        SwitchTab(start);
        OwnSize();
        RegionBox();
        PtPartyRegisterMsgs(frame);
        // Each code in this list has its case in OnMessage. A new message needs an entry in both
        // places; the party composition messages come from the shared table registered just above.
        for (const uint32_t code :
             {uint32_t(UI_MSG_PARTY_SEARCH_QUERY), uint32_t(UI_MSG_AVAILABLE_ADDED), uint32_t(UI_MSG_AVAILABLE_REMOVED),
              uint32_t(UI_MSG_HERO_ADDED), uint32_t(UI_MSG_PARTY_OWN_SET), uint32_t(UI_MSG_PARTY_REFUSED),
              uint32_t(UI_MSG_PARTY_LEADER_CHANGED), uint32_t(UI_MSG_PARTY_SEARCH_OWN_SET),
              uint32_t(UI_MSG_PARTY_SEARCH_INCOMING_ADDED), uint32_t(UI_MSG_PARTY_SEARCH_LINK_REMOVED),
              uint32_t(UI_MSG_PARTY_SEARCH_OUTGOING_ADDED), uint32_t(UI_MSG_PARTY_SEARCH_CHANGED),
              uint32_t(UI_MSG_PREF_FLAG)})
            FrRegisterMsg(frame, code);
        FrPostUi<UI_MSG_PARTY_SEARCH_OPENED>();
    }
    void OnDestroy() override { FrPostUi<UI_MSG_PARTY_SEARCH_CLOSED>(); }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // The selected id on the current tab, 0 for no row. The button cases test it together with
        // the tab, because the same number would mean a listing on one tab and a hero or henchman
        // on another.
        const uint32_t s = m_tab < kPtSearchTabCount ? m_selection[m_tab] : 0;
        // Relies on the buttons having the lowest child ids, with Vote the last of them. The
        // controls after it report through other codes and must get past this test.
        if (n.childId <= kPtSearchBtnVote && n.code != kCtlNotifyClicked)
            return;
        switch (n.childId) {
        case kPtSearchBtnAccept:
            if (m_tab == kPtSearchTabParties && s)
                PyCliSearchSend179(s);
            return;
        case kPtSearchBtnAddHero:
            // The instance type is tested at the click, since Buttons does not take it into
            // account.
            if (m_tab == kPtSearchTabHeroes && s && MsCliGetInstanceType() == 0)
                ChCliHeroAdd(s);
            return;
        case kPtSearchBtnAddHenchman:
            if (m_tab == kPtSearchTabHenchmen && s && PyCliGetOwnPartyFlag())
                PyCliInviteParty(s);
            return;
        case kPtSearchBtnDecline:
        case kPtSearchBtnWithdraw:
            if (m_tab == kPtSearchTabParties && s)
                PyCliSearchSend180(s);
            return;
        case kPtSearchBtnClose:
            FrClose(frame);
            return;
        case kPtSearchBtnJoin:
            if (m_tab != kPtSearchTabParties || !s)
                return;
            // With an own listing, the request goes from that listing to the selected one, by the
            // same call as Accept. Without one, the own party is listed first and the selected
            // listing goes along as the target.
            if (PyCliSearchGetOwnId())
                PyCliSearchSend179(s);
            else
                PostOwn(s);
            return;
        case kPtSearchBtnRemove:
            if (m_tab == kPtSearchTabHeroes && s && MsCliGetInstanceType() == 0)
                ChCliHeroKick(s);
            else if (m_tab == kPtSearchTabHenchmen && s && PyCliGetOwnPartyFlag())
                PyCliSend175(s);
            return;
        case kPtSearchBtnWhisper:
        case kPtSearchBtnVote:
            // The entry is looked up again at the click, because the listing may have gone since
            // the row was selected; then nothing is posted.
            if (const PyCliSearchEntry *e = m_tab == kPtSearchTabParties && s ? PyCliSearchGetEntry(s) : nullptr) {
                if (n.childId == kPtSearchBtnWhisper) {
                    FrPostUi<UI_MSG_CHAT_WHISPER>(e->name);
                } else {
                    const ChCliNameNotice notice{0, e->name};
                    FrPostUi<UI_MSG_NAME_NOTICE>(&notice);
                }
            }
            return;
        case kPtSearchChkRegion:
            // Only the preference is written here. The box and the parties page follow in
            // RegionBox when UI_MSG_PREF_FLAG arrives, so a change made elsewhere takes the same
            // path.
            if (n.code == kCtlNotifyChecked || n.code == kCtlNotifyUnchecked)
                PrefSetFlag(kPtSearchPrefAllRegions, n.code == kCtlNotifyChecked ? 1 : 0);
            return;
        case kPtSearchChkListed:
            if (n.code == kCtlNotifyChecked)
                PostOwn(0);
            else if (n.code == kCtlNotifyUnchecked)
                PyCliSearchWithdraw();
            return;
        case kPtSearchDescription:
            // Enter in the description lists the party even if the box was clear, so the box is
            // ticked to match before the listing is posted.
            if (n.code == kPtSearchDescNotifyEnter) {
                if (const HFrame box = FrGetChild(frame, kPtSearchChkListed))
                    CtlMsg71Set(box, 1);
                PostOwn(0);
            } else if (n.code == kPtSearchDescNotifyCategory) {
                uint32_t length = 0;
                FrSendMsg(Desc(), kPtSearchDescLength, 0, &length);
                // A new category is posted only for a party already listed or with some
                // description typed. Choosing a category with an empty description does not list
                // an unlisted party.
                if (PyCliSearchGetOwnId() || length)
                    PostOwn(0);
            }
            return;
        case kPtSearchTabs:
            // The meaning of data depends on the code: a tab number for the control's own notice,
            // but a pointer to a CtlPageNotice for code 7. That record wraps what a page reported
            // and carries a code of its own, which PageNotice reads.
            if (n.code == kFrNotifyFirstControl) {
                if (n.data < kPtSearchTabCount)
                    SwitchTab(uint32_t(n.data));
            } else if (n.code == kPageNotifySelected && n.data) {
                PageNotice(*reinterpret_cast<const CtlPageNotice *>(n.data));
            }
            return;
        default:
            return;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override { Layout(a.clientWidth, a.clientHeight); }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        // All composition messages are read as an array of words, whichever one arrived. Only a
        // first word of 0 matters here, the index under which this window addresses the own party.
        if (PtPartyIsCompositionMsg(msg->id)) {
            const uintptr_t *w = UiArg<UI_MSG_PARTY_PLAYER_ADDED>(value);
            if (w && w[0] == 0) {
                OwnSize();
                Buttons();
            }
            return true;
        }
        switch (msg->id) {
        case UI_MSG_AVAILABLE_ADDED:
        case UI_MSG_AVAILABLE_REMOVED:
            // With fallback on, a tab that loses its last entry while it is open gives way to the
            // next enabled one.
            HenchmanTab(true);
            return true;
        case UI_MSG_HERO_ADDED:
            HeroTab(true);
            return true;
        case UI_MSG_PARTY_OWN_SET:
            Buttons();
            return true;
        case UI_MSG_PARTY_REFUSED:
            // The box and the description may already show what the player asked for. After one of
            // these two refusals both are set back to the listing that really exists.
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_REFUSED>(value); w && (w[0] == kNoticeRefusedA || w[0] == kNoticeRefusedB)) {
                if (const HFrame box = FrGetChild(frame, kPtSearchChkListed))
                    CtlMsg71Set(box, PyCliSearchGetOwnId() ? 1 : 0);
                FrSendMsg(Desc(), kPtSearchDescLoad, 0, nullptr);
            }
            return true;
        case UI_MSG_PARTY_LEADER_CHANGED:
        case UI_MSG_PARTY_SEARCH_OWN_SET:
            Buttons();
            Status();
            return true;
        case UI_MSG_PARTY_SEARCH_CHANGED:
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_SEARCH_CHANGED>(value)) {
                const auto *e = reinterpret_cast<const PyCliSearchEntry *>(w[0]);
                // The two tests are independent: a changed entry can be the selected row, the own
                // listing, both or neither. Only the part of the window that shows it is rebuilt.
                if (e && m_tab == kPtSearchTabParties && e->id == m_selection[0])
                    Buttons();
                if (e && e->id == PyCliSearchGetOwnId())
                    Status();
            }
            return true;
        case UI_MSG_PARTY_SEARCH_INCOMING_ADDED:
        case UI_MSG_PARTY_SEARCH_LINK_REMOVED:
        case UI_MSG_PARTY_SEARCH_OUTGOING_ADDED:
            // The three messages share this read, with the listing id in the first word. A request
            // sent, received or dropped changes which of Join, Withdraw, Accept and Decline apply,
            // but only for the selected row.
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_SEARCH_INCOMING_ADDED>(value);
                w && m_tab == kPtSearchTabParties && w[0] == m_selection[0])
                Buttons();
            return true;
        case UI_MSG_PREF_FLAG:
            if (const uint32_t *w = UiArg<UI_MSG_PREF_FLAG>(value); w && w[0] == kPtSearchPrefAllRegions)
                RegionBox();
            return true;
        case UI_MSG_PARTY_SEARCH_QUERY:
            // The answer 1 tells the sender that a search window is open. The sender may pass no
            // place for it.
            if (out)
                *static_cast<uint32_t *>(out) = 1;
            return true;
        default:
            return false;
        }
    }

private:
    HFrame Tabs() const { return FrGetChild(frame, kPtSearchTabs); }
    HFrame Desc() const { return FrGetChild(frame, kPtSearchDescription); }
    // The tab control writes the page into the out argument of message 74. The result stays 0 when
    // there is no tab control, so callers test it before sending anything.
    HFrame Page(uint32_t tab) const {
        HFrame page = 0;
        if (const HFrame tabs = Tabs())
            FrSendMsg(tabs, 74, tab, &page);
        return page;
    }
    bool TabEnabled(uint32_t tab) const {
        uint32_t enabled = 0;
        if (const HFrame tabs = Tabs())
            FrSendMsg(tabs, 76, tab, &enabled);
        return enabled != 0;
    }
    // The tab number doubles as the page id, and PageNotice relies on that when it uses pageId as
    // an index into m_selection.
    static void AddPage(HFrame tabs, uint32_t tab, FrProc proc) {
        if (!tabs)
            return;
        const CtlPageAdd add{reinterpret_cast<uintptr_t>(TextEncodeId(kTabTexts[tab])), 0, int32_t(tab), proc, 0};
        CtlPageAddPage(tabs, &add);
    }
    // Tries the start tab first and wraps round: from 2 the order is 2, 0, 1. If no tab is enabled
    // it returns the start unchanged, so the result is in range whenever the start is.
    uint32_t NextEnabled(uint32_t start) const {
        for (uint32_t i = 0; i < kPtSearchTabCount; ++i) {
            const uint32_t t = (start + i) % kPtSearchTabCount;
            if (TabEnabled(t))
                return t;
        }
        return start;
    }
    // REQUIRES: tab < kPtSearchTabCount, as it indexes m_selection unchecked. The page writes its
    // own selection into the slot before Buttons runs, otherwise the buttons would be drawn for a
    // stale row.
    void SwitchTab(uint32_t tab) {
        if (const HFrame page = Page(tab))
            FrSendMsg(page, kPtSearchPageSelection, 0, &m_selection[tab]);
        RememberedTab() = tab;
        m_tab = tab;
        Buttons();
        Status();
    }
    void TabState(uint32_t tab, bool enabled, bool fallback) {
        const HFrame tabs = Tabs();
        if (!tabs)
            return;
        // The tab must be disabled before NextEnabled is asked, or the search, which starts at
        // this very tab, would return it again.
        FrSendMsg(tabs, enabled ? 72 : 71, tab, nullptr);
        if (!enabled && fallback && m_tab == tab) {
            const uint32_t next = NextEnabled(tab);
            FrSendMsg(tabs, 77, next, nullptr);
            SwitchTab(next);
        }
    }
    void HeroTab(bool fallback) {
        uint32_t cursor = 0;
        // One hero in the pool is enough, so only the first step of the enumeration is taken. The
        // map flag shuts the tab whatever the pool holds.
        const bool enabled = !(MsCliGetMapFlags() & kMapFlagNoHeroes) && ChCliHeroEnumPool(&cursor) != nullptr;
        TabState(kPtSearchTabHeroes, enabled, fallback);
    }
    void HenchmanTab(bool fallback) {
        uint32_t cursor = 0;
        TabState(kPtSearchTabHenchmen, ChCliAvailableEnum(&cursor) != 0, fallback);
    }
    // A button outside show is hidden and disabled; one in both masks is visible but grey. With
    // show 0x190 and disable 0x10, Whisper and Vote can be clicked, Join is grey and the other six
    // are hidden. The layout is redone because hidden buttons take no room.
    void Apply(uint32_t show, uint32_t disable) {
        for (uint32_t bit = 0; bit < 9; ++bit)
            if (const HFrame b = FrGetChild(frame, kMaskChildren[bit])) {
                const uint32_t m = 1u << bit;
                FrEnable(b, (show & m) && !(disable & m) ? 1 : 0);
                FrShow(b, show & m ? 1 : 0);
            }
        FrInvalidateLayout(frame);
    }
    void Buttons() {
        const uint32_t s = m_tab < kPtSearchTabCount ? m_selection[m_tab] : 0;
        const bool leader = PyCliGetOwnPartyFlag() != 0;
        if (m_tab == kPtSearchTabParties) {
            const PyCliSearchEntry *e = s ? PyCliSearchGetEntry(s) : nullptr;
            // An entry that no longer exists clears the buttons just as an empty selection does.
            if (!e)
                return Apply(0, 0);
            const bool own = s == PyCliSearchGetOwnId();
            // Whisper shows for every listing, but is grey for the leader on the own one. Vote
            // shows only for other parties' listings and is grey unless the listing's number
            // equals the current district.
            uint32_t show = kBitWhisper, disable = 0;
            if (!own) {
                show |= kBitVote;
                if (int32_t(e->number) != MsCliGetDistrictNumber())
                    disable |= kBitVote;
            } else if (leader) {
                disable |= kBitWhisper;
            }
            if (!own && leader) {
                const bool sent = PyCliSearchIsOutgoing(s) != 0, received = PyCliSearchIsIncoming(s) != 0;
                // Widened to 64 bits so that the sum cannot wrap. With a limit of 8 and 5 own
                // members, a listing with byte2 of 3 fits (8 >= 8) and one with 4 does not (8 <
                // 9). On an unknown map the limit is 0.
                const bool fits = uint64_t(PtMapPartySizeMax()) >= uint64_t(PtPartyCountMembers(0)) + e->byte2;
                // Requests both ways leave only whisper and vote.
                if (sent && received)
                    return Apply(show, disable);
                if (sent) {
                    show |= kBitWithdraw;
                } else if (received) {
                    show |= kBitAccept | kBitDecline;
                    // Only Accept is greyed when the parties do not fit together; Decline stays
                    // usable so that the request can still be answered.
                    disable |= fits ? 0u : uint32_t(kBitAccept);
                } else {
                    show |= kBitJoin;
                    disable |= fits ? 0u : uint32_t(kBitJoin);
                }
            }
            return Apply(show, disable);
        }
        if (m_tab == kPtSearchTabHeroes) {
            const HeroRecord *hero = s ? ChCliHeroGetData(s) : nullptr;
            if (!hero)
                return Apply(0, 0);
            // Both buttons show and exactly one is enabled: Remove for a hero that has an agent,
            // Add for one that has none. DefaultAction depends on this.
            return Apply(kBitAddHero | kBitRemove, hero->agentId ? kBitAddHero : kBitRemove);
        }
        if (leader && s)
            return Apply(kBitAddHenchman | kBitRemove, PyCliPartyFindHenchman(0, s) ? kBitAddHenchman : kBitRemove);
        Apply(0, 0);
    }
    void Status() {
        const uint32_t own = PyCliSearchGetOwnId();
        const bool leader = PyCliGetOwnPartyFlag() != 0;
        // The listed box and the description share this one condition, so they appear and vanish
        // together. Layout counts on that and places the description only when the box is visible.
        const bool leaderControls = PtSearchMapAllowed() && leader;
        if (const HFrame box = FrGetChild(frame, kPtSearchChkListed)) {
            CtlMsg71Set(box, own ? 1 : 0);
            FrShow(box, leaderControls);
        }
        if (const HFrame desc = Desc()) {
            // Visibility is read before FrShow changes it: the load message carries 1 only on the
            // step from hidden to shown and 0 on later calls. Showing the control first would lose
            // that difference.
            FrSendMsg(desc, kPtSearchDescLoad, !FrIsVisible(desc) && leaderControls ? 1 : 0, nullptr);
            FrShow(desc, leaderControls);
        }
        const char16_t *text = nullptr;
        if (m_tab == kPtSearchTabParties) {
            const PyCliSearchEntry *e = own ? PyCliSearchGetEntry(own) : nullptr;
            // The leader gets the same line whether listed or not, as the box and description
            // already show the listing. Other members see the listing's name and description, or
            // the leader's name when there is none.
            if (leader)
                text = TextEncodeId(kTextLeader);
            else if (!e)
                text = TextEncodeIdParams(kTextNotListed, {{10, PtLeaderName()}});
            else
                text = TextEncodeIdParams(e->description[0] ? kTextListedDesc : kTextListedNoDesc,
                                          {{7, e->name}, {8, e->description}});
        } else if (m_tab == kPtSearchTabHeroes) {
            text = TextEncodeId(kTextHeroes);
        } else {
            text = leader ? TextEncodeId(kTextHenchmenLeader)
                          : TextEncodeIdParams(kTextHenchmen, {{10, PtLeaderName()}});
        }
        if (const HFrame status = FrGetChild(frame, kPtSearchStatus))
            CtlTextSetText(status, text);
        FrInvalidateLayout(frame);
    }
    static const char16_t *PtLeaderName() {
        // PtPartyLeaderName asserts that the party has a player, so an empty party is caught here
        // and gets text 3 instead.
        return PyCliPartyGetPlayer(0, 0) ? PtPartyLeaderName(0) : TextEncodeId(3);
    }
    // The own listing anew (177) unless only its category changed (181)
    // or nothing did.
    void PostOwn(uint32_t target) {
        // Both start values matter if the description control is missing: the text stays empty,
        // and the category stays at the end value, which makes the test below return without
        // sending.
        char16_t text[kPySearchDescriptionChars] = {};
        const PtSearchDescCopy copy{kPySearchDescriptionChars, text};
        uint32_t category = kPtSearchCategoryEnd;
        if (const HFrame desc = Desc()) {
            FrSendMsg(desc, kPtSearchDescCopy, reinterpret_cast<uintptr_t>(&copy), nullptr);
            FrSendMsg(desc, kPtSearchDescGetCategory, 0, &category);
        }
        if (category >= kPtSearchCategoryEnd)
            return;
        const uint32_t own = PyCliSearchGetOwnId();
        const PyCliSearchEntry *e = own ? PyCliSearchGetEntry(own) : nullptr;
        // The texts are compared by content. For a listing with category 2 and an unchanged text,
        // choosing category 3 sends only 181 with 3, and choosing 2 again sends nothing. Any
        // change of text goes on to a full listing, which only the leader can post.
        if (e && std::u16string_view(e->description) == std::u16string_view(text)) {
            if (category != e->valueA)
                PyCliSearchSend181(category);
            return;
        }
        if (PyCliGetOwnPartyFlag())
            PyCliSearchAdvertise(category, text, target);
    }
    void OwnSize() {
        m_ownSize = PtPartyCountMembers(0);
        // The pages do not count the party themselves but are told the number, once at the start
        // and again after each change to the own party.
        for (const uint32_t tab : {kPtSearchTabParties, kPtSearchTabHenchmen, kPtSearchTabHeroes})
            if (const HFrame page = Page(tab))
                FrSendMsg(page, kPtSearchPageOwnSize, m_ownSize, nullptr);
    }
    void RegionBox() {
        if (const HFrame box = FrGetChild(frame, kPtSearchChkRegion)) {
            // The box shows only in region 2, but its tick and the parties page are brought up to
            // date everywhere.
            FrShow(box, PtRegionIs2());
            CtlMsg71Set(box, PrefGetFlag(kPtSearchPrefAllRegions));
        }
        if (const HFrame page = Page(kPtSearchTabParties))
            FrSendMsg(page, kPtSearchListRegion, 0, nullptr);
        FrInvalidateLayout(frame);
    }
    // A row activated clicks the tab's first action button when it is
    // shown and enabled, else the second under the same rule; a hidden or
    // disabled button is never clicked.
    void DefaultAction() {
        // Both tables are indexed by tab. On the parties tab Buttons never shows Join and Accept
        // together, and after a sent request it shows neither, so activating the row does nothing.
        // On the heroes tab one of Add and Remove is enabled, so activating a hero with an agent
        // removes it.
        static constexpr uint32_t kFirst[kPtSearchTabCount] = {kPtSearchBtnJoin, kPtSearchBtnAddHero,
                                                               kPtSearchBtnAddHenchman};
        static constexpr uint32_t kSecond[kPtSearchTabCount] = {kPtSearchBtnAccept, kPtSearchBtnRemove,
                                                                kPtSearchBtnRemove};
        if (m_tab >= kPtSearchTabCount)
            return;
        const auto usable = [&](uint32_t id) {
            const HFrame b = FrGetChild(frame, id);
            return b && FrIsVisible(b) && FrIsEnabled(b) ? b : HFrame(0);
        };
        if (const HFrame b = usable(kFirst[m_tab]))
            CtlMsg70(b);
        else if (const HFrame b2 = usable(kSecond[m_tab]))
            CtlMsg70(b2);
    }
    void PageNotice(const CtlPageNotice &notice) {
        // The id is signed, so a negative one is rejected before the cast; it would be a bad index
        // into m_selection.
        if (notice.pageId < 0 || uint32_t(notice.pageId) >= kPtSearchTabCount)
            return;
        const uint32_t tab = uint32_t(notice.pageId);
        if (notice.code == kPageNotifyActivated) {
            DefaultAction();
        } else if (notice.code == kPageNotifySelected) {
            const uint32_t id = uint32_t(notice.data);
            const bool changed = m_selection[tab] != id;
            // Stored for a tab in the background too, but the buttons belong to the current tab
            // and are rebuilt only for it, and only when the id really changed.
            m_selection[tab] = id;
            if (changed && tab == m_tab)
                Buttons();
        }
    }
    // Down from the top: the status line, a line of space, the listed box
    // with the description, the region box and a line of space; the
    // buttons along the lower edge; the tabs in the rest.
    void Layout(float w, float h) {
        const float line = FrGetFontHeight(frame);
        float top = h;
        if (const HFrame status = FrGetChild(frame, kPtSearchStatus)) {
            const float sh = GmCtlMeasuredIn(status, w).h;
            top -= sh;
            Place(status, 0, top, w, sh);
        }
        top -= line;
        const HFrame listed = FrGetChild(frame, kPtSearchChkListed), desc = Desc();
        if (listed && FrIsVisible(listed)) {
            const FrSize ls = GmCtlMeasuredIn(listed, w);
            const FrSize ds = desc ? GmCtlMeasuredIn(desc, kDescWidth) : FrSize{0, 0};
            // The row is as high as the taller of the two, and each is centred in it: a box of
            // height 20 in a row of 40 sits 10 above the row's lower edge.
            const float rowH = std::max(ls.h, ds.h);
            top -= rowH;
            Place(listed, 0, top + (rowH - ls.h) / 2, ls.w, ls.h);
            if (desc)
                Place(desc, w - kDescWidth, top + (rowH - ds.h) / 2, kDescWidth, ds.h);
        }
        if (const HFrame region = FrGetChild(frame, kPtSearchChkRegion); region && FrIsVisible(region)) {
            const FrSize rs = GmCtlMeasuredIn(region, w);
            top -= rs.h;
            Place(region, 0, top, rs.w, rs.h);
        }
        top -= line;
        float left = 0, right = w, buttonsH = 0;
        const auto button = [&](uint32_t id, bool fromLeft) {
            const HFrame b = FrGetChild(frame, id);
            if (!b || !FrIsVisible(b))
                return;
            const FrSize bs = GmCtlMeasuredIn(b, w);
            // A short caption still gets a button 100 wide. The tallest visible button sets the
            // height that the tabs must keep clear of.
            const float bw = std::max(bs.w, kButtonMinWidth);
            buttonsH = std::max(buttonsH, bs.h);
            if (fromLeft) {
                Place(b, left, 0, bw, bs.h);
                left += bw;
            } else {
                right -= bw;
                Place(b, right, 0, bw, bs.h);
            }
        };
        button(kPtSearchBtnWhisper, true);
        button(kPtSearchBtnVote, true);
        // Placed from the right edge inwards, so the first id ends up outermost. Hidden buttons
        // are skipped and leave no gap.
        for (const uint32_t id : {4u, 6u, 2u, 1u, 5u, 7u, 3u, 0u})
            button(id, false);
        // In a very low window top can fall below zero. The tabs then start at 0, and Place turns
        // their negative height into zero.
        const float bottom = std::min(buttonsH, std::max(top, 0.0f));
        Place(Tabs(), 0, bottom, w, top - bottom);
    }

    // One selected id per tab, 0 for none, so each tab keeps its row while another is open.
    uint32_t m_selection[kPtSearchTabCount] = {0, 0, 0};
    uint32_t m_tab = kPtSearchTabParties, m_ownSize = 0;
};

}  // namespace pt_search_window

// Keeps the pointer, not a copy, so the record must outlive its use here. An open window does not
// pick up new page procedures, since they are read only while the window is being created.
void PtSearchSetPages(const PtSearchPages *pages) {
    pt_search_window::g_pages = pages;
}

uint32_t PtSearchMapAllowed() {
    const uint32_t map = MsCliGetMapId();
    // The id is checked before the table is read; an unknown map counts as not allowed. A party
    // size or a second limit of 1 also rules the search out: size 8 with limit 1 gives 0.
    if (map >= kConstMissionCount)
        return 0;
    const MissionDef *m = ConstGetMission(map);
    return m->type != pt_search_window::kMapTypeNoSearch && m->partySize != 1 && m->partyLimit2 != 1 ? 1 : 0;
}

uintptr_t PartySearchProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_search_window::PtSearchWindow, PartySearchProc>(msg, value, out);
}
