// The body step's armour colours: one picker per starting armour piece
// (head, torso, legs, hands, feet) with the piece's icon and the offered
// colours, the head's with the box that shows the head armour on the
// preview. The colours go to the creation context, which asks the creation
// server for them.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/UiCharCreateApi.h"
#include "Ui/UiCrPagesInt.h"

// The slot picker's messages.
enum CrItemPickMsg : uint32_t {
    // The payload sent with this message is a colour value. The picker turns it into a position
    // itself, because its colour child works with positions.
    kCrItemPickMsgColour = 70,  // uint32_t colour
    kCrItemPickMsgItem = 71,    // uint32_t item, 0 none
    kCrItemPickMsgRedraw = 72,
};
VD_UI_PAYLOAD(kCrItemPickMsgColour, uint32_t)
VD_UI_PAYLOAD(kCrItemPickMsgItem, uint32_t)
VD_UI_PAYLOAD(kCrItemPickMsgRedraw, UiNoData)
// What the picker's children are told: the item image's item and the
// colour picker's clicked swatch.
enum CrItemChildMsg : uint32_t {
    kCrItemIconMsgItem = 75,     // const uint32_t[3] {0, item, 0}
    // The value 71 also stands for kCrItemPickMsgItem. The two do not meet: this one goes to the
    // picker's colours child, the other to the picker frame itself.
    kCrColoursMsgSelect = 71,    // uint32_t position in the offered list
};
VD_UI_PAYLOAD(kCrItemIconMsgItem, const uint32_t *)
VD_UI_PAYLOAD(kCrColoursMsgSelect, uint32_t)

namespace ui_cr_item_color {

// Child ids inside one picker. Id 0 exists in the head's picker alone, so elsewhere a lookup of
// kShowHead finds nothing and the box code is passed over.
constexpr uint32_t kShowHead = 0, kIcon = 1, kColours = 2;
constexpr uint32_t kShowHeadText = 409, kShowHeadStyle = 0x8000;
constexpr uint32_t kClickSound = 175330;
constexpr uint32_t kColourRows = 2;
// Compared with what itemKind returns for the head item. They are the same two numbers
// NoHelmProfession tests, so the rule is held in two places and a change must touch both.
constexpr uint32_t kNoHelmKinds[2] = {6, 9};
constexpr uint32_t kBodyStep = 4;
// Notifications of a slot picker to the group.
constexpr uint32_t kNotifyShowHead = 6, kNotifyColour = 7;
// The colour picker's and the check box's.
constexpr uint32_t kColoursChose = 6, kChecked = 7, kUnchecked = 8;

// The offered colours, in the creation list's order.
struct Offered {
    // Entries from count onwards stay 0, and 0 is not an offered colour.
    uint32_t colours[kCrOfferedColours] = {};
    uint32_t count = 0;
};
const Offered &OfferedColours() {
    // Built once, at the first call, and shared by the pickers and the group. The first 0 from the
    // map ends the list, so there are no gaps and position i here is also index i of
    // ConstItemColorSlotMap. The group relies on that when it turns a clicked position back into a
    // colour.
    static const Offered offered = [] {
        Offered o;
        for (uint32_t i = 0; i < kCrOfferedColours; ++i) {
            const uint32_t c = ConstItemColorSlotMap(i);
            if (!c)
                break;
            o.colours[o.count++] = c;
        }
        return o;
    }();
    return offered;
}

// The professions whose head armour takes no colour.
bool NoHelmProfession(uint32_t profession) {
    return profession == 6 || profession == 9;
}
// The slot of the profession's main piece, shown bright.
uint32_t MainSlot(uint32_t profession) {
    // Profession 6 has the torso, slot 1, as its main piece; the others have the head, slot 0.
    return profession == 6 ? 1 : 0;
}

// The label text of a creation slot: the pieces 0..4, then 5..8 without a
// picker.
uint32_t LabelText(uint32_t slot) {
    ASSERTMSG(slot <= 8, "CrItemColor: no creation slot above 8");
    // The text ids run on without a gap: slot 0 gives 385, slot 4 gives 389 and slot 8 gives 393.
    return 385 + slot;
}

// "ShowHead": the product button as a check box.
uintptr_t ShowHeadProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Answers the base query by naming UiCtlBtnProc and its label, then still hands the query on
    // to FrDefProc. Message 80 ends here when there is a place for the metrics; without one it
    // takes the default path.
    switch (msg->id) {
    case kFrMsgQueryBase: {
        FrProcQuery *q = UiArg<kFrMsgQueryBase>(value);
        q->baseProc = UiCtlBtnProc;
        q->baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(kShowHeadText));
        if (q->style)
            *q->style |= kShowHeadStyle;
        break;
    }
    case 80:
        if (auto *m = static_cast<CtlBtnBoxMetrics *>(out)) {
            *m = CtlBtnBoxMetrics{16.0f, 16.0f, 2.0f};
            return 1;
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// ---------------------------------------------------------------------------
// A slot picker
// ---------------------------------------------------------------------------
constexpr float kIconSide = 48.0f, kGap = 8.0f, kCheckHeight = 20.0f;

class CrItemColorPick : public CUiCtl {
public:
    static constexpr const char *kProcName = "CrItemColorPick";

    // The word is the address of a cell that holds the creation parameter, here the slot number
    // the group passed to FrCreate. It has to be read before OnInitialize, which builds different
    // children for slot 0.
    void OnCreate(uintptr_t word) override { slot = uint32_t(*reinterpret_cast<const uintptr_t *>(word)); }
    void OnInitialize() {
        const CrControls &c = CrControlsGet();
        if (slot == 0)
            FrCreate(frame, kCtlBtnCheck, kShowHead, ShowHeadProc, 0, u"ShowHead");
        // The image and colour controls come as function pointers and either may be absent. The
        // picker then simply lacks that child, which is why later code looks its children up and
        // tests them each time.
        if (c.itemImage)
            if (const HFrame icon = c.itemImage(frame, kIcon, u"ItemIcon"))
                FrPushProc(icon, CrNoHitProc, 0);
        if (c.colourPick) {
            const Offered &o = OfferedColours();
            c.colourPick(frame, kColours, o.colours, o.count, kColourRows, u"Colors");
        }
        FrSetForm(frame, slot == 0 ? u"CharCreate-ItemColorPickHead" : u"CharCreate-ItemColorPick");
        FrRegisterMsg(frame, UI_MSG_GAME_LEAVE);
    }
    // Without a form: the icon, the colours beside it, the box under them.
    void OnArranged(const FrArrangedMsg &a) override {
        // y grows upwards here. A head picker of 320 by 76 puts the icon at y 28 and the colours
        // at (56, 20) with size 264 by 56, leaving 20 units below for the box. A picker of 320 by
        // 56 puts the icon at y 8 and the colours at (56, 0), again 264 by 56.
        const float check = slot == 0 ? kCheckHeight : 0.0f;
        if (const HFrame icon = FrGetChild(frame, kIcon)) {
            const FrPoint at{0.0f, a.clientHeight - kIconSide};
            const FrSize s{kIconSide, kIconSide};
            FrSetRect(icon, &at, &s);
        }
        if (const HFrame colours = FrGetChild(frame, kColours)) {
            const FrPoint at{kIconSide + kGap, check};
            const FrSize s{a.clientWidth - kIconSide - kGap, a.clientHeight - check};
            FrSetRect(colours, &at, &s);
        }
        if (const HFrame box = FrGetChild(frame, kShowHead)) {
            FrSize s{};
            FrMeasureUnbounded(&s, box);
            const FrPoint at{kIconSide + kGap, 0.0f};
            FrSetRect(box, &at, &s);
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kColours && n.code == kColoursChose) {
            // A selection this picker made itself is no choice of the player.
            if (echo)
                return;
            // n.data is the position of the swatch, not its colour. The pair lives on this stack
            // frame, so the parent has to read it before the notification returns; the group
            // copies both words at once.
            const uint32_t choice[2] = {slot, uint32_t(n.data)};
            FrNotifyParent(frame, kNotifyColour, reinterpret_cast<uintptr_t>(choice), nullptr);
            // Choosing the head's colour shows the head armour.
            if (const HFrame box = FrGetChild(frame, kShowHead)) {
                FrSendMsg(box, 71, 1, nullptr);
                // The group is told directly, so the flag in the context does not depend on the
                // box reporting a change that came from a message.
                FrNotifyParent(frame, kNotifyShowHead, 1, nullptr);
            }
        } else if (n.childId == kShowHead && (n.code == kChecked || n.code == kUnchecked)) {
            // Reached for the player's own clicks on the box. The two codes are folded into 1 or
            // 0, the form in which the group passes them to the creation context.
            FrNotifyParent(frame, kNotifyShowHead, n.code == kChecked ? 1 : 0, nullptr);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kCrItemPickMsgColour:
            SelectColour(UiArg<kCrItemPickMsgColour>(value));
            return true;
        case kCrItemPickMsgItem:
            SetItem(UiArg<kCrItemPickMsgItem>(value));
            return true;
        case kCrItemPickMsgRedraw:
            if (const HFrame icon = FrGetChild(frame, kIcon))
                FrInvalidate(icon);
            return true;
        case UI_MSG_GAME_LEAVE:
            // Leaving the game empties the icon by sending item 0. The slot's colour selection and
            // its form stay as they are.
            SetIcon(0);
            return false;
        default:
            return false;
        }
    }

private:
    // Finds the colour's position and sends that to the child: with offered colours 4, 7, 9 the
    // colour 7 is sent as 1. A colour outside the list, 0 included, is logged and the child keeps
    // its selection.
    void SelectColour(uint32_t colour) {
        const HFrame colours = FrGetChild(frame, kColours);
        if (!colours)
            return;
        const Offered &o = OfferedColours();
        for (uint32_t i = 0; i < o.count; ++i)
            if (o.colours[i] == colour) {
                // Raised just for the length of the send. Without it, a selection the child
                // reports back would reach the group as a player's choice, would be written to the
                // context again and, for the head, would switch the head armour on.
                echo = true;
                FrSendMsg(colours, kCrColoursMsgSelect, UiWord<kCrColoursMsgSelect>(i), nullptr);
                echo = false;
                return;
            }
        LogPrintf(2, "CrItemColorPick: colour %u of slot %u is not offered", colour, slot);
    }
    void SetIcon(uint32_t item) {
        if (const HFrame icon = FrGetChild(frame, kIcon)) {
            // The record is passed by address and ends with this block, so the icon has to take
            // what it needs during the send.
            const uint32_t record[3] = {0, item, 0};
            FrSendMsg(icon, kCrItemIconMsgItem, UiWord<kCrItemIconMsgItem>(record), nullptr);
        }
    }
    // Updates the icon, then decides whether colours are offered at all. Just the head can lose
    // them, and then the form changes too, so the size is invalidated last, when both the
    // visibility and the form are settled.
    void SetItem(uint32_t item) {
        SetIcon(item);
        bool noHelm = false;
        // Item 0 means an empty slot: its kind is not looked up and the colours stay visible.
        if (slot == 0 && item) {
            const uint32_t kind = CrControlsGet().itemKind(item);
            noHelm = kind == kNoHelmKinds[0] || kind == kNoHelmKinds[1];
        }
        if (const HFrame colours = FrGetChild(frame, kColours))
            FrShow(colours, noHelm ? 0 : 1);
        FrSetForm(frame, noHelm      ? u"CharCreate-ItemColorNoHelmColor"
                         : slot == 0 ? u"CharCreate-ItemColorPickHead"
                                     : u"CharCreate-ItemColorPick");
        FrInvalidateSize(frame);
    }

    uint32_t slot = 0;
    // True while SelectColour sends to the colours child; OnNotifyChild drops the child's choice
    // during that time.
    bool echo = false;
};

uintptr_t PickProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<CrItemColorPick, PickProc>(msg, value, out);
}

// ---------------------------------------------------------------------------
// The group
// ---------------------------------------------------------------------------
constexpr const char16_t *kPickerNames[kCrColourSlots] = {u"Head", u"Torso", u"Legs", u"Hands", u"Feet"};
constexpr const char16_t *kLabelNames[kCrColourSlots] = {u"HeadLabel", u"TorsoLabel", u"LegsLabel", u"HandsLabel",
                                                         u"FeetLabel"};
// Alphas of the bright and the dimmed pickers, and the time given to FrFadeAlpha.
constexpr float kBright = 1.0f, kDim = 0.1f, kHoverFade = 0.25f;
constexpr uint32_t kFadeFromStart = 4;
constexpr float kLeft = 20.0f, kTop = 100.0f, kPickerWidth = 320.0f, kPickerHeight = 56.0f, kHeadHeight = 76.0f;
constexpr float kRowGap = 12.0f;

class CrItemColor : public CUiCtl {
public:
    static constexpr const char *kProcName = "CrItemColor";
    // Without a form the group spans the screen it stands on.
    static void OnQueryBase(FrProcQuery &q) {
        if (q.style)
            *q.style |= kFrStyleFillParent;
    }

    void OnCreate(uintptr_t word) override {
        // The context is borrowed: the group stores the pointer and does not release it. Null is
        // accepted, and then the group stays without children.
        cr = reinterpret_cast<CrContext *>(*reinterpret_cast<const uintptr_t *>(word));
    }
    void OnInitialize() {
        if (!cr)
            return;
        // With five slots the pickers take child ids 0 to 4 and the labels 5 to 9. OnArranged and
        // OnNotifyChild depend on this split, the latter to tell pickers from labels. Each picker
        // gets its state here because the messages registered below report later changes.
        for (uint32_t s = 0; s < kCrColourSlots; ++s) {
            const HFrame p = FrCreate(frame, 0, s, PickProc, s, kPickerNames[s]);
            FrPushProc(p, UiCtlTipProc, 0);
            CrMakeLabel(frame, s + kCrColourSlots, LabelText(s), kLabelNames[s]);
            FrSendMsg(p, kCrItemPickMsgColour, UiWord<kCrItemPickMsgColour>(CrGetSlotColour(cr, s)), nullptr);
            FrSendMsg(p, kCrItemPickMsgItem, UiWord<kCrItemPickMsgItem>(CrGetSlotItem(cr, s)), nullptr);
            Rest(s);
        }
        for (uint32_t id : {uint32_t(CR_MSG_SEX), uint32_t(CR_MSG_SLOT_ITEM), uint32_t(CR_MSG_PROFESSION),
                            uint32_t(kFrMsgHoverFrame)})
            FrRegisterMsg(frame, id);
        BindForm();
    }
    void OnArranged(const FrArrangedMsg &a) override {
        // Places label and picker pairs downwards from 100 below the upper edge. With a height of
        // 768 and labels 16 high, the head's label lands at y 652 and its picker at 576; after the
        // gap of 12 the torso's label lands at 548 and its picker at 492. A missing child takes no
        // room.
        float top = a.clientHeight - kTop;
        for (uint32_t s = 0; s < kCrColourSlots; ++s) {
            const HFrame label = FrGetChild(frame, int32_t(s + kCrColourSlots)), p = FrGetChild(frame, int32_t(s));
            if (label) {
                FrSize ls{};
                FrMeasureUnbounded(&ls, label);
                const FrPoint at{kLeft, top - ls.h};
                FrSetRect(label, &at, &ls);
                top = at.y;
            }
            if (p) {
                const FrSize ps{kPickerWidth, s == 0 ? kHeadHeight : kPickerHeight};
                const FrPoint at{kLeft, top - ps.h};
                FrSetRect(p, &at, &ps);
                top = at.y - kRowGap;
            }
        }
    }
    // The hovered picker brightens and the one before dims; with none the
    // profession's main piece is bright again.
    void OnHoverFrame(const FrHoverMsg &m) {
        // Stays -1 when the mouse is over nothing or over something outside the pickers; both
        // count as no hover.
        int32_t now = -1;
        if (m.hover && FrIsValid(m.hover))
            for (uint32_t s = 0; s < kCrColourSlots; ++s)
                if (const HFrame p = FrGetChild(frame, int32_t(s)); p && FrIsAncestor(p, m.hover))
                    now = int32_t(s);
        // Moving between the parts of one picker ends here, so a running fade is not started
        // again.
        if (now == hovered)
            return;
        hovered = now;
        for (uint32_t s = 0; s < kCrColourSlots; ++s)
            if (const HFrame p = FrGetChild(frame, int32_t(s))) {
                // With profession 1 and the legs hovered, slot 2 goes to 1.0 and the others to
                // 0.1; when the mouse leaves, slot 0 goes back to 1.0. Each fade begins at the
                // present alpha, so one that is interrupted does not jump.
                const float target = hovered < 0 ? RestAlpha(s) : int32_t(s) == hovered ? kBright : kDim;
                FrFadeAlpha(p, 0, FrGetAlpha(p), target, kHoverFade);
            }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId >= kCrColourSlots || !cr || (n.code != kNotifyShowHead && n.code != kNotifyColour))
            return;
        // A choice that arrives while another step is current is still applied, but without the
        // click.
        if (CrGetStep(cr) == kBodyStep)
            CrControlsGet().sound(kClickSound);
        if (n.code == kNotifyShowHead) {
            CrSetFlags(cr, kCrFlagShowHead, n.data ? 1 : 0);
        } else if (const auto *choice = reinterpret_cast<const uint32_t *>(n.data)) {
            // Both words are checked before use. The index may be looked up in the map directly
            // because the offered list has the same order; going through the map gives the context
            // a colour and not a position.
            const uint32_t s = choice[0], index = choice[1];
            if (s < kCrColourSlots && index < OfferedColours().count)
                CrSetSlotColour(cr, s, ConstItemColorSlotMap(index));
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (!cr)
            return false;
        switch (msg->id) {
        case CR_MSG_SEX:
            // The items and colours are kept on a change of sex; the icons are just drawn again.
            for (uint32_t s = 0; s < kCrColourSlots; ++s)
                Send(s, kCrItemPickMsgRedraw, 0);
            return false;
        case CR_MSG_SLOT_ITEM: {
            const uint32_t s = UiArg<CR_MSG_SLOT_ITEM>(value);
            if (s < kCrColourSlots) {
                // The context is asked again for both values, since the message carries the slot
                // number alone.
                Send(s, kCrItemPickMsgItem, UiWord<kCrItemPickMsgItem>(CrGetSlotItem(cr, s)));
                Send(s, kCrItemPickMsgColour, UiWord<kCrItemPickMsgColour>(CrGetSlotColour(cr, s)));
                Send(s, kCrItemPickMsgRedraw, 0);
            }
            return false;
        }
        case CR_MSG_PROFESSION:
            for (uint32_t s = 0; s < kCrColourSlots; ++s) {
                // A slot without an item is not told about it here, so its picker keeps the icon
                // and colour it had. Its resting alpha and form are still renewed below.
                if (const uint32_t item = CrGetSlotItem(cr, s)) {
                    Send(s, kCrItemPickMsgItem, UiWord<kCrItemPickMsgItem>(item));
                    Send(s, kCrItemPickMsgColour, UiWord<kCrItemPickMsgColour>(CrGetSlotColour(cr, s)));
                }
                Rest(s);
                // Comes after the item message, whose handler picks a form by the item's kind. For
                // the head the profession therefore has the last word, and it decides even when
                // the slot is empty.
                if (const HFrame p = FrGetChild(frame, int32_t(s)))
                    FrSetForm(p, s != 0                                         ? u"CharCreate-ItemColorPick"
                                 : NoHelmProfession(CrGetProfession(cr)) ? u"CharCreate-ItemColorNoHelmColor"
                                                                          : u"CharCreate-ItemColorPickHead");
                Send(s, kCrItemPickMsgRedraw, 0);
            }
            BindForm();
            return false;
        default:
            return false;
        }
    }

private:
    // Reads the context without a test. That holds because its callers run either after a null
    // check or, when hovering, for pickers that exist only if there was a context.
    float RestAlpha(uint32_t s) const { return s == MainSlot(CrGetProfession(cr)) ? kBright : kDim; }
    // The picker's alpha at rest, at once.
    void Rest(uint32_t s) {
        if (const HFrame p = FrGetChild(frame, int32_t(s))) {
            const float a = RestAlpha(s);
            // Start and target are the same value, so the fade has nothing to travel and the
            // picker stands at its resting alpha at once.
            FrFadeAlpha(p, kFadeFromStart, a, a, kHoverFade);
        }
    }
    void Send(uint32_t s, uint32_t id, uintptr_t word) {
        if (const HFrame p = FrGetChild(frame, int32_t(s)))
            FrSendMsg(p, id, word, nullptr);
    }
    void BindForm() {
        FrSetForm(frame, NoHelmProfession(CrGetProfession(cr)) ? u"CharCreate-ItemColorGroupNoHelmColor"
                                                                : u"CharCreate-ItemColorGroup");
    }

    CrContext *cr = nullptr;
    // Slot of the picker under the mouse, or -1 for none. It is what OnHoverFrame compares with to
    // notice a change.
    int32_t hovered = -1;
};

}  // namespace ui_cr_item_color

uintptr_t CrItemColorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The group spans the screen: between its pickers the mouse reaches the
    // pre-game scene (the camera).
    if (CrAnswerNoHit(msg, value))
        return 0;
    return UiCtlNamedProc<ui_cr_item_color::CrItemColor, CrItemColorProc>(msg, value, out);
}
