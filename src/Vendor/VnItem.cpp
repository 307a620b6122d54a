// The vendor item entry: one item as a row of a page's list or as the
// page's detail view, with its icon, name, description (detail only),
// selection highlight and tool tip; and the table that turns a refused
// transaction's error code into a text.
//
// "ImgItem" is the shared item image and "Selection" the shared selection
// frame, neither taking input; the entry's tip is the product's source tip,
// which builds the item's name and description with every part when it
// shows.
#include "Base/rtl/ExeBase.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"
#include "Vendor/VendorInt.h"

namespace {

constexpr uint32_t kChildStyle = 0x300;  // the entry's whole rectangle
constexpr uint32_t kDescStyle = 0x20000;
constexpr uint32_t kDescContentStyle = 0x40000;
constexpr uint32_t kNameTextFlags = 16;
constexpr uint32_t kDetailFont = 7;

// Text flags of the item text query: with a batch size, without one.
constexpr uint8_t kFlagsBatch = 79;
constexpr uint8_t kFlagsPlain = 77;
// The icon state of an item in use (flag bit 2 with its flag byte, or
// equipped), else the plain one.
constexpr uint32_t kIconInUse = 66;
constexpr uint32_t kIconPlain = 2;
constexpr uint32_t kNoEquipSlot = 9;

// Tip placements: left of an entry in the right half, else right of it.
constexpr uint32_t kTipLeftAnchor = 3, kTipLeftAlign = 12;
constexpr uint32_t kTipRightAnchor = 5, kTipRightAlign = 10;
constexpr uint32_t kTipFlagsAll = 255;
constexpr uint32_t kNoText = 1;

constexpr FrFormControlDef kItemRowForm[] = {
    {kVnItemSelection, 0, 0, 300, 48, 2 | 4 | 8 | 1, 0, 0},
    {kVnItemImg, 4, 4, 40, 40, 2 | 8, 0, 0},
    {kVnItemName, 48, 4, 248, 40, 2 | 4 | 8 | 1, 0, 0},
};
constexpr FrFormControlDef kItemDetailForm[] = {
    {kVnItemSelection, 0, 0, 300, 200, 2 | 4 | 8 | 1, 0, 0},
    {kVnItemImg, 4, 4, 56, 56, 2 | 8, 0, 0},
    {kVnItemName, 64, 4, 232, 56, 2 | 4 | 8, 0, 0},
    {kVnItemDesc, 4, 64, 292, 132, 2 | 4 | 8 | 1, 0, 0},
};

// The item's tip: its name and description with every part, built when
// the tip shows and again when the item changes.
class ItemTipSource : public CUiTipSource {
public:
    explicit ItemTipSource(uint32_t id) : m_item(id) {}
    static CUiTipSource *Make(const UiTipSourceData *data) { return new ItemTipSource(uint32_t(data->argument)); }
    const char16_t *GetText() override {
        const char16_t *name = nullptr, *description = nullptr;
        const char16_t *text = ItCliItemGetText(m_item, kTipFlagsAll, 0, &name, &description);
        return text && *text ? text : TextEncodeId(kNoText);
    }
    uint32_t OnMessage(uint32_t msg, uintptr_t value, void *) override {
        if (msg != UI_MSG_ITEM_CHANGED)
            return 0;
        const uint32_t *changed = UiArg<UI_MSG_ITEM_CHANGED>(value);
        return changed && changed[0] == m_item ? 1 : 0;
    }
    void GetMessages(CArray<uint32_t> *messages) override { ArrayPush(messages, uint32_t(UI_MSG_ITEM_CHANGED)); }

private:
    uint32_t m_item;
};

}  // namespace

void VnBindTemplate(HFrame frame, const char16_t *name, FrSizeInt design, uint32_t count,
                    const FrFormControlDef *controls) {
    if (!FrSetForm(frame, name))
        FrFormDefine(frame, name, &design, count, controls);
}

bool VnItem::Detail() const {
    return FrTestStyle(frame, kVnItemDetail) != 0;
}

void VnItem::OnCreate(uintptr_t param) {
    const auto *word = reinterpret_cast<const uintptr_t *>(param);
    const auto *record = word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
    if (record) {
        m_createItem = record[0];
        m_hasCreateItem = true;
    }
}

void VnItem::Build() {
    FrRegisterMsg(frame, UI_MSG_ITEM_ICON_CHANGED);
    FrRegisterMsg(frame, UI_MSG_ITEM_CHANGED);
    const HFrame img = FrCreate(frame, kChildStyle, kVnItemImg, GmCtlItemImageProc, 0, u"ImgItem");
    FrSetMouseFlags(img, 0, ~0u);
    const HFrame name = FrCreate(frame, kChildStyle, kVnItemName, CtlTextMlProc, 0, u"TxtName");
    FrSetMouseFlags(name, 0, ~0u);
    CtlMsg79Set(name, kNameTextFlags);
    if (Detail())
        FrSetFont(name, kDetailFont);
    const HFrame selection = FrCreate(frame, kChildStyle, kVnItemSelection, GmCtlSelectionProc, 0, u"Selection");
    FrSetMouseFlags(selection, 0, ~0u);
    FrSetOrder(selection, -1);
    if (Detail()) {
        const CtlViewChildDesc content{kDescContentStyle, CtlTextMlProc, 0};
        FrCreate(frame, kDescStyle, kVnItemDesc, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), u"TxtDesc");
    }
}

void VnItem::OnInitialize() {
    Build();
    if (FrTestStyle(frame, kVnItemOwnTemplate)) {
        if (Detail())
            VnBindTemplate(frame, u"VnItem-Detail", {300, 200}, 4, kItemDetailForm);
        else
            VnBindTemplate(frame, u"VnItem", {300, 48}, 3, kItemRowForm);
    }
    if (m_hasCreateItem)
        SetItem(m_createItem);
}

void VnItem::SetItem(uint32_t id) {
    item = id;
    if (const HFrame img = FrGetChild(frame, kVnItemImg)) {
        const uint32_t show[3] = {0, item, 0};
        FrSendMsg(img, 75, reinterpret_cast<uintptr_t>(show), nullptr);
    }
    if (!Detail())
        SetTip();
    Refresh(1);
}

void VnItem::AdjustTextFlags(uint8_t *flags) {
    ASSERTMSG(flags, "VnItem: no text flags");
}

void VnItem::Refresh(uint32_t) {
    BaseRefresh();
}

void VnItem::RefreshIcon() {
    const bool inUse = item && ItCliItemTestFlag4(item) &&
                       (ItCliItemGetFlagByte(item) != 0 || ItCliItemGetEquipSlot(item) != kNoEquipSlot);
    if (const HFrame img = FrGetChild(frame, kVnItemImg))
        FrSendMsg(img, 73, inUse ? kIconInUse : kIconPlain, nullptr);
}

void VnItem::BaseRefresh() {
    RefreshIcon();
    const uint8_t flags = batch ? kFlagsBatch : kFlagsPlain;
    uint8_t adjusted = flags;
    AdjustTextFlags(&adjusted);
    const char16_t *name = nullptr, *description = nullptr;
    ItCliItemGetText(item, adjusted, batch, &name, &description);
    // An item the client does not know (yet) has empty texts, which the
    // text control cannot decode: it shows the text of none.
    CtlTextMlSetText(FrGetChild(frame, kVnItemName), name && *name ? name : TextEncodeId(kNoText));
    if (!Detail())
        return;
    // The detail view always describes the item as its own flags do.
    if (adjusted != flags) {
        const char16_t *unused = nullptr;
        description = nullptr;
        ItCliItemGetText(item, flags, batch, &unused, &description);
    }
    if (!description || !*description)
        description = TextEncodeId(kNoText);
    if (const HFrame view = FrGetChild(frame, kVnItemDesc))
        CtlTextMlSetText(CtlViewGetContent(view), description);
}

void VnItem::SetTip() {
    const UiTipSourceData data{ItemTipSource::Make, item};
    FrSetTip(frame, 0, UiTipProcSource, &data, sizeof data);
}

void VnItem::OnMouseDown(const FrMouseMsg &m) {
    UiRowPressNotify(frame, m);
}

void VnItem::OnHover(uintptr_t value) {
    if (!Detail())
        if (const HFrame selection = FrGetChild(frame, kVnItemSelection))
            FrSendMsg(selection, 70, value, nullptr);
}

void VnItem::OnMoved(const FrMovedMsg &m) {
    float width = 0.0f, height = 0.0f;
    FrGetScreenSize(&width, &height);
    const FrPoint centre{m.width / 2, m.height / 2};
    FrPoint at{0.0f, 0.0f};
    FrMapPoint(&at, frame, &centre, 0);
    const FrPoint offset{0.0f, 0.0f};
    if (at.x > width / 2)
        FrSetTipParams(frame, kTipLeftAnchor, kTipLeftAlign, &offset);
    else
        FrSetTipParams(frame, kTipRightAnchor, kTipRightAlign, &offset);
}

bool VnItem::OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kVnItemMsgDeselect:
    case kVnItemMsgSelect:
        if (const HFrame selection = FrGetChild(frame, kVnItemSelection))
            FrSendMsg(selection, 71, msg->id == kVnItemMsgSelect ? 1 : 0, nullptr);
        return true;
    case kVnItemMsgClear:
        item = 0;
        return true;
    case kVnItemMsgQueryItem:
    case kVnItemMsgGetItem:
        ASSERTMSG(out, "VnItem: no answer word");
        if (out)
            *static_cast<uint32_t *>(out) = item;
        return true;
    case kVnItemMsgSetItem:
        if (const uint32_t *record = UiArg<kVnItemMsgSetItem>(value))
            SetItem(record[0]);
        return true;
    case kVnItemMsgSetBatch: {
        const uint32_t size = UiArg<kVnItemMsgSetBatch>(value);
        if (size != batch) {
            batch = size;
            Refresh(0);
        }
        return true;
    }
    case UI_MSG_ITEM_ICON_CHANGED:
        if (item && UiArg<UI_MSG_ITEM_ICON_CHANGED>(value) == item) {
            RefreshIcon();
            FrInvalidate(FrGetChild(frame, kVnItemImg));
        }
        return false;
    case UI_MSG_ITEM_CHANGED: {
        const uint32_t *changed = UiArg<UI_MSG_ITEM_CHANGED>(value);
        if (item && changed && changed[0] == item)
            Refresh(0);
        return false;
    }
    default:
        return false;
    }
}

uint32_t VnItemGetItem(HFrame entry) {
    uint32_t id = 0;
    FrSendMsg(entry, kVnItemMsgGetItem, 0, &id);
    return id;
}

void VnItemQueryItem(HFrame entry, uint32_t *out) {
    ASSERTMSG(out, "VnItem: no answer word");
    FrSendMsg(entry, kVnItemMsgQueryItem, 0, out);
}

uint32_t VnErrorTextId(uint32_t pageKind, uint32_t code) {
    switch (code) {
    case 1: return 58771;
    case 2: return pageKind == kVnPageAcctNameSet ? 58770 : pageKind == kVnPageGuildRegister ? 1033 : 1084;
    case 3: return 1083;
    case 5: return 1085;
    case 6: return 1086;
    case 7: return 1088;
    case 8: return 1089;
    case 9: return 1087;
    case 10: return 1055;
    case 11: return 1064;
    case 12: return 1035;
    case 14: return 1034;
    case 15: return 1091;
    case 17: return 1090;
    case 18: return 1092;
    case 19: return 1093;
    default: return 1084;
    }
}
