// The input method's reading window: up to 20 reading strings side by side
// or one per line, the selected one highlighted in a column.
#include <algorithm>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlInt.h"
#include "Engine/Gr/GrBuild.h"

// The reading window's own messages that carry a record.
enum CtlImeReadingMsg : uint32_t {
    kCtlImeReadingMsgReport = 70,
    kCtlImeReadingMsgElements = 71,
};
VD_UI_PAYLOAD(kCtlImeReadingMsgReport, const ImeReadingInfo *)
VD_UI_PAYLOAD(kCtlImeReadingMsgElements, const FrTextParams *)

namespace {

constexpr uint32_t kMaxStrings = 20;
constexpr uint32_t kLayerHighlight = 4, kReadingLayerText = 6;
// Room large enough that the rectangle does not limit a reading string when its natural size is
// measured.
constexpr float kReadingUnbounded = 100000.0f;

// Keeps a copy of the last report, so measuring and drawing don't depend on the sender's memory
// after the message returns.
struct Reading : CCtlOwnDispatch<Reading> {
    static constexpr FrProc kBaseProc = CtlDefProc;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    uint32_t row = 0;
    uint32_t count = 0;
    int32_t selected = 0;
    // One initialiser for each of the kMaxStrings entries. If that constant grows, this list has
    // to grow with it, or the added entries won't get the same starting argument.
    CArray<char16_t> strings[kMaxStrings] = {
        CArray<char16_t>{128}, CArray<char16_t>{128}, CArray<char16_t>{128}, CArray<char16_t>{128},
        CArray<char16_t>{128}, CArray<char16_t>{128}, CArray<char16_t>{128}, CArray<char16_t>{128},
        CArray<char16_t>{128}, CArray<char16_t>{128}, CArray<char16_t>{128}, CArray<char16_t>{128},
        CArray<char16_t>{128}, CArray<char16_t>{128}, CArray<char16_t>{128}, CArray<char16_t>{128},
        CArray<char16_t>{128}, CArray<char16_t>{128}, CArray<char16_t>{128}, CArray<char16_t>{128},
    };
};

// Before the first report the arrays hold no terminator, so an empty literal stands in for them.
const char16_t *String(const Reading *r, uint32_t i) {
    return r->strings[i].Count() ? r->strings[i].data : u"";
}

// Stores the report: the strings one after another, each terminated,
// read only inside the units it counts.
void Store(HFrame frame, Reading *r, const ImeReadingInfo *m) {
    r->row = m->rowFlag;
    // Limits the count to the array, since Measure and Draw use it as an index bound without
    // checking again.
    r->count = std::min(m->count, kMaxStrings);
    r->selected = m->selected;
    const char16_t *units = m->strings;
    const uint32_t total = units ? m->stringUnits : 0;
    uint32_t at = 0;
    // Runs over all entries, not just the reported ones, so strings from a longer earlier report
    // are emptied.
    for (uint32_t i = 0; i < kMaxStrings; ++i) {
        ArrayTruncate(&r->strings[i], 0);
        if (i < r->count) {
            // The units a, 0, b, c with a total of 4 give "a" and "bc". If the units run out
            // early, the remaining strings come out empty.
            while (at < total && units[at])
                ArrayPush(&r->strings[i], units[at++]);
            ++at;  // the terminator
        }
        ArrayPush(&r->strings[i], u'\0');
    }
    FrInvalidate(frame);
    FrInvalidateSize(frame);
}

// Returns the size of one string on a single line. The bounds are filled in just when the caller
// passes somewhere to put them.
FrSize MeasureOne(HFrame frame, const char16_t *text, float *bounds) {
    FrSize size{0.0f, 0.0f};
    const float rect[4] = {0.0f, 0.0f, kReadingUnbounded, kReadingUnbounded};
    FrTextInfo info{kFrTextInfoBounds, bounds, nullptr, nullptr, nullptr};
    FrTextMeasure(&size, frame, text, kFrTextToEnd, rect, kFrAlignSingleLine, kFrStyleOwn, 0, bounds ? &info : nullptr);
    return size;
}

void Measure(HFrame frame, const Reading *r, const FrMeasureRecord *m) {
    const float h = FrGetFontHeight(frame);
    FrSize out{0.0f, 0.0f};
    if (r->row) {
        out.h = h;
        for (uint32_t i = 0; i < r->count; ++i) {
            const FrSize s = MeasureOne(frame, String(r, i), nullptr);
            out.w += s.w;
            out.h = std::max(out.h, s.h);
        }
        // Three units between neighbours, the same gap Draw leaves: widths 20, 30 and 25 give 75 +
        // 6 = 81. The test keeps an empty report from wrapping count - 1.
        if (r->count > 1)
            out.w += 3.0f * float(r->count - 1);
    } else {
        // A column is at least as wide as one line is high, even when it is empty.
        out.w = h;
        for (uint32_t i = 0; i < r->count; ++i) {
            const FrSize s = MeasureOne(frame, String(r, i), nullptr);
            out.w = std::max(out.w, s.w);
            // Short columns are padded below to four lines with three gaps of 2. With a font
            // height of 16, two strings of that height make 32, and the padding adds 32 + 6 for a
            // total of 70, the same as four full lines.
            out.h += s.h;
        }
        // A column is never less than four lines high.
        out.h += r->count < 4 ? float(4 - r->count) * h + 6.0f : 2.0f * float(r->count - 1);
    }
    *m->desired = out;
}

void Draw(HFrame frame, const Reading *r, const FrDrawParams *p) {
    if (!((p->layers >> kReadingLayerText) & 1u))
        return;
    const float w = p->width, h = p->height;
    // x is where the next string of a row starts, and top is the upper edge left for the next line
    // of a column.
    float x = 0.0f, top = h;
    for (uint32_t i = 0; i < r->count; ++i) {
        const char16_t *text = String(r, i);
        float bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        FrTextInfo info{kFrTextInfoBounds, bounds, nullptr, nullptr, nullptr};
        FrSize size{0.0f, 0.0f};
        if (r->row) {
            const float rect[4] = {x, 0.0f, w, h};
            const uint32_t align = kFrAlignSingleLine | kFrAlignMiddle;
            // The string is measured with the same rectangle and alignment it is drawn with,
            // because its bounds decide where the next one starts.
            FrTextMeasure(&size, frame, text, kFrTextToEnd, rect, align, kFrStyleOwn, 0, &info);
            // Message 71 is kCtlImeReadingMsgElements, so the text comes back to OnFrameMessage,
            // which adds it to the frame there.
            FrSendTextMsg(frame, 71, text, kFrTextToEnd, rect, align, 0, 0, nullptr, nullptr);
            x = bounds[2] + 3.0f;
            continue;
        }
        const float rect[4] = {0.0f, 0.0f, w, top};
        FrTextMeasure(&size, frame, text, kFrTextToEnd, rect, kFrAlignSingleLine, kFrStyleOwn, 0, &info);
        FrSendTextMsg(frame, 71, text, kFrTextToEnd, rect, kFrAlignSingleLine, 0, 0, nullptr, nullptr);
        // A selection of -1, or one past the count, matches no line and leaves the column without
        // a band. The band spans the full width but just the measured height of its line.
        if (int32_t(i) == r->selected && ((p->layers >> kLayerHighlight) & 1u)) {
            const float band[4] = {0.0f, bounds[1], w, bounds[3]};
            // Kind 1 selects the second colour in DrawElement, reached through kFrMsgDrawElement.
            FrDrawElement(frame, 1, 0, band, kLayerHighlight, nullptr);
        }
        // The next line starts 2 below this one's lower edge: a text whose bounds end at 54 leaves
        // 52 as the next top. Measure counts the same gap.
        top = bounds[1] - 2.0f;
    }
}

void DrawElement(HFrame frame, const FrElementParams *e) {
    const uint32_t color = e->kind == 0 ? 0x80000000u : 0xC83232C8u;
    HGrMaterial material = GrBuildColorMaterial(color, kCtlColorMaterialFlags, 0);
    const FrQuadRect rect{e->rect[0], e->rect[1], e->rect[2], e->rect[3]};
    const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
    FrAddImage(frame, &rect, material, &size, &origin, e->layer, static_cast<HGrModel *>(e->out));
    // The handle was built for this one element and has to be closed once the image is added.
    HandleClose(HandleOf(material));
}

}  // namespace

// Takes the words by position, with the selection read as signed, and halves the byte size to
// 16-bit units. The strings point into the report's data, so the result must be used while the
// report is alive; Store makes the lasting copy.
ImeReadingInfo CtlImeReadingInfoFrom(const FrImeReadingMsg *report) {
    ASSERTMSG(report, "CtlImeReading: null report");
    if (!report)
        return ImeReadingInfo{0, 0, -1, 0, nullptr, 0};
    return ImeReadingInfo{report->words[0],
                          report->words[1],
                          int32_t(report->words[2]),
                          report->words[3],
                          static_cast<const char16_t *>(report->data),
                          report->data ? report->dataSize / 2 : 0};
}

uintptr_t CtlImeReadingProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<Reading>(msg, value, out);
}

uintptr_t Reading::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    Reading *r = this;
    switch (msg->id) {
    case kFrMsgDrawElement: {
        const auto *e = UiArg<kFrMsgDrawElement>(value);
        // Kinds 0 and 1 are drawn here and end the message; higher kinds go on to the default
        // handling.
        if (e->kind <= 1) {
            DrawElement(frame, e);
            return 0;
        }
        break;
    }
    case kFrMsgDraw:
        Draw(frame, r, UiArg<kFrMsgDraw>(value));
        break;
    case kFrMsgInsets: {
        auto *insets = static_cast<FrInsets *>(out);
        ASSERTMSG(insets, "CtlImeReading: null out pointer");
        if (insets)
            *insets = {3.0f, 2.0f, 3.0f, 2.0f};
        // The answer is complete here, so the default handling doesn't get a chance to replace the
        // insets.
        return 0;
    }
    case kFrMsgMeasure:
        Measure(frame, r, UiArg<kFrMsgMeasure>(value));
        break;
    case kFrMsgFontChanged:
        // String sizes and the smallest column both depend on the font, so the window is redrawn
        // and measured again.
        FrInvalidate(frame);
        FrInvalidateSize(frame);
        break;
    case kCtlImeReadingMsgReport:
        // Without a record the strings of the previous report stay in place.
        if (value)
            Store(frame, r, UiArg<kCtlImeReadingMsgReport>(value));
        break;
    case kCtlImeReadingMsgElements:
        FrAddControlText(frame, UiArg<kCtlImeReadingMsgElements>(value));
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
