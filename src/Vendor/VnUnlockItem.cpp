// The item unlock page (page kind 15): a row of item-type buttons, the
// upgrade components the server offers for the chosen type in one section
// per profession (the point items in a section of their own), the reward
// points owned and the price of the selected item, and the unlock as a
// vendor transaction that receives the item. Its classes: the type button,
// the section (group) and the item entry.
#include <algorithm>
#include <iterator>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliVendor.h"
#include "Client/It/ItCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrNames.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/Controls/UiTipApi.h"
#include "Vendor/VendorInt.h"

namespace vn_unlock_item {

constexpr uint32_t kUpgradeType = 8;
// kNoType is also the exclusive upper bound for item types: SetType refuses 46 and above, so a
// button that still holds 46 has been given no type yet. kNoTitle bounds text ids in the same way,
// and VnUnlockItemTypeTip drops a title that reaches it.
constexpr uint32_t kNoType = 46, kNoTitle = 100298;
// Stands for "no price to show": ShowItem hides the cost when the kind is 4, and a hidden cost in
// turn keeps the unlock button disabled.
constexpr uint32_t kPointKindNone = 4;

// ---------------------------------------------------------------------------
// Type buttons
// ---------------------------------------------------------------------------
constexpr float kSide = 32.0f;
// A 256 by 128 image cut into 32 by 32 cells has 8 columns and 4 rows, so 32 places, of which the
// 24 in kIconCells are used.
constexpr FrCellSize kCell{32, 32}, kIconImage{256, 128};
// Twelve types with two states make 24 cells, numbered 0 to 23. kNoCell is therefore the first
// number past them.
constexpr uint32_t kIconCells = 24, kNoCell = 24;
// These are bit positions as well as layer numbers: DrawButton tests 1 << layer in the mask of
// layers to be drawn.
constexpr uint32_t kIconLayer = 0, kChosenLayer = 1, kHoverLayer = 2;
constexpr uint32_t kTipAnchor = 8, kTipAlign = 1;
constexpr uint32_t kTipPart = 54505, kTipPair = 54506;
constexpr uint32_t kSlotFlagA = 0x10000, kSlotFlagB = 0x100000;

struct TypeCell {
    uint32_t type, cell;
};
// The cell listed is the even one of a pair, and the odd one after it is the held look. Type 35
// has cell 14, or 15 while held. A new type needs both cells in the image and an entry here, or
// VnUnlockItemTypeCell asserts.
constexpr TypeCell kCells[] = {{0, 0},   {27, 2},  {2, 4},   {15, 6},  {5, 8},   {26, 10},
                               {32, 12}, {35, 14}, {36, 16}, {40, 18}, {12, 20}, {22, 22}};
// Children 9..20.
constexpr uint32_t kButtonTypes[12] = {0, 27, 2, 15, 5, 26, 32, 35, 36, 12, 22, 40};

// The module's state: the type buttons' shared art and the kind names the
// program handed over.
struct State {
    HFrameImageList icons = nullptr, chosen = nullptr, hover = nullptr;
    VnItemKindTextFn kindText = nullptr;
};
// Shared by all type buttons. The three image lists live from the button class's init message to
// its shutdown message, while kindText is set from outside through VnSetItemKindText.
State g_art;

// Sets the handle back to null after closing it. DrawButton then skips the layer, and the class
// init assert that no art exists holds if the class is set up again.
void Free(HFrameImageList *list) {
    if (*list)
        HandleClose(HandleOf(*list));
    *list = nullptr;
}
// A file id of 0 gives a null list, which DrawButton takes as a layer that has no art.
HFrameImageList Grid(uint32_t file, const FrCellSize &image, uint32_t cells) {
    return file ? FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &kCell, &image, FileIdName(file).name, cells) : nullptr;
}
// The type is kept in the frame's own proc word. A frame without that word reads as kNoType.
uint32_t Type(const FrameMsg *msg) {
    return msg->procData ? uint32_t(*msg->procData) : kNoType;
}

// Draws the layers asked for in the mask and leaves the others as they are. The icon needs a known
// type, because VnUnlockItemTypeCell asserts on kNoType, so a button must get its type before it
// is first drawn.
void DrawButton(const FrameMsg *msg, const FrDrawParams &p) {
    const HFrame frame = msg->frame;
    const FrQuadRect q{0.0f, 0.0f, p.width, p.height};
    if ((p.layers & (1u << kIconLayer)) && g_art.icons)
        FrAddImgListImage(frame, &q, g_art.icons, VnUnlockItemTypeCell(Type(msg), CtlMsg73Get(frame)), kIconLayer,
                          nullptr);
    if ((p.layers & (1u << kChosenLayer)) && g_art.chosen && CtlMsg72Get(frame))
        FrAddImgListImage(frame, &q, g_art.chosen, 0, kChosenLayer, nullptr);
    if ((p.layers & (1u << kHoverLayer)) && g_art.hover && FrIsMouseOver(frame))
        FrAddImgListImage(frame, &q, g_art.hover, 0, kHoverLayer, nullptr);
}

// Stores the type and brings tip and picture in line with it. An invalid type leaves the old type,
// tip and picture untouched. The word must not be null, since it is written without a test.
void SetType(HFrame frame, uintptr_t *word, uint32_t type) {
    ASSERTMSG(type < kNoType, "VnUnlockItemTypeButton: no such item type");
    if (type >= kNoType)
        return;
    *word = type;
    TextWords tip;
    // The tip text is passed with its size in bytes, including the closing zero: 5 characters give
    // (5 + 1) * 2 = 12. A type without a tip text loses the tip it had before.
    if (VnUnlockItemTypeTip(&tip, type))
        FrSetTip(frame, 0, UiTipProcText, tip.data, (StrLenW(tip.data) + 1) * sizeof(char16_t));
    else
        FrClearTip(frame);
    // The icon cell follows from the type, so the button has to be drawn again.
    FrInvalidate(frame);
}

// ---------------------------------------------------------------------------
// The entry
// ---------------------------------------------------------------------------
constexpr uint32_t kTagStyle = 0x88000, kTagText = 1076;
// Needs to be an object with an address, since OnInitialize sends a pointer to it and not the
// value.
constexpr uint32_t kNameColour = 0xFFF0F0F0;
// The first four numbers after the id are position and size. The selection covers the full 380 by
// 48 of the template, and the 40 high image has 4 above and below. The number of entries is
// repeated by hand in Refresh's VnBindTemplate call, so an added line needs a new count there.
constexpr FrFormControlDef kRowForm[] = {
    {kVnItemSelection, 0, 0, 380, 48, 2 | 4 | 8 | 1, 0, 0},
    {kVnItemImg, 4, 4, 40, 40, 2 | 8, 0, 0},
    {kVnItemName, 48, 4, 240, 40, 2 | 4 | 8 | 1, 0, 0},
};
// As kRowForm, with the tag in the space to the right of the name: the name ends at 48 + 240 = 288
// and the tag runs from 292 to 376, which leaves 4 of the 380.
constexpr FrFormControlDef kRowOwnedForm[] = {
    {kVnItemSelection, 0, 0, 380, 48, 2 | 4 | 8 | 1, 0, 0},
    {kVnItemImg, 4, 4, 40, 40, 2 | 8, 0, 0},
    {kVnItemName, 48, 4, 240, 40, 2 | 4 | 8 | 1, 0, 0},
    {kVnUnlockItemTag, 292, 4, 84, 40, 4 | 8, 0, 0},
};
// The larger layout, with the description under the image: it starts at 64 and ends at 64 + 52 =
// 116, 4 short of the height of 120.
constexpr FrFormControlDef kDetailForm[] = {
    {kVnItemSelection, 0, 0, 376, 120, 2 | 4 | 8 | 1, 0, 0},
    {kVnItemImg, 4, 4, 56, 56, 2 | 8, 0, 0},
    {kVnItemName, 64, 4, 212, 56, 2 | 4 | 8, 0, 0},
    {kVnItemDesc, 4, 64, 368, 52, 2 | 4 | 8 | 1, 0, 0},
};
constexpr FrFormControlDef kDetailOwnedForm[] = {
    {kVnItemSelection, 0, 0, 376, 120, 2 | 4 | 8 | 1, 0, 0}, {kVnItemImg, 4, 4, 56, 56, 2 | 8, 0, 0},
    {kVnItemName, 64, 4, 212, 56, 2 | 4 | 8, 0, 0},          {kVnItemDesc, 4, 64, 368, 52, 2 | 4 | 8 | 1, 0, 0},
    {kVnUnlockItemTag, 280, 4, 92, 24, 4 | 8, 0, 0},
};

// Serves both as a row inside a section and as the page's detail panel, with Detail() choosing
// between the two layouts. An item counts as owned when its modifier 614 is 0, the same modifier
// ShowItem reads as the price.
class VnUnlockItemEntryCtl : public VnItem {
public:
    static constexpr const char *kProcName = "VnUnlockItemEntry";

    // The tag is created first, and hidden, because Refresh looks it up and asserts that it is
    // there.
    void OnInitialize() {
        FrShow(FrCreate(frame, kTagStyle, kVnUnlockItemTag, CtlTextProc,
                        reinterpret_cast<uintptr_t>(TextEncodeId(kTagText)), u"TxtTag"),
               0);
        Build();
        FrSendMsg(FrGetChild(frame, kVnItemName), 77, reinterpret_cast<uintptr_t>(&kNameColour), nullptr);
        Refresh(1);
        // A section row is created with its item. The page's detail is created with a parameter of
        // 0 and gets its item later through kVnItemMsgSetItem.
        if (m_hasCreateItem)
            SetItem(m_createItem);
    }

    // An owned item is named without its price part.
    void AdjustTextFlags(uint8_t *flags) override {
        // Clears bit 0 and keeps the other flags, so 7 becomes 6. An entry without an item is not
        // owned and keeps its flags.
        if (item && ItCliItemGetModifier614(item) == 0)
            *flags = uint8_t(*flags & ~1u);
    }

    // A non-zero reset picks the template again from two questions, detail or row and owned or
    // not, which gives four forms. With reset 0 the bound template stays and just the base refresh
    // runs, so a change of owned state shows after a reset.
    void Refresh(uint32_t reset) override {
        if (reset) {
            // The test for an item comes first, so an empty entry gets the plain template and no
            // tag.
            const bool owned = item && ItCliItemGetModifier614(item) == 0;
            const HFrame tag = FrGetChild(frame, kVnUnlockItemTag);
            ASSERTMSG(tag, "VnUnlockItemEntry: no tag");
            FrShow(tag, owned ? 1 : 0);
            if (Detail()) {
                if (owned)
                    VnBindTemplate(frame, u"VnUnlockItem-Item-Unlocked-Detail", {376, 120}, 5, kDetailOwnedForm);
                else
                    VnBindTemplate(frame, u"VnUnlockItem-Item-Detail", {376, 120}, 4, kDetailForm);
            } else if (owned) {
                VnBindTemplate(frame, u"VnUnlockItem-Item-Unlocked", {380, 48}, 4, kRowOwnedForm);
            } else {
                VnBindTemplate(frame, u"VnUnlockItem-Item", {380, 48}, 3, kRowForm);
            }
        }
        BaseRefresh();
    }
};

// ---------------------------------------------------------------------------
// The group
// ---------------------------------------------------------------------------
constexpr uint32_t kGroupListStyle = 0x300, kRowStyle = 0x300;
constexpr uint32_t kCommonText = 61766;
constexpr uint32_t kHeaderPlace = 276, kListPlace = 96;
// The same number from two different children: kHeaderOpened comes from the section's header,
// while kListForwarded comes from a list and wraps a notice sent by one of its rows. The child id
// has to be tested before the code.
constexpr uint32_t kHeaderOpened = 6, kListForwarded = 6;

// One section, living as a row in the page's outer list and holding an inner list of item entries.
// It turns what happens in the inner list into kVnGroupNotify codes, which reach the page wrapped
// by the outer list. An item's row id is the item id itself, so selection, lookup and replacement
// need no separate table.
class VnUnlockItemGroupCtl : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnUnlockItemGroup";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The parameter points to a word that holds the group number. Without a word the section
    // becomes group 0, the common items.
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        group = word ? uint32_t(*word) : 0;
    }

    void OnInitialize() {
        const HFrame list = FrCreate(frame, kGroupListStyle, kVnUnlockItemGroupList, CtlFrameListSelProc, 0, nullptr);
        // The point section has no header, so its list is never collapsed. The layout and measure
        // code below therefore has to cope with a missing header.
        if (group != kVnUnlockItemPointGroup) {
            const uint32_t name = group == 0 ? kCommonText : VnProfessionNameText(group);
            const HFrame header = FrCreate(frame, 0, kVnUnlockItemGroupHeader, UiCtlGroupHeaderProc,
                                           reinterpret_cast<uintptr_t>(TextEncodeId(name)), nullptr);
            // The common section and that of the controlled character's primary profession start
            // open, the others collapsed. Header state and list visibility are set separately here
            // and must agree.
            const bool open = group == 0 || group == ChCliAgentGetPrimaryProfession(ChCliGetControlledAgentId());
            FrSendMsg(header, kUiGroupHeaderMsgSetOpen, UiWord<kUiGroupHeaderMsgSetOpen>(open ? 1u : 0u), nullptr);
            FrShow(list, open ? 1 : 0);
        }
        FrRegisterMsg(frame, UI_MSG_NPC_UNLOCK);
    }

    // The header is placed first and the list gets what it leaves of the rectangle. In the point
    // section the list has all of it.
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        if (const HFrame header = FrGetChild(frame, kVnUnlockItemGroupHeader))
            FrRectPlace(header, kHeaderPlace, &r, nullptr);
        FrRectPlace(List(), kListPlace, &r, nullptr);
    }

    // The height is that of the header plus that of the list while the list is visible. With a
    // header of 20 and a list of 96 an open section asks for 116 and a collapsed one for 20. The
    // width is taken over as offered.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const FrSize available{m.width, m.height};
        FrSize total{m.width, 0}, part{};
        if (const HFrame header = FrGetChild(frame, kVnUnlockItemGroupHeader)) {
            FrMeasure(&part, header, &available);
            total.h += part.h;
        }
        if (FrIsVisible(List())) {
            FrMeasure(&part, List(), &available);
            total.h += part.h;
        }
        *m.desired = total;
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kVnUnlockItemGroupHeader) {
            if (n.code == kHeaderOpened) {
                FrShow(List(), n.data == 1 ? 1 : 0);
                // OnMeasure counts the list just while it is shown, so opening or closing changes
                // the section's height and the size must be worked out anew.
                FrInvalidateSize(frame);
            }
            return;
        }
        if (n.childId != kVnUnlockItemGroupList)
            return;
        if (n.code == kCtlListNotifyCleared) {
            FrNotifyParent(frame, kVnGroupNotifyCleared, 0, nullptr);
        } else if (n.code == kCtlListNotifySelected) {
            // Two notices, in this order. The page acts on the second one, and its button update
            // then asks the outer list which section is selected.
            FrNotifyParent(frame, kVnGroupNotifyWanted, 0, nullptr);
            FrNotifyParent(frame, kVnGroupNotifyItem, n.data, nullptr);
        } else if (n.code == kListForwarded) {
            // The data is a pointer to the row's own notice, with the row's code inside. A double
            // press on a row is passed up as Activated, which the page turns into a press of its
            // unlock button.
            const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
            if (row && row->code == kVnItemNotifyDoublePressed)
                FrNotifyParent(frame, kVnGroupNotifyActivated, 0, nullptr);
        }
    }

    // Returns true for messages meant for this section alone. The registered unlock message
    // returns false, as other sections listen for it too.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kVnUnlockItemGroupMsgDeselect:
            FrSendMsg(List(), 86, 0, nullptr);
            return true;
        case 71:  // the outer list's select: the item chosen speaks for it
            return true;
        case kVnUnlockItemGroupMsgAdd:
            if (const uint32_t *item = UiArg<kVnUnlockItemGroupMsgAdd>(value))
                AddRow(*item);
            return true;
        case kVnUnlockItemGroupMsgSelected: {
            ASSERTMSG(out, "VnUnlockItemGroup: no answer word");
            uint32_t row = 0;
            // The selected row id is the item id. With nothing selected the answer is 0, which is
            // never a row id here because AddRow refuses it.
            if (out)
                *static_cast<uint32_t *>(out) = CtlFrameListGetSelection(List(), &row) ? row : 0;
            return true;
        }
        // The words are page kind, old item and new item. Sections that don't hold the old item
        // ignore the message in Replace.
        case UI_MSG_NPC_UNLOCK:
            if (const uint32_t *r = UiArg<UI_MSG_NPC_UNLOCK>(value); r && r[0] == kVnPageUnlockItem)
                Replace(r[1], r[2]);
            return false;
        default:
            return false;
        }
    }

    // 0 for the common items, a profession number, or kVnUnlockItemPointGroup. It decides in
    // OnInitialize whether there is a header, what it says and whether the section starts open.
    uint32_t group = 0;

private:
    HFrame List() const { return FrGetChild(frame, kVnUnlockItemGroupList); }

    // Returns 0 when no row was added, which Replace uses to stop before it moves or selects
    // anything.
    HFrame AddRow(uint32_t item) {
        // Row ids are item ids: 0 or an item listed twice names no new row.
        if (!item || FrGetChild(List(), int32_t(item)))
            return 0;
        const uint32_t init[1] = {item};
        return CtlFrameListAddRow(List(), kRowStyle, item, CtlInstanceProc<VnUnlockItemEntryCtl>,
                                  reinterpret_cast<uintptr_t>(init));
    }

    // Puts the new item where the old one was. Position and selection have to be noted before the
    // old row goes, since neither can be asked for afterwards.
    void Replace(uint32_t old, uint32_t fresh) {
        const HFrame list = List();
        if (!old || !FrGetChild(list, int32_t(old)))
            return;
        // The row before is the preferred anchor, with the new row placed after it. For a first
        // row the next one is used, with the new row before it. In a list of 10, 20, 30, replacing
        // 20 by 25 anchors on 10, and replacing 10 anchors on 20. A lone row has no anchor and
        // needs no move.
        uint32_t neighbour = 0, mode = kCtlRowMoveAfter;
        CtlFrameListGetRowRelative(list, kCtlRowPrevious, old, nullptr, &neighbour);
        if (!neighbour) {
            CtlFrameListGetRowRelative(list, kCtlRowNext, old, nullptr, &neighbour);
            mode = kCtlRowMoveBefore;
        }
        uint32_t selectedRow = 0;
        const bool wasSelected = CtlFrameListGetSelection(list, &selectedRow) && selectedRow == old;
        FrSendMsg(list, 72, old, nullptr);
        // A new item of 0, or one already listed, ends here: the old row is gone and nothing is
        // selected in its place.
        if (!fresh || !AddRow(fresh))
            return;
        if (neighbour && neighbour != fresh)
            CtlFrameListMoveRow(list, fresh, mode, neighbour);
        // The page still shows price and detail of the old item, so it is told about the new one
        // and runs ShowItem again.
        if (wasSelected) {
            FrSendMsg(list, 88, fresh, nullptr);
            FrNotifyParent(frame, kVnGroupNotifyItem, fresh, nullptr);
        }
    }
};

// ---------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------
constexpr uint32_t kBtnStyle = 0x20100, kUnlockText = 1072, kExitText = 967;
constexpr uint32_t kSummaryStyle = 0x1100, kSummaryBorder = 8;
constexpr uint32_t kDetailStyle = 0x1100;
constexpr uint32_t kViewStyle = 0x20100, kViewListStyle = 0x18000, kViewBorder = 0;
constexpr uint32_t kBalanceStyle = 0x2100, kCostStyle = 0x1100;
constexpr uint32_t kHelpStyle = 0x100, kHelpText = 1073;
constexpr uint32_t kFirstTypeStyle = 0xc0000, kTypeStyle = 0x40000;
// Fills the top byte of the answer sent to the server, and the item type goes in the lower 24
// bits.
constexpr uint32_t kShowAnswer = 0x0F000000;
constexpr uint32_t kUnlockMessage = 83;
constexpr float kButtonMinWidth = 100.0f;

// A checked type button asks the server for that type's list, which comes back as
// UI_MSG_OFFER_LIST and is spread over the sections by ShowList. Selecting an entry leads to
// ShowItem, which sets price and detail, and the unlock button starts one transaction. Its result
// arrives as a dialog close or a dialog value, and either one ends the pending state.
class VnUnlockItem : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnUnlockItem";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The parameter leads through a word to the open record. The record is checked for its page
    // kind and not kept.
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *record = word ? reinterpret_cast<const VnPageOpenRecord *>(*word) : nullptr;
        ASSERTMSG(record && record->kind == kVnPageUnlockItem, "VnUnlockItem: not its page record");
    }

    void OnInitialize() {
        FrPushProc(FrCreate(frame, kSummaryStyle, kVnUnlockItemSummary, VnAccountFeaturesSummary, 0, nullptr),
                   UiCtlPanelProc, kSummaryBorder);
        Button(kVnUnlockItemBtnUnlock, kUnlockText);
        Button(kVnUnlockItemBtnExit, kExitText);
        FrCreate(frame, kDetailStyle, kVnUnlockItemDetail, CtlInstanceProc<VnUnlockItemEntryCtl>, 0, nullptr);
        const CtlViewChildDesc content{kViewListStyle, CtlFrameListSelProc, 0};
        FrPushProc(FrCreate(frame, kViewStyle, kVnUnlockItemGroups, UiCtlViewProc,
                            reinterpret_cast<uintptr_t>(&content), nullptr),
                   UiCtlPanelProc, kViewBorder);
        FrCreate(frame, kBalanceStyle, kVnUnlockItemBalance, VnRewardPoints, 0, nullptr);
        FrShow(FrCreate(frame, kCostStyle, kVnUnlockItemCost, VnRewardPoints, 0, nullptr), 0);
        FrCreate(frame, kHelpStyle, kVnUnlockItemHelp, CtlTextMlProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kHelpText)), nullptr);
        // Creates the buttons from the last id down to the first, so the one with kFirstTypeStyle
        // is made first although it has the highest id. That style is kTypeStyle plus the bit
        // 0x80000.
        for (uint32_t id = kVnUnlockItemLastType; id >= kVnUnlockItemFirstType; --id) {
            const HFrame b = FrCreate(frame, id == kVnUnlockItemLastType ? kFirstTypeStyle : kTypeStyle, id,
                                      VnUnlockItemTypeButton, 0, nullptr);
            FrSendMsg(b, kVnUnlockItemTypeMsgSet, UiWord<kVnUnlockItemTypeMsgSet>(VnUnlockItemTypeOf(id)), nullptr);
        }
        // Has to follow the creation of the other children: a Checked notice leads to ChooseType,
        // which uses the sections, the summary, the cost, the detail and the unlock button.
        CtlMsg71Set(FrGetChild(frame, kVnUnlockItemFirstType), 1);
        FrShow(FrGetChild(frame, kVnUnlockItemDetail), 0);
        UpdateUnlockButton();
        FrRegisterMsg(frame, UI_MSG_ACCOUNT_FEATURE);
        FrRegisterMsg(frame, UI_MSG_POINTS_CHANGED);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_OFFER_LIST);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_CLOSE);
    }

    // Cuts strips off one rectangle, from the top and from the bottom, and gives the sections what
    // remains. The order of the steps is the order of the strips, so moving a step moves its
    // control.
    void OnArranged(const FrArrangedMsg &a) override {
        if (a.clientWidth <= 0 || a.clientHeight <= 0)
            return;
        const float h = FrGetFontHeight(frame);
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        // 1. The help text and the points owned at the top.
        Place(kVnUnlockItemHelp, 0x114, &r);
        FrRectInset(kFrPlaceTop, &r, h / 2);
        Place(kVnUnlockItemBalance, 0x118, &r);
        FrRectInset(kFrPlaceTop, &r, 4);
        // 2. The type buttons in a row below them.
        FrRectF row = r;
        float rowHeight = 0;
        // The buttons are placed in a copy, which shrinks from the left. The page's own rectangle
        // then loses the tallest button's height once, not once per button.
        for (uint32_t id = kVnUnlockItemFirstType; id <= kVnUnlockItemLastType; ++id) {
            rowHeight = std::max(rowHeight, Place(id, 0x94, &row).outHeight);
            FrRectInset(kFrPlaceLeft, &row, 4);
        }
        FrRectInset(kFrPlaceTop, &r, rowHeight);
        FrRectInset(kFrPlaceTop, &r, 4);
        // 3. The buttons at the bottom right, the price above them.
        FrRectF buttons = r;
        // Both placements start from the same minimum width, and each receives its own outHeight.
        // Exit is placed first and so takes the outer right place.
        FrRectPlacement exitPlace{4, kButtonMinWidth, 0, 0, 0, 0, 0};
        FrRectPlacement unlockPlace = exitPlace;
        FrRectPlace(FrGetChild(frame, kVnUnlockItemBtnExit), 0x89, &buttons, &exitPlace);
        FrRectPlace(FrGetChild(frame, kVnUnlockItemBtnUnlock), 0x89, &buttons, &unlockPlace);
        FrRectInset(kFrPlaceBottom, &r, std::max(exitPlace.outHeight, unlockPlace.outHeight));
        Place(kVnUnlockItemCost, 0x109, &r);
        FrRectInset(kFrPlaceBottom, &r, 5);

        // 4. The summary when it has anything to say.
        const FrRectF beforeSummary = r;
        const HFrame summary = FrGetChild(frame, kVnUnlockItemSummary);
        // Starts as empty, so a summary that gives no answer is hidden.
        uint32_t empty = 1;
        FrSendMsg(summary, kVnSummaryMsgEmpty, 0, &empty);
        FrShow(summary, empty ? 0 : 1);
        if (!empty) {
            Place(kVnUnlockItemSummary, 0x121, &r);
            FrRectInset(kFrPlaceBottom, &r, 2);
        }
        // 5. The selected item's detail; the summary, then the detail, give
        // way to keep the sections their room.
        const HFrame detail = FrGetChild(frame, kVnUnlockItemDetail);
        if (detailWanted) {
            FrShow(detail, 1);
            Place(kVnUnlockItemDetail, 0x121, &r);
            FrRectInset(kFrPlaceBottom, &r, 8);
            // Too little room for the sections: first the summary goes and the detail is placed
            // again from the rectangle saved before it. If that is still not enough, the detail
            // goes as well.
            if (r.top - r.bottom < kVnUnlockItemListMinimum) {
                FrShow(summary, 0);
                r = beforeSummary;
                Place(kVnUnlockItemDetail, 0x121, &r);
                FrRectInset(kFrPlaceBottom, &r, 8);
                if (r.top - r.bottom < kVnUnlockItemListMinimum) {
                    // Hides the frame but leaves detailWanted set, so the detail comes back at the
                    // next layout that has the room.
                    FrShow(detail, 0);
                    r = beforeSummary;
                }
            }
        } else {
            FrShow(detail, 0);
            if (r.top - r.bottom < kVnUnlockItemListMinimum) {
                FrShow(summary, 0);
                r = beforeSummary;
            }
        }
        // 6. The sections take the rest.
        Place(kVnUnlockItemGroups, 0x60, &r);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // The type buttons are recognised by their id range. Notices other than Checked are
        // dropped, so unchecking one button does nothing by itself.
        if (n.childId >= kVnUnlockItemFirstType && n.childId <= kVnUnlockItemLastType) {
            if (n.code == kCtlNotifyChecked)
                ChooseType(VnUnlockItemTypeButtonGet(n.sender));
            return;
        }
        switch (n.childId) {
        case kVnUnlockItemGroups:
            if (n.code == kListForwarded) {
                // The outer list wraps the section's notice, so code and data are read from the
                // record behind the pointer and not from n itself.
                const auto *group = reinterpret_cast<const CtlFrameListNotify *>(n.data);
                if (!group)
                    break;
                if (group->code == kVnGroupNotifyActivated)
                    CtlMsg70(FrGetChild(frame, kVnUnlockItemBtnUnlock));
                else if (group->code == kVnGroupNotifyCleared)
                    ShowNoCost();
                else if (group->code == kVnGroupNotifyItem)
                    ShowItem(uint32_t(group->data));
            }
            break;
        case kVnUnlockItemBtnUnlock:
            if (n.code == kCtlNotifyClicked)
                Unlock();
            break;
        case kVnUnlockItemBtnExit:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        default:
            break;
        }
    }

    // These are registered messages that other frames may want too, hence false in all cases.
    // Where a page kind comes with the message it is compared first, so news for other vendor
    // pages is ignored.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_OFFER_LIST:
            if (const ChCliOfferListMsg *list = UiArg<UI_MSG_OFFER_LIST>(value);
                list && list->byteValue == kVnPageUnlockItem)
                ShowList(list->count, static_cast<const uint32_t *>(list->entries));
            return false;
        case UI_MSG_NPC_DIALOG_CLOSE: {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            // Counts as the end of an unlock just while one is pending. A close that comes at
            // another time changes nothing here and plays no sound.
            if (done && done[0] == kVnPageUnlockItem && pending) {
                pending = false;
                UpdateUnlockButton();
                if (kVnUnlockItemSoundFile)
                    UiPlaySound(FileIdName(kVnUnlockItemSoundFile).name, 0);
            }
            return false;
        }
        case UI_MSG_NPC_DIALOG_VALUE: {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            if (error && error[0] == kVnPageUnlockItem && pending) {
                pending = false;
                UpdateUnlockButton();
                // The message dialog has a fixed child id, so one left from an earlier error is
                // destroyed before the new one takes the id.
                if (const HFrame old = FrGetChild(frame, kVnUnlockItemDialog))
                    FrDestroy(old);
                UiMsgDlgCreate(frame, kVnUnlockItemDialog, TextEncodeId(VnErrorTextId(kVnPageUnlockItem, error[1])), 0,
                               0);
            }
            return false;
        }
        case UI_MSG_POINTS_CHANGED:
            // Here the value is the counter's id itself, not a pointer to a record. A new balance
            // can change whether the selected item is affordable.
            if (UiArg<UI_MSG_POINTS_CHANGED>(value) == kVnRewardPointsCounter)
                UpdateUnlockButton();
            return false;
        case UI_MSG_ACCOUNT_FEATURE:
            // OnArranged asks the summary again whether it is empty, so a new layout is enough to
            // show or hide it.
            FrInvalidateLayout(frame);
            return false;
        default:
            return false;
        }
    }

    // True from the request in Unlock until the server's close or error message. Meanwhile the
    // unlock button is disabled, so one transaction at most is under way.
    bool pending = false;
    // Whether an item is selected whose detail should be shown. The frame's visibility can't tell
    // this, as OnArranged may hide the detail for lack of room.
    bool detailWanted = false;

private:
    void Button(uint32_t id, uint32_t text) {
        FrCreate(frame, kBtnStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
    }
    HFrame Groups() const { return CtlViewGetContent(FrGetChild(frame, kVnUnlockItemGroups)); }
    FrRectPlacement Place(uint32_t id, uint32_t flags, FrRectF *r) {
        FrRectPlacement p{};
        FrRectPlace(FrGetChild(frame, id), flags, r, &p);
        return p;
    }
    // Asks in two steps: the outer list names the selected section, and that section names its
    // selected item. Row 0 is a valid section, so the call's result is tested and not the row
    // number. Returns 0 when either step finds nothing.
    uint32_t SelectedItem() const {
        uint32_t row = 0, item = 0;
        if (!CtlFrameListGetSelection(Groups(), &row))
            return 0;
        if (const HFrame group = FrGetChild(Groups(), int32_t(row)))
            FrSendMsg(group, kVnUnlockItemGroupMsgSelected, 0, &item);
        return item;
    }

    // Old entries, price and detail are cleared before the request goes out, so nothing of the
    // former type can be selected while the answer is awaited. Type 27 is sent as 0x0F00001B.
    void ChooseType(uint32_t type) {
        FrSendMsg(Groups(), 70, 0, nullptr);
        ShowNoCost();
        ChCliSendNpcDialog((type & 0xffffff) | kShowAnswer);
    }

    // Replaces the whole content of the sections. A null array counts as an empty list, and items
    // without data or of another kind are logged and left out.
    void ShowList(uint32_t count, const uint32_t *items) {
        const HFrame groups = Groups();
        FrSendMsg(groups, 70, 0, nullptr);
        ShowNoCost();
        for (uint32_t i = 0; items && i < count; ++i) {
            const uint32_t item = items[i];
            const ItCliItemData *data = ItCliItemGetData(item);
            if (!data || data->holdKind != kUpgradeType) {
                LogRateLimited(1, __FILE__, __LINE__, "Vendor: unlock item %u is no upgrade component, not listed",
                               item);
                continue;
            }
            uint32_t rowId = 0, value = kVnUnlockItemPointGroup;
            if (!ItCliItemGetModifier603(item)) {
                // A profession past the table goes with the common items.
                const uint32_t p = ItCliItemGetProfession(item);
                rowId = value = p < kVnProfessionNone ? p : 0;
            }
            HFrame group = FrGetChild(groups, int32_t(rowId));
            // A section is made when its first item turns up, so professions without items on
            // offer have none. Later items with the same row id find it through FrGetChild.
            if (!group)
                group = CtlFrameListAddRow(groups, kRowStyle, rowId, VnUnlockItemGroup, value);
            if (!group)
                continue;
            FrSendMsg(group, kVnUnlockItemGroupMsgAdd, UiWord<kVnUnlockItemGroupMsgAdd>(&item), nullptr);
        }
        UpdateUnlockButton();
    }

    // Brings the page back to the state without a selected item. The cost is hidden before
    // UpdateUnlockButton runs, which reads that visibility.
    void ShowNoCost() {
        FrSendMsg(FrGetChild(frame, kVnUnlockItemSummary), kVnSummaryMsgKind,
                  UiWord<kVnSummaryMsgKind>(kVnRewardKindNone), nullptr);
        const HFrame cost = FrGetChild(frame, kVnUnlockItemCost);
        FrSendMsg(cost, kVnRewardMsgKind, UiWord<kVnRewardMsgKind>(kVnRewardKindNone), nullptr);
        FrShow(cost, 0);
        const HFrame detail = FrGetChild(frame, kVnUnlockItemDetail);
        FrSendMsg(detail, kVnItemMsgClear, 0, nullptr);
        FrShow(detail, 0);
        detailWanted = false;
        FrInvalidateLayout(frame);
        UpdateUnlockButton();
    }

    // An owned item has price 0, which gives the kind "none": the detail is shown, the cost is
    // hidden and the unlock button stays disabled. An item whose point modifier
    // VnUnlockItemPointKind does not know ends the same way.
    void ShowItem(uint32_t item) {
        const uint32_t price = ItCliItemGetModifier614(item);
        const uint32_t kind = price ? VnUnlockItemPointKind(item) : kPointKindNone;
        const HFrame cost = FrGetChild(frame, kVnUnlockItemCost);
        FrSendMsg(FrGetChild(frame, kVnUnlockItemSummary), kVnSummaryMsgKind, UiWord<kVnSummaryMsgKind>(kind), nullptr);
        FrSendMsg(cost, kVnRewardMsgKind, UiWord<kVnRewardMsgKind>(kind), nullptr);
        if (kind != kPointKindNone)
            FrSendMsg(cost, kVnRewardMsgPrice, UiWord<kVnRewardMsgPrice>(price), nullptr);
        FrShow(cost, kind != kPointKindNone ? 1 : 0);
        const HFrame detail = FrGetChild(frame, kVnUnlockItemDetail);
        FrSendMsg(detail, kVnItemMsgSetItem, UiWord<kVnItemMsgSetItem>(&item), nullptr);
        FrShow(detail, 1);
        detailWanted = true;
        FrInvalidateLayout(frame);
        UpdateUnlockButton();
    }

    // Enables the button when no unlock is pending, an item is selected, it has a price, the cost
    // is visible and the cost control answers that it can be paid. The answer word starts at 0, so
    // a question not asked or not answered disables it. Call this after any change to one of
    // these.
    void UpdateUnlockButton() {
        const uint32_t item = pending ? 0 : SelectedItem();
        uint32_t affordable = 0;
        const HFrame cost = FrGetChild(frame, kVnUnlockItemCost);
        if (item && ItCliItemGetModifier614(item) && FrIsVisible(cost))
            FrSendMsg(cost, kVnRewardMsgAffordable, 0, &affordable);
        FrEnable(FrGetChild(frame, kVnUnlockItemBtnUnlock), affordable ? 1 : 0);
    }

    void Unlock() {
        uint32_t item = SelectedItem();
        ASSERTMSG(!pending && item, "VnUnlockItem: an unlock out of turn");
        // The test is repeated after the assert so that a second press, or one without a
        // selection, sends no request even where asserts are compiled out.
        if (pending || !item)
            return;
        const uint32_t quantity = 1;
        ChCliVendorTransact(kVnPageUnlockItem, 0, 0, nullptr, nullptr, 0, 1, &item, &quantity);
        // Set once the request is out, and followed at once by the button update, which reads it
        // and disables the button.
        pending = true;
        UpdateUnlockButton();
    }
};

}  // namespace vn_unlock_item

uintptr_t VnUnlockItemProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_unlock_item::VnUnlockItem>::Proc(msg, value, out);
}

uintptr_t VnUnlockItemGroup(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_unlock_item::VnUnlockItemGroupCtl>::Proc(msg, value, out);
}

uintptr_t VnUnlockItemEntry(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<vn_unlock_item::VnUnlockItemEntryCtl>(msg, value, out);
}

uint32_t VnUnlockItemTypeOf(uint32_t childId) {
    using namespace vn_unlock_item;
    ASSERTMSG(childId >= kVnUnlockItemFirstType && childId <= kVnUnlockItemLastType, "VnUnlockItem: not a type button");
    const uint32_t i = childId - kVnUnlockItemFirstType;
    // An id below the first one wraps to a large unsigned number, so this single test covers both
    // ends. Child 19 gives index 10 and so type 22. An id out of range gives kNoType, which
    // SetType refuses.
    return i < 12 ? kButtonTypes[i] : kNoType;
}

// Looks the type up in kCells: type 15 gives 6, or 7 when held.
uint32_t VnUnlockItemTypeCell(uint32_t type, uint32_t held) {
    using namespace vn_unlock_item;
    for (const TypeCell &c : kCells)
        if (c.type == type)
            return c.cell + (held ? 1 : 0);
    ASSERTMSG(false, "VnUnlockItemTypeButton: a type without an icon");
    return kNoCell;
}

// Tips are built when a button gets its type, so this has to be called before the page creates its
// buttons. Until then just types 40 and 12 have a tip.
void VnSetItemKindText(VnItemKindTextFn fn) {
    vn_unlock_item::g_art.kindText = fn;
}

// Builds the tip from up to two parts. Returns 0 and leaves the array alone when no part has a
// usable title, and SetType then removes the tip.
uint32_t VnUnlockItemTypeTip(TextWords *array, uint32_t type) {
    using namespace vn_unlock_item;
    TextWords first, second;
    auto part = [](TextWords *out, uint32_t title) {
        // A title of 0 or one from kNoTitle on leaves the part empty, and its count of 0 is what
        // the choice at the end goes by.
        if (title && title < kNoTitle)
            TextArrayEncodeIdParams(out, kTipPart, {{10, TextEncodeId(title)}});
    };
    if (type == 40) {
        part(&first, 39906);
    } else if (type == 12) {
        part(&first, 39659);
        part(&second, 39661);
    } else if (g_art.kindText) {
        // Two titles are asked for, one per slot flag. For type 0 their order is turned round, so
        // the one for kSlotFlagB is named first.
        const uint32_t a = g_art.kindText(type, kSlotFlagA), b = g_art.kindText(type, kSlotFlagB);
        part(&first, type == 0 ? b : a);
        part(&second, type == 0 ? a : b);
    }
    if (first.count && second.count)
        TextArrayEncodeIdParams(array, kTipPair, {{10, first.data}, {11, second.data}});
    else if (first.count || second.count)
        TextArrayConcat(array, first.count ? first.data : second.data);
    else
        return 0;
    return 1;
}

// Sorts an item by its modifier 603: none gives kind 0, a listed one kind 1, anything else
// kPointKindNone. So 24 gives 1 and 3 gives 4. Items without data or of another hold kind also
// give kPointKindNone.
uint32_t VnUnlockItemPointKind(uint32_t item) {
    using namespace vn_unlock_item;
    // The point modifiers whose unlock is worded as kind 1.
    static constexpr uint32_t kKindOne[] = {2, 5, 12, 15, 22, 24, 26, 27, 32, 35, 36, 37, 38, 39, 40, 41};
    const ItCliItemData *data = ItCliItemGetData(item);
    if (!data || data->holdKind != kUpgradeType)
        return kPointKindNone;
    const uint32_t m = ItCliItemGetModifier603(item);
    if (m == 0)
        return 0;
    // A modifier the server sends outside the known ones hides the cost.
    return std::find(std::begin(kKindOne), std::end(kKindOne), m) != std::end(kKindOne) ? 1 : kPointKindNone;
}

// The window procedure of a type button, built on CtlBtnProc. Cases that break go on to FrDefProc
// after their own work, while cases that return 0 keep the message from it.
uintptr_t VnUnlockItemTypeButton(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace vn_unlock_item;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlBtnProc;
        break;
    // Comes for the class and not for a single button, so the art is loaded once and shared. The
    // shutdown case below releases it.
    case kFrMsgClassInit:
        FrNameProc(VnUnlockItemTypeButton, "VnUnlockItemTypeButton");
        ASSERTMSG(!g_art.icons && !g_art.chosen && !g_art.hover, "VnUnlockItemTypeButton: the art exists already");
        g_art.icons = Grid(kVnUnlockItemTypeIconFile, kIconImage, kIconCells);
        g_art.chosen = Grid(kVnUnlockItemTypeChosenFile, kCell, 1);
        g_art.hover = Grid(kVnUnlockItemTypeHoverFile, kCell, 1);
        break;
    case kFrMsgClassShutdown:
        Free(&g_art.icons);
        Free(&g_art.chosen);
        Free(&g_art.hover);
        break;
    case kFrMsgAttached: {
        *msg->procData = kNoType;
        const FrPoint offset{0.0f, 0.0f};
        FrSetTipParams(frame, kTipAnchor, kTipAlign, &offset);
        break;
    }
    // Answered here without passing it on, so the picture comes from DrawButton's layers.
    case kFrMsgDrawElement:
        return 0;
    case kFrMsgDraw:
        DrawButton(msg, *UiArg<kFrMsgDraw>(value));
        break;
    case kFrMsgInsets:
        if (auto *in = static_cast<FrInsets *>(out))
            *in = {0.0f, 0.0f, 0.0f, 0.0f};
        return 0;
    // A fixed size of 32 by 32, the size of one icon cell, whatever room is offered.
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = {kSide, kSide};
        return 0;
    case kVnUnlockItemTypeMsgGet:
        ASSERTMSG(out, "VnUnlockItemTypeButton: no answer word");
        if (out)
            *static_cast<uint32_t *>(out) = Type(msg);
        return 0;
    case kVnUnlockItemTypeMsgSet:
        SetType(frame, msg->procData, UiArg<kVnUnlockItemTypeMsgSet>(value));
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// The word starts as kNoType, so a frame that does not answer the message reads as a button
// without a type.
uint32_t VnUnlockItemTypeButtonGet(HFrame button) {
    uint32_t type = vn_unlock_item::kNoType;
    FrSendMsg(button, kVnUnlockItemTypeMsgGet, 0, &type);
    return type;
}
