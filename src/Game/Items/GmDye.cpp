// The dye window: four dye slots, the preview of the own character wearing
// the target in the mixed colour, the warning that keeps Apply disabled,
// and the one dye request Apply sends.
#include "Game/Items/GmDyeApi.h"

#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_dye {

constexpr uint32_t kColorCode = 590;
constexpr uint32_t kLastColor = 13;
constexpr uint32_t kTypeDye = 10;
constexpr uint32_t kDataNotDyeable = 0x200;
constexpr uint32_t kFlagDyed = 1u << 29;
// Doubles as the answer for "no equipment place": real slots are 0 to 8, so a slot of 9 matches no
// pass of the loop in Dress and gets kDyeNoView from DyeCameraView.
constexpr uint32_t kEquipSlots = 9;
constexpr uint32_t kFirstCostume = 7, kSecondCostume = 8;
constexpr uint32_t kPlayerShowsCostume1 = 0x20, kPlayerShowsCostume2 = 0x80;
constexpr uint32_t kDragItem = 5, kDragDyeSlot = 2;
constexpr uint32_t kAcceptDrop = 3;
constexpr uint32_t kSoundApply = 91632;
constexpr uint32_t kTextApply = 56283, kTextCancel = 24, kTextNone = 1, kTextSeparator = 9;
constexpr uint32_t kWarnNoTarget = 56451, kWarnNoDye = 56450, kWarnMixedKinds = 56400, kWarnOneColor = 56453,
                   kWarnSameColors = 56452;
constexpr uint32_t kWarningColour = 0xFFFC423Bu;
constexpr uint32_t kApplyStyle = 0x20000;
constexpr uint32_t kPreviewStyle = 0x1040;
constexpr uint32_t kSlotMouseFlags = 25, kPreviewMouseFlags = 9;
constexpr FrSizeInt kMaxSize{400, 600};
constexpr FrPoint kTipOffset{-20, -20};
constexpr FrSize kCursorSize{39.0f, 48.0f};
constexpr FrPoint kCursorHotSpot{19.5f, 24.0f};
constexpr uint32_t kCursorImageFlags = 10;
constexpr uint32_t kDollChild = 0;
// The doll's control messages the preview sends.
enum : uint32_t {
    kDollAppearance = 71,
    kDollBackground = 72,
    kDollSlot = 76,
    kDollMouse = 77,
    kDollView = 82,
};

// Holds the caller's pointer, not a copy, so the registered struct must outlive the dye windows.
// Null, or a null doll inside it, is a supported state: the preview then builds a plain group and
// sends it no doll messages.
const DyeServices *g_services = nullptr;

// Counts nibbles up to the highest one that is not zero, so zeros below it count and zeros above
// it do not: 0x201 gives 3, 0x003 gives 1 and 0 gives 0.
uint32_t NibbleCount(uint32_t word) {
    uint32_t n = 0;
    for (; word != 0; word >>= 4)
        ++n;
    return n;
}

// Blue, green, red bytes of one dye colour 0 .. 13 (variant 0); colour 0
// is the neutral record the table keeps no row for.
void ColorBytes(uint32_t color, uint8_t out[3]) {
    const DyeRecord *record = color == 0 ? &kConstDyeNeutral : ConstItemGetDyeRecord(color, 0);
    ConstDyeToRgb(record, out);
}

// The drag's data pointer is the item number itself, cast to pointer width, as OnMouseDown passes
// it to FrDragBegin. It must never be dereferenced.
uint32_t ItemOfDrag(const FrDragMsg &d) {
    return uint32_t(reinterpret_cast<uintptr_t>(d.data));
}

// An item passes when its data is known, its kind is a dye and its modifier 590 is not zero. The
// colours start at 0, so a lookup that writes nothing fails the test as well.
bool IsDye(uint32_t item) {
    const ItCliItemData *data = ItCliItemGetData(item);
    uint32_t colours = 0;
    ItCliItemGetModifier590(item, &colours);
    return data && data->holdKind == kTypeDye && colours != 0;
}

uint32_t EquipSlotOf(uint32_t item) {
    const ItCliItemData *data = ItCliItemGetData(item);
    return data ? ItCliItemTypeGetEquipSlot(data->holdKind) : kEquipSlots;
}

// ---------------------------------------------------------------------------
// The dye slot
// ---------------------------------------------------------------------------
class CDyeSlot : public CUiCtl {
public:
    static constexpr const char *kProcName = "DyeSlot";
    // Being built on the item image, the slot can send the image messages to its own frame in
    // Show; OnMessage leaves them alone by returning false.
    static constexpr FrProc kBaseProc = GmCtlItemImageProc;

    uint32_t item = 0;
    // Flags kept between calls to Show. The highlight bit is the one that changes here;
    // kGmItemOwnTip is added at each send and never stored.
    uint32_t display = 0;

    void OnCreate(uintptr_t value) override {
        // The item image beneath reads the same record.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *desc = word ? reinterpret_cast<const GmItemImageDesc *>(*word) : nullptr;
        // A missing record, or one that names another kind of source, leaves the slot empty. The
        // creating code passes the record by address, so the number is taken here and the pointer
        // is not kept.
        item = desc && desc->source == kGmItemSourceItem ? desc->index : 0;
    }
    void OnInitialize() {
        FrSetMouseFlags(frame, kSlotMouseFlags, 0);
        FrSetTipParams(frame, 12, 3, &kTipOffset);
        FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
        Show();
    }

    // Pushes the slot's state into the image, the flags and the tip together. Any change to item
    // or display has to be followed by a call to this, since none of the three reads the fields by
    // itself.
    void Show() {
        const uint32_t record[3] = {0, item, 0};
        FrSendMsg(frame, kGmItemImageItem, UiWord<kGmItemImageItem>(record), nullptr);
        // The slot's tip names the dye's colours, not the item.
        FrSendMsg(frame, kGmItemImageFlagsMsg, display | kGmItemOwnTip, nullptr);
        Tip();
        FrInvalidate(frame);
    }
    void Tip() {
        if (!item) {
            FrClearTip(frame);
            return;
        }
        // The tip is built by appending to a starting text, one colour name per nibble from the
        // lowest up. The flag keeps the separator from standing before the first name: a word of
        // 0x21 reads as colour 1, separator, colour 2.
        TextString text = TextEncodeId(kTextNone);
        bool first = true;
        for (uint32_t rest = DyeItemColors(item); rest != 0; rest >>= 4) {
            if (!first)
                text = TextAppendId(text, kTextSeparator);
            text = TextAppendId(text, ConstItemGetDyeNameId(rest & 15));
            first = false;
        }
        // The length is in bytes and includes the terminator: ten characters give (10 + 1) * 2 =
        // 22.
        FrSetTip(frame, 0, UiCtlTipProc, text, (StrLenW(text) + 1) * sizeof(char16_t));
    }
    // Also ends a highlight, because a drop arrives while the dye is still held over the slot.
    // With notify set the window learns of the change and recomputes its word; the clear message
    // passes false, as the window has already emptied its own entry by then.
    void Set(uint32_t dye, bool notify) {
        item = dye;
        display &= ~kDyeSlotHighlight;
        Show();
        if (notify)
            FrNotifyParent(frame, kDyeNotifySlot, item, nullptr);
    }

    static bool Accepts(const FrDragMsg &d) {
        // Dyes come either from an item drag or from another dye slot. Both carry an item number,
        // so one check of the item serves the two types.
        return (d.type == kDragItem || d.type == kDragDyeSlot) && IsDye(ItemOfDrag(d));
    }
    void OnDragOver(const FrDragMsg &d) {
        if (!Accepts(d))
            return;
        if (d.accept)
            *reinterpret_cast<uintptr_t *>(d.accept) = kAcceptDrop;
        // Dragging over can repeat while the dye hovers, so the slot is redrawn just on the first
        // time, when the bit is not yet set.
        if (!(display & kDyeSlotHighlight)) {
            display |= kDyeSlotHighlight;
            Show();
        }
    }
    void OnDropTarget(uintptr_t entered) {
        // The highlight goes when the drag leaves (entered is 0). A drop does not depend on this,
        // since Set clears the bit too.
        if (!entered && (display & kDyeSlotHighlight)) {
            display &= ~kDyeSlotHighlight;
            Show();
        }
    }
    void OnDrop(const FrDragMsg &d) {
        if (Accepts(d))
            Set(ItemOfDrag(d), true);
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button != 0 || !item)
            return;
        // Order matters: the cursor picture and the drag both take the item number before Set(0,
        // true) wipes it. The slot is empty from the moment the drag begins, so a dye moved to
        // another slot is already gone from the window's array when Put counts it there, and one
        // let go elsewhere is not put back here.
        const GmItemImageDesc desc{kCursorImageFlags, 0, item, kGmItemSourceItem};
        FrCursorFrameCreate(0, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&desc), &kCursorSize,
                            &kCursorHotSpot);
        FrDragBegin(frame, 0, 0, kDragDyeSlot, reinterpret_cast<const void *>(uintptr_t(item)), 0);
        Set(0, true);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kDyeSlotMsgClear:
            Set(0, false);
            return true;
        case UI_MSG_ITEM_REMOVED:
            // The second word of the message is the removed item. This change comes from outside
            // the window, so the parent is told; the message still returns false, as other
            // controls may hold the same item.
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_REMOVED>(value); w && item && w[1] == item)
                Set(0, true);
            return false;
        default:
            return false;
        }
    }
};

// ---------------------------------------------------------------------------
// The preview
// ---------------------------------------------------------------------------
class CDyePreview : public CUiCtl {
public:
    static constexpr const char *kProcName = "DyePreview";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    uint32_t target = 0;
    // The last dye word received, kept because Dress runs again when the target changes without a
    // new word arriving.
    uint32_t word = 0;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *w = UiArg<kFrMsgAttached>(value);
        target = w ? uint32_t(*w) : 0;
        // The creation parameter goes through the same test as a dropped item, so a target that
        // cannot be dyed never reaches Dress.
        if (target && !DyePreviewAccepts(target)) {
            LogPrintf(2, "DyePreview: item %u is no item of the character's to dye; no target", target);
            target = 0;
        }
    }
    void OnInitialize() {
        FrPushProc(frame, UiCtlPanelProc, 1);
        // Without a doll service a plain group takes the child's place, so the child number exists
        // in both cases. Doll() makes the same test and keeps doll messages away from that group.
        const FrProc doll = g_services && g_services->doll ? g_services->doll : CtlDefGroupProc;
        // The doll's pedestal style lets it take the background colour.
        FrCreate(frame, kPreviewStyle, kDollChild, doll, 0, u"Doll");
        if (g_services && g_services->doll) {
            const uint32_t *look = ChCliPlayerGetAppearance(MsCliGetOwnPlayerNumber());
            Doll(kDollAppearance, look ? look[0] : 0);
        }
        FrSetMouseFlags(frame, kPreviewMouseFlags, 0);
        FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
        Dress();
    }
    void OnArranged(const FrArrangedMsg &) override {
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        const FrPoint at{0, 0};
        if (const HFrame doll = FrGetChild(frame, kDollChild))
            FrSetRect(doll, &at, &size);
    }

    // The one way to the doll. It does nothing when no service is registered or the child was not
    // created, so callers need no checks of their own.
    void Doll(uint32_t msg, uintptr_t value) {
        if (!g_services || !g_services->doll)
            return;
        if (const HFrame doll = FrGetChild(frame, kDollChild))
            FrSendMsg(doll, msg, value, nullptr);
    }
    // Sends the doll the worn items first and the target last, in the target's own equipment slot
    // and with the dye word as its third value. It is a full refresh: it runs at creation, on each
    // new word and on each change of target, and with no target it sends the worn item for the
    // target's former slot again.
    void Dress() {
        const uint32_t own = ChCliGetControlledAgentId();
        const uint32_t flags = ChCliGetPlayerFlags();
        const uint32_t targetSlot = target ? EquipSlotOf(target) : kEquipSlots;
        for (uint32_t slot = 0; slot < kEquipSlots; ++slot) {
            // The worn item of this slot gives way to the target. The test stands before the
            // costume flags, so a costume chosen as target is shown even when the player has
            // costumes hidden.
            if (slot == targetSlot)
                continue;
            if ((slot == kFirstCostume && !(flags & kPlayerShowsCostume1)) ||
                (slot == kSecondCostume && !(flags & kPlayerShowsCostume2)))
                continue;
            uint32_t shown = 0;
            // An item number of 0 is sent for a slot when there is no controlled agent.
            const uint32_t item = own ? ItCliAgentGetEquippedItem(own, slot, &shown) : 0;
            const uint32_t record[3] = {item, slot, 0};
            Doll(kDollSlot, reinterpret_cast<uintptr_t>(record));
        }
        if (!target)
            return;
        // A target whose data is no longer known gets slot 9 and so no view; the doll then keeps
        // the worn items that were just sent.
        const uint32_t view = DyeCameraView(targetSlot);
        if (view == kDyeNoView)
            return;
        const uint32_t slotRecord[3] = {target, targetSlot, word};
        Doll(kDollSlot, reinterpret_cast<uintptr_t>(slotRecord));
        const uint32_t mouse[3] = {1, 1, view};
        Doll(kDollMouse, reinterpret_cast<uintptr_t>(mouse));
        const uint32_t camera[2] = {view, 0};
        Doll(kDollView, reinterpret_cast<uintptr_t>(camera));
    }
    // The notice makes the window run Update, which sends the word back and leads to Dress once
    // more. Target must therefore be stored before the parent is told.
    void SetTarget(uint32_t item) {
        target = item;
        Dress();
        FrNotifyParent(frame, kDyeNotifyTarget, target, nullptr);
    }

    void OnDragOver(const FrDragMsg &d) {
        // Drags out of a dye slot are not taken here: they have another type, and
        // DyePreviewAccepts refuses dyes anyway. OnDrop repeats the test, since dropping does not
        // prove that the item was accepted before.
        if (d.type == kDragItem && DyePreviewAccepts(ItemOfDrag(d)) && d.accept)
            *reinterpret_cast<uintptr_t *>(d.accept) = kAcceptDrop;
    }
    void OnDrop(const FrDragMsg &d) {
        if (d.type == kDragItem && DyePreviewAccepts(ItemOfDrag(d)))
            SetTarget(ItemOfDrag(d));
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kDyePreviewMsgWord: {
            word = UiArg<kDyePreviewMsgWord>(value);
            Dress();
            // The backdrop takes the mixed colour of the word, which is the grey kDyeColorNone
            // once the slots are empty.
            const uint32_t background[2] = {DyeMixColor(word), 0};
            Doll(kDollBackground, reinterpret_cast<uintptr_t>(background));
            return true;
        }
        case UI_MSG_ITEM_REMOVED:
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_REMOVED>(value); w && target && w[1] == target)
                SetTarget(0);
            return false;
        default:
            return false;
        }
    }
};

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------
class CDyeWindow : public CUiCtl {
public:
    static constexpr const char *kProcName = "Dye";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    uint32_t firstDye = 0;
    uint32_t word = 0;
    // The window's own copy of what the slot controls show, index 0 to 3 for children 2 to 5, with
    // 0 for empty. One item number may stand in several entries when the dye is a stack. It is
    // kept in step through kDyeNotifySlot one way and kDyeSlotMsgClear the other.
    uint32_t slots[kDyeSlots] = {};
    uint32_t target = 0;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *w = UiArg<kFrMsgAttached>(value);
        firstDye = w ? uint32_t(*w) : 0;
        if (firstDye && !IsDye(firstDye)) {
            LogPrintf(2, "Dye: item %u is no dye; the slots start empty", firstDye);
            firstDye = 0;
        }
    }
    void OnInitialize() {
        FrSetMaxSize(frame, &kMaxSize);
        FrCreate(frame, kApplyStyle, kDyeApply, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextApply)),
                 u"Apply");
        FrCreate(frame, 0, kDyeCancel, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextCancel)),
                 u"Cancel");
        static const char16_t *const kNames[kDyeSlots] = {u"Dye1", u"Dye2", u"Dye3", u"Dye4"};
        for (uint32_t i = 0; i < kDyeSlots; ++i) {
            const GmItemImageDesc desc{0, 0, i == 0 ? firstDye : 0, kGmItemSourceItem};
            FrCreate(frame, 0, kDyeFirstSlot + i, DyeSlotProc, reinterpret_cast<uintptr_t>(&desc), kNames[i]);
        }
        // Written directly because a slot does not notify its parent of the dye it is created
        // with. Without this line the first slot would show a dye that the word and Apply know
        // nothing of.
        slots[0] = firstDye;
        FrCreate(frame, kPreviewStyle, kDyePreview, DyePreviewProc, 0, u"Preview");
        if (const HFrame warning = FrCreate(frame, 0, kDyeWarning, CtlTextProc, 0, u"MixWarning"))
            FrSendMsg(warning, 74, reinterpret_cast<uintptr_t>(&kWarningColour), nullptr);
        DefineForm();
        // Has to follow the creation of the children, since it finds them by number and skips
        // those it does not find. It also sets the first warning and the first state of the Apply
        // button.
        Update();
    }

    void DefineForm() {
        // Slots in a row at the top, the preview below them, the warning
        // and the buttons at the bottom.
        constexpr uint32_t kAt = 2 | 8;
        // Positions count from the bottom left of a 400 by 600 design. The slots stand 72 apart,
        // 48 wide with a gap of 24; the preview spans heights 90 to 510, just under the slots at
        // 520, and the warning spans 50 to 82, above the buttons.
        constexpr FrFormControlDef kForm[] = {
            {kDyeFirstSlot + 0, 60, 520, 48, 60, kAt, 0, 0},  {kDyeFirstSlot + 1, 132, 520, 48, 60, kAt, 0, 0},
            {kDyeFirstSlot + 2, 204, 520, 48, 60, kAt, 0, 0}, {kDyeFirstSlot + 3, 276, 520, 48, 60, kAt, 0, 0},
            {kDyePreview, 20, 90, 360, 420, kAt, 0, 0},       {kDyeWarning, 20, 50, 360, 32, kAt, 0, 0},
            {kDyeApply, 160, 12, 110, 26, kAt, 0, 0},         {kDyeCancel, 276, 12, 110, 26, kAt, 0, 0},
        };
        const FrSizeInt design{400, 600};
        if (!FrSetForm(frame, u"GmView-Dye"))
            FrFormDefine(frame, u"GmView-Dye", &design, uint32_t(std::size(kForm)), kForm);
    }

    // Derives everything shown from slots and target: the word first, then the preview, the
    // warning and the button. Any code that changes either field must call this afterwards, or
    // Apply would be enabled or disabled for an old choice.
    void Update() {
        word = DyeWindowUpdateWord(slots);
        if (const HFrame preview = FrGetChild(frame, kDyePreview))
            FrSendMsg(preview, kDyePreviewMsgWord, word, nullptr);
        const uint32_t warning = DyeCheck(target, word, slots);
        if (const HFrame line = FrGetChild(frame, kDyeWarning))
            CtlTextSetText(line, TextEncodeId(warning ? warning : kTextNone));
        if (const HFrame apply = FrGetChild(frame, kDyeApply))
            FrEnable(apply, warning == 0 ? 1 : 0);
    }

    // A dye stack shows in no more slots than its quantity: the new slot
    // and its first quantity - 1 others in slot order.
    void Put(uint32_t slot, uint32_t dye) {
        ASSERTMSG(slot < kDyeSlots, "Dye: slot past the four");
        // The range is tested again for builds in which the assert does not stop. An unchanged dye
        // returns early, which avoids a needless refresh and does not clear other slots of the
        // same stack.
        if (slot >= kDyeSlots || slots[slot] == dye)
            return;
        if (dye) {
            const uint32_t quantity = ItCliItemGetQuantity(dye);
            uint32_t shown = 1;
            for (uint32_t s = 0; s < kDyeSlots; ++s) {
                if (s == slot || slots[s] != dye)
                    continue;
                // With a quantity of 2 and the dye already in slots 0 and 1, a drop on slot 2
                // starts with shown = 1. Slot 0 stays and makes it 2; slot 1 then finds 2 >= 2 and
                // is emptied, which leaves slots 0 and 2.
                if (shown >= quantity) {
                    slots[s] = 0;
                    if (const HFrame other = FrGetChild(frame, int32_t(kDyeFirstSlot + s)))
                        FrSendMsg(other, kDyeSlotMsgClear, 0, nullptr);
                }
                ++shown;
            }
        }
        slots[slot] = dye;
        Update();
    }

    void Apply() {
        // The choice is checked again instead of relying on the button's state, so a click that
        // still gets through sends no request the warning would forbid.
        if (!target || DyeCheck(target, word, slots) != 0)
            return;
        uint32_t items[kDyeSlots] = {};
        uint32_t count = 0;
        for (const uint32_t s : slots)
            if (s)
                items[count++] = s;
        ItCliRequestDye(target, count, items);
        UiPlaySound(FileIdName(kSoundApply).name, 0);
        FrDestroy(frame);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId >= kDyeFirstSlot && n.childId < kDyeFirstSlot + kDyeSlots && n.code == kDyeNotifySlot) {
            Put(n.childId - kDyeFirstSlot, uint32_t(n.data));
        } else if (n.childId == kDyePreview && n.code == kDyeNotifyTarget) {
            target = uint32_t(n.data);
            Update();
        } else if (n.childId == kDyeApply && n.code == kCtlNotifyClicked) {
            Apply();
        } else if (n.childId == kDyeCancel && n.code == kCtlNotifyClicked) {
            FrDestroy(frame);
        }
    }
};

}  // namespace gm_dye

// Takes colours from the lowest nibble up until four valid ones are found. A skipped nibble does
// not advance count, so the bytes handed to ColorAverage have no holes, and a word without a valid
// colour returns kDyeColorNone instead of averaging nothing.
uint32_t DyeMixColor(uint32_t word) {
    using namespace gm_dye;
    ASSERTMSG(NibbleCount(word) <= kDyeMaxColors, "DyeMixColor: more than four dye colours");
    uint8_t colours[kDyeMaxColors * 3];
    uint32_t count = 0;
    for (uint32_t rest = word; rest != 0 && count < kDyeMaxColors; rest >>= 4) {
        const uint32_t color = rest & 15;
        if (color > kLastColor) {
            LogPrintf(2, "DyeMixColor: 0x%x names colour %u, none such; left out", word, color);
            continue;
        }
        ColorBytes(color, &colours[count * 3]);
        ++count;
    }
    if (count == 0)
        return kDyeColorNone;
    uint8_t mix[3];
    ColorAverage(count, colours, mix);
    // The bytes arrive as blue, green, red and are packed as ARGB with full alpha: 0x10, 0x20,
    // 0x30 become 0xFF302010.
    return 0xFF000000u | uint32_t(mix[2]) << 16 | uint32_t(mix[1]) << 8 | mix[0];
}

// Valid colours move down over the ones left out: a modifier of 0x2E1 becomes 0x21, and 0x54321
// keeps 0x4321. A zero nibble below a higher colour is colour 0 and is kept.
uint32_t DyeItemColors(uint32_t dyeItem) {
    using namespace gm_dye;
    uint32_t value = 0;
    ItCliItemGetModifier590(dyeItem, &value);
    uint32_t word = 0, count = 0, shift = 0;
    bool dropped = false;
    for (uint32_t rest = value; rest != 0; rest >>= 4) {
        const uint32_t color = rest & 15;
        if (color > kLastColor || count == kDyeMaxColors) {
            dropped = true;
            continue;
        }
        word |= color << shift;
        shift += 4;
        ++count;
    }
    if (dropped)
        LogPrintf(2, "Dye item %u: colour word 0x%x names no colour or more than four; kept 0x%x", dyeItem, value,
                  word);
    return word;
}

// Each colour pushes the earlier ones up a nibble, so the first colour ends highest: slots with
// 0x3 and 0x5 give 0x35, and one dye of 0x21 gives 0x12. Beyond four colours the earliest fall
// off: 0x4321 followed by 0x5 builds 0x12345 and returns 0x2345.
uint32_t DyeWindowUpdateWord(const uint32_t slots[kDyeSlots]) {
    using namespace gm_dye;
    uint32_t word = 0;
    for (uint32_t s = 0; s < kDyeSlots; ++s) {
        if (!slots[s])
            continue;
        for (uint32_t rest = DyeItemColors(slots[s]); rest != 0; rest >>= 4)
            word = (word << 4) | (rest & 15);
    }
    return word & 0xFFFF;
}

// The result does not depend on the order of colours, which is what DyeCheck compares by: 0x131
// and 0x113 both give 0x48, two of colour 1 at bits 2 and 3 and one of colour 3 at bits 6 and 7. A
// field wraps, so four of one colour count as 0.
uint32_t DyeCountColors(uint32_t word) {
    uint32_t counts = 0;
    for (uint32_t rest = word; rest != 0; rest >>= 4) {
        const uint32_t at = 2 * (rest & 15);
        const uint32_t field = (counts >> at) & 3;
        counts = (counts & ~(3u << at)) | ((field + 1) & 3) << at;
    }
    return counts;
}

// The first rule that fails decides the warning, so the order is also the order in which the
// player is led to a valid choice. The later rules rely on the earlier ones, such as a word that
// is not zero.
uint32_t DyeCheck(uint32_t target, uint32_t word, const uint32_t slots[kDyeSlots]) {
    using namespace gm_dye;
    if (!target)
        return kWarnNoTarget;
    if (word == 0)
        return kWarnNoDye;
    bool single = false, multi = false;
    for (uint32_t s = 0; s < kDyeSlots; ++s) {
        if (!slots[s])
            continue;
        (DyeItemColors(slots[s]) < 16 ? single : multi) = true;
    }
    if (single && multi)
        return kWarnMixedKinds;
    if (NibbleCount(word) > 1) {
        bool equal = true;
        // Compares each higher nibble with the lowest: 0x33 warns, 0x34 does not. The rule looks
        // at the word and not at the slots, so one dye that repeats a colour is caught too; a lone
        // colour passes.
        for (uint32_t rest = word >> 4; rest != 0; rest >>= 4)
            equal = equal && (rest & 15) == (word & 15);
        if (equal)
            return kWarnOneColor;
    }
    const ItCliItemData *data = ItCliItemGetData(target);
    // Concerns targets that carry the dyed flag already. Colours 0x12 on the item and 0x21 in the
    // window have equal counts and warn. A word of four equal colours, whose counts would wrap to
    // 0, has returned above.
    if (data && (data->flags & kFlagDyed) && DyeCountColors(data->dye) == DyeCountColors(word))
        return kWarnSameColors;
    return 0;
}

uint32_t DyeCameraView(uint32_t equipSlot) {
    using namespace gm_dye;
    // The two costume slots, 7 and 8, share the views of slots 2 and 4.
    static constexpr uint32_t kViews[kEquipSlots] = {7, 8, 9, 10, 11, 12, 13, 9, 11};
    return equipSlot < kEquipSlots ? kViews[equipSlot] : kDyeNoView;
}

bool DyePreviewAccepts(uint32_t item) {
    using namespace gm_dye;
    const ItCliItemData *data = ItCliItemGetData(item);
    if (!data || (data->flags & kDataNotDyeable) || data->holdKind == kTypeDye)
        return false;
    const uint32_t owner = ItCliItemGetInventory(item);
    // The zero test matters by itself: with no controlled agent both sides could be 0 and would
    // compare equal.
    if (!owner || owner != ChCliGetControlledAgentId())
        return false;
    // The camera knows the equipment places only: an item without one
    // has nothing to show it on.
    return DyeCameraView(ItCliItemTypeGetEquipSlot(data->holdKind)) != kDyeNoView;
}

void DyeSetServices(const DyeServices *services) {
    using namespace gm_dye;
    g_services = services;
}

uintptr_t DyeProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_dye::CDyeWindow, DyeProc>(msg, value, out);
}

uintptr_t DyeSlotProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_dye::CDyeSlot, DyeSlotProc>(msg, value, out);
}

uintptr_t DyePreviewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_dye::CDyePreview, DyePreviewProc>(msg, value, out);
}
