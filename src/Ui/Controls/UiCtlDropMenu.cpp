// The drop menu: a toggle button that opens a list of entries under it;
// choosing an entry closes the list and tells the owner. With it the toggle
// button, the default entry row and the chat's auto-completion pop-up.
//
// Menu states: closed (no child 1); open (child 1, the button checked);
// just closed (no child 1, the button's user word set) until the next
// update broadcast, so that the press that closed the list by way of the
// button does not open it again.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedInt.h"
#include "Ui/Controls/UiCtlSkinInt.h"

namespace {
namespace uictl_dropmenu {

constexpr uint32_t kAllMouseFlags = ~0u;

// ---------------------------------------------------------------------------
// The menu
// ---------------------------------------------------------------------------
enum : uint32_t { kMenuButton = 0, kMenuList = 1, kSeparatorRowId = 1 };
constexpr uint32_t kMenuButtonStyle = 128, kMenuListStyle = 0x4028;
constexpr uint32_t kListAnchors = kFrAnchorLeft | kFrAnchorTop;  // 18

// The menu keeps no flag of its own for being open: the list's existence as child 1 is the state,
// so each user asks again and must cope with no list.
HFrame MenuList(HFrame menu) {
    return FrGetChild(menu, kMenuList);
}

// UiCtlToggleBtnProc answers this message by changing its bit without notifying the parent, so
// unchecking from Open or Closed does not come back as a Clicked that would close a list.
void Uncheck(HFrame button) {
    FrSendMsg(button, kUiToggleBtnMsgCheck, UiWord<kUiToggleBtnMsgCheck>(0), nullptr);
}

// Runs when the button reports Checked. If the list went since the last update broadcast, the
// button's user word is still 1: the press that closed the list has just checked the button again,
// so the check is taken back and nothing opens. With the word at 0 the list is created.
void Open(HFrame menu) {
    const HFrame button = FrGetChild(menu, kMenuButton);
    if (FrGetUserData(button)) {
        Uncheck(button);
        return;
    }
    ASSERTMSG(!MenuList(menu), "UiCtlDropMenu: the list is open already");
    if (MenuList(menu))
        return;
    const HFrame list = FrCreate(menu, kMenuListStyle, kMenuList, CtlFrameListProc, 0, nullptr);
    FrPushProc(list, UiCtlTipProc, 0);
    const FrPoint at{0, 0};
    const FrSize size{0, 0};
    FrSetRectAnchored(list, &at, &size, kListAnchors);
    // Sent only once the list exists, because the owner answers it by adding entries and AddEntry
    // and AddSeparator refuse to work without a list. To the owner, Clicked means "fill the list"
    // and Checked means "an entry was chosen".
    FrNotifyParent(menu, kCtlNotifyClicked, 0, nullptr);
}

// The list went, whatever destroyed it.
void Closed(HFrame menu) {
    // The user word belongs to the menu, so a button procedure supplied by the owner must leave it
    // alone. Registering for the update broadcast is what ends the just-closed state; without it
    // the word would stay 1 and each later press would only uncheck the button.
    const HFrame button = FrGetChild(menu, kMenuButton);
    FrSetUserData(button, 1);
    FrRegisterMsg(menu, kFrMsgUpdate);
    Uncheck(button);
}

// Handles a row's notification that the list passed on. Anything but a click is ignored, and so is
// a missing record.
void Chosen(HFrame menu, const CtlFrameListNotify *row) {
    if (!row || row->code != kCtlNotifyClicked)
        return;
    // The value is read before the list is destroyed, since the row that holds it goes with the
    // list. The owner is told last, when the list is already on its way out, and receives the
    // value as the notification's data.
    const uint32_t userValue = FrGetUserData(row->sender);
    FrDestroy(MenuList(menu));
    FrNotifyParent(menu, kCtlNotifyChecked, userValue, nullptr);
}

// Adds one row to the open list. An entry without a procedure of its own gets
// UiCtlDropMenuEntryProc, which receives the address of entry->row as its creation value; a custom
// procedure receives the same address.
void AddEntry(HFrame menu, const UiDropMenuEntry *entry, bool disabled) {
    const HFrame list = MenuList(menu);
    ASSERTMSG(entry, "UiCtlDropMenu: no entry record");
    ASSERTMSG(list, "UiCtlDropMenu: entries go into an open list");
    if (!entry || !list)
        return;
    const FrProc proc = entry->row.rowProc ? entry->row.rowProc : UiCtlDropMenuEntryProc;
    const HFrame row = CtlFrameListAddRow(list, 0, 0, proc, reinterpret_cast<uintptr_t>(&entry->row));
    if (!row)
        return;
    // Set after the row has been created, so a row procedure can't count on finding the value
    // while it handles its attachment. Chosen reads it back later to tell the owner which entry
    // was picked.
    FrSetUserData(row, entry->userValue);
    if (disabled)
        FrEnable(row, 0);
}

void AddSeparator(HFrame menu, void *out) {
    const HFrame list = MenuList(menu);
    ASSERTMSG(list, "UiCtlDropMenu: a separator goes into an open list");
    if (!list)
        return;
    // Here the out pointer carries input: it may point to a procedure for the separator. A null
    // pointer, or a null procedure behind it, selects UiCtlSeparatorProc.
    FrProc proc = out ? *static_cast<FrProc *>(out) : nullptr;
    CtlFrameListAddRow(list, 0, kSeparatorRowId, proc ? proc : UiCtlSeparatorProc, 0);
}

// ---------------------------------------------------------------------------
// The toggle button
// ---------------------------------------------------------------------------
enum : uint32_t { kToggleHighlighted = 0x1, kToggleChecked = 0x2 };
constexpr float kToggleMaxSide = 24.0f;

// A two-state button that keeps its checked and highlighted bits and a glyph number. A press
// changes the state and notifies the parent; the messages change it silently. Drawing is split
// over layers 0 to 2, and bit n of the request's mask asks for layer n.
class CUiCtlToggleBtn : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiCtlToggleBtn";

    void OnCreate(uintptr_t param) override {
        if (FrTestStyle(frame, kUiToggleBtnPlain))
            FrSetMouseFlags(frame, 0, kAllMouseFlags);
        // param is the address of a word that holds the creation value, and that value is itself a
        // pointer to the glyph number, hence the two steps. A null creation value leaves the glyph
        // at 0. The number is copied, so the caller's variable need not outlive the creation.
        if (const auto *glyphValue = reinterpret_cast<const uint32_t *>(*reinterpret_cast<const uintptr_t *>(param)))
            glyph = *glyphValue;
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button != 0 || !FrIsEnabled(frame))
            return;
        // The bit is flipped before the parent hears of it, because the drop menu may answer at
        // once with an uncheck message. Flipping afterwards would undo that answer. The button
        // acts on the press, not on the release.
        flags ^= kToggleChecked;
        FrInvalidate(frame);
        FrNotifyParent(frame, (flags & kToggleChecked) ? kCtlNotifyChecked : kCtlNotifyClicked, 0, nullptr);
    }
    // Hover and the highlight message write the same bit, so the later of the two wins: the
    // pointer leaving also ends a highlight set by message.
    void OnHover(uintptr_t over) override { Set(kToggleHighlighted, over != 0); }
    void OnMeasure(const FrMeasureRecord &m) override {
        // The button stays square and fits the smaller side on offer, up to 24: an offer of 40 by
        // 18 gives 18 by 18, and 100 by 60 gives 24 by 24.
        const float side = std::min({m.width, m.height, kToggleMaxSide});
        if (m.desired)
            *m.desired = FrSize{side, side};
    }
    void OnDraw(const FrDrawParams &p) override {
        const bool checked = flags & kToggleChecked;
        if ((p.layers & 1) && !FrTestStyle(frame, kUiToggleBtnPlain))
            FrDrawElement(frame, checked ? kUiTogglePartChecked : kUiTogglePartUnchecked, 0, p.local, 0, nullptr);
        if (p.layers & 2)
            FrDrawElement(frame, checked ? kUiTogglePartGlyphChecked : kUiTogglePartGlyphUnchecked, glyph, p.local,
                          1, nullptr);
        // A checked button shows no highlight. The direct question about the mouse keeps the
        // highlight while the pointer is over the button even if a message has cleared the bit.
        if ((p.layers & 4) && !checked && ((flags & kToggleHighlighted) || FrIsMouseOver(frame)))
            FrDrawElement(frame, kUiTogglePartHighlight, 0, p.local, 2, nullptr);
    }
    // Returns true for the messages it has handled and false for the rest.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kUiToggleBtnMsgHighlight:
            Set(kToggleHighlighted, UiArg<kUiToggleBtnMsgHighlight>(value) != 0);
            return true;
        case kUiToggleBtnMsgGlyph:
            glyph = UiArg<kUiToggleBtnMsgGlyph>(value);
            FrInvalidate(frame);
            return true;
        case kUiToggleBtnMsgCheck:
            Set(kToggleChecked, UiArg<kUiToggleBtnMsgCheck>(value) != 0);
            return true;
        default:
            return false;
        }
    }

private:
    // Changes one bit and leaves the other: with flags 0x1, setting 0x2 gives 0x3. It redraws even
    // when nothing changed and never notifies the parent.
    void Set(uint32_t bit, bool on) {
        flags = on ? flags | bit : flags & ~bit;
        FrInvalidate(frame);
    }

    uint32_t flags = 0;
    uint32_t glyph = 0;
};

// ---------------------------------------------------------------------------
// The entry row
// ---------------------------------------------------------------------------
enum : uint32_t { kEntryIcon = 0, kEntryLabel = 1 };
constexpr uint32_t kEntryIconStyle = 0x1300, kEntryLabelStyle = 0xa0200, kEntryLabelFormat = 0x40;
constexpr uint32_t kEntryDisabled = 0xFFA0A0A0, kEntryHover = 0xFFFFEAB8, kEntryNormal = 0xFFF0F0F0;
constexpr FrInsets kEntryInsets{0, 2, 0, 2};
constexpr float kEntrySides = 2.0f, kEntryIconGap = 4.0f;
constexpr uint32_t kEntryIconPlace = 134, kEntryLabelPlace = 96, kEntryLabelMeasure = 134;

// Brings the row's look in line with its present state, which it queries rather than takes from
// the message, so creation, enabling and hover can share it. Disabled wins over hover for both the
// text colour and the icon's highlight. Either child may be absent.
void EntryRefresh(HFrame row) {
    const bool enabled = FrIsEnabled(row), over = FrIsMouseOver(row);
    if (const HFrame label = FrGetChild(row, kEntryLabel))
        UiSkinSetTextColour(label, !enabled ? kEntryDisabled : over ? kEntryHover : kEntryNormal);
    if (const HFrame icon = FrGetChild(row, kEntryIcon))
        FrSendMsg(icon, kFrMsgFirstUser, enabled && over ? 1 : 0, nullptr);
    FrInvalidate(row);
}

// Places (or with a size, measures) the icon and the label inside r.
void EntryLayout(HFrame row, FrRectF r, FrSize *measured) {
    // Measuring and placing run the same steps in the same order, so that the size a row asks for
    // matches the way it is later filled. Only the helpers differ: measuring also collects the
    // insets in track and the children's extent in grown, and the answer is their sum.
    FrPoint track{0, 0};
    FrSize grown{0, 0};
    auto inset = [&](uint32_t flags, float amount) {
        if (measured)
            FrRectInsetTrack(flags, &r, amount, &track);
        else
            FrRectInset(flags, &r, amount);
    };
    auto place = [&](HFrame child, uint32_t flags) {
        if (measured)
            FrRectPlaceGrow(child, flags, &r, &grown, nullptr);
        else
            FrRectPlace(child, flags, &r, nullptr);
    };
    inset(kFrPlaceLeft | kFrPlaceRight, kEntrySides);
    if (const HFrame icon = FrGetChild(row, kEntryIcon)) {
        place(icon, kEntryIconPlace);
        // The gap of 4 is taken only when there is an icon, so a label alone begins right after
        // the side inset of 2. The icon must come first because the label gets what is left of r.
        inset(kFrPlaceLeft, kEntryIconGap);
    }
    if (const HFrame label = FrGetChild(row, kEntryLabel))
        place(label, measured ? kEntryLabelMeasure : kEntryLabelPlace);
    if (measured)
        *measured = FrSize{grown.w + track.x, grown.h + track.y};
}

// ---------------------------------------------------------------------------
// The auto-completion pop-up
// ---------------------------------------------------------------------------
constexpr uint32_t kPopupArt = 142998;
constexpr FrInsets kPopupInsets{4, 4, 4, 2};

// The pop-up is a child of the edit, so its position is relative to the edit, which the handling
// of kFrMsgMoved relies on.
HFrame PopupEdit(HFrame popup) {
    return FrGetParent(popup);
}

}  // namespace uictl_dropmenu
}  // namespace

// Routes the button's and the list's notifications through the menu's states and offers the owner
// messages to fill, refill and check. The owner hears from the menu, not from the rows.
uintptr_t UiCtlDropMenuProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_dropmenu;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgAttached: {
        // The message's value is the address of a word holding the creation value, here the
        // record. Without a button procedure no button is created, and the menu stays empty.
        const auto *create = reinterpret_cast<const UiDropMenuCreate *>(*UiArg<kFrMsgAttached>(value));
        ASSERTMSG(create && create->buttonProc, "UiCtlDropMenu: no button");
        if (create && create->buttonProc)
            FrCreate(frame, kMenuButtonStyle, kMenuButton, create->buttonProc, create->buttonValue, nullptr);
        return 0;
    }
    case kFrMsgEnableChanged:
        // A closed menu has no list to close.
        if (const HFrame list = MenuList(frame); !value && list)
            FrDestroy(list);
        FrEnable(FrGetChild(frame, kMenuButton), uint32_t(value));
        return 0;
    case kFrMsgNotifyChild: {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        // Entry rows are added with id 0, the same number as the button's, so the id alone would
        // not prove that the button is the sender.
        if (n->childId == kMenuButton && n->sender == FrGetChild(frame, kMenuButton)) {
            if (n->code == kCtlNotifyChecked)
                Open(frame);
            else if (const HFrame list = MenuList(frame); n->code == kCtlNotifyClicked && list)
                FrDestroy(list);
        } else if (n->childId == kMenuList) {
            // Every way of closing the list ends here: a press on the button, a choice, or
            // disabling the menu. That is why those places only destroy the list and leave the
            // button's state to Closed.
            if (n->code == kFrNotifyDestroyed)
                Closed(frame);
            else if (n->code == kCtlNotifyClicked)
                Chosen(frame, reinterpret_cast<const CtlFrameListNotify *>(n->data));
        }
        return 0;
    }
    case kFrMsgMeasure: {
        const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value);
        if (m && m->desired) {
            const FrSize available{m->width, m->height};
            // The menu asks for just the size of its button; an open list does not count towards
            // it.
            FrMeasure(m->desired, FrGetChild(frame, kMenuButton), &available);
        }
        return 0;
    }
    case kFrMsgUpdate:
        // Ends the just-closed state: the next press may open the list again. Unregistering makes
        // this happen once per closing rather than on each broadcast.
        FrSetUserData(FrGetChild(frame, kMenuButton), 0);
        FrUnregisterMsg(frame, kFrMsgUpdate);
        return 0;
    case kUiDropMenuMsgAdd:
        AddEntry(frame, UiArg<kUiDropMenuMsgAdd>(value), false);
        return 0;
    case kUiDropMenuMsgAddDisabled:
        AddEntry(frame, UiArg<kUiDropMenuMsgAddDisabled>(value), true);
        return 0;
    case kUiDropMenuMsgAddSeparator:
        AddSeparator(frame, out);
        return 0;
    case kUiDropMenuMsgButton:
        ASSERTMSG(out, "UiCtlDropMenu: no out pointer for the button");
        if (out)
            *static_cast<HFrame *>(out) = FrGetChild(frame, kMenuButton);
        return 0;
    case kUiDropMenuMsgRefill:
        if (const HFrame list = MenuList(frame)) {
            CtlMsg70(list);
            // The same notification as on opening, so the owner fills the list through one path. A
            // closed menu ignores the request, as it will ask when it opens.
            FrNotifyParent(frame, kCtlNotifyClicked, 0, nullptr);
        }
        return 0;
    case kUiDropMenuMsgCheck:
        // Passed on to the button, which with UiCtlToggleBtnProc changes only its look: no
        // notification follows, so this neither opens nor closes the list.
        FrSendMsg(FrGetChild(frame, kMenuButton), kUiToggleBtnMsgCheck,
                  UiWord<kUiToggleBtnMsgCheck>(UiArg<kUiDropMenuMsgCheck>(value)), nullptr);
        return 0;
    default:
        // The menu is the only proc of its frame: the rest goes to the
        // frame system's own handling.
        return msg->id < kFrMsgFirstUser ? FrDefProc(msg, value, out) : 0;
    }
}

uintptr_t UiCtlToggleBtnProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_dropmenu;
    return UiCtlInstance<CUiCtlToggleBtn>::Proc(msg, value, out);
}

uintptr_t UiCtlDropMenuEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_dropmenu;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgAttached: {
        const auto *row = reinterpret_cast<const UiDropMenuRow *>(*UiArg<kFrMsgAttached>(value));
        ASSERTMSG(row, "UiCtlDropMenuEntry: no entry record");
        if (!row)
            return 0;
        if (row->iconProc)
            FrCreate(frame, kEntryIconStyle, kEntryIcon, row->iconProc, row->iconValue, nullptr);
        if (row->label) {
            const HFrame label = FrCreate(frame, kEntryLabelStyle, kEntryLabel, CtlTextProc,
                                          reinterpret_cast<uintptr_t>(row->label), nullptr);
            CtlMsg75Set(label, kEntryLabelFormat);
        }
        // Comes after both children exist, since it sets the label's first colour and the icon's
        // first highlight state.
        EntryRefresh(frame);
        return 0;
    }
    case kFrMsgEnableChanged:
    case kFrMsgHover:
        EntryRefresh(frame);
        break;
    case kFrMsgDraw: {
        const FrDrawParams *p = UiArg<kFrMsgDraw>(value);
        // The border follows the pointer alone; it appears and goes because EntryRefresh
        // invalidates the row on each hover change.
        if ((p->layers & 1) && FrIsMouseOver(frame))
            UiArtDrawBorder(frame, FrRectF{p->local[0], p->local[1], p->local[2], p->local[3]}, 0, 0, 1, nullptr);
        break;
    }
    case kFrMsgInsets:
        UiSkinAnswerInsets(out, kEntryInsets);
        return 0;
    // An entry is chosen on release of button 0 with the pointer still over it, so dragging off
    // the row before releasing cancels the choice. The notification goes to the list and from
    // there reaches Chosen in the menu.
    case kFrMsgMouseUp: {
        const FrMouseMsg *m = UiArg<kFrMsgMouseUp>(value);
        // A disabled entry is never chosen, whatever reaches it.
        if (m->button == 0 && m->over && FrIsEnabled(frame))
            FrNotifyParent(frame, kCtlNotifyClicked, 0, nullptr);
        break;
    }
    case kFrMsgArranged: {
        const FrArrangedMsg *a = UiArg<kFrMsgArranged>(value);
        EntryLayout(frame, FrRectF{a->left, a->bottom, a->right, a->top}, nullptr);
        return 0;
    }
    case kFrMsgMeasure: {
        const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value);
        if (m && m->desired)
            EntryLayout(frame, FrRectF{0, 0, m->width, m->height}, m->desired);
        return 0;
    }
    default:
        break;
    }
    return msg->id < kFrMsgFirstUser ? FrDefProc(msg, value, out) : 0;
}

uintptr_t UiCtlAutoCompleteProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_dropmenu;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlEditAutoCompleteProc;
        break;
    case kFrMsgAttached:
        // Puts the product's edit look on top of the base named in kFrMsgQueryBase, as
        // UiCtlEditProc does for the plain edit.
        FrPushProc(msg->frame, UiCtlEditBoxProc, 0);
        break;
    case 83:
        // Hands the edit the procedures for its entries and its pop-up, which is how
        // UiCtlAutoCompletePopupProc comes into use. Without an out record the message goes on to
        // the base.
        if (auto *m = static_cast<CtlEditDropMetrics *>(out)) {
            *m = CtlEditDropMetrics{UiCtlSelectableProc, UiCtlAutoCompletePopupProc, 1.0f, -1.0f, 0.0f, 0.0f, 100.0f};
            return 0;
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiCtlAutoCompletePopupProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_dropmenu;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
        // Building on UiCtlViewProc gives the pop-up the product's scroll bar, which that
        // procedure supplies.
        UiArg<kFrMsgQueryBase>(value)->baseProc = UiCtlViewProc;
        break;
    case kFrMsgDrawElement: {
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        if (e->kind != 0)
            break;
        // Drawing, insets and placement each ask the same question about the edit rather than
        // storing the answer. They must keep using the same test, or the art would face one way
        // and the pop-up open the other.
        const bool up = UiCtlIsInLowerHalf(PopupEdit(frame));
        const FrRectF o = UiSkinElementOuter(frame, e);
        // Opened upwards the grid is turned upside down: its lip faces the edit.
        const FrQuadRect q = up ? FrQuadRect{o.left, o.top, o.right, o.bottom}
                                : FrQuadRect{o.left, o.bottom, o.right, o.top};
        const FrTexSize size{32, 32};
        FrAddNineGridThirds(frame, &q, FileIdName(kPopupArt).name, &size, 7, 0, e->layer, nullptr);
        return 0;
    }
    case kFrMsgInsets: {
        FrInsets in = kPopupInsets;
        if (UiCtlIsInLowerHalf(PopupEdit(frame)))
            std::swap(in.bottom, in.top);
        UiSkinAnswerInsets(out, in);
        return 0;
    }
    case kFrMsgMoved: {
        // The edit's drop-down goes below the edit unless the screen ends
        // there; in the lower half of its parent it opens upwards instead.
        const FrMovedMsg *m = UiArg<kFrMsgMoved>(value);
        const HFrame edit = PopupEdit(frame);
        FrSize editSize{};
        if (edit)
            FrGetRects(edit, nullptr, &editSize, nullptr, nullptr);
        // Above the edit as the edit places it when the screen ends below.
        if (m && UiCtlIsInLowerHalf(edit) && m->y < editSize.h) {
            const FrPoint at{m->x, editSize.h};
            const FrSize size{m->width, m->height};
            FrSetRect(frame, &at, &size);
        }
        break;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// Compares the frame's centre with the middle of its parent's client area; y grows upwards. In a
// parent 600 high, a frame 20 high at y 100 has its centre at 110, below 300, and gives 1. At y
// 290 the centre is exactly 300 and gives 0. No frame or no parent also gives 0.
uint32_t UiCtlIsInLowerHalf(HFrame frame) {
    using namespace uictl_dropmenu;
    const HFrame parent = frame ? FrGetParent(frame) : 0;
    if (!parent)
        return 0;
    FrPoint pos{};
    FrSize size{}, parentClient{};
    FrGetRects(frame, &pos, &size, &parentClient, nullptr);
    return pos.y + size.h / 2 < parentClient.h / 2 ? 1 : 0;
}
