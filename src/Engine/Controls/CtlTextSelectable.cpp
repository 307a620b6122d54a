// Selectable text: one item of a selectable list. It shows an optional
// number in a column of its own and a text (encoded and decoded in the
// current language, or literal), paints its hover and selected states as a
// background on layer 0, and asks its parent to select or activate it; the
// parent decides and answers with select and deselect.
#include <algorithm>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Controls/CtlTextStore.h"
#include "Engine/Controls/CtlInt.h"
#include "Engine/Gr/GrBuild.h"

// The selectable text's own messages that carry a record.
enum CtlTextSelectableMsg : uint32_t {
    // These ids lie in the range 70 to 82 that Handle passes on to ControlMessage. The payload
    // lines below tie each one to the record type that UiArg hands back, so an id and its payload
    // line must change together.
    kCtlTextSelectableMsgNumber = 76,
    kCtlTextSelectableMsgText = 79,
    kCtlTextSelectableMsgTextElements = 81,
    kCtlTextSelectableMsgBackground = 82,
};
VD_UI_PAYLOAD(kCtlTextSelectableMsgNumber, const CtlTextSelectableNumber *)
VD_UI_PAYLOAD(kCtlTextSelectableMsgText, const char16_t *)
VD_UI_PAYLOAD(kCtlTextSelectableMsgTextElements, const FrTextParams *)
VD_UI_PAYLOAD(kCtlTextSelectableMsgBackground, const FrDrawParams *)

namespace {

// Layers are tested as bits of the draw record's mask: layer 6 gives 1 << 6 = 64. Invalidating
// kSelMaskText alone redraws the text and leaves the background as it is.
constexpr uint32_t kLayerBack = 0, kSelLayerText = 6;
constexpr uint32_t kMaskBack = 1u << kLayerBack, kSelMaskText = 1u << kSelLayerText;
constexpr uint32_t kColorDisabled = 0xFF808080;

// The state of one item. The selected flag changes only when messages 70 and 71 arrive; mouse
// input merely notifies the parent.
struct Item : CCtlOwnDispatch<Item> {
    static constexpr FrProc kBaseProc = CtlDefProc;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    uint32_t selected = 0;
    uint32_t selectable = 1;
    CtlTextStore text;  // encoded, or literal
    uint32_t align = 0;
    // Because -1 stands for no number, it can't be shown itself; other negative numbers are
    // printed as they are.
    int32_t number = -1;  // -1: none
    // Width of the column cut from the left of the text area. It counts only while number is not
    // -1.
    float numberWidth = 0.0f;
};

// May return null, so callers test the result before they draw, measure or copy it.
const char16_t *Shown(const Item *t) {
    return CtlTextStoreShown(&t->text);
}

// The count n includes the terminator: "ab" appended to an empty array leaves a count of 3. The
// array's data pointer is read only after ArraySetCount, since growing may move the storage.
void SelAppend(CArray<char16_t> *array, const char16_t *s) {
    const uint32_t start = array->count, n = StrLenW(s) + 1;
    ArraySetCount(array, start + n, 0);
    MemCopy(array->data + start, s, n * sizeof(char16_t));
}

// Text and number both feed Measure, so a change needs a new size as well as a redraw of the text
// layer.
void TextChanged(HFrame frame) {
    FrInvalidateLayers(frame, kSelMaskText);
    FrInvalidateSize(frame);
}

// The kind must match as well as the characters, because the same characters are shown as they
// stand when literal but decoded when encoded. An empty store never matches, so its data is not
// compared.
bool SameStored(const Item *t, const char16_t *s, bool literal) {
    const CArray<char16_t> &stored = t->text.text;
    return stored.count && CtlTextStoreIsPlain(&t->text) == literal && StrCompareW(stored.data, s) == 0;
}

// Text is not drawn here directly. The item sends itself messages 81, 80 and 82 with the
// rectangles worked out, and a proc above can answer them in place of DrawText and DrawBackground.
void Draw(HFrame frame, const Item *t, const FrDrawParams *p) {
    if (p->layers & kSelMaskText) {
        float rect[4] = {p->local[0], p->local[1], p->local[2], p->local[3]};
        if (t->number != -1) {
            // With a rectangle from 0 to 100 and a width of 30, the number gets 0 to 30 and the
            // text 30 to 100. A width of 150 is cut to 100, which leaves the text no width but
            // never an inverted rectangle.
            const float split = std::min(rect[0] + t->numberWidth, rect[2]);
            const float numberRect[4] = {rect[0], rect[1], split, rect[3]};
            rect[0] = split;
            // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so 21
            // is ample.
            char16_t digits[21];
            StrPrintfW(digits, 21, u"%i", t->number);
            FrSendTextMsg(frame, 81, digits, kFrTextToEnd, numberRect, 0, 0, 0, nullptr, nullptr);
        }
        if (const char16_t *shown = Shown(t))
            FrSendTextMsg(frame, 80, shown, kFrTextToEnd, rect, t->align, 0, 0, nullptr, nullptr);
    }
    // Asked even when the item is destroyed or changed meanwhile: a product
    // proc above may answer it.
    if (FrIsValid(frame))
        FrSendMsg(frame, 82, reinterpret_cast<uintptr_t>(p), nullptr);
}

void DrawText(HFrame frame, const FrTextParams *r) {
    // The color depends on the enabled state at drawing time, which is why kFrMsgEnableChanged
    // invalidates the text layer.
    const uint32_t color = FrIsEnabled(frame) ? 0 : kColorDisabled;
    FrAddText(frame, r->text, r->length, r->rect, r->align, kFrStyleOwn, r->textFlags, color, r->info, r->models,
              kSelLayerText);
}

void DrawBackground(HFrame frame, const Item *t, const FrDrawParams *p) {
    // An item made unselectable loses its background at once, even while its selected flag is
    // still set and the parent has yet to deselect it.
    if (!(p->layers & kMaskBack) || !t->selectable)
        return;
    const bool over = FrIsMouseOver(frame);
    uint32_t color = 0;
    if (t->selected)
        color = over ? kCtlSelColorSelectedOver : kCtlSelColorSelected;
    else if (over)
        color = kCtlSelColorOver;
    // Color 0 means neither selected nor under the mouse, so no image is added.
    if (!color)
        return;
    // The frame's whole rectangle (its insets included) where it is
    // visible: the visible rectangle is the clip the frame shares with its
    // parent, and reaches past the frame unless the frame clips.
    const FrInsets in = FrGetInsets(frame);
    // Intersects the visible rectangle with the frame grown by its insets. For a width of 100,
    // left and right insets of 1 and a visible span of -20 to 60, the result runs from -1 to 60.
    const FrQuadRect rect{std::max(p->visible[0], -in.left), std::max(p->visible[1], -in.bottom),
                          std::min(p->visible[2], p->width + in.right), std::min(p->visible[3], p->height + in.top)};
    // Written as negated comparisons so that a NaN edge is rejected along with empty and inverted
    // rectangles. Returning here also comes before the material exists, so there is no handle to
    // close.
    if (!(rect.x1 > rect.x0) || !(rect.y1 > rect.y0))
        return;
    HGrMaterial material = GrBuildColorMaterial(color, kCtlColorMaterialFlags, 0);
    const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
    FrAddImage(frame, &rect, material, &size, &origin, kLayerBack, nullptr);
    HandleClose(HandleOf(material));
}

void Measure(HFrame frame, const Item *t, const FrMeasureRecord *m) {
    const float line = FrGetFontHeight(frame);
    FrSize size{0.0f, 0.0f};
    if (const char16_t *shown = Shown(t)) {
        const float rect[4] = {0.0f, 0.0f, m->width, m->height};
        FrTextMeasure(&size, frame, shown, kFrTextToEnd, rect, t->align, kFrStyleOwn, 0, nullptr);
    } else if (FrTestStyle(frame, kCtlSelSingleLine)) {
        // Without text, a single-line item still takes the height of one line, so an empty row
        // keeps its place. Without that style and without a number it measures 0 by 0.
        size.h = std::min(m->height, line);
    }
    if (t->number != -1) {
        // The column is added to the text's width and the sum is limited to the width offered:
        // text of 50 with a column of 30 in 70 gives 70.
        size.w = std::min(size.w + t->numberWidth, m->width);
        // A number needs at least one line of height even when there is no text, but never more
        // than the height offered.
        size.h = std::min(std::max(size.h, line), m->height);
    }
    *m->desired = size;
}

void Redraw(HFrame frame) {
    FrInvalidate(frame);
}

// Pressing button 0: ask to be selected, then (unless activation waits for
// the release) report the activation.
void Pressed(HFrame frame, const Item *t, const FrMouseMsg *m) {
    if (m->button != 0 || !t->selectable)
        return;
    if (!t->selected) {
        FrNotifyParent(frame, kCtlSelNotifyWanted, 0, nullptr);
        // The parent may destroy the item while it handles the notification, so neither the frame
        // nor t may be used before this check.
        if (!FrIsValid(frame))
            return;
    }
    // The selected flag is not read again here: activation is reported even if the parent declined
    // to select the item.
    if (!FrTestStyle(frame, kCtlSelActivateOnRelease))
        FrNotifyParent(frame, kCtlSelNotifyActivated, reinterpret_cast<uintptr_t>(m), nullptr);
}

void ControlMessage(const FrameMsg *msg, Item *t, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case 70:
        ASSERTMSG(t->selected, "CtlTextSelectable: deselecting an item that is not selected");
        t->selected = 0;
        Redraw(frame);
        return;
    case 71:
        ASSERTMSG(!t->selected, "CtlTextSelectable: selecting a selected item");
        ASSERTMSG(t->selectable, "CtlTextSelectable: selecting an unselectable item");
        t->selected = 1;
        Redraw(frame);
        return;
    case 72:
        ASSERTMSG(out, "CtlTextSelectable: no answer for the number");
        if (out)
            *static_cast<CtlTextSelectableNumber *>(out) = {t->number, t->numberWidth};
        return;
    case 73:
        ASSERTMSG(out, "CtlTextSelectable: no answer word");
        if (out)
            *static_cast<uint32_t *>(out) = t->selectable;
        return;
    case 74:
        ASSERTMSG(out, "CtlTextSelectable: no answer word");
        if (out)
            *static_cast<uint32_t *>(out) = t->selected;
        return;
    case 75: {
        ASSERTMSG(out, "CtlTextSelectable: no array for the text");
        if (!out)
            return;
        auto *array = static_cast<CArray<char16_t> *>(out);
        ArrayTruncate(array, 0);
        const char16_t *shown = Shown(t);
        // Without text, a lone terminator is appended, so the caller always gets a terminated
        // string.
        SelAppend(array, shown ? shown : u"");
        return;
    }
    case kCtlTextSelectableMsgNumber: {
        const auto *n = UiArg<kCtlTextSelectableMsgNumber>(value);
        ASSERTMSG(n, "CtlTextSelectable: null number");
        if (!n || (n->number == t->number && n->width == t->numberWidth))
            return;
        t->number = n->number;
        t->numberWidth = n->width;
        TextChanged(frame);
        return;
    }
    case 77: {
        // Any nonzero value becomes 1, so the comparison with the stored flag below is exact.
        const uint32_t selectable = value ? 1 : 0;
        if (selectable == t->selectable)
            return;
        // The flag is stored before the parent is notified, so a parent that asks with message 73
        // during the notification gets the new value. The selected flag stays set until the parent
        // sends message 70.
        t->selectable = selectable;
        Redraw(frame);
        if (!selectable && t->selected)
            FrNotifyParent(frame, kCtlSelNotifyLost, 0, nullptr);
        return;
    }
    case 78:
    case kCtlTextSelectableMsgText: {
        const bool literal = msg->id == 79;
        const auto *s = UiArg<kCtlTextSelectableMsgText>(value);
        // Null removes the text for both messages; if there is none already, nothing is redrawn.
        if (!s) {
            if (!t->text.text.count)
                return;
            CtlTextStoreClear(&t->text);
            TextChanged(frame);
            return;
        }
        if (SameStored(t, s, literal))
            return;
        // A decoded answer reaches the kFrMsgTextDecoded case, which notifies the parent, and the
        // parent may destroy the item. Nothing may therefore touch the frame or t after the store
        // call.
        TextChanged(frame);  // first: the decoding may answer at once
        if (literal)
            CtlTextStoreSetPlain(&t->text, s);
        else
            CtlTextStoreSetEncoded(&t->text, frame, s);
        return;
    }
    // Text and number are drawn alike; the separate ids let a proc above tell them apart.
    case 80:
    case kCtlTextSelectableMsgTextElements:
        DrawText(frame, UiArg<kCtlTextSelectableMsgTextElements>(value));
        return;
    case kCtlTextSelectableMsgBackground:
        DrawBackground(frame, t, UiArg<kCtlTextSelectableMsgBackground>(value));
        return;
    default:
        return;
    }
}

void Handle(const FrameMsg *msg, Item *t, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgDraw:
        Draw(frame, t, UiArg<kFrMsgDraw>(value));
        return;
    case kFrMsgEnableChanged:
        FrInvalidateLayers(frame, kSelMaskText);
        // A zero value means the item was disabled. The parent is only told that the selection is
        // lost; the item stays selected until it answers.
        if (!value && t->selected)
            FrNotifyParent(frame, kCtlSelNotifyLost, 0, nullptr);
        return;
    case kFrMsgInsets: {
        ASSERTMSG(out, "CtlTextSelectable: no answer for the insets");
        if (out)
            *static_cast<FrInsets *>(out) = {1.0f, 0.0f, 1.0f, 2.0f};
        return;
    }
    case kFrMsgMouseDown:
        Pressed(frame, t, UiArg<kFrMsgMouseDown>(value));
        return;
    case kFrMsgHover:
        // Only a selectable item has a hover background, so others need no redraw.
        if (t->selectable)
            Redraw(frame);
        return;
    case kFrMsgMouseMove:
        // The request repeats with each mouse move until the parent selects the item, as nothing
        // here records that it was already sent.
        if (FrTestStyle(frame, kCtlSelSelectOnHover) && t->selectable && !t->selected)
            FrNotifyParent(frame, kCtlSelNotifyWanted, 0, nullptr);
        return;
    case kFrMsgMouseUp: {
        const auto *m = UiArg<kFrMsgMouseUp>(value);
        // Releasing the button away from the item cancels the activation.
        if (FrTestStyle(frame, kCtlSelActivateOnRelease) && t->selectable && m->button == 0 && m->over)
            FrNotifyParent(frame, kCtlSelNotifyActivated, value, nullptr);
        return;
    }
    case kFrMsgMeasure:
        Measure(frame, t, UiArg<kFrMsgMeasure>(value));
        return;
    case kFrMsgFontChanged:
        TextChanged(frame);
        return;
    case kFrMsgTextDecoded: {
        const auto *d = UiArg<kFrMsgTextDecoded>(value);
        // If the store does not take the decoded text, what is shown has not changed, so there is
        // no redraw and no notification.
        if (!CtlTextStoreTakeDecoded(&t->text, d))
            return;
        TextChanged(frame);
        FrNotifyParent(frame, kCtlSelNotifyDecoded, d->slot, nullptr);
        return;
    }
    case kFrMsgLanguage:
        CtlTextStoreRedecode(&t->text, frame, UiArg<kFrMsgLanguage>(value)->flag);
        return;
    default:
        if (msg->id >= 70 && msg->id <= 82)
            ControlMessage(msg, t, value, out);
        return;
    }
}

}  // namespace

uintptr_t CtlTextSelectableProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<Item>(msg, value, out);
}

uintptr_t Item::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached:
        // The alignment is fixed when the item is attached and later used by both Draw and
        // Measure, so the two lay the text out alike.
        align = (msg->style & kCtlSelSingleLine) ? uint32_t(kFrAlignSingleLine) : 0u;
        // The creation value may hold encoded text; null leaves the item without any.
        if (const auto *encoded = reinterpret_cast<const char16_t *>(*UiArg<kFrMsgAttached>(value)))
            CtlTextStoreSetEncoded(&text, msg->frame, encoded);
        FrRegisterMsg(msg->frame, kFrMsgLanguage);
        return FrDefProc(msg, value, out);
    case kFrMsgDetached:
        return FrDefProc(msg, value, out);
    default:
        break;
    }
    // The frame is copied because, once Handle returns, the item may be gone; only locals are used
    // until FrIsValid has answered.
    const HFrame frame = msg->frame;
    Handle(msg, this, value, out);
    if (!FrIsValid(frame))
        return 0;  // a notification destroyed the item
    return FrDefProc(msg, value, out);
}

uint32_t CtlTextSelectableIsSelectable(HFrame frame) {
    return CtlMsg73Get(frame);
}

void CtlTextSelectableGetText(HFrame frame, CArray<char16_t> *out) {
    ASSERTMSG(out, "CtlTextSelectable: no array for the text");
    if (!out)
        return;
    ArrayTruncate(out, 0);
    // Leaves an empty string in the array in case nothing answers message 75; the item's own
    // answer truncates it again first.
    ArrayPush(out, char16_t(0));
    FrSendMsg(frame, 75, 0, out);
}

void CtlTextSelectableSetNumber(HFrame frame, int32_t number, float width) {
    // The record lives on the stack, which is enough because the handler copies both fields into
    // the item during the send.
    const CtlTextSelectableNumber n{number, width};
    FrSendMsg(frame, 76, reinterpret_cast<uintptr_t>(&n), nullptr);
}

uint32_t CtlTextSelectableCompare(HFrame a, HFrame b) {
    // Sorting a list compares its rows many times over; the two arrays stay
    // between calls (made on first use and kept for the run) so that a
    // comparison allocates nothing.
    struct Texts {
        CArray<char16_t> a{128}, b{128};
    };
    static Texts *texts = new Texts;
    CtlTextSelectableGetText(a, &texts->a);
    CtlTextSelectableGetText(b, &texts->b);
    // Gives 1 only when a sorts after b; equal texts give 0, the same as when a comes first.
    return StrCompareNumeric(texts->a.data, texts->b.data) > 0 ? 1 : 0;
}
