// The text button: one clickable line of text in one of two colours, for
// links. Its text is encoded (decoded again on a language change) or
// literal.
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrModel.h"

// The text button's own messages that carry a record.
enum CtlTextBtnMsg : uint32_t {
    kCtlTextBtnMsgCopyText = 73,
    kCtlTextBtnMsgColour = 75,
    kCtlTextBtnMsgTextFlags = 76,
    kCtlTextBtnMsgOverColour = 77,
    kCtlTextBtnMsgModelColour = 78,
    kCtlTextBtnMsgEncoded = 79,
    kCtlTextBtnMsgLiteral = 80,
};
// Ties each id to the pointer type its sender passes in value. Ids 70, 71, 72 and 74 have no entry
// because their handlers read no record from value.
VD_UI_PAYLOAD(kCtlTextBtnMsgCopyText, const CtlTextBuffer *)
VD_UI_PAYLOAD(kCtlTextBtnMsgColour, const uint32_t *)
VD_UI_PAYLOAD(kCtlTextBtnMsgTextFlags, const uint32_t *)
VD_UI_PAYLOAD(kCtlTextBtnMsgOverColour, const uint32_t *)
VD_UI_PAYLOAD(kCtlTextBtnMsgModelColour, const uint32_t *)
VD_UI_PAYLOAD(kCtlTextBtnMsgEncoded, const char16_t *)
VD_UI_PAYLOAD(kCtlTextBtnMsgLiteral, const CtlTextLiteral *)

namespace {

enum : uint32_t { kPressed = 0x1 };
constexpr uint32_t kTextBtnLayerText = 6;
constexpr uint32_t kInitialTextFlags = 256;

struct TextButton : CCtlOwnDispatch<TextButton> {
    static constexpr FrProc kBaseProc = CtlDefProc;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    // Holds kPressed while a key or button press is pending. A release counts as a click only if
    // the bit is still set.
    uint32_t state = 0;
    // The encoded text and its terminator, then the decoded one; or a
    // literal text.
    CArray<char16_t> text{128};
    // Doubles as the kind of text: 0 is a literal, above 0 a decoded text behind its encoded
    // source. An encoded text of 2 units fills indexes 0 to 2 with its terminator, so the decoded
    // one starts at 3.
    int32_t start = -1;  // index of the shown text; -1 while waiting for its decoding
    uint32_t color = kCtlTextBtnColor;
    uint32_t overColor = kCtlTextBtnOverColor;
    uint32_t textFlags = kInitialTextFlags;
    CArray<HGrModel> models{64};  // kept only with style 0x4000
    uint32_t modelColor = 0;
};

// Null means nothing to show: either a decoding is pending or no text was set. The callers in this
// file handle that case.
const char16_t *Shown(const TextButton *t) {
    if (t->start < 0 || uint32_t(t->start) >= t->text.Count())
        return nullptr;
    return t->text.data + t->start;
}

// Counts units up to the terminator, without it; 0 when no text is shown.
uint32_t ShownLength(const TextButton *t) {
    const char16_t *s = Shown(t);
    uint32_t n = 0;
    while (s && s[n])
        ++n;
    return n;
}

// Key down and key up both come through here, so the two messages agree on which keys press the
// button.
bool IsActivationKey(uintptr_t value) {
    const uint32_t key = UiArg<kFrMsgKeyDown>(value)->key;
    return key == 20 || key == 21 || key == 105;
}

// Leaves the array empty, so a detach after a draw closes no handle twice.
void CloseModels(TextButton *t) {
    for (HGrModel m : t->models)
        HandleClose(HandleOf(m));
    ArrayTruncate(&t->models, 0);
}

// Expects a non-null text; both callers test for it. The encoded copy stays in the array so that a
// language change can decode it again.
void SetEncoded(HFrame frame, TextButton *t, const char16_t *encoded) {
    ArrayTruncate(&t->text, 0);
    for (const char16_t *c = encoded; *c; ++c)
        ArrayPush(&t->text, *c);
    ArrayPush(&t->text, u'\0');
    // Set before the request, so that an answer arriving during the call could not be overwritten
    // by -1. Until the answer comes, Shown returns null.
    t->start = -1;
    FrDecodeText(frame, encoded, 0);
}

void SetLiteral(HFrame frame, TextButton *t, const CtlTextLiteral *literal) {
    ASSERTMSG(literal && literal->text, "CtlTextBtn: null text");
    if (!literal || !literal->text)
        return;
    ArrayTruncate(&t->text, 0);
    // Stops at the terminator or after maximum units, whichever comes first: "links" with a
    // maximum of 3 stores "lin" and a terminator.
    for (uint32_t i = 0; i < literal->maximum && literal->text[i]; ++i)
        ArrayPush(&t->text, literal->text[i]);
    ArrayPush(&t->text, u'\0');
    // Index 0 marks the text as literal, which makes the language message leave it alone.
    t->start = 0;
    FrInvalidate(frame);
    FrInvalidateSize(frame);
}

void Draw(HFrame frame, TextButton *t, const FrDrawParams *p) {
    if (!(p->layers & (1u << kTextBtnLayerText)))
        return;
    CloseModels(t);  // the layer is rebuilt: the kept models left it
    const char16_t *shown = Shown(t);
    if (!shown || !*shown)
        return;
    // Chosen at draw time, which is why the hover message has to invalidate the frame.
    const uint32_t color = FrIsMouseOver(frame) ? t->overColor : t->color;
    const bool keep = FrTestStyle(frame, kCtlTextBtnKeepModels);
    // A null list means no handles are collected, and the loop below then has nothing to recolour.
    FrAddText(frame, shown, kFrTextToEnd, p->local, kFrAlignMiddle, kFrStyleOwn, t->textFlags, color, nullptr,
              keep ? &t->models : nullptr, kTextBtnLayerText);
    for (HGrModel m : t->models)
        GrModelSetColor(m, &t->modelColor);
}

// A button whose text is missing or still being decoded asks for a size of zero; the decoded
// message requests a new measurement.
void Measure(HFrame frame, const TextButton *t, const FrMeasureRecord *m) {
    FrSize size{0.0f, 0.0f};
    if (const char16_t *shown = Shown(t)) {
        const float rect[4] = {0.0f, 0.0f, m->width, m->height};
        FrTextMeasure(&size, frame, shown, kFrTextToEnd, rect, 0, kFrStyleOwn, t->textFlags, nullptr);
    }
    *m->desired = size;
}

void CopyText(const TextButton *t, const CtlTextBuffer *request) {
    ASSERTMSG(request && request->buffer, "CtlTextBtn: null buffer");
    // With a capacity of 0 there is no room even for the terminator, so the buffer is left
    // untouched.
    if (!request || !request->buffer || request->capacity == 0)
        return;
    const char16_t *shown = Shown(t);
    uint32_t n = 0;
    // Capacity includes the terminator: with 4, "hello" becomes "hel" and a zero. With no text
    // shown, the buffer receives an empty string.
    for (; shown && shown[n] && n + 1 < request->capacity; ++n)
        request->buffer[n] = shown[n];
    request->buffer[n] = u'\0';
}

// The id is a template argument so that UiArg can pick the bound pointer type. A null pointer
// reads as 0.
template <CtlTextBtnMsg Id>
uint32_t ReadWord(uintptr_t value) {
    ASSERTMSG(value, "CtlTextBtn: null value pointer");
    return value ? *UiArg<Id>(value) : 0;
}

void WriteWord(void *out, uint32_t word) {
    ASSERTMSG(out, "CtlTextBtn: null out pointer");
    if (out)
        *static_cast<uint32_t *>(out) = word;
}

// Handles the button's own ids 70 to 80; OnFrameMessage lets no others through.
void ControlMessage(const FrameMsg *msg, TextButton *t, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case 70:
        // A click requested by message is dropped while a press is pending.
        if (!(t->state & kPressed))
            FrNotifyParent(frame, kCtlNotifyClicked, 0, nullptr);
        break;
    case 71:
        WriteWord(out, t->color);
        break;
    case 72:
        WriteWord(out, t->overColor);
        break;
    case kCtlTextBtnMsgCopyText:
        CopyText(t, UiArg<kCtlTextBtnMsgCopyText>(value));
        break;
    case 74:
        WriteWord(out, ShownLength(t));
        break;
    case kCtlTextBtnMsgColour:
        t->color = ReadWord<kCtlTextBtnMsgColour>(value);
        // A colour affects only the look; the text flags below also feed FrTextMeasure and so need
        // a new size too.
        FrInvalidate(frame);
        break;
    case kCtlTextBtnMsgTextFlags:
        t->textFlags = ReadWord<kCtlTextBtnMsgTextFlags>(value);
        FrInvalidate(frame);
        FrInvalidateSize(frame);
        break;
    case kCtlTextBtnMsgOverColour:
        t->overColor = ReadWord<kCtlTextBtnMsgOverColour>(value);
        FrInvalidate(frame);
        break;
    case kCtlTextBtnMsgModelColour:
        t->modelColor = ReadWord<kCtlTextBtnMsgModelColour>(value);
        // Takes effect on the kept models at once, without a redraw. With none kept, the colour is
        // stored for the next draw.
        for (HGrModel m : t->models)
            GrModelSetColor(m, &t->modelColor);
        break;
    case kCtlTextBtnMsgEncoded: {
        const auto *encoded = UiArg<kCtlTextBtnMsgEncoded>(value);
        ASSERTMSG(encoded, "CtlTextBtn: null text");
        if (encoded)
            SetEncoded(frame, t, encoded);
        break;
    }
    case kCtlTextBtnMsgLiteral:
        SetLiteral(frame, t, UiArg<kCtlTextBtnMsgLiteral>(value));
        break;
    default:
        break;
    }
}

}  // namespace

uintptr_t CtlTextBtnProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<TextButton>(msg, value, out);
}

// Attach and detach are settled in the first switch and return. The second switch handles the
// rest, and apart from a consumed key press it ends in FrDefProc.
uintptr_t TextButton::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    TextButton *t = this;
    switch (msg->id) {
    case kFrMsgAttached:
        if (const auto *encoded = reinterpret_cast<const char16_t *>(*UiArg<kFrMsgAttached>(value)))
            SetEncoded(frame, t, encoded);
        // Registers for language messages, so that an encoded text can be decoded again.
        FrRegisterMsg(frame, kFrMsgLanguage);
        // The pointer over the frame shows the standard cursor 1.
        FrSetCursorIndex(1, frame);
        return FrDefProc(msg, value, out);
    case kFrMsgDetached:
        CloseModels(t);
        return FrDefProc(msg, value, out);
    default:
        break;
    }
    // Formed for every message but read only in the mouse cases; down, move and up share this
    // record.
    const auto *mouse = UiArg<kFrMsgMouseDown>(value);
    // With this style the click is reported on the press, otherwise on the release. The cases
    // below test it so that one press and release don't report twice.
    const bool onPress = FrTestStyle(frame, kCtlTextBtnClickOnPress) != 0;
    switch (msg->id) {
    case kFrMsgDraw:
        Draw(frame, t, UiArg<kFrMsgDraw>(value));
        break;
    case kFrMsgKeyDown:
        if (IsActivationKey(value)) {
            t->state |= kPressed;
            if (onPress)
                FrNotifyParent(frame, kCtlNotifyClicked, 0, nullptr);
            return 0;  // the key is consumed
        }
        break;
    case kFrMsgFocus:
        FrInvalidate(frame);
        break;
    case kFrMsgKeyUp:
        // The release needs a matching press seen by this button, so a key pressed elsewhere and
        // let go here is no click.
        if (IsActivationKey(value) && (t->state & kPressed)) {
            t->state &= ~kPressed;
            if (!onPress)
                FrNotifyParent(frame, kCtlNotifyClicked, 0, nullptr);
        }
        break;
    case kFrMsgMouseDown:
        if (mouse->button == 0) {
            t->state |= kPressed;
            if (onPress)
                FrNotifyParent(frame, kCtlNotifyClicked, mouse->doubleClick, nullptr);
        }
        break;
    case kFrMsgHover:
        FrInvalidate(frame);
        FrNotifyParent(frame, kCtlNotifyChecked, value, nullptr);
        break;
    case kFrMsgMouseMove:
        // While the pointer is captured, leaving the button clears the pressed bit and coming back
        // sets it, so a release outside does not click.
        if (mouse->captured & 1)
            t->state = mouse->over ? (t->state | kPressed) : (t->state & ~kPressed);
        break;
    case kFrMsgMouseUp:
        if (mouse->button == 0 && (t->state & kPressed)) {
            // Cleared before the parent is told. If its handler sends message 70, that click is
            // not dropped as happening during a press.
            t->state &= ~kPressed;
            if (mouse->over && !onPress)
                FrNotifyParent(frame, kCtlNotifyClicked, 0, nullptr);
        }
        break;
    case kFrMsgMeasure:
        Measure(frame, t, UiArg<kFrMsgMeasure>(value));
        break;
    case kFrMsgFontChanged:
        FrInvalidate(frame);
        FrInvalidateSize(frame);
        break;
    case kFrMsgTextDecoded: {
        const auto *d = UiArg<kFrMsgTextDecoded>(value);
        // With the encoded text in indexes 0 to 2, the first answer starts at 3. A second one cuts
        // the array back to 3 units and is written there again, so answers never pile up.
        if (t->start > 0)
            ArrayTruncate(&t->text, uint32_t(t->start));  // a second answer replaces the first
        t->start = int32_t(t->text.Count());
        for (const char16_t *c = d->text; *c; ++c)
            ArrayPush(&t->text, *c);
        ArrayPush(&t->text, u'\0');
        FrInvalidate(frame);
        FrInvalidateSize(frame);
        // Sent after the new text is in place, so a parent that reads the text in its handler gets
        // the decoded one.
        FrNotifyParent(frame, kCtlNotifyUnchecked, d->slot, nullptr);
        break;
    }
    case kFrMsgLanguage:
        // Skips an empty button and a literal text, which has no encoded source.
        if (t->text.Count() && t->start != 0) {
            // Drops the old decoding but keeps the encoded text and its terminator, which
            // FrDecodeText then reads from the start of the array.
            if (t->start > 0)
                ArrayTruncate(&t->text, uint32_t(t->start));
            t->start = -1;
            FrDecodeText(frame, t->text.data, UiArg<kFrMsgLanguage>(value)->flag);
        }
        break;
    default:
        if (msg->id >= 70 && msg->id <= 80)
            ControlMessage(msg, t, value, out);
        break;
    }
    return FrDefProc(msg, value, out);
}

// The capacity counts units including the terminator. The request is a local record, used by
// CopyText while the message is handled.
void CtlTextBtnGetText(HFrame frame, char16_t *buffer, uint32_t capacity) {
    ASSERTMSG(buffer, "CtlTextBtn: null buffer");
    const CtlTextBuffer request{buffer, capacity};
    FrSendMsg(frame, 73, reinterpret_cast<uintptr_t>(&request), nullptr);
}

void CtlTextBtnSetTextFlags(HFrame frame, uint32_t flags) {
    FrSendMsg(frame, 76, reinterpret_cast<uintptr_t>(&flags), nullptr);
}

void CtlTextBtnSetText(HFrame frame, const char16_t *encoded) {
    ASSERTMSG(encoded, "CtlTextBtn: null text");
    FrSendMsg(frame, 79, reinterpret_cast<uintptr_t>(encoded), nullptr);
}

// maximum limits the units taken from text, not counting the terminator that SetLiteral adds. The
// text is copied into the button's own array.
void CtlTextBtnSetPlainText(HFrame frame, const char16_t *text, uint32_t maximum) {
    ASSERTMSG(text, "CtlTextBtn: null text");
    const CtlTextLiteral literal{text, maximum};
    FrSendMsg(frame, 80, reinterpret_cast<uintptr_t>(&literal), nullptr);
}
