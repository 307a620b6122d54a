// Static text: an encoded text decoded by the text system, or a plain text,
// drawn on layer 6 in one colour with the alignment its style names. The
// keep-models variant holds the glyph models of its last draw so that a
// second colour reaches them at once, without a relayout.
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlTextStore.h"
#include "Engine/Gr/GrModel.h"

// The static text's own messages that carry a record.
enum CtlTextMsg : uint32_t {
    kCtlTextMsgModelColour = 73,
    kCtlTextMsgColour = 74,
    kCtlTextMsgEncoded = 76,
    kCtlTextMsgPlain = 77,
};
// These bindings give UiArg the pointer type for each id. The senders at the end of the file write
// 70, 72, 76 and 77 as plain numbers, so ids must be changed in both places.
VD_UI_PAYLOAD(kCtlTextMsgModelColour, const uint32_t *)
VD_UI_PAYLOAD(kCtlTextMsgColour, const uint32_t *)
VD_UI_PAYLOAD(kCtlTextMsgEncoded, const char16_t *)
VD_UI_PAYLOAD(kCtlTextMsgPlain, const char16_t *)

namespace {

constexpr uint32_t kTextLayerText = 6;
constexpr uint32_t kTextMaskText = 1u << kTextLayerText;

struct CtlText : CCtlOwnDispatch<CtlText> {
    static constexpr FrProc kBaseProc = CtlDefProc;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    CtlTextStore text;
    uint32_t color = 0;        // 0: the text style's colour
    uint32_t textFlags = 0;
    // Read from the style once, at attach. Draw and the model colour message rely on this copy,
    // not on the current style.
    bool keepModels = false;
    // Handles owned by the control, collected by FrAddText in Draw and closed by ReleaseModels.
    // Without keepModels the array stays empty.
    CArray<HGrModel> models{64};
    // The second colour, put on kept models after they are built. It is separate from color, which
    // is handed to FrAddText.
    uint32_t modelColor = 0xFFFFFFFFu;
};

// Maps the control's style bits to the frame system's alignment flags. Bits are tested
// independently and may combine; with none set the result is 0.
uint32_t Align(uint32_t style) {
    uint32_t a = 0;
    if (style & kCtlTextCentre)
        a |= kFrAlignCentre;
    if (style & kCtlTextRight)
        a |= kFrAlignRight;
    if (style & kCtlTextMiddle)
        a |= kFrAlignMiddle;
    if (style & kCtlTextBottom)
        a |= kFrAlignBottom;
    if (style & kCtlTextSingleLine)
        a |= kFrAlignSingleLine;
    return a;
}

const char16_t *Shown(const CtlText *t) {
    return CtlTextStoreShown(&t->text);
}

// Emptying the array after closing is what prevents a later draw or detach from closing the same
// handles twice.
void ReleaseModels(CtlText *t) {
    for (HGrModel m : t->models)
        HandleCloseSafe(HandleOf(m));
    ArrayTruncate(&t->models, 0);
}

// Adds the text and its terminator behind whatever the array already holds: "ab" adds three units.
// A null text adds the terminator alone, so the reader still gets a valid empty string.
void AppendOut(void *out, const char16_t *s) {
    ASSERT(out);
    if (!out)
        return;
    auto *array = static_cast<CArray<char16_t> *>(out);
    if (s) {
        for (; *s; ++s)
            ArrayPush(array, *s);
    }
    ArrayPush(array, char16_t(0));
}

void Draw(const FrameMsg *msg, CtlText *t, const FrDrawParams *p) {
    const char16_t *shown = Shown(t);
    // Nothing is drawn while the store has no text to show, or when the text layer is not among
    // those being redrawn.
    if (!shown || !(p->layers & kTextMaskText))
        return;
    const float rect[4] = {0, 0, p->width, p->height};
    const uint32_t align = Align(msg->style);
    if (!t->keepModels) {
        FrAddText(msg->frame, shown, kFrTextToEnd, rect, align, kFrStyleOwn, t->textFlags, t->color, nullptr, nullptr,
                  kTextLayerText);
        return;
    }
    // The previous draw's models must go first, since FrAddText collects the new ones in the same
    // array.
    ReleaseModels(t);
    FrAddText(msg->frame, shown, kFrTextToEnd, rect, align, kFrStyleOwn, t->textFlags, t->color, nullptr, &t->models,
              kTextLayerText);
    // Fresh models don't carry the second colour yet, so it is applied again after each rebuild.
    for (HGrModel m : t->models)
        GrModelSetColor(m, &t->modelColor);
}

void Measure(const FrameMsg *msg, const CtlText *t, const FrMeasureRecord *r) {
    const char16_t *shown = Shown(t);
    // Without a text, a single-line control still asks for one line's height, so its row does not
    // collapse; other styles ask for nothing.
    if (!shown) {
        *r->desired = FrSize{0, (msg->style & kCtlTextSingleLine) ? FrGetFontHeight(msg->frame) : 0.0f};
        return;
    }
    const float rect[4] = {0, 0, r->width, r->height};
    // Passes the same alignment and text flags as Draw, so that the measured size matches the
    // drawn text.
    FrTextMeasure(r->desired, msg->frame, shown, kFrTextToEnd, rect, Align(msg->style), kFrStyleOwn, t->textFlags,
                  nullptr);
}

// For changes that affect the text's extent as well as its look. A change of colour alone needs
// only the layer invalidation.
void Changed(HFrame frame) {
    FrInvalidateLayers(frame, kTextMaskText);
    FrInvalidateSize(frame);
}

void TextHandle(const FrameMsg *msg, CtlText *t, uintptr_t value, void *out) {
    switch (msg->id) {
    case 70:
        ASSERTMSG(out, "CtlText: message 70 without an answer array");
        // Answers with the stored text itself, while message 72 answers with the text on show. An
        // empty store yields just a terminator.
        if (out)
            AppendOut(out, t->text.text.count ? t->text.text.data : nullptr);
        return;
    case 71:
        ASSERTMSG(out, "CtlText: message 71 without an answer word");
        if (out)
            *static_cast<uint32_t *>(out) = t->color;
        return;
    case 72:
        ASSERTMSG(out, "CtlText: message 72 without an answer array");
        if (out)
            AppendOut(out, Shown(t));
        return;
    case kCtlTextMsgModelColour: {
        ASSERTMSG(t->keepModels, "CtlText: a model colour needs the keep-models style");
        const uint32_t c = *UiArg<kCtlTextMsgModelColour>(value);
        // An equal colour is skipped. Without kept models there is nothing to recolour, and the
        // colour is not stored either.
        if (!t->keepModels || c == t->modelColor)
            return;
        t->modelColor = c;
        // Recolours the existing models in place, so neither a redraw nor a new layout is
        // requested.
        for (HGrModel m : t->models)
            GrModelSetColor(m, &t->modelColor);
        return;
    }
    case kCtlTextMsgColour: {
        const uint32_t c = *UiArg<kCtlTextMsgColour>(value);
        if (c != t->color) {
            t->color = c;
            // This colour goes in through FrAddText, so the layer has to be redrawn before it
            // shows. The size can't change.
            FrInvalidateLayers(msg->frame, kTextMaskText);
        }
        return;
    }
    case 75:
        // Text flags also go into FrTextMeasure, so a change asks for a new size as well as a
        // redraw.
        if (uint32_t(value) != t->textFlags) {
            t->textFlags = uint32_t(value);
            Changed(msg->frame);
        }
        return;
    case kCtlTextMsgEncoded:
        // No invalidation here: it follows in kFrMsgTextDecoded, once the store accepts the
        // decoded text. Plain text needs no decoding and calls Changed at once.
        CtlTextStoreSetEncoded(&t->text, msg->frame, UiArg<kCtlTextMsgEncoded>(value));
        return;
    case kCtlTextMsgPlain:
        CtlTextStoreSetPlain(&t->text, UiArg<kCtlTextMsgPlain>(value));
        Changed(msg->frame);
        return;
    case kFrMsgDraw:
        Draw(msg, t, UiArg<kFrMsgDraw>(value));
        return;
    case kFrMsgMeasure:
        Measure(msg, t, UiArg<kFrMsgMeasure>(value));
        return;
    case kFrMsgFontChanged:
        Changed(msg->frame);
        return;
    case kFrMsgTextDecoded: {
        const auto *d = UiArg<kFrMsgTextDecoded>(value);
        // When the store refuses the answer, nothing is redrawn and the parent hears nothing.
        if (!CtlTextStoreTakeDecoded(&t->text, d))
            return;
        Changed(msg->frame);
        // Tells the parent that new text has arrived, with the slot of the decoding as the value.
        FrNotifyParent(msg->frame, 6, d->slot, nullptr);
        return;
    }
    case kFrMsgLanguage:
        CtlTextStoreRedecode(&t->text, msg->frame, UiArg<kFrMsgLanguage>(value)->flag);
        return;
    default:
        return;
    }
}

}  // namespace

uintptr_t CtlTextProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<CtlText>(msg, value, out);
}

// Handles attach and detach itself and leaves the rest to TextHandle. Handled or not, the message
// then goes on to FrDefProc.
uintptr_t CtlText::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached:
        keepModels = msg->style & kCtlTextKeepModels;
        FrSetMouseFlags(msg->frame, 0, 0xFFFFFFFFu);
        // Asks for language messages, which TextHandle answers by decoding the stored text again.
        FrRegisterMsg(msg->frame, kFrMsgLanguage);
        // The creation argument is an optional encoded text; with null the control starts without
        // one.
        if (const auto *encoded = reinterpret_cast<const char16_t *>(*UiArg<kFrMsgAttached>(value)))
            CtlTextStoreSetEncoded(&text, msg->frame, encoded);
        break;
    case kFrMsgDetached:
        ReleaseModels(this);
        break;
    default:
        TextHandle(msg, this, value, out);
        break;
    }
    return FrDefProc(msg, value, out);
}

void CtlTextGetRawText(HFrame frame, CArray<char16_t> *out) {
    FrSendMsg(frame, 70, 0, out);
}

// Empties the array before asking, because the answer is appended; the result is one terminated
// string.
void CtlTextGetText(HFrame frame, CArray<char16_t> *out) {
    ASSERTMSG(out, "CtlText: no array for the text");
    if (!out)
        return;
    ArrayTruncate(out, 0);
    FrSendMsg(frame, 72, 0, out);
}

void CtlTextSetText(HFrame frame, const char16_t *encoded) {
    ASSERTMSG(encoded, "CtlText: null encoded text");
    if (encoded)
        FrSendMsg(frame, 76, reinterpret_cast<uintptr_t>(encoded), nullptr);
}

void CtlTextSetPlainText(HFrame frame, const char16_t *text) {
    ASSERTMSG(text, "CtlText: null text");
    if (text)
        FrSendMsg(frame, 77, reinterpret_cast<uintptr_t>(text), nullptr);
}
