// The push button, which by style is also the check and the radio button:
// clicks on release (or press), label hotkeys from "_", flashing labels.
#include <algorithm>
#include <new>

#include "Base/os/OsInput.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDescribe.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlTextStore.h"
#include "Engine/Controls/CtlInt.h"
#include "Engine/Gr/GrBuild.h"

// The button's own messages that carry a record.
enum CtlBtnMsg : uint32_t {
    // These four ids lie in the 70 to 81 range that OnFrameMessage passes to ControlMessage; an id
    // outside that range would not get there.
    kCtlBtnMsgEncodedText = 76,
    kCtlBtnMsgFlash = 77,
    kCtlBtnMsgPlainText = 78,
    kCtlBtnMsgLabelElements = 79,
};
VD_UI_PAYLOAD(kCtlBtnMsgEncodedText, const char16_t *)
VD_UI_PAYLOAD(kCtlBtnMsgFlash, const float *)
VD_UI_PAYLOAD(kCtlBtnMsgPlainText, const char16_t *)
VD_UI_PAYLOAD(kCtlBtnMsgLabelElements, const FrTextParams *)

namespace {

// A set kFlashPhase means the label is hidden at this moment. kPushed follows the mouse, while
// kChecked outlasts the click.
enum : uint32_t { kChecked = 0x1, kFlashPhase = 0x2, kPushed = 0x4 };
// Separate layers give the masks 0x10 and 0x40, so a flash tick can repaint the label and leave
// the box alone.
constexpr uint32_t kLayerBox = 4, kLayerLabel = 6;
constexpr uint32_t kMaskBox = 1u << kLayerBox, kMaskLabel = 1u << kLayerLabel;
constexpr uint32_t kFlashTimer = 0;

struct Button : CCtlOwnDispatch<Button> {
    static constexpr FrProc kBaseProc = CtlDefProc;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    uint32_t flags = 0;
    CtlTextStore label;
    // An owned duplicate of the caller's handle, closed when message 75 replaces it and when the
    // frame is detached.
    HFrameImageList images = nullptr;
    uint32_t cell = 0;
    // Zero means not flashing. SetFlash and the timer case both read it as the on/off state, so it
    // must stay in step with the timer.
    float flashInterval = 0.0f;
    uint32_t hotkey = 0;  // registered from the label, 0 for none
};

// The shown label, or null while it is not decoded.
const char16_t *Shown(const Button *b) {
    return CtlTextStoreShown(&b->label);
}

bool HasBox(HFrame frame) {
    return FrTestStyle(frame, kCtlBtnCheck | kCtlBtnRadio) && !FrTestStyle(frame, kCtlBtnNoBox);
}

// Asks by message 80 and starts from zeros. ControlMessage has no case for 80, so unless another
// procedure of the frame fills the record, the box has no width, gap or height.
CtlBtnBoxMetrics BoxMetrics(HFrame frame) {
    CtlBtnBoxMetrics m{0.0f, 0.0f, 0.0f};
    FrSendMsg(frame, 80, 0, &m);
    return m;
}

// Undoes exactly the pair of registrations made by AddHotkey. Clearing the field makes a second
// call harmless; the keys from RegisterStyleKeys are not touched.
void RemoveHotkey(HFrame frame, Button *b) {
    if (!b->hotkey)
        return;
    FrRemoveHotkey(frame, b->hotkey, 0);
    FrRemoveHotkey(frame, b->hotkey, kFrKeyPriority | kFrKeyAlt);
    b->hotkey = 0;
}

// Needs the label in its shown form. Without one, or without a marked letter, the old key is still
// removed and the field stays 0.
void AddHotkey(HFrame frame, Button *b) {
    RemoveHotkey(frame, b);
    const char16_t *shown = Shown(b);
    b->hotkey = shown ? CtlBtnLabelHotkey(shown) : 0;
    if (!b->hotkey)
        return;
    FrAddHotkey(frame, b->hotkey, 0);
    FrAddHotkey(frame, b->hotkey, kFrKeyPriority | kFrKeyAlt);
}

// Runs once, from Attach, so a style bit set later registers no key. These keys are independent of
// the label and survive its changes.
void RegisterStyleKeys(HFrame frame) {
    if (FrTestStyle(frame, kCtlBtnEscape))
        FrAddHotkey(frame, kKeyEscape, kFrKeyPriority);
    if (FrTestStyle(frame, kCtlBtnEnter)) {
        FrAddHotkey(frame, kKeyEnter, kFrKeyPriority);
        FrAddHotkey(frame, kKeyPadEnter, kFrKeyPriority);
        FrAddHotkey(frame, kKeySpace, 0);
    }
    if (FrTestStyle(frame, kCtlBtnEnterPlain)) {
        FrAddHotkey(frame, kKeyEnter, 0);
        FrAddHotkey(frame, kKeyPadEnter, 0);
        FrAddHotkey(frame, kKeySpace, 0);
    }
}

// The old key goes at once because it belongs to the old text. The new one can be found only after
// decoding, so AddHotkey runs when kFrMsgTextDecoded arrives.
void SetEncoded(HFrame frame, Button *b, const char16_t *encoded) {
    RemoveHotkey(frame, b);
    CtlTextStoreSetEncoded(&b->label, frame, encoded);
}

void SetPushed(HFrame frame, Button *b, bool pushed) {
    // The early return saves a repaint and a layout pass on each mouse move. It also means the
    // states differ below, so the XOR sets the wanted value.
    if (bool(b->flags & kPushed) == pushed)
        return;
    b->flags ^= kPushed;
    FrInvalidate(frame);
    FrInvalidateLayout(frame);
}

// Tells the parent nothing; Click sends the notifications. Code that sets the state by message 71
// therefore gets no notification back.
void SetChecked(HFrame frame, Button *b, bool checked) {
    if (bool(b->flags & kChecked) == checked)
        return;
    b->flags ^= kChecked;
    FrInvalidate(frame);
    FrInvalidateLayout(frame);
}

bool IsButton(HFrame frame) {
    return frame && FrHasProc(frame, CtlBtnProc);
}

// Unchecks the other radio buttons of the group: back to the group's first
// button (included), then forward to the next group's first (excluded).
void UncheckGroup(HFrame frame) {
    const HFrame parent = FrGetParent(frame);
    // With siblings A (group start), B, C and D (group start), a click on C unchecks B, then A,
    // and stops there. If the clicked button is itself the group start, this loop does not run at
    // all.
    for (HFrame s = frame; !FrTestStyle(s, kCtlBtnGroupStart);) {
        s = FrGetRelative(parent, kFrRelSiblingPrev, s);
        // A sibling that is no button, or the end of the list, also bounds the group. A button
        // without the radio style is passed over but does not end it.
        if (!IsButton(s))
            break;
        if (FrTestStyle(s, kCtlBtnRadio))
            CtlMsg71Set(s, 0);
    }
    for (HFrame s = FrGetRelative(parent, kFrRelSiblingNext, frame); IsButton(s) && !FrTestStyle(s, kCtlBtnGroupStart);
         s = FrGetRelative(parent, kFrRelSiblingNext, s)) {
        if (FrTestStyle(s, kCtlBtnRadio))
            CtlMsg71Set(s, 0);
    }
}

// The shared end of mouse, key and message 70 clicks, so the enabled test here covers them all.
// The state changes before the parent is told, so a parent that asks back reads the new value.
void Click(HFrame frame, Button *b) {
    if (!FrIsEnabled(frame))
        return;
    if (FrTestStyle(frame, kCtlBtnCheck)) {
        SetChecked(frame, b, !(b->flags & kChecked));
        FrNotifyParent(frame, (b->flags & kChecked) ? kCtlNotifyChecked : kCtlNotifyUnchecked, 0, nullptr);
    }
    if (FrTestStyle(frame, kCtlBtnRadio)) {
        // Clicking a radio button that is already checked sends no second checked notification,
        // but the group is still cleared and the click is still reported.
        if (!(b->flags & kChecked)) {
            SetChecked(frame, b, true);
            FrNotifyParent(frame, kCtlNotifyChecked, 0, nullptr);
        }
        // The notification runs the parent's code, which may destroy this frame, so its validity
        // is tested again before the siblings are walked.
        if (FrIsValid(frame))
            UncheckGroup(frame);
    }
    if (FrIsValid(frame))
        FrNotifyParent(frame, kCtlNotifyClicked, 0, nullptr);
}

// A null pointer or a zero interval stops the flashing. The label layer is repainted in either
// case.
void SetFlash(HFrame frame, Button *b, const float *seconds) {
    const bool flashing = b->flashInterval != 0.0f;
    const bool wanted = seconds && *seconds != 0.0f;
    if (flashing != wanted) {
        if (!wanted) {
            FrKillTimer(frame, kFlashTimer);
            b->flashInterval = 0.0f;
            b->flags &= ~kFlashPhase;  // the label shows whenever flashing stops
        } else {
            // The phase bit is clear whenever flashing is off, so this toggle sets it and the
            // label disappears at once. With 0.5 seconds it is hidden for the first half second,
            // then shown for the next.
            b->flags ^= kFlashPhase;
            b->flashInterval = *seconds;
            FrSetTimer(frame, kFlashTimer, b->flashInterval);
        }
    } else if (wanted) {
        b->flashInterval = *seconds;  // taken at the next tick
    }
    FrInvalidateLayers(frame, kMaskLabel);
}

void Measure(HFrame frame, Button *b, const FrMeasureRecord *m) {
    const CtlBtnBoxMetrics box = BoxMetrics(frame);
    const bool hasBox = HasBox(frame);
    const float boxPart = hasBox ? box.width + box.gap : 0.0f;
    FrSize size{0.0f, 0.0f};
    // The size comes from the label, else from the image cell, else from a square of the font
    // height, so a button without content still has a size.
    if (const char16_t *shown = Shown(b)) {
        const float rect[4] = {boxPart, 0.0f, m->width, m->height};
        FrTextMeasure(&size, frame, shown, kFrTextToEnd, rect, hasBox ? 0u : uint32_t(kFrAlignSingleLine), kFrStyleOwn,
                      0, nullptr);
    } else if (b->images) {
        FrImgListGetCellSize(b->images, &size.w, &size.h);
    } else {
        size.w = size.h = FrGetFontHeight(frame);
    }
    static const float kFactors[4] = {1.0f, 3.0f, 4.5f, 6.0f};
    const uint32_t factorIndex = FrTestStyle(frame, kCtlBtnMinWidthMask) >> 20;
    // The minimum width is taken from the content height before the box is counted. At index 2,
    // content 60 wide and 20 high widens to 4.5 * 20 = 90; a box of 16 with a gap of 4 then makes
    // it 110.
    size.w = std::max(size.w, kFactors[factorIndex] * size.h);
    if (hasBox) {
        size.w += box.width + box.gap;
        size.h = std::max(size.h, box.height);
    }
    *m->desired = size;
}

void Draw(HFrame frame, Button *b, const FrDrawParams *p) {
    const CtlBtnBoxMetrics box = BoxMetrics(frame);
    const bool hasBox = HasBox(frame);
    const float h = p->height;
    FrQuadRect image{0.0f, 0.0f, 0.0f, 0.0f};
    // An image list takes precedence over the box. Either one is centred vertically: a box 14 high
    // in a button 30 high spans 8 to 22.
    if (b->images) {
        float cw = 0.0f, ch = 0.0f;
        FrImgListGetCellSize(b->images, &cw, &ch);
        image = {0.0f, h / 2 - ch / 2, cw, h / 2 + ch / 2};
    } else if (hasBox) {
        image = {0.0f, h / 2 - box.height / 2, box.width, h / 2 + box.height / 2};
    }
    if (p->layers & kMaskBox) {
        if (b->images) {
            FrAddImgListImage(frame, &image, b->images, b->cell, kLayerBox, nullptr);
        } else if (hasBox) {
            const float rect[4] = {image.x0, image.y0, image.x1, image.y1};
            FrDrawElement(frame, 1, 0, rect, kLayerBox, nullptr);
        }
    }
    const char16_t *shown = Shown(b);
    if ((p->layers & kMaskLabel) && shown) {
        // The image rectangle is all zeros when there is neither image nor box, so the label then
        // starts at 0. The gap is added only for the box style.
        const float left = (image.x1 - image.x0) + (hasBox ? box.gap : 0.0f);
        const float rect[4] = {left, 0.0f, p->width, p->height};
        // The label goes out as message 79 to the button's own frame and comes back to DrawLabel.
        // A procedure above the button can thus draw it differently, and the flash phase travels
        // along as bit 0 of the control word.
        FrSendTextMsg(frame, 79, shown, kFrTextToEnd, rect, hasBox ? kFrAlignMiddle : kFrAlignMiddle | kFrAlignCentre,
                      2, (b->flags & kFlashPhase) ? 1 : 0, nullptr, nullptr);
    }
}

void DrawLabel(HFrame frame, const FrTextParams *t) {
    if (t->control & 1)
        return;  // the flash phase hides the label
    uint32_t color = 0xFFDCDCDC;
    // The disabled test comes first, so a disabled label stays grey under the mouse.
    if (!FrIsEnabled(frame))
        color = 0xFF808080;
    else if (FrIsMouseOver(frame))
        color = 0xFFFFFFFF;
    FrAddText(frame, t->text, t->length, t->rect, t->align, kFrStyleOwn, t->textFlags, color, t->info, t->models,
              kLayerLabel);
}

void DrawBackground(HFrame frame, const Button *b, const FrElementParams *e) {
    uint32_t color = 0xFF404040;
    // Checked or pushed wins over hover, so the hover colour appears only on a button in neither
    // state.
    if (b->flags & (kChecked | kPushed))
        color = 0xFF8080FF;
    else if (FrIsMouseOver(frame))
        color = 0xFF808080;
    HGrMaterial material = GrBuildColorMaterial(color, kCtlColorMaterialFlags, 0);
    const FrQuadRect rect{e->rect[0] + 1.0f, e->rect[1] + 1.0f, e->rect[2] - 1.0f, e->rect[3] - 1.0f};
    const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
    FrAddImage(frame, &rect, material, &size, &origin, e->layer, static_cast<HGrModel *>(e->out));
    // The material is built anew for each draw, so its handle must be closed here or every repaint
    // would leave one open.
    HandleClose(HandleOf(material));
}

// The create value leads to the encoded label; null leaves the button without one until a text
// message arrives.
void Attach(HFrame frame, Button *b, uintptr_t value) {
    const auto *encoded = reinterpret_cast<const char16_t *>(*UiArg<kFrMsgAttached>(value));
    if (encoded)
        SetEncoded(frame, b, encoded);
    FrRegisterMsg(frame, kFrMsgLanguage);
    RegisterStyleKeys(frame);
}

// The control messages 70 to 81.
void ControlMessage(const FrameMsg *msg, Button *b, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case 70:
        // While the mouse holds the button down, a click by message is dropped, since the release
        // may still produce one.
        if (!(b->flags & kPushed))
            Click(frame, b);
        break;
    // Does not clear the radio group either. That lets UncheckGroup send this message to its
    // siblings without starting another round.
    case 71:
        SetChecked(frame, b, value != 0);
        break;
    case 72:
        ASSERTMSG(out, "CtlBtn: null out pointer");
        if (out)
            *static_cast<uint32_t *>(out) = (b->flags & kChecked) ? 1 : 0;
        break;
    case 73:
        ASSERTMSG(out, "CtlBtn: null out pointer");
        if (out)
            *static_cast<uint32_t *>(out) = (b->flags & kPushed) ? 1 : 0;
        break;
    case 74:
        b->cell = uint32_t(value);
        // One cell size holds for the whole list, so a new cell needs a repaint but no new
        // measuring.
        FrInvalidateLayers(frame, kMaskBox);
        break;
    case 75: {
        auto list = reinterpret_cast<HFrameImageList>(value);
        // The new handle is duplicated before the old one is closed, so passing the list already
        // held works. The caller keeps its own handle, and null removes the images.
        HFrameImageList own = list ? HandleAs<HFrameImageList>(HandleDuplicate(HandleOf(list))) : nullptr;
        if (b->images)
            HandleClose(HandleOf(b->images));
        b->images = own;
        FrInvalidateLayers(frame, kMaskBox);
        FrInvalidateSize(frame);
        break;
    }
    case kCtlBtnMsgEncodedText: {
        const auto *encoded = UiArg<kCtlBtnMsgEncodedText>(value);
        ASSERTMSG(encoded, "CtlBtn: null label");
        if (encoded)
            SetEncoded(frame, b, encoded);
        break;
    }
    case kCtlBtnMsgFlash:
        SetFlash(frame, b, UiArg<kCtlBtnMsgFlash>(value));
        break;
    case kCtlBtnMsgPlainText: {
        const auto *plain = UiArg<kCtlBtnMsgPlainText>(value);
        ASSERTMSG(plain, "CtlBtn: null label");
        if (!plain)
            break;
        // Plain text needs no decoding, so the old key is removed, the text replaced and the new
        // key registered in one go, with no wait for kFrMsgTextDecoded.
        RemoveHotkey(frame, b);
        CtlTextStoreSetPlain(&b->label, plain);
        FrInvalidateLayers(frame, kMaskLabel);
        FrInvalidateSize(frame);
        AddHotkey(frame, b);
        break;
    }
    case kCtlBtnMsgLabelElements:
        DrawLabel(frame, UiArg<kCtlBtnMsgLabelElements>(value));
        break;
    case 81:
        // Appends to the array without emptying it first. A label that is not decoded yet adds
        // just the terminating zero.
        if (auto *text = static_cast<CArray<char16_t> *>(out)) {
            const char16_t *shown = Shown(b);
            for (const char16_t *c = shown; c && *c; ++c)
                ArrayPush(text, *c);
            ArrayPush(text, char16_t(0));
        }
        break;
    default:
        break;
    }
}

}  // namespace

// Only the first underscore counts: "E_xit" gives 'X' (88), "Save" gives 0. An underscore at the
// very end is followed by the terminator, which is in no range, so it gives 0 too.
uint32_t CtlBtnLabelHotkey(const char16_t *label) {
    ASSERTMSG(label, "CtlBtn: null label");
    const char16_t *u = label;
    while (*u && *u != u'_')
        ++u;
    if (!*u)
        return 0;
    uint32_t c = u[1];
    struct Range {
        uint32_t first, last;
    };
    // Both ends of each range are inclusive. A character outside them all, such as a space after
    // the underscore, means no hotkey, and no later underscore is tried.
    static const Range kLetters[] = {
        {'0', '9'},     {'A', 'Z'},       {'a', 'z'},       {192, 383},       {913, 1119},
        {12593, 12686}, {0xAC00, 0xD7A3}, {12549, 12585},   {12353, 12436},   {12449, 12542},
        {19968, 40869}, {0xF900, 64106},  {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
    };
    const bool letter = std::any_of(std::begin(kLetters), std::end(kLetters),
                                    [c](const Range &r) { return c >= r.first && c <= r.last; });
    if (!letter)
        return 0;
    // Only a to z are folded to capitals; a letter from any other range is returned as written.
    if (c >= 'a' && c <= 'z')
        c -= 'a' - 'A';
    return c;
}

uintptr_t CtlBtnProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<Button>(msg, value, out);
}

uintptr_t Button::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    Button *b = this;
    switch (msg->id) {
    case kFrMsgAttached:
        Attach(frame, b, value);
        break;
    case kFrMsgDetached:
        if (images)
            HandleClose(HandleOf(images));
        break;
    case kFrMsgDrawElement: {
        const auto *e = UiArg<kFrMsgDrawElement>(value);
        // Kind 0 is the background. Returning here keeps the message from the default procedure.
        if (e->kind == 0) {
            DrawBackground(frame, b, e);
            return 0;
        }
        break;
    }
    case kFrMsgDraw:
        Draw(frame, b, UiArg<kFrMsgDraw>(value));
        break;
    case kFrMsgEnableChanged:
    case kFrMsgFocus:
    case kFrMsgShowChanged:
    case kFrMsgHover:
        FrInvalidate(frame);
        break;
    case kFrMsgInsets: {
        auto *insets = static_cast<FrInsets *>(out);
        ASSERTMSG(insets, "CtlBtn: null out pointer");
        if (insets)
            *insets = {4.0f, 4.0f, 4.0f, 4.0f};
        return 0;
    }
    case kFrMsgKeyDown:
        Click(frame, b);
        break;
    case kFrMsgMouseDown: {
        const auto *m = UiArg<kFrMsgMouseDown>(value);
        if (m->button == 0) {
            if (FrIsEnabled(frame))
                SetPushed(frame, b, true);
            // With this style the click comes at the press. Click makes its own enabled test, so
            // none is needed here.
            if (FrTestStyle(frame, kCtlBtnClickOnPress))
                Click(frame, b);
        }
        break;
    }
    case kFrMsgMouseMove: {
        const auto *m = UiArg<kFrMsgMouseMove>(value);
        // While the mouse is captured, the pushed look follows the pointer: dragging off pops the
        // button up, dragging back pushes it down again.
        if (m->captured & 1)
            SetPushed(frame, b, m->over != 0);
        break;
    }
    case kFrMsgMouseUp: {
        const auto *m = UiArg<kFrMsgMouseUp>(value);
        // A release counts only if the button is still pushed. The flag is cleared before Click
        // because the click can run code that destroys the frame, and because message 70 is
        // ignored while it is set.
        if (m->button == 0 && (b->flags & kPushed)) {
            SetPushed(frame, b, false);
            if (m->over && !FrTestStyle(frame, kCtlBtnClickOnPress))
                Click(frame, b);
        }
        break;
    }
    case kFrMsgMeasure:
        Measure(frame, b, UiArg<kFrMsgMeasure>(value));
        break;
    case kFrMsgFontChanged:
        FrInvalidateLayers(frame, kMaskBox | kMaskLabel);
        FrInvalidateSize(frame);
        break;
    case kFrMsgTextDecoded: {
        // A text the store does not take leaves the label, the size and the hotkey as they are.
        if (!CtlTextStoreTakeDecoded(&b->label, UiArg<kFrMsgTextDecoded>(value)))
            break;
        FrInvalidateLayers(frame, kMaskLabel);
        FrInvalidateSize(frame);
        AddHotkey(frame, b);
        break;
    }
    case kFrMsgTimer:
        // Each tick arms the next one with the current interval, which is how a changed interval
        // takes effect. The zero test ignores a tick that arrives after flashing was stopped.
        if (UiArg<kFrMsgTimer>(value)->id == kFlashTimer && b->flashInterval != 0.0f) {
            b->flags ^= kFlashPhase;
            FrSetTimer(frame, kFlashTimer, b->flashInterval);
            FrInvalidateLayers(frame, kMaskLabel);
        }
        break;
    case kFrMsgLanguage:
        // Without a decoded label no hotkey is registered.
        if (!CtlTextStoreIsPlain(&b->label))
            RemoveHotkey(frame, b);
        CtlTextStoreRedecode(&b->label, frame, 0);
        break;
    default:
        if (msg->id >= 70 && msg->id <= 81)
            ControlMessage(msg, b, value, out);
        break;
    }
    return FrDefProc(msg, value, out);
}

void CtlBtnSetText(HFrame frame, const char16_t *encoded) {
    ASSERTMSG(frame, "CtlBtn: null frame");
    ASSERTMSG(encoded, "CtlBtn: null label");
    FrSendMsg(frame, 76, reinterpret_cast<uintptr_t>(encoded), nullptr);
}

// A frame without a button object leaves the array empty, without even a terminator. A button
// whose label is not decoded gives an array holding just the zero.
void CtlBtnGetText(HFrame frame, CArray<char16_t> *out) {
    ASSERTMSG(out, "CtlBtn: no array for the label");
    if (!out)
        return;
    ArrayTruncate(out, 0);
    // Read from the button's own object, not by its message 81: a procedure
    // above the button may own that number for something else (a start
    // menu icon makes its drag picture on it), and a description of the
    // frame must change nothing in it.
    const Button *b = CtlInstanceOf<Button>(frame);
    if (!b)
        return;
    for (const char16_t *c = Shown(b); c && *c; ++c)
        ArrayPush(out, *c);
    ArrayPush(out, char16_t(0));
}

void CtlBtnSetPlainText(HFrame frame, const char16_t *text) {
    ASSERTMSG(frame, "CtlBtn: null frame");
    ASSERTMSG(text, "CtlBtn: null label");
    FrSendMsg(frame, 78, reinterpret_cast<uintptr_t>(text), nullptr);
}
