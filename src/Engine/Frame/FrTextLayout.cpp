// Text layout: a text is broken into lines by the frame system's own rules
// (blanks, line feeds, the ideographic ranges and the no-break tables of CJK
// punctuation), aligned, snapped to the pixel grid and drawn as one glyph
// model per line. Measuring runs the same layout without models.
#include <cmath>

#include "Base/rtl/Math.h"
#include "Engine/Frame/FrPriv.h"

namespace {

// UTF-16 code units that never start a line (closing punctuation, small
// kana, prolonged sound marks). Sorted: searched by bisection.
constexpr char16_t kNoBreakBefore[] = {
    0x0021, 0x0022, 0x0025, 0x0027, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D,
    0x00B0, 0x00B7, 0x2013, 0x2014, 0x2019, 0x201D, 0x2022, 0x2025, 0x2026, 0x2027, 0x2032, 0x2033,
    0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x301E, 0x3041, 0x3043, 0x3045,
    0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30FB, 0x30FC, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E,
    0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF64, 0xFF70, 0xFF9E, 0xFF9F, 0xFFE0,
};
static_assert(sizeof kNoBreakBefore / sizeof kNoBreakBefore[0] == 71);
// Code units that never end a line (opening brackets, currency signs).
constexpr char16_t kNoBreakAfter[] = {
    0x0028, 0x005B, 0x005C, 0x007B, 0x00A5, 0x2018, 0x2019, 0x201C, 0x2035, 0x3008, 0x300A, 0x300C,
    0x300E, 0x3010, 0x3014, 0x301D, 0xFF04, 0xFF08, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5, 0xFFE6,
};
static_assert(sizeof kNoBreakAfter / sizeof kNoBreakAfter[0] == 23);

template <size_t N>
bool InTable(const char16_t (&table)[N], char16_t c) {
    size_t lo = 0, hi = N;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (table[mid] < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < N && table[lo] == c;
}

// Scripts written without blanks: a line may break next to any of these.
bool Ideographic(char16_t c) {
    return (c >= 0x3000 && c <= 0x9FAF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFDC);
}

bool Blank(char16_t c) {
    return c <= 0x20;
}

constexpr uint32_t kExclusiveFlags = 0x01 | 0x08 | 0x10 | 0x40;
constexpr uint32_t kMaxLines = 1000;
constexpr float kCapacityLimit = 4194303.0f;
// Between lines: 2 frame units in the capacity and the lower-edge start, 2
// pixels in the line step; the same at an interface scale of 1.
constexpr float kLineGap = 2.0f;
constexpr float kNoLimit = 1.0e30f;
// Lines kept on the stack before the scratch array takes over.
constexpr uint32_t kStackLines = 64;

float MeasureWidth(HGrFont font, const char16_t *text, uint32_t count, float lineHeight, uint32_t flags) {
    float width = 0.0f;
    GrFontMeasure(font, text, count, kNoLimit, lineHeight, flags, nullptr, &width);
    return width;
}

// Characters up to length or the terminator, whichever comes first; never
// reads past either.
uint32_t TextLength(const char16_t *text, int32_t length) {
    const uint32_t limit = length < 0 ? 0xFFFFFFFFu : uint32_t(length);
    uint32_t n = 0;
    while (n < limit && text[n])
        ++n;
    return n;
}

// Halves to even, as everywhere else in the frame system; large values
// (an unbounded measuring rectangle) are whole already.
float SnapToGrid(float v, float pixel) {
    return std::nearbyint(v / pixel) * pixel;
}

struct LineRecord {
    uint32_t start;
    FrTextBreak line;
};

// The layout's lines: the first ones on the stack, more in a growable array.
struct LineScratch {
    LineRecord stack[kStackLines];
    CArray<LineRecord> more{kStackLines};
    uint32_t count = 0;

    void Push(const LineRecord &r) {
        if (count < kStackLines)
            stack[count] = r;
        else
            ArrayPush(&more, r);
        ++count;
    }
    const LineRecord &operator[](uint32_t i) const { return i < kStackLines ? stack[i] : more[i - kStackLines]; }
};

// Returns the number of lines laid out.
uint32_t Layout(CFrame *frame, const char16_t *text, int32_t length, const float *rect, uint32_t align,
                uint32_t style, uint32_t textFlags, uint32_t color, FrTextInfo *info, CArray<HGrModel> *models) {
    ASSERTMSG(text, "FrText: null text");
    ASSERTMSG(rect, "FrText: null rectangle");
    ASSERTMSG(info || models, "FrText: a layout needs an out info or a models array");
    FrTextInfo none{0, nullptr, nullptr, nullptr, nullptr};
    if (!info)
        info = &none;
    ASSERTMSG(!(info->flags & kFrTextInfoBounds) || info->bounds, "FrText: bounds asked for without a pointer");
    ASSERTMSG(!(info->flags & kFrTextInfoConsumed) || info->consumed, "FrText: count asked for without a pointer");
    ASSERTMSG(!(info->flags & kFrTextInfoLines) || info->lines, "FrText: lines asked for without an array");
    ASSERTMSG(!(info->flags & kFrTextInfoPen) || info->pen, "FrText: a pen flag without a pen");
    if (!text || !rect)
        return 0;

    const FrTextStyle *st = FrTextStyleGet(style == kFrStyleOwn ? frame->fontId : style);
    const uint32_t colour = color ? color : st->color;
    ASSERTMSG(colour >= 0x01000000u, "FrText: a text colour of alpha 0");
    HGrFont font = nullptr;
    float h = 0.0f;
    uint32_t slotValue = 0;
    FrFontGet(st->slot, &font, &h, &slotValue);
    if (!(h > 0.0f)) {
        HandleCloseSafe(HandleOf(font));
        ASSERTMSG(false, "FrText: a font of line height 0");
        return 0;
    }
    const uint32_t flags = FrTextCombineFlags(textFlags, st->textFlags, slotValue);

    float *pen = (info->flags & kFrTextInfoPen) ? info->pen : nullptr;
    const float x0 = rect[0], y0 = rect[1], x1 = rect[2];
    float y1 = rect[3];
    if (pen)
        y1 = y0 > y1 + pen[1] ? y0 : y1 + pen[1];
    float w = x1 - x0, height = y1 - y0;
    if (w < 0.0f || height < 0.0f)
        w = height = 0.0f;
    const uint32_t single = align & kFrAlignSingleLine;
    const uint32_t capacity = FrTextLineCapacity(height, h, single);

    LineScratch lines;
    const uint32_t total = TextLength(text, length);
    uint32_t pos = 0;
    while (lines.count < capacity && pos < total) {
        const float offset = (lines.count == 0 && pen) ? pen[0] : 0.0f;
        const FrTextBreak b = FrTextBreakLine(font, h, flags, text, text + pos, total - pos, w, offset, single);
        lines.Push({pos, b});
        pos += b.consumed;
    }

    if (info->flags & kFrTextInfoConsumed)
        *info->consumed = pos;
    if ((info->flags & kFrTextInfoLines) && lines.count)
        ArrayGrow(info->lines, info->lines->count + lines.count, info->lines->count);
    // Inverted, so that the lines widen them.
    float bounds[4] = {x1, y1, x0, y0};

    if (lines.count) {
        const float pixel = FrGetPixelSize();
        const float step = kLineGap * pixel + h;
        const float n = float(lines.count);
        float y;
        if (align & kFrAlignBottom)
            y = y0 + (n - 1.0f) * (h + kLineGap);
        else if (align & kFrAlignMiddle)
            y = ((h + kLineGap) * n - kLineGap + y0 + y1) / 2.0f - h;
        else
            y = y1 - h;
        y = y < y1 ? y : y1;
        const bool centred = (align & kFrAlignCentre) && !(align & kFrAlignRight);
        for (uint32_t i = 0; i < lines.count; ++i) {
            const LineRecord &r = lines[i];
            const float width = r.line.width;
            float x = (align & kFrAlignRight) ? x1 - width : centred ? (x0 + x1) / 2.0f - width / 2.0f : x0;
            if (pen) {
                if (i == 0) {
                    bounds[0] = x;
                    x += centred ? pen[0] / 2.0f : pen[0];
                } else {
                    pen[1] -= step;
                }
            }
            const float X = SnapToGrid(x, pixel), Y = SnapToGrid(y, pixel);
            const float lineRect[4] = {X, Y, X + width, Y + h};
            bounds[0] = lineRect[0] < bounds[0] ? lineRect[0] : bounds[0];
            bounds[1] = lineRect[1] < bounds[1] ? lineRect[1] : bounds[1];
            bounds[2] = lineRect[2] > bounds[2] ? lineRect[2] : bounds[2];
            bounds[3] = lineRect[3] > bounds[3] ? lineRect[3] : bounds[3];
            if (pen)
                pen[0] = x + width - x0;
            if (info->flags & kFrTextInfoLines)
                ArrayPush(info->lines, FrTextLine{text + r.start,
                                                  r.line.drawn,
                                                  r.line.consumed,
                                                  {lineRect[0], lineRect[1], lineRect[2], lineRect[3]}});
            if (models && r.line.drawn) {
                const float position[3] = {X, Y, 0.0f};
                HGrModel model =
                    GrFontBuildModel(font, text + r.start, r.line.drawn, h, position, lineRect, &colour, flags);
                // A line of blanks only has no glyphs and gets no model.
                if (model)
                    ArrayPush(models, model);
            }
            y -= step;
        }
    }
    if (info->flags & kFrTextInfoBounds) {
        for (uint32_t i = 0; i < 4; ++i)
            info->bounds[i] = bounds[i];
    }
    HandleCloseSafe(HandleOf(font));
    return lines.count;
}

// The measured size of a layout's bounds; {0, 0} without a line.
FrSize MeasureLayout(CFrame *frame, const char16_t *text, int32_t length, const float *rect, uint32_t align,
                     uint32_t style, uint32_t textFlags, FrTextInfo *info) {
    float local[4];
    FrTextInfo own{0, nullptr, nullptr, nullptr, nullptr};
    FrTextInfo *use = info ? info : &own;
    const uint32_t callerFlags = use->flags;
    float *callerBounds = use->bounds;
    // The bounds are always collected: into the caller's info when it asks
    // for them, else into a local one.
    if (!(callerFlags & kFrTextInfoBounds)) {
        use->flags |= kFrTextInfoBounds;
        use->bounds = local;
    }
    const uint32_t lines = Layout(frame, text, length, rect, align, style, textFlags, 0, use, nullptr);
    const float *b = use->bounds;
    const FrSize size = lines ? FrSize{b[2] - b[0], b[3] - b[1]} : FrSize{0.0f, 0.0f};
    use->flags = callerFlags;
    use->bounds = callerBounds;
    return size;
}

}  // namespace

uint32_t FrTextCanBreak(const char16_t *textStart, const char16_t *at) {
    const char16_t c = *at;
    if (at == textStart)
        return Blank(c);
    const char16_t p = at[-1];
    if (!Blank(c) && !Ideographic(c) && !Ideographic(p))
        return 0;
    if (InTable(kNoBreakBefore, c) || InTable(kNoBreakAfter, p))
        return 0;
    return 1;
}

FrTextBreak FrTextBreakLine(HGrFont font, float lineHeight, uint32_t textFlags, const char16_t *textStart,
                            const char16_t *line, uint32_t remaining, float width, float offset,
                            uint32_t singleLine) {
    uint32_t fit = 0;
    float fitWidth = 0.0f;
    GrFontMeasure(font, line, remaining, width - offset, lineHeight, textFlags, &fit, &fitWidth);
    if (singleLine)
        return {fit, fit, fitWidth};
    uint32_t e = 0;
    while (e < fit && line[e] != u'\n')
        ++e;
    // Everything left fits: nothing to break or skip.
    if (e == remaining || !line[e])
        return {e, e, fitWidth};
    // Back from e to the nearest place where a break is allowed. The line's
    // own first character counts only when it is a blank that the break
    // consumes: a break there that consumed nothing would leave every
    // following line empty at the same place.
    uint32_t at = e;
    bool found = line[e] == u'\n';
    while (!found) {
        if ((at > 0 || Blank(line[0])) && FrTextCanBreak(textStart, line + at))
            found = true;
        else if (at == 0)
            break;
        else
            --at;
    }
    if (found) {
        uint32_t drawn = at;
        while (drawn > 0 && Blank(line[drawn - 1]))
            --drawn;
        const uint32_t consumed = at + (Blank(line[at]) ? 1 : 0);
        return {drawn, consumed, drawn == fit ? fitWidth : MeasureWidth(font, line, drawn, lineHeight, textFlags)};
    }
    // A word longer than the line: after a pen it moves down whole, else it
    // is cut where the width ends.
    if (offset > 0.0f)
        return {0, 0, 0.0f};
    return {e, e, e == fit ? fitWidth : MeasureWidth(font, line, e, lineHeight, textFlags)};
}

uint32_t FrTextCombineFlags(uint32_t given, uint32_t style, uint32_t slot) {
    uint32_t f = given | style | slot;
    const uint32_t exclusive = f & kExclusiveFlags;
    if (exclusive & (exclusive - 1)) {
        const uint32_t keep = (f & 0x01) ? 0x01u : (f & 0x08) ? 0x08u : (f & 0x40) ? 0x40u : 0x10u;
        f = (f & ~kExclusiveFlags) | keep;
    }
    return f;
}

uint32_t FrTextLineCapacity(float height, float lineHeight, uint32_t singleLine) {
    if (singleLine)
        return 1;
    if (height > kCapacityLimit)
        return kMaxLines;
    const uint32_t n = MathRoundToUintUnchecked((height + kLineGap) / (lineHeight + kLineGap));
    return n ? n : 1;
}

void FrAddText(HFrame frame, const char16_t *text, int32_t length, const float *rect, uint32_t align, uint32_t style,
               uint32_t textFlags, uint32_t color, FrTextInfo *info, CArray<HGrModel> *models, uint32_t layer) {
    ASSERTMSG(frame, "FrText: null frame");
    ASSERTMSG(text, "FrText: null text");
    if (!frame || !text)
        return;
    CFrame *f = FrLookup(frame);
    FrContentAssertDrawing(layer);
    CArray<HGrModel> own{8};
    CArray<HGrModel> *built = models ? models : &own;
    const uint32_t first = built->count;
    Layout(f, text, length, rect, align, style, textFlags, color, info, built);
    // The layer takes second handles; without a caller's array ours go.
    if (built->count > first)
        FrContentAddModels(&f->content, built->count - first, built->data + first, layer, 0);
    for (HGrModel m : own)
        HandleClose(HandleOf(m));
}

void FrAddControlText(HFrame frame, const FrTextParams *params) {
    ASSERTMSG(params, "FrText: null text request");
    if (!params)
        return;
    FrAddText(frame, params->text, params->length, params->rect, params->align, kFrStyleOwn, params->textFlags, 0,
              params->info, params->models, 6);
}

uintptr_t FrSendTextMsg(HFrame frame, uint32_t id, const char16_t *text, int32_t length, const float *rect,
                        uint32_t align, uint32_t textFlags, uint32_t control, FrTextInfo *info,
                        CArray<HGrModel> *models) {
    ASSERTMSG(frame, "FrText: null frame");
    ASSERTMSG(id >= kFrMsgFirstUser, "FrText: a text request is a control message (70 and up)");
    ASSERTMSG(text, "FrText: null text");
    ASSERTMSG(rect, "FrText: null rectangle");
    if (!frame || id < kFrMsgFirstUser || !text || !rect)
        return 0;
    FrTextParams params{text, length, {rect[0], rect[1], rect[2], rect[3]}, align, textFlags, control, info, models};
    return FrSendMsg(frame, id, reinterpret_cast<uintptr_t>(&params), nullptr);
}

void FrTextBuild(HFrame frame, const char16_t *text, int32_t length, const float *rect, uint32_t align,
                 uint32_t style, uint32_t textFlags, uint32_t color, FrTextInfo *info, CArray<HGrModel> *models) {
    ASSERTMSG(frame, "FrText: null frame");
    ASSERTMSG(text, "FrText: null text");
    if (!frame || !text)
        return;
    Layout(FrLookup(frame), text, length, rect, align, style, textFlags, color, info, models);
}

void FrTextMeasure(FrSize *out, HFrame frame, const char16_t *text, int32_t length, const float *rect, uint32_t align,
                   uint32_t style, uint32_t textFlags, FrTextInfo *info) {
    ASSERTMSG(out, "FrText: null size");
    ASSERTMSG(frame, "FrText: null frame");
    ASSERTMSG(text, "FrText: null text");
    if (!out)
        return;
    *out = FrSize{0.0f, 0.0f};
    if (!frame || !text)
        return;
    *out = MeasureLayout(FrLookup(frame), text, length, rect, align, style, textFlags, info);
}
