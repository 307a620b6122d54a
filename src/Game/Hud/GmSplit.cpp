// The two amount dialogs: how much gold (the gold edit over the purse or
// the storage) and how many items of a stack, each reporting the chosen
// amount to its parent with notification code 6.
#include <iterator>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Hud/GmGoldApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_split {

constexpr uint32_t kCancelText = 24, kGoldMaxText = 963, kItemMaxText = 962;
constexpr uint32_t kMoneyShort = 1;
// kTextChars covers the longest "%u" text of a 32-bit amount: 4294967295 has 10 digits, 11
// characters with the terminator.
constexpr uint32_t kFieldChars = 7, kTextChars = 12;
constexpr uint32_t kBaseFlags = 0x30;

// Activation, enabling and focus come from the controls' default frame.
void QueryBase(FrProcQuery &query) {
    // ORed in, so flags already in the query stay set.
    query.baseFlags |= kBaseFlags;
}

// A null label leaves the text for later: both Max buttons start that way and get theirs through
// CtlBtnSetText once the maximum is known.
HFrame Button(HFrame parent, uint32_t style, uint32_t id, const char16_t *label, const char16_t *name) {
    const HFrame button = FrCreate(parent, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(label), name);
    if (button)
        FrSetProcFlags(button, UiCtlBtnProc, 1, 0);
    return button;
}

// Looks the child up by id at every call, so it has an effect only after that child was created; a
// missing child is passed over.
void Enable(HFrame parent, uint32_t id, bool on) {
    if (const HFrame child = FrGetChild(parent, int32_t(id)))
        FrEnable(child, on ? 1 : 0);
}

// Tries the form by its name first and defines it from the table only when FrSetForm answers
// false, so the numbers here are the fallback. N is deduced from the table, so a new row needs no
// count kept in step.
template <size_t N>
void Bind(HFrame frame, const char16_t *name, FrSizeInt design, const FrFormControlDef (&form)[N]) {
    if (!FrSetForm(frame, name))
        FrFormDefine(frame, name, &design, uint32_t(N), form);
}

// ---------------------------------------------------------------------------
// The gold amount
// ---------------------------------------------------------------------------
enum : uint32_t { kGoldPrompt, kGoldEdit, kGoldMax, kGoldOk, kGoldCancel };
// After the id come position and size within the 240 x 104 design size given to Bind. Ok spans 8
// to 116 and Cancel 124 to 232, which leaves 8 at both sides and between them.
constexpr FrFormControlDef kGoldForm[] = {
    {kGoldPrompt, 8, 80, 224, 20, 2 | 8, 0, 0}, {kGoldEdit, 30, 50, 180, 24, 2 | 8, 0, 0},
    {kGoldMax, 8, 26, 224, 22, 2 | 8, 0, 0},    {kGoldOk, 8, 2, 108, 22, 2 | 8, 0, 0},
    {kGoldCancel, 124, 2, 108, 22, 2 | 8, 0, 0},
};

// Keeps no amount of its own: the gold edit holds the value and its limits, and the dialog asks
// for the value when a button needs it. The edit's notifications drive the Ok button and the Max
// label.
class CGmGoldSplit : public CCtl {
public:
    static constexpr const char *kProcName = "GmGoldSplit";
    // Borrowed from the creation record, not copied; the texts must stay valid until OnInitialize
    // has handed them to the children.
    const char16_t *prompt = nullptr, *okLabel = nullptr;

    static constexpr FrProc kBaseProc = CtlDefProc;
    static void OnQueryBase(FrProcQuery &query) { QueryBase(query); }

    // param points to a word that holds the record's address, hence the two steps. Without a
    // record both labels stay null.
    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *p = word ? reinterpret_cast<const GmSplitTexts *>(*word) : nullptr;
        ASSERTMSG(p, "GmGoldSplit: no creation record");
        if (p) {
            prompt = p->prompt;
            okLabel = p->okLabel;
        }
    }

    HFrame Edit() const { return FrGetChild(frame, kGoldEdit); }

    void OnInitialize() {
        FrCreate(frame, 0, kGoldPrompt, CtlTextProc, reinterpret_cast<uintptr_t>(prompt), u"TxtPrompt");
        // Passes one of the dialog's own style bits on to the gold edit. 0x1000 is tested first,
        // so a dialog with both 0x1000 and 0x2000 gives the edit 0x1000; with neither, the edit
        // gets 0x4000.
        const uint32_t editStyle = FrTestStyle(frame, 0x1000) ? 0x1000 : FrTestStyle(frame, 0x2000) ? 0x2000 : 0x4000;
        const HFrame edit = FrCreate(frame, editStyle, kGoldEdit, GmGoldEditProc, 0, u"GoldEdit");
        Button(frame, 0x20000, kGoldMax, nullptr, u"BtnMax");
        Button(frame, 0x24000, kGoldOk, okLabel, u"BtnOk");
        Button(frame, 0x22000, kGoldCancel, TextEncodeId(kCancelText), u"BtnCancel");
        // Ok stays off until the edit reports a non-zero value or Max fills one in.
        Enable(frame, kGoldOk, false);
        // Starts at 0, so the label shows no money if the message leaves max unwritten. The Max
        // button must exist by now, since SetMaxLabel finds it by id.
        uint32_t max = 0;
        FrSendMsg(edit, kGmGoldEditGetMax, 0, &max);
        SetMaxLabel(max);
        Bind(frame, u"GmGoldSplit", {240, 104}, kGoldForm);
        // Focus goes to the gold edit's child 0, not to the gold edit itself.
        if (const HFrame field = FrGetChild(edit, 0))
            FrSetFocus(field);
    }

    void SetMaxLabel(uint32_t max) {
        if (const HFrame button = FrGetChild(frame, kGoldMax))
            CtlBtnSetText(button, TextEncodeIdParams(kGoldMaxText, {{kTextParamFirstNested,
                                                                     ItCliFormatMoney(max, kMoneyShort)}}));
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        switch (n.childId) {
        case kGoldEdit:
            // The new value comes in n.data, so the edit need not be asked again. A below-minimum
            // notification closes the dialog without reporting an amount.
            if (n.code == kGmGoldEditValue)
                Enable(frame, kGoldOk, n.data != 0);
            else if (n.code == kGmGoldEditMax)
                SetMaxLabel(uint32_t(n.data));
            else if (n.code == kGmGoldEditBelowMin)
                FrDestroy(frame);
            break;
        case kGoldMax:
            if (n.code == kCtlNotifyClicked) {
                // The value is read back after the fill because the maximum may be 0, and then Ok
                // must stay off.
                FrSendMsg(Edit(), kGmGoldEditFillMax, 0, nullptr);
                uint32_t value = 0;
                FrSendMsg(Edit(), kGmGoldEditGetValue, 0, &value);
                Enable(frame, kGoldOk, value != 0);
            }
            break;
        case kGoldOk:
            if (n.code == kCtlNotifyClicked) {
                uint32_t value = 0;
                FrSendMsg(Edit(), kGmGoldEditGetValue, 0, &value);
                // The parent is told before the dialog is destroyed. The handle is copied first so
                // that the destroy call does not read the member after the parent's handler has
                // run.
                const HFrame self = frame;
                FrNotifyParent(self, kGmSplitChosen, value, nullptr);
                FrDestroy(self);
            }
            break;
        case kGoldCancel:
            if (n.code == kCtlNotifyClicked)
                FrDestroy(frame);
            break;
        default:
            break;
        }
    }
};

// ---------------------------------------------------------------------------
// The item count
// ---------------------------------------------------------------------------
enum : uint32_t { kItemPrompt, kItemEdit, kItemSpinner, kItemOk, kItemMax, kItemCancel };
// The spinner adjoins the edit: the edit starts at 60 and is 100 wide, so the spinner starts at
// 160.
constexpr FrFormControlDef kItemForm[] = {
    {kItemPrompt, 8, 80, 224, 20, 2 | 8, 0, 0}, {kItemEdit, 60, 50, 100, 24, 2 | 8, 0, 0},
    {kItemSpinner, 160, 50, 16, 24, 2 | 8, 0, 0}, {kItemMax, 8, 26, 224, 22, 2 | 8, 0, 0},
    {kItemOk, 8, 2, 108, 22, 2 | 8, 0, 0},      {kItemCancel, 124, 2, 108, 22, 2 | 8, 0, 0},
};

// record.value is the amount in force and the edit's text mirrors it. Typing, the spinner and Max
// go through Set, which updates value, text and Ok button together; Quantity follows the live
// stack. Ok reports record.value without reading the field again.
class CGmItemSplit : public CCtl {
public:
    static constexpr const char *kProcName = "GmItemSplit";
    // GmItemSplitGet hands out a pointer to this member, so outside readers see its changes as
    // they happen.
    GmItemSplitRecord record{};
    const char16_t *prompt = nullptr, *okLabel = nullptr;

    static constexpr FrProc kBaseProc = CtlDefProc;
    static void OnQueryBase(FrProcQuery &query) { QueryBase(query); }

    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *p = word ? reinterpret_cast<const GmItemSplitParam *>(*word) : nullptr;
        ASSERTMSG(p && p->item, "GmItemSplit: no item");
        // The value starts at 1. The maximum starts at 0xFFFFFFFF, which no ordinary stack equals,
        // so the first Quantity call does not return early and the Max button gets its label.
        record = {p ? p->item : 0, 1, 0xFFFFFFFFu, {0, 0}};
        if (p) {
            prompt = p->texts.prompt;
            okLabel = p->texts.okLabel;
        }
    }

    HFrame Field() const { return FrGetChild(frame, kItemEdit); }

    void OnInitialize() {
        FrCreate(frame, 0, kItemPrompt, CtlTextProc, reinterpret_cast<uintptr_t>(prompt), u"TxtPrompt");
        const HFrame edit =
            FrCreate(frame, kCtlEditDigits | kCtlStyleFocusable, kItemEdit, UiCtlEditProc, 0, u"EditValue");
        CtlMsg74Set(edit, kFieldChars);
        const HFrame spinner = FrCreate(frame, kCtlScrollArrowsOnly, kItemSpinner, UiCtlScrollProc, 0, u"Spinner");
        const CtlScrollRange oneStep{0, 1};
        FrSendMsg(spinner, 79, reinterpret_cast<uintptr_t>(&oneStep), nullptr);
        Button(frame, 0x224000, kItemOk, okLabel, u"BtnOk");
        Button(frame, 0x220000, kItemMax, nullptr, u"BtnMax");
        Button(frame, 0x222000, kItemCancel, TextEncodeId(kCancelText), u"BtnCancel");
        Bind(frame, u"GmItemSplit", {240, 104}, kItemForm);
        // Registered so that OnMessage hears of changes to the stack while the dialog is open.
        FrRegisterMsg(frame, UI_MSG_ITEM_CHANGED);
        FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
        // The maximum is set before the first amount is shown, and the Max button must already
        // exist to receive its label. For a stack of 5 this gives maximum 5, then Set(1) writes
        // "1" and turns Ok on.
        Quantity(ItCliItemGetQuantity(record.item));
        ASSERTMSG(record.maximum >= 2, "GmItemSplit: a stack of fewer than two");
        Set(1);
        FrSetFocus(edit);
    }

    // Takes over a new stack size and cuts the amount down to it. With amount 4 of 5, a drop to 3
    // sets both to 3; a rise to 9 leaves the amount at 4. A size of 0 empties the field and turns
    // Ok off.
    void Quantity(uint32_t q) {
        if (q == record.maximum)
            return;
        record.maximum = q;
        if (const HFrame button = FrGetChild(frame, kItemMax))
            CtlBtnSetText(button, TextEncodeIdParams(kItemMaxText, {{1, q}}));
        if (record.maximum < record.value)
            Set(record.maximum);
    }

    // Does no range check: callers must pass at most record.maximum. An amount of 0 is shown as an
    // empty field, and Ok is off for it.
    void Set(uint32_t v) {
        record.value = v;
        char16_t text[kTextChars] = {};
        if (v)
            StrPrintfW(text, kTextChars, u"%u", v);
        if (const HFrame edit = Field())
            CtlEditSetText(edit, text);
        Enable(frame, kItemOk, v != 0);
    }

    // Steps outside 1..maximum are dropped. The sum is unsigned: from 1, a step of -1 gives 0 and
    // is refused; from 0 it wraps to 0xFFFFFFFF, which is refused as above the maximum.
    void Step(int32_t d) {
        const uint32_t v = record.value + uint32_t(d);
        if (v != 0 && v <= record.maximum)
            Set(v);
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        switch (n.childId) {
        case kItemEdit:
            if (n.code == kCtlNotifyClicked) {
                char16_t text[kTextChars] = {};
                CtlEditGetText(n.sender, text, kTextChars);
                const uint32_t typed = StrToUintW(text, nullptr, 0);
                // An amount above the stack puts the last one back: with 12 in force and a maximum
                // of 20, typing 25 rewrites the field to 12. A typed 0 is accepted and empties the
                // field.
                Set(typed > record.maximum ? record.value : typed);
            }
            break;
        case kItemSpinner:
            // The step back raises the amount and the step forward lowers it.
            if (n.code == kCtlScrollStepBack)
                Step(1);
            else if (n.code == kCtlScrollStepForward)
                Step(-1);
            break;
        case kItemOk:
            if (n.code == kCtlNotifyClicked) {
                // chosen lives on this stack frame and the parent gets its address, so the parent
                // must copy what it needs during the notification. The gold dialog passes its
                // amount directly instead.
                const GmItemSplitChosen chosen{record.item, record.value};
                const HFrame self = frame;
                FrNotifyParent(self, kGmSplitChosen, reinterpret_cast<uintptr_t>(&chosen), nullptr);
                FrDestroy(self);
            }
            break;
        case kItemMax:
            if (n.code == kCtlNotifyClicked) {
                Set(record.maximum);
                FrSetFocus(Field());
            }
            break;
        case kItemCancel:
            if (n.code == kCtlNotifyClicked)
                FrDestroy(frame);
            break;
        default:
            break;
        }
    }

    // The two caller words are kept for whoever opened the dialog; the dialog stores and returns
    // them without using them itself.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmItemSplitGetValues:
            if (auto *answer = static_cast<uint32_t *>(out)) {
                answer[0] = record.caller[0];
                answer[1] = record.caller[1];
            }
            return true;
        case kGmItemSplitSetValues:
            if (const uint32_t *w = UiArg<kGmItemSplitSetValues>(value)) {
                record.caller[0] = w[0];
                record.caller[1] = w[1];
            }
            return true;
        case UI_MSG_ITEM_CHANGED:
            // Every item's change arrives here, so the id is compared first. The changed message
            // carries the item in word 0, the removed message in word 1.
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_CHANGED>(value); w && w[0] == record.item)
                Quantity(ItCliItemGetQuantity(record.item));
            return true;
        case UI_MSG_ITEM_REMOVED:
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_REMOVED>(value); w && w[1] == record.item)
                FrDestroy(frame);
            return true;
        default:
            return false;
        }
    }
};

}  // namespace gm_split

uintptr_t GmGoldSplitProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_split::CGmGoldSplit>::Proc(msg, value, out);
}

uintptr_t GmItemSplitProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_split::CGmItemSplit>::Proc(msg, value, out);
}

// Null when the frame has no such instance. Otherwise the pointer leads into the live dialog and
// must not be kept past its destruction.
const GmItemSplitRecord *GmItemSplitGet(HFrame frame) {
    const gm_split::CGmItemSplit *s = CtlInstanceOf<gm_split::CGmItemSplit>(frame);
    return s ? &s->record : nullptr;
}
