// The PvP item lists: a page's base items (kind 0) or one upgrade slot's
// upgrades (kind 1), filtered by the page, the character, its profession
// and the account's content, sorted, with one row selected; and their rows,
// greyed where the content is missing, the upgrade locked or the
// attribute requirement unmet.
#include <algorithm>

#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliHero.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmItemApi.h"
#include "Game/Pvp/PvpInt.h"
#include "Game/View/GmViewApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

// ---------------------------------------------------------------------------
// The tables' rules
// ---------------------------------------------------------------------------
uint32_t PvpItemIsLocked(uint32_t upgrade) {
    // The unlock bits are packed 32 to a word, and a set bit means unlocked. Upgrade 70 is bit 6
    // of word 2.
    ASSERT(upgrade <= kPvpUpgradeLast);
    const CBitArray *bits = AcctCliGetPvpItemUnlocks();
    const uint32_t word = upgrade / 32;
    // Without the account's bits, or past their last word, the upgrade counts as locked, so
    // nothing shows as owned before the account's data says so. The test also keeps the read below
    // inside the array.
    if (!bits || word >= bits->count)
        return 1;
    return (bits->data[word] >> (upgrade % 32) & 1) ? 0 : 1;
}

// Returns 1 when an upgrade of upgradeType may go on a base of baseType. An equal type fits, and
// kPvpItemTypeNone as the base puts no limit on the upgrade. The other cases are one-way groups:
// base 12 takes 39 and 40 besides 12 itself, but base 40 takes only 40.
uint32_t PvpUpgradeFitsItemType(uint32_t baseType, uint32_t upgradeType) {
    if (upgradeType == baseType || baseType == kPvpItemTypeNone)
        return 1;
    switch (baseType) {
    case 2:
    case 5:
    case 15:
    case 27:
    case 32:
    case 35:
    case 36:
        return upgradeType == 37 || upgradeType == 38 || upgradeType == 40;
    case 4:
    case 7:
    case 13:
    case 16:
    case 19:
        return upgradeType == 0;
    case 12:
    case 24:
    case 39:
        return upgradeType == 39 || upgradeType == 40;
    case 22:
    case 26:
        return upgradeType == 37 || upgradeType == 40 || upgradeType == 41;
    default:
        return 0;
    }
}

uint32_t PvpChapterAvailable(uint32_t chapter) {
    // The bound comes before the shift because shifting a 32-bit value by 32 or more is undefined.
    // A chapter past the mask is simply unavailable.
    return chapter < 32 && (MsCliGetChapterMaskD() >> chapter & 1) ? 1 : 0;
}

// Three answers: 0 when there is nothing to require (no base, one past the table, or no attribute
// named), 1 when the agent meets the requirement, 2 when it does not. Order, Refresh and
// OnInitialize tell them apart, so 0 must not be read as unmet.
uint32_t PvpBaseRequirementState(uint32_t agent, uint32_t base) {
    if (base == 0 || base > kPvpBaseLast)
        return 0;
    // The attribute starts one past the last valid one, so if the lookup leaves it alone the test
    // below reads it as no requirement.
    uint32_t attribute = kChCliAttribCount, value = 0;
    ItCliPvpItemGetRequirement(base, &attribute, &value);
    if (attribute >= kChCliAttribCount)
        return 0;
    // An agent the server has sent no attributes for meets nothing.
    const AttribEntry *entry =
        agent && ChCliAttribHasRecord(agent) ? ChCliAgentGetAttribute(agent, attribute) : nullptr;
    // An agent of 0 or an attribute without an entry ends here as 2. The effective rank is what
    // counts, and an equal rank is enough: rank 9 against a required 9 gives 1.
    return entry && entry->effectiveRank >= value ? 1 : 2;
}

namespace pvp_list {

constexpr uint32_t kListMsgRemoveAll = 70, kListMsgRowRect = 76, kListMsgIsEmpty = 77, kListMsgSort = 80,
                   kListMsgSetCompare = 84;
constexpr uint32_t kTextMsgColour = 74;
constexpr uint32_t kViewStyle = 0x20000, kTitleFont = 8;
constexpr uint32_t kNameStyle = 0x20300, kDescStyle = 0x40300;
// kTextNoTitle has two uses: SetTitle compares against it to hide the title, and Look shows it as
// the name of a chapter past kLastChapter.
constexpr uint32_t kTextBaseTitle = 394, kTextUpgradeTitle = 54505, kTextNoTitle = 100298;
constexpr uint32_t kLastChapter = 5;
constexpr uint32_t kTextNoItem = 410, kTextChapterTip = 373;
// Two bits, and RowZeroRule wants both of them set, so it compares the masked flags with the whole
// constant instead of testing for non-zero.
constexpr uint32_t kItemFlagsMarked = 0x10000010;
constexpr uint32_t kItemTextFlags = 256;
// The locked look is the plain one with bit 512 added (514 = 512 + 2).
constexpr uint32_t kLookPlain = 2, kLookLocked = 514;
// The bits of a row's m_decoded; a row is complete at 2 + 4 = 6.
constexpr uint32_t kBitName = 1u << 1, kBitDesc = 1u << 2;
constexpr float kScrollDelay = 0.25f;
constexpr uint32_t kScrollTimer = 0;
constexpr uint32_t kBorderLayer = 1;
constexpr char16_t kClickSound[3] = {char16_t(0xafe1), char16_t(0x0102), 0};
constexpr FrSize kBaseImage{52, 64}, kUpgradeImage{26, 32};

bool IsArmourPage(uint32_t pageKind) {
    return pageKind >= 3 && pageKind <= 7;
}

// Returns 0 for no agent, a slot above 8, no inventory or an empty slot, so callers need only one
// test. This also covers kPvpSlotNone as long as that lies above 8.
uint32_t EquippedItem(uint32_t agent, uint32_t slot) {
    if (!agent || slot > 8)
        return 0;
    const uint32_t inventory = GmItemGetAgentInventory(agent);
    uint32_t shown = 0;
    return inventory ? ItCliAgentGetEquippedItem(inventory, slot, &shown) : 0;
}

uint32_t ItemFlags(uint32_t item) {
    const ItCliItemData *data = item ? ItCliItemGetData(item) : nullptr;
    return data ? data->flags : 0;
}

// The order starts zeroed, so a row that does not answer compares as group 0, key 0.
PvpEntryOrder OrderOf(HFrame row) {
    PvpEntryOrder order{0, 0};
    FrSendMsg(row, kPvpEntryMsgOrder, 0, &order);
    return order;
}

// The list's compare function: 1 when a belongs after b, otherwise 0, equal rows included. The
// group decides before the key, so a row of group 1 with key 900 stays ahead of one of group 2
// with key 3.
uint32_t RowAfter(HFrame a, HFrame b) {
    const PvpEntryOrder x = OrderOf(a), y = OrderOf(b);
    if (x.group != y.group)
        return x.group > y.group ? 1 : 0;
    return x.key > y.key ? 1 : 0;
}

// ---------------------------------------------------------------------------
// A row
// ---------------------------------------------------------------------------
class CPvpItemListEntry final : public CUiCtl {
public:
    static constexpr const char *kProcName = "PvpItemListEntry";

    // The parameter points to a word that holds the address of the PvpEntryCreate. The values are
    // copied out because AddRow builds that struct on its stack, and it is gone once the call
    // returns. Without one the index stays -1, which OnInitialize turns into 0.
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        if (const auto *c = word ? reinterpret_cast<const PvpEntryCreate *>(*word) : nullptr) {
            m_agent = c->init.agent;
            m_index = int32_t(c->init.index);
            m_item = c->init.item;
            m_slot = c->init.slot;
            m_kind = c->listKind;
        }
    }
    void OnInitialize() {
        const uint32_t last = m_kind == kPvpListBase ? kPvpBaseLast : kPvpUpgradeLast;
        // The last index is itself valid. The index goes straight into the constant tables later
        // (Order, Chapter), so a bad one is logged and replaced by row zero instead of being read
        // past the end.
        if (m_index < 0 || uint32_t(m_index) > last) {
            LogRateLimited(2, __FILE__, __LINE__, "PvpItemListEntry: row %d past its table", m_index);
            m_index = 0;
        }
        // The children are kept: the rows are many, and laid out often.
        m_name = FrCreate(frame, kNameStyle, kPvpEntryName, CtlTextProc, 0, u"TxtName");
        m_desc = FrCreate(frame, kDescStyle, kPvpEntryDescription, CtlTextProc, 0, u"TxtDesc");
        // The source names run opposite to the list kinds: a base item is drawn from
        // kGmItemSourcePvpUpgrade and an upgrade from kGmItemSourcePvpItem. The same crossing
        // holds for the ConstGetPvpItem and ConstGetPvpUpgrade tables, so pick by m_kind and not
        // by the name.
        GmItemImageDesc image{LookFlags(), 0, 0, kGmItemSourcePvpUpgrade};
        if (m_kind == kPvpListUpgrade) {
            image.source = kGmItemSourcePvpItem;
            image.index = Index();
        } else if (Index() == 0 && m_item) {
            // Row zero of a base list stands for the item the agent already wears, so its image
            // comes from that item and not from a table entry.
            image.source = kGmItemSourceItem;
            image.index = m_item;
        } else {
            image.index = Index();
        }
        m_image = FrCreate(frame, 0, kPvpEntryImage, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&image), u"Image");
        if (m_image)
            FrSetMouseFlags(m_image, 0, ~0u);
        // This must be set before Look, which reads it to colour a base item's description.
        // Upgrades have no attribute requirement, and their branch of Look does not use the value.
        m_unmet = m_kind == kPvpListUpgrade ? 1 : (PvpBaseRequirementState(m_agent, Index()) == 2 ? 1 : 0);
        Look();
        SetTexts();
        FrRegisterMsg(frame, UI_MSG_PVP_ITEM_UNLOCK);
        // Only a base list has a row that follows the worn item; upgrade rows need nothing but the
        // unlock message.
        if (m_kind == kPvpListBase) {
            FrRegisterMsg(frame, UI_MSG_ITEM_EQUIPPED);
            FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
            FrRegisterMsg(frame, UI_MSG_ITEM_UNEQUIPPED);
        }
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button != 0)
            return;
        UiPlaySound(kClickSound, 0);
        // The index travels with the notice and is also the row's child id in the list, so the
        // list can hand it straight to Select. A double click sends its own code in place of the
        // single press.
        FrNotifyParent(frame, (m.doubleClick & 1) ? kPvpEntryNotifyPressedTwice : kPvpEntryNotifyPressed, Index(),
                       nullptr);
    }
    // The border depends on whether the mouse is over the row, so a hover change redraws that
    // layer alone.
    void OnHover(uintptr_t) override { FrInvalidateLayers(frame, 1u << kBorderLayer); }
    void OnDraw(const FrDrawParams &p) override {
        if (p.layers & (1u << kBorderLayer))
            UiArtDrawBorder(frame, FrRectF{0, 0, p.width, p.height}, kBorderLayer, m_selected, FrIsMouseOver(frame),
                            nullptr);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // A text tells code 6 once its decoded text arrived.
        if (n.code != 6 || (n.childId != kPvpEntryName && n.childId != kPvpEntryDescription))
            return;
        // The old bits are kept so that the parent hears once, at the moment both texts are there.
        // Name first gives 2, then the description gives 6 and the notice goes out; a repeat from
        // either child changes nothing and stays silent.
        const uint32_t bits = m_decoded;
        m_decoded |= n.childId == kPvpEntryName ? kBitName : kBitDesc;
        if (bits != m_decoded && m_decoded == (kBitName | kBitDesc))
            FrNotifyParent(frame, kPvpEntryNotifyDecoded, Index(), nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        // The list's own requests return true as answered. The broadcast messages return false
        // even when the row acts on them, as other frames listen for them too.
        switch (msg->id) {
        case kPvpEntryMsgIndex:
            if (out)
                *static_cast<uint32_t *>(out) = Index();
            return true;
        case kPvpEntryMsgSelected:
            SetSelected(UiArg<kPvpEntryMsgSelected>(value));
            return true;
        case kPvpEntryMsgRefresh:
            Refresh();
            return true;
        case kPvpEntryMsgOrder:
            if (out)
                *static_cast<PvpEntryOrder *>(out) = Order();
            return true;
        case UI_MSG_PVP_ITEM_UNLOCK:
            // Both calls are needed: Look redoes the colours, the tip and the enabled state, while
            // Refresh gives the image its new flags and would not call Look for an upgrade at all.
            Look();
            Refresh();
            return false;
        case UI_MSG_ITEM_EQUIPPED:
            // The words are inventory, item and slot. Only row zero follows them, and only when
            // the inventory is its own agent's and the slot is the list's; other characters'
            // changes pass by.
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_EQUIPPED>(value);
                w && Index() == 0 && m_agent && w[0] == GmItemGetAgentInventory(m_agent) && w[2] == m_slot) {
                m_item = w[1];
                const uint32_t item[3] = {0, m_item, kGmItemSourceItem};
                SendImage(item);
                Look();
                Refresh();
            }
            return false;
        case UI_MSG_ITEM_REMOVED:
        case UI_MSG_ITEM_UNEQUIPPED:
            // Both messages are read through the same layout, with the item in word 1. The image
            // is emptied only if that item is the one this row holds.
            if (const uint32_t *w = static_cast<const uint32_t *>(UiArg<UI_MSG_ITEM_REMOVED>(value));
                w && m_item && w[1] == m_item) {
                const uint32_t none[3] = {0, 0, 0};
                SendImage(none);
            }
            return false;
        default:
            return false;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        Place(&r, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrRectF r{0, 0, m.width, m.height};
        FrSize grown{0, 0};
        // The same Place serves measuring and arranging, so the two cannot drift apart; a non-null
        // size makes it add up the room needed.
        Place(&r, &grown);
        const float l = FrGetFontHeight(frame);
        // The row is as high as the taller of image and texts, plus half a line for the two
        // quarter-line insets Place takes at top and bottom. With a line of 16 and texts 40 high,
        // a base row is max(40, 64) + 8 = 72.
        const FrSize image = m_kind == kPvpListBase ? kBaseImage : kUpgradeImage;
        *m.desired = {m.width, std::max(grown.h, image.h) + l / 2};
    }

private:
    uint32_t Index() const { return m_index < 0 ? 0 : uint32_t(m_index); }
    // Asks the list for its current agent through the notice's out pointer. The row's own copy
    // goes in as the starting value and comes back if nobody answers.
    uint32_t Agent() {
        uint32_t agent = m_agent;
        FrNotifyParent(frame, kPvpEntryNotifyAgent, 0, &agent);
        return agent;
    }
    bool Locked() const { return m_kind == kPvpListUpgrade && Index() != 0 && PvpItemIsLocked(Index()); }
    uint32_t LookFlags() const { return Locked() ? kLookLocked : kLookPlain; }
    // Gives the sort position. Unlocked upgrades come before locked ones, each group by the
    // table's sort key. In a base list row zero leads, then items whose requirement is met, then
    // the rest by index; an item with no requirement (state 0) falls in that last group along with
    // the unmet ones.
    PvpEntryOrder Order() const {
        if (m_kind == kPvpListUpgrade)
            return {Locked() ? 1u : 0u, ConstGetPvpItem(Index())->sortKey};
        if (Index() == 0)
            return {0, 0};
        return {PvpBaseRequirementState(m_agent, Index()) == 1 ? 1u : 2u, Index()};
    }
    uint32_t Chapter() const {
        return m_kind == kPvpListUpgrade ? ConstGetPvpItem(Index())->slotClass : ConstGetPvpUpgrade(Index())->slotClass;
    }
    // Row zero needs no content, and neither does a base item of chapter 0. An upgrade of chapter
    // 0 still has to pass the chapter mask.
    bool Available() const {
        if (Index() == 0)
            return true;
        if (m_kind == kPvpListBase && Chapter() == 0)
            return true;
        return PvpChapterAvailable(Chapter()) != 0;
    }
    void SendImage(const uint32_t item[3]) {
        if (const HFrame img = m_image)
            FrSendMsg(img, kGmItemImageItem, UiWord<kGmItemImageItem>(item), nullptr);
    }
    // Works out all that shows a row's state: text colours, enabled or not, and the tip. It can be
    // called again at any time, as each part is set anew from the current locks, content and
    // m_unmet.
    void Look() {
        const bool available = Available(), locked = Locked();
        uint32_t name = kPvpNameColour, desc = kPvpDescColour;
        if (m_kind == kPvpListUpgrade) {
            if (!available || locked)
                name = kPvpNameGreyColour, desc = kPvpDescGreyColour;
        } else {
            if (!available)
                name = kPvpNameGreyColour, desc = kPvpDescGreyColour;
            else if (m_unmet)
                desc = kPvpDescUnmetColour;
        }
        // The colours are fields because the messages below carry their addresses, which a local
        // would not outlive.
        m_nameColour = name;
        m_descColour = desc;
        if (const HFrame t = m_name)
            FrSendMsg(t, kTextMsgColour, reinterpret_cast<uintptr_t>(&m_nameColour), nullptr);
        if (const HFrame t = m_desc)
            FrSendMsg(t, kTextMsgColour, reinterpret_cast<uintptr_t>(&m_descColour), nullptr);
        // An unmet requirement only recolours the description; the row stays enabled. Missing
        // content and a locked upgrade disable it.
        FrEnable(frame, available && !locked ? 1 : 0);
        if (!available) {
            const uint32_t chapterName = Chapter() <= kLastChapter ? ConstChapterGetNameId(Chapter()) : kTextNoTitle;
            const TextString tip = TextEncodeIdParams(kTextChapterTip, {{10, TextEncodeId(chapterName)}});
            // The size is in bytes and includes the terminator: a tip of 9 units passes (9 + 1) *
            // 2 = 20.
            if (tip)
                FrSetTip(frame, 0, UiTipProcText, tip, (StrLenW(tip) + 1) * sizeof(char16_t));
        } else {
            FrClearTip(frame);
        }
        // Cleared by hand, since SetSelected returns early for a locked row and would leave the
        // border drawn as chosen. The list's own m_selected does not change.
        if (locked && m_selected) {
            m_selected = 0;
            FrInvalidateLayers(frame, 1u << kBorderLayer);
        }
    }
    // Turns null, empty and unencoded text into null, the one form SetText treats as missing.
    static const char16_t *Encoded(const char16_t *text) {
        return text && *text && TextIsEncoded(text) ? text : nullptr;
    }
    void SetText(uint32_t child, const char16_t *text, uint32_t bit) {
        const HFrame t = child == kPvpEntryName ? m_name : m_desc;
        if (t && text) {
            CtlTextSetText(t, text);
        } else {
            if (t)
                CtlTextSetPlainText(t, u"");
            // An absent text will bring no code 6 from its child, so its bit is set at once.
            // Otherwise a row without a description would never count as decoded.
            m_decoded |= bit;
        }
    }
    void SetTexts() {
        const char16_t *name = nullptr, *desc = nullptr;
        if (Index() != 0 && m_kind == kPvpListUpgrade) {
            uint32_t length = 0;
            AcctCliGetPvpItemText(Index(), 0, &name, &length, &desc);
        } else if (Index() != 0) {
            ItCliPvpItemGetName(Index(), 0, &name, &desc);
        } else if (m_kind == kPvpListBase && m_item) {
            const char16_t *itemName = nullptr, *itemDesc = nullptr;
            name = ItCliItemGetText(m_item, kItemTextFlags, 0, &itemName, &itemDesc);
        } else {
            name = TextEncodeId(kTextNoItem);
        }
        // Reset before the two SetText calls, because they may already set bits for missing texts.
        m_decoded = 0;
        SetText(kPvpEntryName, Encoded(name), kBitName);
        SetText(kPvpEntryDescription, Encoded(desc), kBitDesc);
        // When both texts are missing no child is left to complete the bits, so the row reports
        // itself here. The list waits for a report from its rows before it scrolls.
        if (m_decoded == (kBitName | kBitDesc))
            FrNotifyParent(frame, kPvpEntryNotifyDecoded, Index(), nullptr);
    }
    void Refresh() {
        if (const HFrame img = m_image) {
            FrSendMsg(img, kGmItemImageFlagsMsg, UiWord<kGmItemImageFlagsMsg>(LookFlags()), nullptr);
            FrInvalidate(img);
        }
        if (m_kind != kPvpListBase)
            return;
        m_agent = Agent();
        // Look runs only when the met state flips, so refreshing a long list after an attribute
        // change touches few rows.
        const uint32_t unmet = Index() != 0 && PvpBaseRequirementState(m_agent, Index()) == 2 ? 1 : 0;
        if (unmet != m_unmet) {
            m_unmet = unmet;
            Look();
        }
    }
    void SetSelected(uint32_t on) {
        // A locked upgrade never looks chosen, though the list may choose it.
        if (Locked())
            return;
        m_selected = on ? 1 : 0;
        FrInvalidateLayers(frame, 1u << kBorderLayer);
    }
    // Lays the image at the left and stacks name over description beside it. Each placement eats
    // into r, so the order of the calls is the layout. With grown set, the same steps go through
    // the growing call and add up the size.
    void Place(FrRectF *r, FrSize *grown) {
        const float l = FrGetFontHeight(frame);
        FrRectInset(kFrPlaceTop | kFrPlaceBottom, r, l / 4);
        const FrSize image = m_kind == kPvpListBase ? kBaseImage : kUpgradeImage;
        FrRectPlacement fixed{1 | 8, image.w, image.h, 0, 0, 0, 0};
        const uint32_t imagePlace = kFrPlaceLeft | kFrPlaceTop | kFrPlaceConsumeWidth;
        const uint32_t textPlace = kFrPlaceTop | kFrPlaceConsumeHeight | kFrPlaceLeft;
        auto place = [&](HFrame f, uint32_t flags, FrRectPlacement *p) {
            if (!f)
                return;
            if (grown)
                FrRectPlaceGrow(f, flags, r, grown, p);
            else
                FrRectPlace(f, flags, r, p);
        };
        place(m_image, imagePlace, &fixed);
        // The half-line gap between image and texts is an inset, not a child, so the measured
        // width has to be given it by hand.
        if (grown)
            grown->w += l / 2;
        FrRectInset(kFrPlaceLeft, r, l / 2);
        place(m_name, textPlace | kFrPlaceFillWidth, nullptr);
        place(m_desc, textPlace | kFrPlaceFillWidth, nullptr);
    }

    uint32_t m_agent = 0;
    int32_t m_index = -1;
    uint32_t m_item = 0;
    uint32_t m_slot = kPvpSlotNone;
    uint32_t m_kind = kPvpListBase;
    uint32_t m_selected = 0;
    uint32_t m_unmet = 0;
    uint32_t m_decoded = 0;
    uint32_t m_nameColour = kPvpNameColour, m_descColour = kPvpDescColour;
    HFrame m_image = 0, m_name = 0, m_desc = 0;
};

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------
class CPvpItemList final : public CUiCtl {
public:
    static constexpr const char *kProcName = "PvpItemList";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Any kind other than upgrade becomes a base list. The slot mask is fixed here for the list's
    // life; a filter does not change it.
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        if (const auto *init = word ? reinterpret_cast<const PvpItemListInit *>(*word) : nullptr) {
            m_agent = init->agent;
            m_slotMask = init->slotMask;
            m_kind = init->listKind == kPvpListUpgrade ? kPvpListUpgrade : kPvpListBase;
        }
    }
    void OnInitialize() {
        if (const HFrame title = FrCreate(frame, 0, kPvpListTitle, CtlTextProc, 0, u"TxtTitle"))
            FrSetFont(title, kTitleFont);
        const CtlViewChildDesc content{0, CtlFrameListProc, 0};
        FrCreate(frame, kViewStyle, kPvpListView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), u"View");
        // The compare function must be in place before rows are sorted; the message carries it as
        // a plain address, so its signature has to stay two frames in, uint32_t out.
        if (const HFrame list = List())
            FrSendMsg(list, kListMsgSetCompare, reinterpret_cast<uintptr_t>(&RowAfter), nullptr);
        FrRegisterMsg(frame, UI_MSG_ATTRIBUTE_CHANGED);
        FrRegisterMsg(frame, UI_MSG_PVP_ITEM_UNLOCK);
        if (m_kind == kPvpListBase) {
            FrRegisterMsg(frame, UI_MSG_ITEM_EQUIPPED);
            FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
            FrRegisterMsg(frame, UI_MSG_ITEM_UNEQUIPPED);
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kPvpListView || n.code != 6)
            return;
        // Rows are not direct children: their notices come up through the view as code 6, with the
        // row's own code, data and out pointer in the record.
        const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
        if (!row)
            return;
        switch (row->code) {
        case kPvpEntryNotifyPressed:
            Select(int32_t(row->data), true);
            break;
        case kPvpEntryNotifyDecoded:
            ++m_counted;
            CheckDecoded();
            break;
        case kPvpEntryNotifyAgent:
            if (row->out)
                *static_cast<uint32_t *>(row->out) = m_agent;
            break;
        default:
            break;
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kPvpListMsgSelected:
            if (out)
                *static_cast<int32_t *>(out) = m_selected;
            return true;
        case kPvpListMsgHasRows:
            if (out)
                *static_cast<uint32_t *>(out) = HasRows() ? 1 : 0;
            return true;
        case kPvpListMsgSelect:
            // A choice made by message is not echoed to the parent, except when Select has to
            // settle on another row.
            Select(UiArg<kPvpListMsgSelect>(value), false);
            return true;
        case kPvpListMsgFilter:
            if (const PvpItemFilter *f = UiArg<kPvpListMsgFilter>(value))
                Filter(*f);
            return true;
        case kPvpListMsgRefresh:
            ForEachRow([](HFrame row) { FrSendMsg(row, kPvpEntryMsgRefresh, 0, nullptr); });
            return true;
        case UI_MSG_ATTRIBUTE_CHANGED:
            if (m_kind == kPvpListBase) {
                // Rows refresh before the sort because Order judges the requirement with the row's
                // m_agent, which the refresh renews.
                ForEachRow([](HFrame row) { FrSendMsg(row, kPvpEntryMsgRefresh, 0, nullptr); });
                Sort();
            }
            return false;
        case UI_MSG_PVP_ITEM_UNLOCK:
            // The rows hear the unlock message themselves, so only the order is left to do here.
            // Order reads the unlock bits afresh, so it does not matter whether the rows or the
            // list get the message first.
            Sort();
            return false;
        case UI_MSG_ITEM_EQUIPPED:
        case UI_MSG_ITEM_REMOVED:
        case UI_MSG_ITEM_UNEQUIPPED:
            RowZeroRule();
            return false;
        default:
            return false;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        const HFrame title = FrGetChild(frame, kPvpListTitle);
        // A hidden title takes no room, and the view then gets the whole frame.
        if (title && FrIsVisible(title)) {
            FrRectPlace(title, kFrPlaceLeft | kFrPlaceTop | kFrPlaceConsumeHeight, &r, nullptr);
            FrRectInset(kFrPlaceTop, &r, FrGetFontHeight(frame));
        }
        if (const HFrame view = FrGetChild(frame, kPvpListView))
            FrRectPlace(view, kFrPlaceFillWidth | kFrPlaceFillHeight, &r, nullptr);
        // Scrolling needs rows that have positions, so the first layout is one of the conditions
        // CheckDecoded waits for. If the texts arrived earlier, this call starts the timer.
        m_laidOut = true;
        CheckDecoded();
    }
    void OnTimer(const FrTimerMsg &t) override {
        // The choice may have been cleared or the rows rebuilt during the delay, so both the
        // selection and its row are looked up again.
        if (t.id != kScrollTimer || m_selected < 0)
            return;
        const HFrame view = FrGetChild(frame, kPvpListView), list = List();
        if (!view || !list || !FrGetChild(list, m_selected))
            return;
        CtlScrollInfo info{};
        CtlViewGetScrollInfo(view, &info);
        float rect[4] = {0, 0, 0, 0};
        CtlFrameListGetRowRect(list, uint32_t(m_selected), rect);
        const FrPoint corner{rect[0], rect[1]};
        FrPoint at{0, 0};
        FrMapPoint(&at, 0, &corner, view);
        CtlViewSetScrollPos(view, int32_t(float(info.position) - at.y));
    }

private:
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kPvpListView)); }
    bool HasRows() const {
        // Starts as empty, so a missing list or an unanswered message reads as no rows.
        uintptr_t empty = 1;
        if (const HFrame list = List())
            FrSendMsg(list, kListMsgIsEmpty, 0, &empty);
        return empty == 0;
    }
    template <typename Fn>
    void ForEachRow(Fn fn) {
        const HFrame list = List();
        HFrame row = 0;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, &id);
        while (row) {
            // The next row is fetched before fn runs, so the walk does not depend on what fn does
            // to the current one.
            HFrame next = 0;
            uint32_t nextId = 0;
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, &next, &nextId);
            fn(row);
            row = next;
            id = nextId;
        }
    }
    // Counts hidden rows too, which is right for m_pending: a hidden row zero still reports its
    // texts.
    uint32_t RowCount() {
        uint32_t n = 0;
        ForEachRow([&](HFrame) { ++n; });
        return n;
    }
    void Sort() {
        if (const HFrame list = List())
            FrSendMsg(list, kListMsgSort, 0, nullptr);
    }
    // Starts the scroll timer once the rows are counted, enough have reported and the frame was
    // laid out. These can come about in any order, so each of the three places that changes one
    // calls it. Zeroing m_pending keeps later reports from starting the timer again.
    void CheckDecoded() {
        if (!m_pending || m_counted < m_pending || !m_laidOut)
            return;
        FrSetTimer(frame, kScrollTimer, kScrollDelay);
        m_pending = 0;
    }
    // The table index doubles as the row's child id. That is why FrGetChild(list, m_selected)
    // finds the chosen row however the list is sorted.
    void AddRow(uint32_t index, uint32_t item) {
        const PvpEntryCreate create{{m_agent, index, item, m_slot}, m_kind};
        CtlFrameListAddRow(List(), 0, index, PvpItemListEntryProc, reinterpret_cast<uintptr_t>(&create));
    }

    void Filter(const PvpItemFilter &f) {
        ASSERT(f.slot <= 8);
        // The profession comes from the server's records: past the table it
        // counts as none, and the list stays empty.
        const uint32_t profession = f.profession <= 10 ? f.profession : kPvpProfessionNone;
        const uint32_t slot = f.slot <= 8 ? f.slot : kPvpSlotNone;
        // An unchanged filter keeps the rows, the selection and the scroll position. The item type
        // counts for upgrades only, since Passes does not use it for base items.
        if (f.agent == m_agent && slot == m_slot && profession == m_profession &&
            (m_kind == kPvpListBase || f.itemType == m_itemType))
            return;
        m_agent = f.agent;
        m_pageKind = f.pageKind;
        m_itemType = f.itemType;
        m_profession = profession;
        m_slot = slot;
        SetTitle();
        Rebuild();
        // The "no item" row is added only beside real upgrades, so a slot with nothing to offer
        // stays empty and kPvpListMsgHasRows answers 0.
        if (m_kind == kPvpListUpgrade && HasRows())
            AddRow(0, 0);
        FrInvalidateLayout(frame);
    }
    void SetTitle() {
        const HFrame title = FrGetChild(frame, kPvpListTitle);
        if (!title)
            return;
        if (m_kind == kPvpListBase) {
            CtlTextSetText(title, TextEncodeId(kTextBaseTitle));
            FrShow(title, 1);
            return;
        }
        const uint32_t id = GmItemKindText(m_itemType, m_slotMask);
        if (id == kTextNoTitle) {
            FrShow(title, 0);
            return;
        }
        CtlTextSetText(title, TextEncodeIdParams(kTextUpgradeTitle, {{10, TextEncodeId(id)}}));
        FrShow(title, 1);
    }
    void Rebuild() {
        // Kept at 0 while rows are added: a row can report during its own creation, and
        // CheckDecoded must not act on a half-built list. The count gathers in m_counted until
        // m_pending is set at the end.
        m_pending = 0;
        m_counted = 0;
        // Must come before the rows are removed, as Select looks up the old row to deselect it.
        // With -1 it neither falls back to another row nor notifies.
        Select(-1, false);
        const HFrame list = List();
        if (!list)
            return;
        FrSendMsg(list, kListMsgRemoveAll, 0, nullptr);
        if (m_kind == kPvpListBase) {
            AddRow(0, EquippedItem(m_agent, m_slot));
            RowZeroRule();
        }
        const bool controlled = m_agent && m_agent == ChCliGetControlledAgentId();
        // Without a valid profession only row zero is left. The same goes for the armour pages of
        // any agent but the controlled one: a hero there can get its worn piece and no table
        // items.
        if (m_profession <= 10 && !(m_kind == kPvpListBase && IsArmourPage(m_pageKind) && !controlled)) {
            const uint32_t last = m_kind == kPvpListBase ? kPvpBaseLast : kPvpUpgradeLast;
            for (uint32_t i = 1; i <= last; ++i)
                if (Passes(i))
                    AddRow(i, 0);
        }
        m_pending = RowCount();
        CheckDecoded();
    }
    // Decides if a table entry belongs in the list. Locked upgrades pass and are only sorted last
    // and greyed. A base item must also go in the list's slot and be of a type the page takes:
    // page kind 2 stands for slot 1 and takes types 12, 24 and 39.
    bool Passes(uint32_t i) const {
        if (m_kind == kPvpListUpgrade) {
            const PvpItemDef *d = ConstGetPvpItem(i);
            return PvpChapterAvailable(d->slotClass) && d->modelFile != 0 && !(d->kindBits & 1) &&
                   (d->flags & m_slotMask) != 0 &&
                   (d->profession == kPvpProfessionNone || d->profession == m_profession) &&
                   PvpUpgradeFitsItemType(m_itemType, d->itemType);
        }
        const PvpUpgradeDef *d = ConstGetPvpUpgrade(i);
        return PvpChapterAvailable(d->slotClass) && d->modelFile != 0 && (d->flags & m_slotMask) != 0 &&
               (d->profession == kPvpProfessionNone || d->profession == m_profession) &&
               ItCliItemTypeGetEquipSlot(d->itemType) == m_slot && PvpPageAcceptsItemType(m_pageKind, d->itemType);
    }
    // Shows or hides the worn item's row. It appears when the item carries both marked bits, or on
    // an armour page of an agent other than the controlled one; with nothing worn it is hidden.
    // The row is kept in either case, so a later equip message can bring it back.
    void RowZeroRule() {
        const HFrame list = List();
        if (m_kind != kPvpListBase || m_slot > 8 || !list || !FrGetChild(list, 0))
            return;
        const uint32_t item = EquippedItem(m_agent, m_slot);
        const bool controlled = m_agent && m_agent == ChCliGetControlledAgentId();
        const bool show = item && ((ItemFlags(item) & kItemFlagsMarked) == kItemFlagsMarked ||
                                   (!controlled && IsArmourPage(m_pageKind)));
        CtlFrameListShowRow(list, 0, show ? 1 : 0);
    }
    void Select(int32_t row, bool notify) {
        // Choosing the current row again does nothing, and the parent is not told either.
        if (row == m_selected)
            return;
        const HFrame list = List();
        if (const HFrame old = m_selected >= 0 && list ? FrGetChild(list, m_selected) : 0)
            FrSendMsg(old, kPvpEntryMsgSelected, UiWord<kPvpEntryMsgSelected>(0u), nullptr);
        bool fallback = false;
        if (row >= 0 && list) {
            const HFrame wanted = FrGetChild(list, row);
            if (wanted && FrIsVisible(wanted)) {
                FrSendMsg(wanted, kPvpEntryMsgSelected, UiWord<kPvpEntryMsgSelected>(1u), nullptr);
            } else {
                // The wanted row is missing or hidden, so the first shown row in list order takes
                // its place. The parent is then told even if notify is false, because the choice
                // differs from what was asked for.
                HFrame first = 0;
                uint32_t id = 0;
                CtlFrameListGetShownRowRelative(list, kCtlRowFirst, 0, &first, &id);
                if (first) {
                    FrSendMsg(first, kPvpEntryMsgSelected, UiWord<kPvpEntryMsgSelected>(1u), nullptr);
                    row = int32_t(id);
                    fallback = true;
                } else {
                    // Nothing is shown at all, so the list ends with no selection.
                    row = -1;
                }
            }
        }
        m_selected = row;
        // Going through intptr_t extends the sign, so -1 for no row survives the trip and reads as
        // -1 when cast back.
        if (notify || fallback)
            FrNotifyParent(frame, kPvpListNotifyChosen, uintptr_t(intptr_t(row)), nullptr);
    }

    uint32_t m_agent = 0;
    uint32_t m_pageKind = kPvpPageKinds;
    uint32_t m_slotMask = 0;
    uint32_t m_itemType = kPvpItemTypeNone;
    uint32_t m_profession = kPvpProfessionNone;
    uint32_t m_slot = kPvpSlotNone;
    uint32_t m_kind = kPvpListBase;
    // The chosen row's table index, or -1 for none. 0 is a real row, so tests must use >= 0.
    int32_t m_selected = -1;
    // How many rows the last rebuild made, and how many have reported their texts since. A pending
    // count of 0 means there is nothing to wait for.
    uint32_t m_pending = 0, m_counted = 0;
    bool m_laidOut = false;
};

}  // namespace pvp_list

uintptr_t PvpItemListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pvp_list::CPvpItemList, PvpItemListProc>(msg, value, out);
}
uintptr_t PvpItemListEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pvp_list::CPvpItemListEntry, PvpItemListEntryProc>(msg, value, out);
}
