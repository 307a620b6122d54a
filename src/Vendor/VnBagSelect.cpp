// The bag selector: six toggle buttons over a vendor page's inventory list,
// one for the equipped items and one for each carried bag. A bag's choice
// is kept in the player's flag preferences, so the next vendor shows the
// same bags; the equipped group's comes from the selector's style each time.
#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Frame/FrNames.h"
#include "Ui/Controls/UiTipApi.h"
#include "Vendor/VendorInt.h"

namespace vn_bag {

// The order here is the buttons' order from left to right. Each value is the button's child id,
// the group its picture is chosen by and the group named in notices to the parent, so a new entry
// also needs a picture in VnBagButtonCell and, for a bag, a preference.
constexpr uint32_t kGroups[] = {kVnGroupEquipped, 0, 1, 2, 3, 4};
constexpr float kButtonSide = 32.0f;

// The shared art: 20 cells of 32 x 32 cut from a 256 x 128 image, made
// with the first button and released with the last.
constexpr uint32_t kArtFile = 116978;
// 256 / 32 by 128 / 32 gives a grid of 8 by 4 places; the 20 cells in use are 5 pictures with 4
// states each.
constexpr FrCellSize kArtCell{32, 32}, kArtImage{256, 128};
constexpr uint32_t kArtCells = 20;
constexpr uint32_t kHoverFile = 134700;
HFrameImageList g_art = nullptr;

constexpr uint32_t kEquippedTip = 1042;
constexpr uint32_t kTipAnchor = 10, kTipAlign = 3;
constexpr uint32_t kNoPref = 93;

// The button's one word of data holds its group. -1 means no group, for which VnBagButtonCell
// answers -1 and no picture is drawn.
int32_t Group(const FrameMsg *msg) {
    return msg->procData ? int32_t(*msg->procData) : -1;
}

void DrawBox(const FrameMsg *msg, const FrElementParams &e) {
    const HFrame frame = msg->frame;
    const FrQuadRect q{e.rect[0], e.rect[1], e.rect[2], e.rect[3]};
    const int32_t cell = VnBagButtonCell(Group(msg), FrIsEnabled(frame), CtlMsg73Get(frame), CtlMsg72Get(frame));
    // A negative cell has to be stopped here, since the cast to unsigned would turn it into a huge
    // index.
    if (cell >= 0 && g_art)
        FrAddImgListImage(frame, &q, g_art, uint32_t(cell), e.layer, static_cast<HGrModel *>(e.out));
    if (FrIsMouseOver(frame)) {
        const FrTexSize size{32, 32};
        const FrPixelPos at{0, 0};
        FrAddTexture(frame, &q, FileIdName(kHoverFile).name, &size, &at, &size, 7, 0, e.layer, nullptr);
    }
}

// The bag's tip: the bag item's name while the slot holds a bag.
void SetTip(HFrame button, uint32_t group) {
    const char16_t *text = nullptr;
    if (group == kVnGroupEquipped) {
        text = TextEncodeId(kEquippedTip);
    } else if (const uint32_t bagItem = ItCliBagGetItemId(group)) {
        text = ItCliItemGetName(bagItem, 2, 0);
    }
    // Without a name the button keeps whatever tip it had; removing a tip is left to the
    // bag-removed case.
    if (!text || !*text)
        return;
    // The size is in bytes and includes the terminator: a name of 4 units is passed as 10 bytes.
    FrSetTip(button, 0, UiTipProcText, text, (StrLenW(text) + 1) * sizeof(char16_t));
    const FrPoint offset{0.0f, 0.0f};
    FrSetTipParams(button, kTipAnchor, kTipAlign, &offset);
}

// A bag the player holds: its slot has a bag.
bool HasBag(uint32_t bag) {
    return ItCliBagGetId(int32_t(bag)) != 0;
}

}  // namespace vn_bag

// The cell is picture * 4 + state. Bag 2, enabled, checked and not pushed, gives 2 * 4 + 2 = 10;
// the equipped group, pushed and checked, gives 4 * 4 + 3 = 19, the last cell. Bags 0 and 4 share
// a picture.
int32_t VnBagButtonCell(int32_t group, uint32_t enabled, uint32_t pushed, uint32_t checked) {
    int32_t picture = -1;
    switch (group) {
    case 0:
    case 4: picture = 0; break;
    case 1: picture = 1; break;
    case 2: picture = 2; break;
    case 3: picture = 3; break;
    case int32_t(kVnGroupEquipped): picture = 4; break;
    default: return -1;
    }
    // The sum belongs to the enabled branch alone: a disabled button uses state 1 whether it is
    // checked or not, the same cell as one pushed but unchecked.
    const int32_t state = !enabled ? 1 : (pushed ? 1 : 0) + (checked ? 2 : 0);
    return picture * 4 + state;
}

// A layer over the standard button: cases that break go on to FrDefProc, while those that return 0
// are answered here and the base never sees them.
uintptr_t VnBagButton(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace vn_bag;
    switch (msg->id) {
    case kFrMsgQueryBase: {
        FrProcQuery *q = UiArg<kFrMsgQueryBase>(value);
        q->baseProc = CtlBtnProc;
        *q->style |= kCtlBtnCheck;
        break;
    }
    case kFrMsgClassInit:
        FrNameProc(VnBagButton, "VnBagButton");
        // The image list is shared by all the buttons, so it is made only while none exists.
        if (!g_art)
            g_art = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &kArtCell, &kArtImage, FileIdName(kArtFile).name,
                                        kArtCells);
        break;
    case kFrMsgClassShutdown:
        if (g_art)
            HandleClose(HandleOf(g_art));
        // Cleared so that DrawBox skips the closed list and a later class init makes a new one.
        g_art = nullptr;
        break;
    // 0 is a real bag, so a new button is marked with -1 until its group message arrives.
    case kFrMsgAttached:
        *msg->procData = uintptr_t(-1);
        break;
    case kFrMsgDrawElement: {
        // The box is the whole button; no background under it.
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        // Only element kind 1 is painted, but every kind returns 0, which keeps the base button
        // from drawing its own parts.
        if (e->kind == 1)
            DrawBox(msg, *e);
        return 0;
    }
    case kVnBagButtonMsgSize:
        if (auto *box = static_cast<CtlBtnBoxMetrics *>(out))
            *box = {kButtonSide, kButtonSide, 0.0f};
        return 0;
    // The group goes through int32_t so that Group() and the switch in VnBagButtonCell see the
    // equipped group's value in the same signed form. The redraw is needed because the picture
    // depends on it.
    case kVnBagButtonMsgGroup:
        *msg->procData = uintptr_t(int32_t(UiArg<kVnBagButtonMsgGroup>(value)));
        FrInvalidate(msg->frame);
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

namespace vn_bag {

// The buttons' check marks are the only record of which groups are shown. A toggle is saved as a
// preference and passed to the parent; bags coming and going change the marks from OnMessage
// without touching the preferences.
class VnBagSelectObj : public CCtl {
public:
    static constexpr const char *kProcName = "VnBagSelect";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        for (uint32_t group : kGroups) {
            const HFrame button = FrCreate(frame, kCtlBtnCheck, group, VnBagButton, 0, nullptr);
            // This must follow the creation, as attaching resets the button's group to -1.
            FrSendMsg(button, kVnBagButtonMsgGroup, UiWord<kVnBagButtonMsgGroup>(group), nullptr);
            SetTip(button, group);
            if (group == kVnGroupEquipped) {
                CtlMsg71Set(button, FrTestStyle(frame, kVnBagSelectEquippedShown) ? 1 : 0);
                continue;
            }
            const bool has = HasBag(group);
            FrEnable(button, has ? 1 : 0);
            const uint32_t pref = VnBagPrefFlag(group);
            ASSERTMSG(pref != kNoPref, "VnBagSelect: a bag without its preference");
            // An empty slot starts unchecked even when its preference is on, and the preference is
            // left as it was for when a bag is there again.
            CtlMsg71Set(button, has && PrefGetFlag(pref) ? 1 : 0);
        }
        FrRegisterMsg(frame, UI_MSG_ITEM_BAG_ADDED);
        FrRegisterMsg(frame, UI_MSG_ITEM_BAG_REMOVED);
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        const uint32_t group = n.childId;
        if (n.code != kCtlNotifyChecked && n.code != kCtlNotifyUnchecked)
            return;
        const bool shown = n.code == kCtlNotifyChecked;
        // The equipped group has no preference of its own, so its change is only reported to the
        // parent.
        if (group != kVnGroupEquipped)
            PrefSetFlag(VnBagPrefFlag(group), shown ? 1 : 0);
        FrNotifyParent(frame, shown ? kVnBagNotifyShown : kVnBagNotifyHidden, group, nullptr);
    }

    void OnArranged(const FrArrangedMsg &a) {
        float x = 0.0f;
        for (uint32_t group : kGroups) {
            // With a client height of 40 the row is placed at y = 8, with x running 0, 32, 64 up
            // to 160.
            const FrPoint at{x, a.clientHeight - kButtonSide};
            const FrSize size{kButtonSide, kButtonSide};
            FrSetRect(FrGetChild(frame, group), &at, &size);
            x += kButtonSide;
        }
    }

    void OnMeasure(const FrMeasureRecord &m) {
        // Six buttons of 32 ask for 192 x 32; the count comes from kGroups, so the two stay in
        // step.
        if (m.desired)
            *m.desired = {kButtonSide * float(sizeof kGroups / sizeof kGroups[0]), kButtonSide};
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kVnBagSelectMsgShown: {
            const uint32_t group = UiArg<kVnBagSelectMsgShown>(value);
            ASSERTMSG(out, "VnBagSelect: no answer word");
            const HFrame button = Button(group);
            ASSERTMSG(button, "VnBagSelect: no button of the group");
            // A group without a button is answered as not shown.
            if (out)
                *static_cast<uint32_t *>(out) = button ? CtlMsg72Get(button) : 0;
            return true;
        }
        case UI_MSG_ITEM_BAG_ADDED:
        case UI_MSG_ITEM_BAG_REMOVED: {
            // Both messages are read the same way: word 0 is the inventory, word 1 the bag index.
            // Changes to any inventory but the player's are ignored.
            const uint32_t *record = msg->id == UI_MSG_ITEM_BAG_ADDED ? UiArg<UI_MSG_ITEM_BAG_ADDED>(value)
                                                                      : UiArg<UI_MSG_ITEM_BAG_REMOVED>(value);
            // The item client's bag index: one outside the carried bags
            // has no button here.
            if (!record || record[0] != ItCliGetPlayerInventory() || record[1] >= kVnCarriedBags)
                return false;
            const HFrame button = Button(record[1]);
            // A new bag is shown at once whatever its preference says, and the parent is told here
            // so that its list follows the check mark.
            if (msg->id == UI_MSG_ITEM_BAG_ADDED) {
                FrEnable(button, 1);
                SetTip(button, record[1]);
                CtlMsg71Set(button, 1);
                FrNotifyParent(frame, kVnBagNotifyShown, record[1], nullptr);
            } else {
                FrEnable(button, 0);
                FrClearTip(button);
                // The parent hears of the removal only if the bag was being shown; a bag already
                // hidden needs no second notice.
                if (CtlMsg72Get(button)) {
                    CtlMsg71Set(button, 0);
                    FrNotifyParent(frame, kVnBagNotifyHidden, record[1], nullptr);
                }
            }
            return false;
        }
        default:
            return false;
        }
    }

private:
    // A group's button; 0 for a group outside the row.
    HFrame Button(uint32_t group) const {
        // The equipped group's id is not a bag index, so it must be let through before the range
        // test.
        if (group != kVnGroupEquipped && group >= kVnCarriedBags)
            return 0;
        return FrGetChild(frame, group);
    }
};

}  // namespace vn_bag

uintptr_t VnBagSelect(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<vn_bag::VnBagSelectObj>(msg, value, out);
}

uint32_t VnBagSelectIsShown(HFrame selector, uint32_t group) {
    // Starts at 0, so a selector that gives no answer counts as not showing the group.
    uint32_t shown = 0;
    FrSendMsg(selector, kVnBagSelectMsgShown, UiWord<kVnBagSelectMsgShown>(group), &shown);
    return shown;
}
