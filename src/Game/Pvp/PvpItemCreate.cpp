// The PvP item creation window (game window 56): a character flagged for
// PvP item creation picks itself or an activated hero in the roster, an
// item category on one of eight tabs, a base item, up to three upgrades
// and a dye, and asks the server to make the item. Each page starts from
// the creation the server remembers for its slot; nothing can be made
// before the account's unlocks and the character's saved creations have
// arrived.
#include <algorithm>

#include "Base/rtl/LogRate.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlColorPickApi.h"
#include "Game/Ctl/GmItemApi.h"
#include "Game/Hud/GmPosseRosterApi.h"
#include "Game/Pvp/PvpInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"

namespace pvp_create {

// Indexed by the dye picker's position, 0 to 7. Pages and window pass each other the index; only
// Gather turns it into the value for the request, so index 0 becomes 9 and index 2 becomes 3.
constexpr uint32_t kDyeColours[8] = {9, 2, 3, 4, 5, 6, 7, 8};
// One text per page kind, in the order of the kinds, since the window uses the kind as the index
// and also as the page's id.
constexpr uint32_t kTabText[kPvpPageKinds] = {54107, 54108, 50509, 54109, 54110, 54111, 54112, 54113};
// The marked value is the other two bits together. Refresh wants both at once, while Create tests
// them one after the other.
constexpr uint32_t kItemFlagsMarked = 0x10000010, kItemFlagReplaceable = 0x10000000, kItemFlagKept = 0x10;
constexpr uint32_t kEquipFlagNone = 255;

// The page's children and upgrade lists with their slot masks.
constexpr uint32_t kPageDye = kPvpPageDye, kPageHelp = kPvpPageHelp, kPageBase = kPvpPageBase;
// The mask serves twice: it goes into the list's creation value, and SetUpgradeLists uses it to
// decide which saved upgrade belongs to which list.
struct UpgradeList {
    uint32_t child, mask;
};
// The order counts: entries 0, 1 and 2 fill upgrade1, upgrade2 and upgrade3 in Gather and are
// on[0] to on[2] in Layout. OnNotifyChild repeats the child ids 5, 6 and 3 as literals, so a
// changed id must be changed there too.
constexpr UpgradeList kUpgradeLists[3] = {{5, 0x10000}, {6, 0x100000}, {3, 0x4000000}};
constexpr uint32_t kHelpStyle = 256, kHelpText = 50506, kDyeStyle = 256;

// The page's own codes to the window. They arrive as the code inside a CtlPageNotice, not as the
// notification code, which is 7 for both of them.
constexpr uint32_t kPageNotifyDye = 6, kPageNotifyChanged = 7;

// The window's children.
constexpr uint32_t kRoster = kPvpWindowRoster, kCreate = kPvpWindowCreate, kEquipCheck = kPvpWindowEquipCheck,
                   kPages = kPvpWindowPages, kEquipText = kPvpWindowEquipText, kKeptBox = kPvpWindowKeptBox,
                   kReplaceBox = kPvpWindowReplaceBox;
constexpr uint32_t kRosterStyle = 768, kPagesStyle = 256, kCreateStyle = 0x20100, kCheckStyle = 0x8100,
                   kTextStyle = 256;
constexpr uint32_t kCreateText = 50505, kCheckText = 50504, kEquipTextId = 70165;
constexpr uint32_t kReplaceStyle = 0x254030, kReplaceText = 55532, kReplaceYes = 6, kReplaceNo = 4, kNoText = 26;
constexpr uint32_t kKeptStyle = 0x288030, kKeptText = 70164, kKeptOk = 5, kOkText = 23;
// A box reports a button as its number plus 5: button 5 (kKeptOk) arrives as 10 and button 6
// (kReplaceYes) as 11.
constexpr uint32_t kNotifyButton5 = 10, kNotifyButton6 = 11;
constexpr uint32_t kTabMsgCurrent = 73, kTabMsgPageFrame = 74, kTabMsgShow = 77;
constexpr uint32_t kBtnMsgSetChecked = 71, kBtnMsgChecked = 72;
constexpr float kCreateMinWidth = 120.0f;

bool IsArmourPage(uint32_t kind) {
    return kind >= 3 && kind <= 7;
}
// Agent 0 is refused first, so that "no agent" does not match a controlled agent id of 0.
bool IsControlled(uint32_t agent) {
    return agent && agent == ChCliGetControlledAgentId();
}
uint32_t InventoryOf(uint32_t agent) {
    return agent ? GmItemGetAgentInventory(agent) : 0;
}
// Returns 0 for an empty slot, a missing inventory or a slot past 8, which lets callers pass
// kPvpSlotNone or an unchecked slot. The call's extra output is not used.
uint32_t EquippedIn(uint32_t inventory, uint32_t slot) {
    uint32_t shown = 0;
    return inventory && slot <= 8 ? ItCliAgentGetEquippedItem(inventory, slot, &shown) : 0;
}
// An item whose data is not there counts as having no flags. In Create that leads to the replace
// question rather than to a silent replacement.
uint32_t ItemFlags(uint32_t item) {
    const ItCliItemData *data = item ? ItCliItemGetData(item) : nullptr;
    return data ? data->flags : 0;
}
// The base's item type; none for an index past the table.
uint32_t BaseItemType(uint32_t base) {
    return base && base <= kPvpBaseLast ? ConstGetPvpUpgrade(base)->itemType : kPvpItemTypeNone;
}
// Stays -1 when the list is missing or gives no answer. Callers that need an id clamp this to 0,
// but SetUpgradeLists relies on the difference between -1 (nothing selected) and 0.
int32_t ListSelection(HFrame list) {
    int32_t row = -1;
    if (list)
        FrSendMsg(list, kPvpListMsgSelected, 0, &row);
    return row;
}
// Asks a frame for one word; a missing frame or an unanswered message reads as 0, so 0 has to be
// an acceptable "no" for every message used with it.
uint32_t WordOf(HFrame frame, uint32_t message) {
    uint32_t word = 0;
    if (frame)
        FrSendMsg(frame, message, 0, &word);
    return word;
}

// ---------------------------------------------------------------------------
// A page
// ---------------------------------------------------------------------------
class CPvpItemCreatePage final : public CUiCtl {
public:
    // A page keeps no copy of the selection: the lists and the dye picker hold it, and Gather
    // reads it from them on request. Refresh and BaseChosen both go through SetUpgradeLists, which
    // decides which upgrade lists are visible, and that visibility in turn steers Gather and
    // Layout.
    static constexpr const char *kProcName = "PvpItemCreatePage";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The parameter points to a word that holds the address of two values, agent and kind. They
    // are copied here because the window builds them in a local array. A kind out of range becomes
    // page 0, so m_kind can be used as a kind without further checks.
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        if (const auto *v = word ? reinterpret_cast<const uint32_t *>(*word) : nullptr) {
            m_agent = v[0];
            m_kind = v[1] < kPvpPageKinds ? v[1] : 0;
        }
    }
    void OnInitialize() {
        FrCreate(frame, kHelpStyle, kPageHelp, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kHelpText)),
                 u"TxtHelp");
        // The base list takes all mask bits, while each upgrade list below is created with a
        // single one.
        const PvpItemListInit base{m_agent, 0xFFFFFFFFu, kPvpListBase};
        if (const HFrame list =
                FrCreate(frame, 0, kPageBase, PvpItemListProc, reinterpret_cast<uintptr_t>(&base), u"ListBase"))
            FrSetOrder(list, 1);
        for (const UpgradeList &u : kUpgradeLists) {
            const PvpItemListInit init{m_agent, u.mask, kPvpListUpgrade};
            // Hidden until a base or a saved creation says what they hold.
            FrShow(FrCreate(frame, 0, u.child, PvpItemListProc, reinterpret_cast<uintptr_t>(&init), nullptr), 0);
        }
        // The picker gets the same table that Gather looks the index up in, so the colour shown
        // and the value sent agree.
        const ColorPickSetup dye{kDyeColours, kColorPickItem, 0, 8, 1, 0};
        FrCreate(frame, kDyeStyle, kPageDye, ColorPickProc, reinterpret_cast<uintptr_t>(&dye), u"Dye");
        // Must follow the creation of the dye picker, which it shows or hides.
        SetAgent(m_agent);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != 6)
            return;
        // Two notices: the first carries the index so that the other pages can follow, the second
        // makes the window look at the selection again.
        if (n.childId == kPageDye) {
            FrNotifyParent(frame, kPageNotifyDye, n.data, nullptr);
            FrNotifyParent(frame, kPageNotifyChanged, 0, nullptr);
        } else if (n.childId == kPageBase) {
            // A negative index means no row and becomes 0, which BaseChosen ignores. The upgrade
            // lists are rebuilt before the window is told, because it gathers the selection while
            // handling the notice.
            BaseChosen(uint32_t(std::max<intptr_t>(0, intptr_t(n.data))));
            FrNotifyParent(frame, kPageNotifyChanged, 0, nullptr);
        } else if (n.childId == 3 || n.childId == 5 || n.childId == 6) {
            FrNotifyParent(frame, kPageNotifyChanged, 0, nullptr);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kPvpPageMsgRefresh:
            Refresh();
            return true;
        case kPvpPageMsgGather:
            if (out)
                *static_cast<PvpItemSelection *>(out) = Gather();
            return true;
        case kPvpPageMsgAgent:
            SetAgent(UiArg<kPvpPageMsgAgent>(value));
            return true;
        // An index outside the eight colours is dropped, as it has no entry in kDyeColours.
        case kPvpPageMsgDye:
            if (const HFrame dye = FrGetChild(frame, kPageDye); dye && UiArg<kPvpPageMsgDye>(value) < 8)
                FrSendMsg(dye, kColorPickMsgSelect, UiWord<kColorPickMsgSelect>(UiArg<kPvpPageMsgDye>(value)), nullptr);
            return true;
        default:
            return false;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override { Layout(a.clientWidth, a.clientHeight); }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    uint32_t Slot() const { return PvpPageEquipSlot(m_kind); }
    // The picker's visibility is the only record of whether this page offers a dye; a hidden
    // picker adds no dye to the selection and takes no room in the layout.
    bool DyeShown() const {
        const HFrame dye = Child(kPageDye);
        return dye && FrIsVisible(dye);
    }
    // Changes the agent and the dye picker only; the lists keep their rows until Refresh filters
    // them. With an unknown profession the picker stays as it was.
    void SetAgent(uint32_t agent) {
        m_agent = agent;
        const uint32_t profession = PvpAgentProfession(agent);
        if (profession == kPvpProfessionNone)
            return;
        // A hero's armour takes no dye, nor the head piece of professions
        // 6 and 9.
        const bool noDye =
            (IsArmourPage(m_kind) && !IsControlled(agent)) || (m_kind == 3 && (profession == 6 || profession == 9));
        // For example, a hero on page 4 gets no picker but does on page 0; the controlled
        // character with profession 6 loses it on page 3 only.
        FrShow(Child(kPageDye), noDye ? 0 : 1);
        FrInvalidateLayout(frame);
    }
    // Fills the base list for the agent, looks up the saved creation for this page's slot, sets
    // the upgrade lists from it and selects the base last, once the list has been filtered.
    // Without an agent or a known profession nothing changes.
    void Refresh() {
        const uint32_t profession = PvpAgentProfession(m_agent);
        if (profession == kPvpProfessionNone || !m_agent)
            return;
        const uint32_t slot = Slot();
        const PvpItemFilter filter{m_agent, m_kind, kPvpItemTypeNone, profession, slot};
        FrSendMsg(Child(kPageBase), kPvpListMsgFilter, UiWord<kPvpListMsgFilter>(&filter), nullptr);

        const uint32_t inventory = InventoryOf(m_agent);
        // Starts out zeroed, so without an inventory the count is 0 and the search below finds
        // nothing.
        ItCliTemplates saved{};
        if (inventory)
            ItCliGetTemplates(inventory, &saved);
        const ItCliTemplateEntry *found = nullptr;
        // The first match wins. The slot alone is not enough, as pages may share one: the saved
        // base must also be of a type this page accepts. A saved base of 0 has no type and is
        // taken on the slot alone.
        for (uint32_t i = 0; i < saved.count && i < kItCliTemplateEntries && !found; ++i) {
            const ItCliTemplateEntry &c = saved.entries[i];
            if (c.first != slot || c.second > kPvpBaseLast)
                continue;
            if (c.second == 0 || PvpPageAcceptsItemType(m_kind, BaseItemType(c.second)))
                found = &c;
        }
        if (found) {
            // With a saved base of 0 there is no item to take the type from, so the slot's default
            // type filters the upgrades instead.
            const uint32_t type = found->second ? BaseItemType(found->second) : PvpSlotDefaultItemType(slot);
            const PvpItemFilter upgrades{m_agent, m_kind, type, profession, slot};
            SetUpgradeLists(upgrades, found->upgrades, std::min(found->upgradeCount, kItCliTemplateUpgrades));
        }
        const uint32_t worn = EquippedIn(inventory, slot);
        // The comparison demands both bits; a plain non-zero test would also accept flags of 0x10
        // alone. For such a worn item the base starts at 0, although the upgrade lists above still
        // follow the saved creation.
        const bool marked = (ItemFlags(worn) & kItemFlagsMarked) == kItemFlagsMarked;
        const int32_t base = !found || marked ? 0 : int32_t(found->second);
        FrSendMsg(Child(kPageBase), kPvpListMsgSelect, UiWord<kPvpListMsgSelect>(base), nullptr);
    }
    // Adapts the upgrade lists to a base picked by the user. Base 0 or an unknown one leaves them
    // as they are.
    void BaseChosen(uint32_t base) {
        const uint32_t profession = PvpAgentProfession(m_agent);
        if (!base || base > kPvpBaseLast || profession == kPvpProfessionNone)
            return;
        // The slot comes from the base's own type here, not from the page as in Refresh. A type
        // without a slot is logged and stops before any list is touched.
        const uint32_t type = BaseItemType(base), slot = ItCliItemTypeGetEquipSlot(type);
        if (slot > 8) {
            LogRateLimited(2, __FILE__, __LINE__, "PvpItemCreate: base %u has item type %u of no slot", base, type);
            return;
        }
        SetUpgradeLists({m_agent, m_kind, type, profession, slot}, nullptr, 0);
    }
    // Filters each list, selects a row and then hides the list if it has no rows. The preset may
    // be null when its count is 0.
    void SetUpgradeLists(const PvpItemFilter &filter, const uint32_t *preset, uint32_t presetCount) {
        for (const UpgradeList &u : kUpgradeLists) {
            const HFrame list = Child(u.child);
            if (!list)
                continue;
            FrShow(list, 1);
            FrSendMsg(list, kPvpListMsgFilter, UiWord<kPvpListMsgFilter>(&filter), nullptr);
            bool selected = false;
            // The position in the preset does not matter, only the flags. If the first upgrade has
            // 0x100000 and the second 0x10000, list 5 skips the first and takes the second, and
            // list 6 takes the first. Ids of 0 or past the table are dropped before the lookup.
            for (uint32_t i = 0; i < presetCount && !selected; ++i) {
                const uint32_t up = preset[i];
                if (up && up <= kPvpUpgradeLast && (ConstGetPvpItem(up)->flags & u.mask)) {
                    FrSendMsg(list, kPvpListMsgSelect, UiWord<kPvpListMsgSelect>(int32_t(up)), nullptr);
                    selected = true;
                }
            }
            // Without a preset, a selection still there after the filter is kept, so changing the
            // base need not lose the chosen upgrades. Only a list that reports -1 falls back to 0.
            if (!selected && ListSelection(list) == -1)
                FrSendMsg(list, kPvpListMsgSelect, UiWord<kPvpListMsgSelect>(0), nullptr);
            // Hiding matters beyond looks: Gather skips hidden lists, so an empty one cannot add
            // an upgrade.
            if (!WordOf(list, kPvpListMsgHasRows))
                FrShow(list, 0);
        }
        FrInvalidateLayout(frame);
    }
    // In the result 0 stands for "none" everywhere: -1 is clamped, hidden lists are left out, and
    // a dye without a valid index stays 0.
    PvpItemSelection Gather() const {
        PvpItemSelection s{};
        s.base = uint32_t(std::max(0, ListSelection(Child(kPageBase))));
        uint32_t *ups[3] = {&s.upgrade1, &s.upgrade2, &s.upgrade3};
        for (uint32_t i = 0; i < 3; ++i)
            if (const HFrame list = Child(kUpgradeLists[i].child); list && FrIsVisible(list))
                *ups[i] = uint32_t(std::max(0, ListSelection(list)));
        if (DyeShown()) {
            int32_t index = -1;
            FrSendMsg(Child(kPageDye), kColorPickMsgSelected, 0, &index);
            if (index >= 0 && index < 8)
                s.dye = kDyeColours[index];
        }
        return s;
    }
    // Two columns under the help text, with y growing upwards. The base list is on the left and
    // the upgrades on the right; a third upgrade list goes below the base, and the dye strip lies
    // at the lower left.
    void Layout(float width, float height) {
        if (width <= 0 || height <= 0)
            return;
        const float l = FrGetFontHeight(frame);
        FrRectF r{0, 0, width, height};
        if (const HFrame help = Child(kPageHelp))
            FrRectPlace(help, kFrPlaceLeft | kFrPlaceTop, &r, nullptr);
        // The help text is placed without consuming height, so its one line is taken off by hand.
        r.top -= l;
        // Each cell gives up half a line so that a full line stays free between two. With a width
        // of 400, a remaining height of 300 and a line of 20, w is 190 and h is 140.
        const float w = std::max(0.0f, (r.right - r.left) / 2 - l / 2);
        const float h = std::max(0.0f, (r.top - r.bottom) / 2 - l / 2);
        uint32_t shown = 0;
        bool on[3] = {};
        for (uint32_t i = 0; i < 3; ++i) {
            const HFrame list = Child(kUpgradeLists[i].child);
            on[i] = list && FrIsVisible(list);
            shown += on[i] ? 1 : 0;
        }
        const bool dye = DyeShown();
        FrRectPlacement cell{1 | 8, w, h, 0, 0, 0, 0};
        FrRectPlacement column{1, w, 0, 0, 0, 0, 0};
        float picked = 0;
        if (dye) {
            FrRectF strip{r.left, r.bottom, r.left + w, r.bottom + 0.1f * h};
            FrRectPlacement p{};
            FrRectPlace(Child(kPageDye), kFrPlaceFillWidth | kFrPlaceFillHeight, &strip, &p);
            // The height the picker really got, which need not be the strip's tenth of a cell, is
            // what the lists above it must leave free.
            picked = p.outHeight;
        }
        if (const HFrame base = Child(kPageBase)) {
            // With three upgrade lists the base gets one cell, since the third sits beneath it.
            // With a dye and fewer lists it takes the rest of the column: 300 high with a picker
            // of 14 and a line of 20 leaves 276. With neither it fills the column.
            if (shown == 3 || dye) {
                FrRectPlacement p = cell;
                if (shown < 3)
                    p.height = std::max(0.0f, (r.top - r.bottom) - picked - l / 2);
                FrRectPlace(base, kFrPlaceLeft | kFrPlaceTop, &r, &p);
            } else {
                FrRectPlace(base, kFrPlaceLeft | kFrPlaceFillHeight, &r, &column);
            }
        }
        const uint32_t rightColumn = kFrPlaceRight | kFrPlaceFillHeight;
        const uint32_t upperRight = kFrPlaceRight | kFrPlaceTop, lowerRight = kFrPlaceRight | kFrPlaceBottom;
        bool placed5 = false, placed6 = false;
        // A single upgrade list fills the right column; with two or three, the first one shown
        // takes the upper cell.
        if (on[0]) {
            FrRectPlacement p = shown == 1 ? column : cell;
            FrRectPlace(Child(kUpgradeLists[0].child), shown == 1 ? rightColumn : upperRight, &r, &p);
            placed5 = true;
        }
        if (on[1]) {
            FrRectPlacement p = shown == 1 ? column : cell;
            // Once list 5 is placed at least two lists are shown, so this one is already
            // cell-sized and goes below it.
            const uint32_t place = placed5 ? lowerRight : (shown == 1 ? rightColumn : upperRight);
            FrRectPlace(Child(kUpgradeLists[1].child), place, &r, &p);
            placed6 = true;
        }
        if (on[2]) {
            const HFrame list = Child(kUpgradeLists[2].child);
            // All three are shown: the third goes to the lower left, raised above the dye strip
            // and shortened by the same amount. With a picker of 14 and a line of 20 it moves up
            // 24 and shrinks from 140 to 116, so its top edge stays level with the list on the
            // right.
            if (placed5 && placed6) {
                FrRectF lower = r;
                FrRectPlacement p = cell;
                if (dye) {
                    lower.bottom += picked + l / 2;
                    p.height = std::max(0.0f, p.height - (picked + l / 2));
                }
                FrRectPlace(list, kFrPlaceLeft | kFrPlaceBottom, &lower, &p);
            } else if (placed5 || placed6) {
                FrRectPlacement p = cell;
                FrRectPlace(list, lowerRight, &r, &p);
            } else {
                FrRectPlacement p = column;
                FrRectPlace(list, rightColumn, &r, &p);
            }
        }
    }

    uint32_t m_agent = 0;
    uint32_t m_kind = 0;
};

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------
class CPvpItemCreateWindow final : public CUiCtl {
public:
    // The window holds the chosen agent and whether the unlocks have come; the selection is always
    // gathered from the current page. The create button needs both m_dataReady and the agent's
    // record, which may arrive in either order, so each arrival checks for the other.
    static constexpr const char *kProcName = "PvpItemCreateWindow";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        // Without the flag the character makes no PvP items: an empty window.
        if (!ChCliOwnPlayerGetFlag11())
            return;
        const HFrame roster = FrCreate(frame, kRosterStyle, kRoster, GmPosseRosterProc, 0, u"Roster");
        if (roster)
            FrSetOrder(roster, 1);
        // The roster's answer decides the agent for everything made below; without a roster it is
        // 0.
        m_agent = WordOf(roster, kGmPosseRosterGetSelected);
        RequestRecord();
        if (const HFrame pages = FrCreate(frame, kPagesStyle, kPages, UiCtlPageProc, 0, u"Tabs")) {
            for (uint32_t kind = 0; kind < kPvpPageKinds; ++kind) {
                const uint32_t value[2] = {m_agent, kind};
                // The kind doubles as the page id, so the current tab's id can be used directly as
                // a kind in CurrentPage.
                const CtlPageAdd add{reinterpret_cast<uintptr_t>(TextEncodeId(kTabText[kind])), 0, int32_t(kind),
                                     PvpItemCreatePageProc, reinterpret_cast<uintptr_t>(value)};
                CtlPageAddPage(pages, &add);
            }
        }
        if (const HFrame create = FrCreate(frame, kCreateStyle, kCreate, UiCtlBtnProc,
                                           reinterpret_cast<uintptr_t>(TextEncodeId(kCreateText)), u"BtnCreate"))
            FrEnable(create, 0);
        if (const HFrame check = FrCreate(frame, kCheckStyle, kEquipCheck, UiCtlBtnProc,
                                          reinterpret_cast<uintptr_t>(TextEncodeId(kCheckText)), u"BtnEquip")) {
            // Ticked from the start, so the new item is meant to be equipped unless the user
            // clears it.
            FrSendMsg(check, kBtnMsgSetChecked, 1, nullptr);
            FrEnable(check, IsControlled(m_agent) ? 1 : 0);
        }
        FrShow(FrCreate(frame, kTextStyle, kEquipText, CtlTextProc,
                        reinterpret_cast<uintptr_t>(TextEncodeId(kEquipTextId)), u"TxtEquip"),
               0);
        FrRegisterMsg(frame, UI_MSG_PVP_ITEM_UNLOCKS);
        FrRegisterMsg(frame, UI_MSG_ITEM_TEMPLATES);
        // The unlocks may have arrived before the window opened, in which case no message need
        // follow; the state is therefore asked for once after registering.
        if (AcctCliPvpItemUnlocksReady())
            UnlocksArrived();
        // Needs the pages to exist, and comes before the equip controls because those depend on
        // the current page's base.
        ChooseFirstTab();
        UpdateEquipControls();
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kRoster:
            if (n.code == kGmPosseRosterSelected)
                AgentChosen(uint32_t(n.data));
            break;
        case kCreate:
            if (n.code == kCtlNotifyClicked)
                Create(false);
            break;
        case kEquipCheck:
            if (n.code == kCtlNotifyClicked)
                UpdateCreateButton();
            break;
        case kPages:
            if (n.code == 6) {
                UpdateEquipControls();
                UpdateCreateButton();
            } else if (n.code == 7) {
                PageNotified(reinterpret_cast<const CtlPageNotice *>(n.data));
            }
            break;
        case kKeptBox:
            if (n.code == kNotifyButton5)
                UpdateCreateButton();
            break;
        // Only button 6 goes on with the creation; any other answer sends nothing.
        case kReplaceBox:
            if (n.code == kNotifyButton6)
                Create(true);
            break;
        default:
            break;
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_PVP_ITEM_UNLOCKS) {
            // A record that comes before the unlocks is passed over below, and UnlocksArrived
            // finds it then through RecordReady.
            UnlocksArrived();
        } else if (msg->id == UI_MSG_ITEM_TEMPLATES && m_dataReady) {
            // Another character's record says nothing of the chosen one's:
            // the button waits for that.
            const uint32_t *owner = UiArg<UI_MSG_ITEM_TEMPLATES>(value);
            if (!owner || *owner != InventoryOf(m_agent))
                return false;
            RefreshPages();
            Enable(kCreate, true);
            UpdateEquipControls();
        }
        return false;
    }
    // The order matters: the roster takes its height from the top and the create button from the
    // bottom, and the pages fill what is left.
    void OnArranged(const FrArrangedMsg &a) override {
        const float l = FrGetFontHeight(frame);
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        if (const HFrame roster = Child(kRoster)) {
            FrRectPlace(roster, kFrPlaceLeft | kFrPlaceTop | kFrPlaceConsumeHeight, &r, nullptr);
            r.top -= l / 2;
        }
        float rowRight = r.right;
        if (const HFrame create = Child(kCreate)) {
            FrRectPlacement p{4, kCreateMinWidth, 0, 0, 0, 0, 0};
            FrRectPlace(create, kFrPlaceRight | kFrPlaceBottom | kFrPlaceConsumeHeight, &r, &p);
            rowRight = p.outX - l / 2;
        }
        // The check button (or its text) in the create button's row, half a
        // line in from the left and lower edges, clear of the button.
        const HFrame check = Child(kEquipCheck);
        if (const HFrame lower = check && FrIsVisible(check) ? check : Child(kEquipText)) {
            // After the button has consumed its height, r.bottom is the upper edge of its row and
            // so the top of this rectangle. The max calls keep the rectangle from turning inside
            // out in a small window.
            FrRectF row{l / 2, l / 2, std::max(l / 2, rowRight), std::max(l / 2, r.bottom)};
            FrRectPlace(lower, kFrPlaceLeft | kFrPlaceBottom, &row, nullptr);
        }
        if (const HFrame pages = Child(kPages))
            FrRectPlace(pages, kFrPlaceFillWidth | kFrPlaceFillHeight, &r, nullptr);
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    // The roster tells its first choice while the window is still being
    // made: the children after it may not exist yet.
    void Show(uint32_t id, bool on) {
        if (const HFrame child = Child(id))
            FrShow(child, on ? 1 : 0);
    }
    void Enable(uint32_t id, bool on) {
        if (const HFrame child = Child(id))
            FrEnable(child, on ? 1 : 0);
    }
    // Without a current tab the kind is kPvpPageKinds, one past the last, which callers can test
    // as invalid; the page is then 0.
    HFrame CurrentPage(uint32_t *kind) const {
        const HFrame pages = Child(kPages);
        int32_t id = -1;
        if (pages)
            FrSendMsg(pages, kTabMsgCurrent, 0, &id);
        HFrame page = 0;
        if (pages && id >= 0)
            FrSendMsg(pages, kTabMsgPageFrame, uintptr_t(id), &page);
        if (kind)
            *kind = id >= 0 ? uint32_t(id) : kPvpPageKinds;
        return page;
    }
    PvpItemSelection CurrentSelection(uint32_t *kind) const {
        PvpItemSelection s{};
        if (const HFrame page = CurrentPage(kind))
            FrSendMsg(page, kPvpPageMsgGather, 0, &s);
        return s;
    }
    template <typename Fn>
    void ForEachPage(Fn fn) {
        const HFrame pages = Child(kPages);
        // Tabs that give no page frame are skipped, so fn gets existing pages only.
        for (uint32_t kind = 0; pages && kind < kPvpPageKinds; ++kind) {
            HFrame page = 0;
            FrSendMsg(pages, kTabMsgPageFrame, kind, &page);
            if (page)
                fn(kind, page);
        }
    }
    void RefreshPages() {
        ForEachPage([](uint32_t, HFrame page) { FrSendMsg(page, kPvpPageMsgRefresh, 0, nullptr); });
    }
    // The saved creations' request (ItCliRequestEquipTemplate in the
    // windows' names) is the item client's ItCliRequestTemplates.
    void RequestRecord() {
        if (const uint32_t inventory = InventoryOf(m_agent))
            ItCliRequestTemplates(inventory);
    }
    bool RecordReady() const {
        const uint32_t inventory = InventoryOf(m_agent);
        return inventory && ItCliHasTemplates(inventory);
    }
    // The flag is set even when the record is still missing; the record's message then does the
    // rest.
    void UnlocksArrived() {
        m_dataReady = 1;
        if (RecordReady()) {
            RefreshPages();
            Enable(kCreate, true);
        }
    }
    // m_agent is set first because every step after it reads it. The last step turns the create
    // button off if the new agent's record has not come yet.
    void AgentChosen(uint32_t agent) {
        m_agent = agent;
        RequestRecord();
        ForEachPage([agent](uint32_t, HFrame page) {
            FrSendMsg(page, kPvpPageMsgAgent, UiWord<kPvpPageMsgAgent>(agent), nullptr);
        });
        UpdateEquipControls();
        ChooseFirstTab();
        UpdateCreateButton();
    }
    // Opens the tab that fits the item in slot 0, or in slot 1 if that is empty. Among pages 0 to
    // 2 the first that accepts the item wins; with no item or no match it is page 3.
    void ChooseFirstTab() {
        const uint32_t inventory = InventoryOf(m_agent);
        uint32_t item = EquippedIn(inventory, 0);
        if (!item)
            item = EquippedIn(inventory, 1);
        uint32_t kind = 3;
        if (const ItCliItemData *data = item ? ItCliItemGetData(item) : nullptr) {
            for (uint32_t k = 0; k < 3; ++k)
                if (PvpPageAcceptsItemType(k, data->holdKind)) {
                    kind = k;
                    break;
                }
        }
        if (const HFrame pages = Child(kPages))
            FrSendMsg(pages, kTabMsgShow, kind, nullptr);
    }
    // The check button appears only for the controlled character with a base chosen; otherwise the
    // text takes its place. Create reads this visibility, so it must be up to date before a click.
    void UpdateEquipControls() {
        const PvpItemSelection s = CurrentSelection(nullptr);
        const bool check = IsControlled(m_agent) && s.base != 0;
        Show(kEquipCheck, check);
        Show(kEquipText, !check);
        FrInvalidateLayout(frame);
    }
    void UpdateCreateButton() { Enable(kCreate, RecordReady() && m_dataReady); }
    void PageNotified(const CtlPageNotice *notice) {
        if (!notice)
            return;
        if (notice->code == kPageNotifyDye) {
            uint32_t current = kPvpPageKinds;
            CurrentPage(&current);
            // Only the current page may spread its dye. Should setting another page's picker make
            // that one notify in turn, its notice ends here instead of going round again.
            if (notice->pageId < 0 || uint32_t(notice->pageId) != current)
                return;
            const uint32_t index = uint32_t(notice->data);
            ForEachPage([&](uint32_t kind, HFrame page) {
                if (kind != current)
                    FrSendMsg(page, kPvpPageMsgDye, UiWord<kPvpPageMsgDye>(index), nullptr);
            });
        } else if (notice->code == kPageNotifyChanged) {
            UpdateEquipControls();
            UpdateCreateButton();
        }
    }
    // Sends the request for the current page's selection, or opens a box and returns. The replace
    // box comes back with confirmed set, which skips every test of the worn item.
    void Create(bool confirmed) {
        uint32_t kind = kPvpPageKinds;
        const PvpItemSelection s = CurrentSelection(&kind);
        const uint32_t inventory = InventoryOf(m_agent);
        if (!inventory || kind >= kPvpPageKinds) {
            LogRateLimited(2, __FILE__, __LINE__, "PvpItemCreate: no inventory or page for agent %u", m_agent);
            return;
        }
        uint32_t slot = kPvpSlotNone, equip = kEquipFlagNone;
        const HFrame check = Child(kEquipCheck);
        // A hidden check button counts as ticked, so heroes and creations without a base go to the
        // page's slot. Only a visible, cleared one keeps kPvpSlotNone and 255.
        if (!check || !FrIsVisible(check) || WordOf(check, kBtnMsgChecked)) {
            slot = PvpPageEquipSlot(kind);
            if (const uint32_t worn = confirmed ? 0 : EquippedIn(inventory, slot)) {
                const uint32_t flags = ItemFlags(worn);
                // Worn flags of 0 ask before replacing, 0x10000000 alone goes straight on, and
                // 0x10000010 stops with the kept notice if a base is chosen but goes on without
                // one.
                if (!(flags & kItemFlagReplaceable)) {
                    if (const HFrame box =
                            UiMsgBoxCreate(frame, kReplaceBox, kReplaceStyle, TextEncodeId(kReplaceText))) {
                        UiMsgBoxSetLabel(box, kReplaceYes, kCreateText);
                        UiMsgBoxSetLabel(box, kReplaceNo, kNoText);
                    }
                    return;
                }
                if ((flags & kItemFlagKept) && s.base) {
                    if (const HFrame box = UiMsgBoxCreate(frame, kKeptBox, kKeptStyle, TextEncodeId(kKeptText)))
                        UiMsgBoxSetLabel(box, kKeptOk, kOkText);
                    return;
                }
            }
            equip = 0;
        }
        uint32_t upgrades[3] = {};
        uint32_t count = 0;
        // Closes the gaps, as the request takes a count and the first entries: upgrades 0, 7 and 9
        // become 7 and 9 with a count of 2.
        for (const uint32_t up : {s.upgrade1, s.upgrade2, s.upgrade3})
            if (up && count < 3)
                upgrades[count++] = up;
        // The item request (ItCliPvpItemCreate in the windows' names): dye,
        // slot and equip flag are its c, a and b.
        ItCliRequestTemplateItem(inventory, s.base, count, upgrades, s.dye, slot, equip);
        // Holds off a second click on the same creation. The record's arrival enables the button
        // again, as does a changed selection or tab.
        Enable(kCreate, false);
    }

    uint32_t m_agent = 0;
    // Set to 1 by UnlocksArrived and never cleared; the unlocks do not depend on the chosen agent,
    // unlike the record.
    uint32_t m_dataReady = 0;
};

}  // namespace pvp_create

uintptr_t PvpItemCreatePageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pvp_create::CPvpItemCreatePage, PvpItemCreatePageProc>(msg, value, out);
}
uintptr_t PvpItemCreateWindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pvp_create::CPvpItemCreateWindow, PvpItemCreateWindowProc>(msg, value, out);
}
