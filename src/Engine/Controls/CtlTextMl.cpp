// Markup text control: an encoded text decoded by the text system and laid
// out by the markup engine in four passes (measure, arrange, draw, link
// collection). Ordinary runs are drawn on layer 6; images become image
// children and links text-button children, all rebuilt by every arrange.
#include <new>

#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlDisplayInt.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlTextMlInt.h"

// The multi-line text's own messages that carry a record.
enum CtlTextMlMsg : uint32_t {
    // Messages 70, 72, 73, 75, 78 and 79 are handled in Handle under their bare numbers, because
    // their value is a plain word or goes unused. A new message must keep clear of those numbers
    // too.
    kCtlTextMlMsgLinkText = 71,
    kCtlTextMlMsgLinkColour = 74,
    kCtlTextMlMsgHoverColour = 76,
    kCtlTextMlMsgTextColour = 77,
    kCtlTextMlMsgEncoded = 81,
    kCtlTextMlMsgImages = 82,
};
VD_UI_PAYLOAD(kCtlTextMlMsgLinkText, const CtlTextMlLinkQuery *)
VD_UI_PAYLOAD(kCtlTextMlMsgLinkColour, const uint32_t *)
VD_UI_PAYLOAD(kCtlTextMlMsgHoverColour, const uint32_t *)
VD_UI_PAYLOAD(kCtlTextMlMsgTextColour, const uint32_t *)
VD_UI_PAYLOAD(kCtlTextMlMsgEncoded, const char16_t *)
VD_UI_PAYLOAD(kCtlTextMlMsgImages, const CtlTextMlImages *)

using ctl_display::Release;
using ctl_display::Second;

namespace {

// FrAddText takes the layer's number while the draw message and the invalidation use its bit, here
// 1 << 6 = 64. Deriving the mask from the number keeps the two in step.
constexpr uint32_t kTextMlLayerText = 6;
constexpr uint32_t kTextMlMaskText = 1u << kTextMlLayerText;
// The mark is an index, so 0 cannot stand for "none"; the tests for a decoded text go by the sign.
constexpr int32_t kMarkNone = -1;
// Ids are shared by many children: they tell the kind, and the frame's user data tells which link.
// kFrMsgNotifyChild and CopyLinkText rely on both.
constexpr uint32_t kChildImage = 0, kChildLinkImage = 1, kChildLinkButton = 2;
constexpr uint32_t kLinkImageMouseFlags = 17;  // left button and hover
constexpr uint32_t kNotifyLinks = 6, kNotifyLink = 7, kNotifyEdit = 8, kNotifyDecoded = 9;

// The text answers its own messages and passes nothing on.
struct CtlTextMlObject : CCtlOwnDispatch<CtlTextMlObject> {
    static constexpr bool kPassesOnWithoutObject = false;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    // The encoded text and terminator, then the decoded text and terminator.
    CArray<char16_t> text{128};
    // It equals the length of the encoded part with its terminator: for the encoded text "ab" the
    // array holds a, b, 0 and the mark is 3. It stays kMarkNone while a request is unanswered.
    int32_t mark = kMarkNone;  // where the decoded text begins
    // Set by message 78. Non-zero lets the parent edit each decoded text before it is shown, and
    // makes message 70 work.
    uint32_t editNotify = 0;
    // The values follow MarkupStyle's field order. Each walk starts from this style, and messages
    // 74 to 77 and 79 change it; linkActive stays 0 so that only an open "<a" makes a run a link.
    MarkupStyle base{0, kCtlTextBtnColor, 0x100, kCtlTextBtnOverColor, 0, 0, kFrStyleOwn, 0, 0};
    // Each entry's text is a heap copy owned by this array and must go through FreeLinks;
    // truncating alone would leak it.
    CArray<CtlTextMlLink> links{32};
    // The position in the array is the n of "<img=n". Each entry holds a handle that ReleaseImages
    // gives back.
    CArray<HGrMaterial> images{8};
};

// The pointer leads into the text array, so it must not be kept across anything that may set,
// decode or edit the text.
const char16_t *Decoded(const CtlTextMlObject *t) {
    if (t->mark < 0 || uint32_t(t->mark) >= t->text.count)
        return nullptr;
    return t->text.data + t->mark;
}

// Index just past the first terminator (the end of the encoded text).
uint32_t EncodedEnd(const CtlTextMlObject *t) {
    for (uint32_t i = 0; i < t->text.count; ++i) {
        if (t->text.data[i] == 0)
            return i + 1;
    }
    // Without a terminator the whole array counts as encoded, and an empty array gives 0.
    return t->text.count;
}

// A terminator is pushed even for a null or empty string, so the array always ends as a readable
// string. The source must not lie inside the same array, since a push may move its storage.
void Append(CArray<char16_t> *array, const char16_t *s) {
    for (; s && *s; ++s)
        ArrayPush(array, *s);
    ArrayPush(array, char16_t(0));
}

// The decoder may answer during the request and the answer grows the
// array, so it reads a copy of the encoded text.
void RequestDecode(const CtlTextMlObject *t, uint32_t slot) {
    CArray<char16_t> copy(t->text);
    // Count is 0 only when no text was ever set; an empty text still holds its terminator and is
    // sent to the decoder. Callers reset the mark and cut off the old decoded text first, because
    // the answer may already be in place when this returns.
    if (copy.count)
        FrDecodeText(t->frame, copy.data, slot);
}

void ReleaseImages(CtlTextMlObject *t) {
    while (t->images.count) {
        HGrMaterial m = ArrayPop(&t->images);
        Release(&m);
    }
}

// The list given to the parent with kNotifyLinks points at these copies, so it ends with the next
// collection or the detach.
void FreeLinks(CtlTextMlObject *t) {
    for (CtlTextMlLink &l : t->links)
        MemFree(const_cast<char16_t *>(l.text));
    ArrayTruncate(&t->links, 0);
}

// All three are needed: the layout rebuilds the link and image children, the size is measured
// again, and the text layer is drawn again.
void TextMlChanged(HFrame frame) {
    FrInvalidateLayout(frame);
    FrInvalidateSize(frame);
    FrInvalidateLayers(frame, kTextMlMaskText);
}

// ---------------------------------------------------------------------------
// The passes
// ---------------------------------------------------------------------------
enum PassKind : uint32_t { kPassMeasure, kPassArrange, kPassDraw, kPassLinks };

// Lives on RunPass's stack and reaches the callbacks as the walk's user pointer, so no callback
// may keep it.
struct PassContext {
    CtlTextMlObject *t;
    PassKind kind;
    uint32_t style;  // the control frame's style bits
};

uint32_t Align(const PassContext *c) {
    return (c->style & kCtlTextMlSingleLine) ? uint32_t(kFrAlignSingleLine) : 0u;
}

// Markup colours come from outside and may lack an alpha byte (a decimal
// or "0x" RGB value), which the frame text functions refuse: such a colour
// is taken as opaque. 0 stays 0, the text style's own colour.
uint32_t Opaque(uint32_t colour) {
    // 0x0000FF00 becomes 0xFF00FF00, while 0x80FF0000 already has an alpha and stays. Hence "<c=0"
    // gives the style's own colour, and black has to be written "#000000", which the parser makes
    // 0xFF000000.
    return colour && !(colour >> 24) ? colour | 0xFF000000u : colour;
}

// Lays the run out with the frame text functions: bounds into the run
// extents, the consumed count into the placed count, and the pen.
void Lay(const PassContext *c, const MarkupStyle *style, const float *rect, float *pen, float *extents, uint32_t *count,
         const char16_t *text, bool draw, CArray<FrTextLine> *lines) {
    // Starting from 0 means that a layout which reports nothing consumed counts as nothing placed.
    uint32_t consumed = 0;
    FrTextInfo info{kFrTextInfoBounds | kFrTextInfoConsumed | kFrTextInfoPen | (lines ? kFrTextInfoLines : 0u), extents,
                    &consumed, lines, pen};
    // Both branches use the same rectangle, alignment, style and flags. The walk decides on line
    // ends and image columns from the results, so a difference here would make the drawn text part
    // from the arranged children.
    if (draw) {
        FrAddText(c->t->frame, text, int32_t(*count), rect, Align(c), style->textStyle, style->textFlags,
                  Opaque(style->textColour), &info, nullptr, kTextMlLayerText);
    } else {
        FrSize size;
        FrTextMeasure(&size, c->t->frame, text, int32_t(*count), rect, Align(c), style->textStyle, style->textFlags,
                      &info);
    }
    *count = consumed < *count ? consumed : *count;
}

// Makes one button for each laid-out line of the link, so a link wrapped over two lines becomes
// two buttons with the same link id. The run is only measured here, which still moves the pen for
// what follows.
void LinkButtons(const PassContext *c, const MarkupStyle *style, const float *rect, float *pen, float *extents,
                 uint32_t *count, const char16_t *text) {
    CArray<FrTextLine> lines{8};
    Lay(c, style, rect, pen, extents, count, text, false, &lines);
    const HFrame frame = c->t->frame;
    for (const FrTextLine &line : lines) {
        const uint32_t buttonStyle = (c->style & kCtlTextMlLinkClickOnPress) ? kCtlTextBtnClickOnPress : 0;
        const HFrame button = FrCreate(frame, buttonStyle, kChildLinkButton, CtlTextBtnProc, 0, nullptr);
        // The id goes through an unsigned word; -1, a link without a value, comes back unchanged
        // when CopyLinkText casts it to int32_t.
        FrSetUserData(button, uint32_t(style->linkId));
        CtlTextBtnSetPlainText(button, line.start, line.drawn);
        const uint32_t colour = Opaque(style->linkColour), hover = Opaque(style->hoverColour);
        CtlMsg75Set(button, reinterpret_cast<uintptr_t>(&colour));
        CtlMsg77Set(button, reinterpret_cast<uintptr_t>(&hover));
        CtlTextBtnSetTextFlags(button, style->linkTextFlags);
        const FrPoint at{line.rect[0], line.rect[1]};
        FrSetPos(button, &at);
    }
}

void TextRun(const MarkupStyle *style, const float *rect, float *pen, float *extents, uint32_t *count,
             const char16_t *text, void *user) {
    const auto *c = static_cast<const PassContext *>(user);
    ASSERT(style && rect && pen && extents && count && text && c);
    ASSERTMSG(pen[1] <= 0, "CtlTextMl: the pen is above the run");
    // Reported links take no room and count as placed (the link collection
    // is what reports them).
    if (style->linkActive && (c->style & kCtlTextMlReportLinks) && c->kind != kPassLinks)
        return;
    switch (c->kind) {
    case kPassMeasure:
        Lay(c, style, rect, pen, extents, count, text, false, nullptr);
        return;
    case kPassArrange:
        // Ordinary runs place nothing in this pass but are still laid out, because the links and
        // images after them depend on the pen.
        if (style->linkActive)
            LinkButtons(c, style, rect, pen, extents, count, text);
        else
            Lay(c, style, rect, pen, extents, count, text, false, nullptr);
        return;
    case kPassDraw:
        // A link run is measured but not drawn: its buttons show the text, and drawing it here
        // would put it on screen twice.
        Lay(c, style, rect, pen, extents, count, text, !style->linkActive, nullptr);
        return;
    case kPassLinks:
        // Pen, extents and count are left alone, so each run counts as placed in full and the walk
        // reaches the end of the text. "<a=5>one <b>two</b></a>" gives two entries, "one " and
        // "two", both with id 5.
        if (style->linkActive) {
            // The run is a slice of the decoded text without a terminator of its own, hence the
            // extra character.
            char16_t *copy = static_cast<char16_t *>(MEM_ALLOC((size_t(*count) + 1) * sizeof(char16_t), 0));
            MemCopy(copy, text, size_t(*count) * sizeof(char16_t));
            copy[*count] = 0;
            ArrayPush(&c->t->links, CtlTextMlLink{style->linkId, copy});
        }
        return;
    }
}

void ImageChild(const MarkupStyle *style, HGrMaterial material, const FrPoint *position, const FrSize *size,
                const FrSize *art, const FrPoint *viewPos, const FrSize *viewSize, void *user) {
    const auto *c = static_cast<const PassContext *>(user);
    ASSERT(material && c);
    const HFrame frame = c->t->frame;
    // The id depends on the link state, since only a link image may have its notification passed
    // on as a link.
    const HFrame child = FrCreate(frame, 0, style->linkActive ? kChildLinkImage : kChildImage, CtlImgProc, 0, nullptr);
    if (style->linkActive) {
        FrSetMouseFlags(child, kLinkImageMouseFlags, 0);
        FrSetUserData(child, uint32_t(style->linkId));
    } else {
        FrSetMouseFlags(child, 0, 0xFFFFFFFFu);
    }
    // Scale and offset are fractions of the artwork: with art 64 by 64, a view of 32 by 32 at (32,
    // 0) gives scale 0.5, 0.5 and offset 0.5, 0. The art size must not be zero; MarkupTagImage
    // refuses that for tags.
    const CtlImgImage image{material,
                            {viewSize->w / art->w, viewSize->h / art->h},
                            {viewPos->x / art->w, viewPos->y / art->h},
                            {size->w, size->h}};
    // This 72 belongs to the image control and has nothing to do with the text's own message 72.
    FrSendMsg(child, 72, reinterpret_cast<uintptr_t>(&image), nullptr);
    FrSetRect(child, position, size);
}

void RunPass(CtlTextMlObject *t, PassKind kind, uint32_t style, const float *layout, float *extents) {
    const char16_t *decoded = Decoded(t);
    // With no decoded text no callback runs and the extents are not written, so the caller must
    // have set them.
    if (!decoded)
        return;
    PassContext c{t, kind, style};
    // The decoded text is terminated by Append, which is why no length is needed. Only the arrange
    // pass places images; the others still reserve their room.
    MarkupPass pass{FrGetFontHeight(t->frame),
                    extents,
                    decoded,
                    kStrUnbounded,
                    t->images.data,
                    t->images.count,
                    kind == kPassArrange ? ImageChild : nullptr,
                    TextRun,
                    &c};
    CtlTextMl::Markup(&t->base, layout, &pass);
}

void CollectLinks(CtlTextMlObject *t, uint32_t style) {
    FreeLinks(t);
    // An empty layout will do, because the link pass lays nothing out.
    const float none[4] = {0, 0, 0, 0};
    RunPass(t, kPassLinks, style, none, nullptr);
    const CtlTextMlLinkList list{t->links.count ? t->links.data : nullptr, t->links.count};
    // Notifying comes last: the parent may destroy the frame in response, and the object must not
    // be touched afterwards.
    FrNotifyParent(t->frame, kNotifyLinks, reinterpret_cast<uintptr_t>(&list), nullptr);
}

// Setting a text drops the images of message 82 unless they came with it.
void SetText(CtlTextMlObject *t, const char16_t *encoded, bool keepImages = false) {
    if (!keepImages)
        ReleaseImages(t);
    // The old text goes first, so the new one must not point into this array. The frame is not
    // invalidated here; that happens when the answer reaches TakeDecoded.
    ArrayTruncate(&t->text, 0);
    Append(&t->text, encoded);
    t->mark = kMarkNone;
    RequestDecode(t, 0);
}

void TakeDecoded(const FrameMsg *msg, CtlTextMlObject *t, const FrTextDecodedMsg *d) {
    const HFrame frame = msg->frame;
    ArrayTruncate(&t->text, EncodedEnd(t));  // a late answer replaces an earlier one
    t->mark = int32_t(t->text.count);
    Append(&t->text, d->text);
    if (t->editNotify) {
        // The parent gets a copy that it may change or empty. Whatever it leaves in the array must
        // still end with a terminator, since Append reads up to one.
        CArray<char16_t> edit{128};
        Append(&edit, t->text.data + t->mark);
        FrNotifyParent(frame, kNotifyEdit, 0, &edit);
        // The parent may have destroyed the frame during the notification, and the object with it.
        if (!FrIsValid(frame))
            return;
        ArrayTruncate(&t->text, uint32_t(t->mark));
        Append(&t->text, edit.count ? edit.data : nullptr);
    }
    TextMlChanged(frame);
    FrNotifyParent(frame, kNotifyDecoded, d->slot, nullptr);
    // The decoded notification can destroy the frame as well, so validity is tested again before
    // the object is used.
    if (FrIsValid(frame) && FrTestStyle(frame, kCtlTextMlReportLinks))
        CollectLinks(t, msg->style);
}

void CopyLinkText(const FrameMsg *msg, const CtlTextMlLinkQuery *q, char16_t *buffer) {
    ASSERTMSG(q && buffer, "CtlTextMl: message 71 without a query or a buffer");
    if (!q || !buffer)
        return;
    // A size of 0 leaves the buffer untouched; otherwise it holds an empty string even if no
    // button matches, as before the first arrange.
    if (q->size)
        buffer[0] = 0;
    char16_t *at = buffer;
    uint32_t left = q->size;
    // Stops at one free character, which the terminator needs. With size 8 and buttons "Old " and
    // "Map", the first leaves 4 characters and the second fills them with "Map" and its
    // terminator.
    for (HFrame child = FrGetRelative(msg->frame, kFrRelSiblingFirst, 0); child && left > 1;
         child = FrGetRelative(msg->frame, kFrRelSiblingNext, child)) {
        if (FrGetChildId(child) != int32_t(kChildLinkButton) || int32_t(FrGetUserData(child)) != q->linkId)
            continue;
        CtlTextBtnGetText(child, at, left);
        const uint32_t n = StrLenW(at);
        at += n;
        left -= n;
    }
}

void SetWord(HFrame frame, uint32_t *field, uint32_t value) {
    // An unchanged value must not cost a new layout, which would destroy and recreate the
    // children.
    if (*field == value)
        return;
    *field = value;
    TextMlChanged(frame);
}

template <CtlTextMlMsg Id>
uint32_t TextMlReadWord(uintptr_t value) {
    ASSERTMSG(value, "CtlTextMl: null value pointer");
    return value ? *UiArg<Id>(value) : 0;
}

void Handle(const FrameMsg *msg, CtlTextMlObject *t, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case 70:
        // Decodes the same encoded text again so that the parent can edit it afresh. Nothing is
        // done while no decoded text is there, because a pending answer will go to the parent
        // anyway.
        if (t->editNotify && Decoded(t) && t->text.count) {
            ArrayTruncate(&t->text, uint32_t(t->mark));
            t->mark = kMarkNone;
            RequestDecode(t, 0);
        }
        return;
    case kCtlTextMlMsgLinkText:
        CopyLinkText(msg, UiArg<kCtlTextMlMsgLinkText>(value), static_cast<char16_t *>(out));
        return;
    case 72:
    case 73: {
        ASSERTMSG(out, "CtlTextMl: no array for the text");
        if (!out)
            return;
        auto *array = static_cast<CArray<char16_t> *>(out);
        // Both messages append to the caller's array and do not empty it; CtlTextMlGetText and
        // CtlTextMlGetRawText do that beforehand.
        if (msg->id == 72) {
            Append(array, Decoded(t));
        } else {
            // The mark ends the encoded part with its terminator. Without a decoded text the whole
            // array is encoded, and if it is empty a lone terminator is given.
            const uint32_t end = t->mark >= 0 ? uint32_t(t->mark) : t->text.count;
            for (uint32_t i = 0; i < end; ++i)
                ArrayPush(array, t->text.data[i]);
            if (!end)
                ArrayPush(array, char16_t(0));
        }
        return;
    }
    case kCtlTextMlMsgLinkColour:
        SetWord(frame, &t->base.linkColour, TextMlReadWord<kCtlTextMlMsgLinkColour>(value));
        return;
    case 75:
        SetWord(frame, &t->base.linkTextFlags, uint32_t(value));
        return;
    case kCtlTextMlMsgHoverColour:
        SetWord(frame, &t->base.hoverColour, TextMlReadWord<kCtlTextMlMsgHoverColour>(value));
        return;
    case kCtlTextMlMsgTextColour:
        SetWord(frame, &t->base.textColour, TextMlReadWord<kCtlTextMlMsgTextColour>(value));
        return;
    case 78:
        // Takes effect with the next answer of the decoder; the text shown now stays.
        t->editNotify = uint32_t(value);
        return;
    case 79:
        SetWord(frame, &t->base.textFlags, uint32_t(value));
        return;
    case kCtlTextMlMsgEncoded:
        ASSERTMSG(value, "CtlTextMl: null encoded text");
        if (value)
            SetText(t, UiArg<kCtlTextMlMsgEncoded>(value));
        return;
    case kCtlTextMlMsgImages: {
        const auto *m = UiArg<kCtlTextMlMsgImages>(value);
        ASSERTMSG(m && m->text, "CtlTextMl: message 82 without a text");
        ASSERTMSG(!m || !m->count || m->names, "CtlTextMl: image names missing");
        if (!m || !m->text || (m->count && !m->names))
            return;
        ReleaseImages(t);
        for (uint32_t i = 0; i < m->count; ++i) {
            ASSERTMSG(m->names[i], "CtlTextMl: a null image name");
            // A null name still takes a slot, so that later names keep the index the markup uses
            // for them.
            ArrayPush(&t->images, m->names[i] ? CtlTextMlMakeImageMaterial(m->names[i]) : HGrMaterial{});
        }
        // The flag keeps SetText from releasing the images made just above.
        SetText(t, m->text, true);
        return;
    }
    case kFrMsgDraw: {
        const auto *p = UiArg<kFrMsgDraw>(value);
        if (!(p->layers & kTextMlMaskText))
            return;
        const float rect[4] = {0, 0, p->width, p->height};
        RunPass(t, kPassDraw, msg->style, rect, nullptr);
        return;
    }
    case kFrMsgNotifyChild: {
        const auto *n = UiArg<kFrMsgNotifyChild>(value);
        // A link image reports itself by a check and a link button by a click; the parent sees the
        // same notification for both, with the link id as value.
        if ((n->childId == kChildLinkImage && n->code == kCtlNotifyChecked) ||
            (n->childId == kChildLinkButton && n->code == kCtlNotifyClicked))
            FrNotifyParent(frame, kNotifyLink, FrGetUserData(n->sender), n->out);
        return;
    }
    case kFrMsgArranged: {
        // Must come before the pass, which creates a full new set of children. While a decode is
        // pending the children simply go.
        FrDestroyChildren(frame);
        const auto *a = UiArg<kFrMsgArranged>(value);
        const float rect[4] = {0, 0, a->clientWidth, a->clientHeight};
        RunPass(t, kPassArrange, msg->style, rect, nullptr);
        return;
    }
    case kFrMsgMeasure: {
        const auto *r = UiArg<kFrMsgMeasure>(value);
        *r->desired = FrSize{0, 0};
        if (!Decoded(t))
            return;
        const float rect[4] = {0, 0, r->width, r->height};
        float extents[4] = {0, 0, 0, 0};
        RunPass(t, kPassMeasure, msg->style, rect, extents);
        // Extents {0, 40, 120, 100} give a desired size of 120 by 60. A walk that placed nothing
        // leaves zeros.
        ASSERT(extents[0] <= extents[2] && extents[1] <= extents[3]);
        *r->desired = FrSize{extents[2] - extents[0], extents[3] - extents[1]};
        return;
    }
    case kFrMsgFontChanged:
        FrInvalidateSize(frame);
        FrInvalidateLayers(frame, kTextMlMaskText);
        return;
    case kFrMsgTextDecoded:
        TakeDecoded(msg, t, UiArg<kFrMsgTextDecoded>(value));
        return;
    case kFrMsgLanguage: {
        const auto *l = UiArg<kFrMsgLanguage>(value);
        if (!t->text.count || t->mark == 0)
            return;
        // Only the decoded part is dropped. If a decode is still pending the array holds just the
        // encoded text, and it is requested again with the new flag.
        if (t->mark > 0)
            ArrayTruncate(&t->text, uint32_t(t->mark));
        t->mark = kMarkNone;
        RequestDecode(t, l->flag);
        return;
    }
    default:
        return;
    }
}

}  // namespace

uintptr_t CtlTextMlProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<CtlTextMlObject>(msg, value, out);
}

uintptr_t CtlTextMlObject::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached:
        FrRegisterMsg(msg->frame, kFrMsgLanguage);
        // The value points at a word that holds the address of the encoded text, or 0 for a
        // control created without one.
        if (const auto *encoded = reinterpret_cast<const char16_t *>(*UiArg<kFrMsgAttached>(value)))
            SetText(this, encoded);
        return 0;
    case kFrMsgDetached:
        ReleaseImages(this);
        FreeLinks(this);
        return 0;
    default:
        Handle(msg, this, value, out);
        return 0;
    }
}

void CtlTextMlSetText(HFrame frame, const char16_t *encoded) {
    ASSERTMSG(encoded, "CtlTextMl: null encoded text");
    if (encoded)
        FrSendMsg(frame, 81, reinterpret_cast<uintptr_t>(encoded), nullptr);
}

void CtlTextMlGetText(HFrame frame, CArray<char16_t> *out) {
    ASSERTMSG(out, "CtlTextMl: no array for the text");
    if (!out)
        return;
    // Message 72 appends, so the old content has to go first.
    ArrayTruncate(out, 0);
    FrSendMsg(frame, 72, 0, out);
}

void CtlTextMlGetRawText(HFrame frame, CArray<char16_t> *out) {
    ASSERTMSG(out, "CtlTextMl: no array for the text");
    if (!out)
        return;
    ArrayTruncate(out, 0);
    FrSendMsg(frame, 73, 0, out);
}

void CtlTextMlGetLinkText(HFrame frame, int32_t linkId, char16_t *buffer, uint32_t size) {
    // The size counts characters including the terminator. The query lives only for the length of
    // the send.
    const CtlTextMlLinkQuery query{linkId, size};
    FrSendMsg(frame, 71, reinterpret_cast<uintptr_t>(&query), buffer);
}
