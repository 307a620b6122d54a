// The performance overlay's shared routines and the Direct3D 8 back end's
// steps (see DxPerfHud.h).
#include "Engine/Dx/DxPerfHud.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Dx/DxDraw.h"
#include "Engine/Dx/DxInt.h"
#include "Platform/D3d/PlatD3d9.h"
#include "Platform/PlatFont.h"
#include "Platform/PlatGdi.h"

namespace {

// Samples from the command stream become points of line graphs that are drawn over the finished
// frame. The first samples for a graph id ask the core to describe the graph and build it; later
// ones overwrite its points one column at a time at a cursor. The drawing lays out the selected
// graph when the back buffer's size changes or a label is toggled, and a graph takes no samples
// before its first layout has given it points. The templates reach what differs between Direct3D 8
// and 9 through a table of functions kept in the overlay. A current index of 0 means that no graph
// is selected.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xFF7F7F7Fu;
constexpr uint32_t kLabelClear = 0xFFC0C0C0u;
constexpr uint32_t kLegendFromRight = 124;  // the legend's left edge from the right side, at least
constexpr uint32_t kLegendMargin = 4;
constexpr uint32_t kLegendMinWidth = kLegendFromRight - kLegendMargin;
// With the narrowest legend this leaves 188 - 124 = 64 pixels between graph and legend, where the
// value labels go.
constexpr uint32_t kGraphFromRight = 188;  // the graph's right edge from the right side, with the narrowest legend
// A 16-pixel check box with 2 pixels above and below it; the same height separates the legend from
// the label box, which leaves room for the 16-pixel title there.
constexpr uint32_t kLabelRow = 20;

// The pixels a line takes in the overlay's font (a character it lacks takes
// a narrow cell).
uint32_t TextPixels(const char16_t *text) {
    // A null text counts as empty and gives 0.
    uint32_t width = 0;
    for (; text && *text; ++text) {
        const PlatGlyph *glyph = PlatFontFindGlyph(*text);
        width += glyph ? glyph->width : 8;
    }
    return width;
}

// Wide enough for every series name (2 pixels in) and every label (20 pixels
// in, after its check box), and for the title, with 2 pixels to spare.
uint32_t LegendWidth(const char16_t *const *seriesNames, uint32_t seriesCount, const char16_t *const *labels,
                     uint32_t labelCount) {
    uint32_t width = kLegendMinWidth;
    // Text is cut at the width of the text texture, so a longer name asks for no more than that. A
    // label 110 pixels wide needs 20 + 110 + 2 = 132 pixels and widens the legend from 120 to 132.
    const auto fit = [&](uint32_t inset, const char16_t *text) {
        const uint32_t need = inset + std::min(TextPixels(text), kDxPerfHudTextWidth) + 2;
        width = std::max(width, need);
    };
    for (uint32_t i = 0; seriesNames && i < seriesCount; ++i)
        fit(2, seriesNames[i]);
    for (uint32_t i = 0; labels && i < labelCount; ++i)
        fit(20, labels[i]);
    return width;
}

void AddLine(CArray<DxPerfHudPoint> *lines, float x0, float y0, float x1, float y1, uint32_t colour) {
    // Both ends are pushed together because the list is drawn as separate lines, two points each;
    // an odd point would shift the pairing of all that follow. Coordinates are back buffer pixels,
    // with y growing downwards.
    ArrayPush(lines, DxPerfHudPoint{x0, y0, 0.0f, 1.0f, colour});
    ArrayPush(lines, DxPerfHudPoint{x1, y1, 0.0f, 1.0f, colour});
}

// The four edges of {left, top, right, bottom}.
void AddFrame(CArray<DxPerfHudPoint> *lines, float left, float top, float right, float bottom, uint32_t colour) {
    AddLine(lines, left, top, right, top, colour);
    AddLine(lines, right, top, right, bottom, colour);
    AddLine(lines, right, bottom, left, bottom, colour);
    AddLine(lines, left, bottom, left, top, colour);
}

// A text-wide, 16-pixel-high quad showing one line of a text texture, at
// whole pixels (x and y rounded down) so that the point-sampled text stays
// crisp.
void AddTextQuad(CArray<DxPerfHudTexVertex> *quads, float x, float y, uint32_t line, uint32_t textureHeight,
                 uint32_t colour) {
    x = std::floor(x);
    y = std::floor(y);
    const float w = float(kDxPerfHudTextWidth), h = float(kDxPerfHudLineHeight);
    const float v0 = float(line * kDxPerfHudLineHeight) / float(textureHeight);
    const float v1 = float((line + 1) * kDxPerfHudLineHeight) / float(textureHeight);
    const DxPerfHudTexVertex a{x, y, 0.0f, 1.0f, colour, 0.0f, v0};
    const DxPerfHudTexVertex b{x + w, y, 0.0f, 1.0f, colour, 1.0f, v0};
    const DxPerfHudTexVertex c{x, y + h, 0.0f, 1.0f, colour, 0.0f, v1};
    const DxPerfHudTexVertex d{x + w, y + h, 0.0f, 1.0f, colour, 1.0f, v1};
    // Two triangles that share the edge b-c, since the quads are drawn as a plain triangle list:
    // six vertices for each quad.
    for (const DxPerfHudTexVertex &v : {a, b, c, c, b, d})
        ArrayPush(quads, v);
}

// Label i stands for the value (i + 1) tenths up the range, so the minimum itself gets no label. A
// range of 0 to 100 is a multiple of ten and gives 10, 20 and so on to 100; 0 to 25 leaves a
// remainder of 5 and gives 2.50, 5.00 and so on.
template <typename T>
void ValueLabelText(const DxPerfGraphOf<T> *g, uint32_t i, char16_t *out, uint32_t capacity) {
    const float range = g->maximum - g->minimum;
    const double value = double(g->minimum) + double(range) * double(i + 1) / 10.0;
    char text[64];
    if (std::fmod(double(range), 10.0) < 0.01)
        StrPrintfA(text, sizeof text, "%0.0f", value);
    else
        StrPrintfA(text, sizeof text, "%0.2f", value);
    uint32_t n = 0;
    // Stops one short of the capacity to keep room for the terminator; a longer number is cut. The
    // cast through uint8_t keeps a char above 127 from being sign-extended.
    for (; text[n] && n + 1 < capacity; ++n)
        out[n] = char16_t(uint8_t(text[n]));
    out[n] = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared routines
// ---------------------------------------------------------------------------

uint32_t DxPerfHudTextHeight(uint32_t count) {
    // Rounds up to a power of two, at least 16. With 16-pixel lines, 3 lines need 48 rows and get
    // 64, and 10 lines need 160 and get 256. Texture creation and layout must both pass the same
    // count, or the quads show the wrong rows.
    const uint32_t rows = count * kDxPerfHudLineHeight < 16 ? 16 : count * kDxPerfHudLineHeight;
    uint32_t p = 1;
    while (p < rows)
        p <<= 1;
    return p;
}

// The table is kept by pointer and must outlive the overlay. The array starts with one slot so
// that index 0 exists and can stand for no selection. The overlay starts visible.
template <typename D, typename T>
DxPerfHudOf<D, T> *DxPerfHudCreate(const DxPerfHudBackEnd<D, T> *backEnd, D *d3d) {
    auto *hud = new DxPerfHudOf<D, T>{};
    hud->backEnd = backEnd;
    hud->d3d = d3d;
    hud->current = 0;
    ArraySetCount(&hud->graphs, 1, 1);
    hud->visible = 1;
    return hud;
}

template <typename D, typename T>
void DxPerfHudDestroy(DxPerfHudOf<D, T> *hud) {
    if (!hud)
        return;
    // Slots can be empty, for ids without a graph or after a removal; the graph's own destroy
    // routine passes over null.
    for (uint32_t i = 0; i < hud->graphs.count; ++i)
        DxPerfHudGraphDestroy(hud->graphs.data[i]);
    ArrayDestroy(&hud->graphs);
    delete hud;
}

template <typename T>
void DxPerfHudGraphDestroy(DxPerfGraphOf<T> *g) {
    if (!g)
        return;
    // Some of these can be null: the label names when the graph has no labels, the value labels
    // before the first layout, and others when their texture could not be made.
    DxRelease(g->titles);
    DxRelease(g->seriesNames);
    DxRelease(g->labelNames);
    DxRelease(g->valueLabels);
    delete[] g->points;
    delete[] g->colours;
    delete g;
}

template <typename D, typename T>
void DxPerfHudRemoveGraph(DxPerfHudOf<D, T> *hud, uint32_t graphId) {
    if (graphId >= hud->graphs.count || !hud->graphs.data[graphId])
        return;
    DxPerfHudGraphDestroy(hud->graphs.data[graphId]);
    // The slot is emptied before the selection moves, so that the search below cannot land on the
    // graph just destroyed. The slot itself stays, because graph ids are indices into this array.
    hud->graphs.data[graphId] = nullptr;
    if (hud->current == graphId)
        DxPerfHudSelectGraph(hud, 0);
}

// The box comes as left, bottom, right, top, unlike the order AddFrame takes. For a 16-pixel box
// at the origin (0, 16, 16, 0) the stroke goes from (1, 8) down to about (5.3, 14) and up to (15,
// 1).
void DxPerfHudAddCheckMark(CArray<DxPerfHudPoint> *lines, const float box[4], uint32_t colour) {
    const float left = box[0], bottom = box[1], right = box[2], top = box[3];
    const float midX = left + (right - left) / 3.0f;
    AddLine(lines, left + 1.0f, (bottom + top) / 2.0f, midX, bottom - 2.0f, colour);
    AddLine(lines, midX, bottom - 2.0f, right - 1.0f, top + 1.0f, colour);
}

template <typename D, typename T>
void DxPerfHudKeyTab(DxPerfHudOf<D, T> *hud, uint32_t shift) {
    DxPerfHudSelectGraph(hud, shift);
}

template <typename D, typename T>
void DxPerfHudKeyAlt(DxPerfHudOf<D, T> *hud, uint32_t character) {
    if (!hud->current || hud->current >= hud->graphs.count || !hud->graphs.data[hud->current])
        return;
    // Digits name labels 0 to 9 and 'a' to 'v' labels 10 to 31: 'c' gives 2 + 10 = 12. Capital
    // letters are ignored.
    uint32_t bit;
    if (character >= '0' && character <= '9')
        bit = character - '0';
    else if (character >= 'a' && character <= 'v')
        bit = character - 'a' + 10;
    else
        return;  // 'w'..'z' would name labels 32..35, which the 32-bit mask lacks
    DxPerfGraphOf<T> *g = hud->graphs.data[hud->current];
    // Flips the label's bit. The tick mark and text colour are part of the laid-out geometry, so a
    // new layout is asked for, and the core is told the whole new mask, not just the changed bit.
    g->labelBits ^= 1u << bit;
    g->relayout = 1;
    hud->backEnd->core().perfGraphSetTag(g->id, g->labelBits);
}

template <typename D, typename T>
void DxPerfHudSetVisible(DxPerfHudOf<D, T> *hud, uint32_t visible) {
    // Hiding stops only the drawing; graphs that already have points go on taking samples.
    hud->visible = visible;
}

template <typename D, typename T>
void DxPerfHudSelectGraph(DxPerfHudOf<D, T> *hud, uint32_t backward) {
    const uint32_t n = hud->graphs.count;
    if (!n)
        return;
    // An index past the end of the array starts the search from 0.
    const uint32_t start = hud->current < n ? hud->current : 0;
    uint32_t i = start;
    do {
        // Adding n - 1 steps back without the unsigned index going below zero: with 4 slots, 0
        // becomes (0 + 3) % 4 = 3. The start slot is tried last, so a lone graph selects itself
        // again.
        i = backward ? (i + n - 1) % n : (i + 1) % n;
        if (hud->graphs.data[i]) {
            hud->current = i;
            return;
        }
    } while (i != start);
    // Reached only when no slot holds a graph. Back ends without the flag keep the old index; the
    // drawing checks the slot before using it.
    if (!hud->graphs.data[start] && hud->backEnd->noneWhenLastRemoved)
        hud->current = 0;
}

// Copies the colours, because later layouts need them, but keeps no pointer to the names: their
// widths are measured and their textures made here, once. The series count must not be zero, as
// the caller has checked. Width and height start at 0, so the first draw sees a changed size and
// lays the graph out.
template <typename D, typename T>
DxPerfGraphOf<T> *DxPerfHudGraphCreate(const DxPerfHudOf<D, T> *hud, uint32_t graphId, const char16_t *title,
                                       uint32_t seriesCount, const char16_t *const *seriesNames,
                                       const uint32_t *colours, const float range[2], uint32_t labelCount,
                                       const char16_t *const *labels, uint32_t tag) {
    auto *g = new DxPerfGraphOf<T>{};
    g->id = graphId;
    g->minimum = range[0];
    g->maximum = range[1];
    g->labelBits = tag;
    g->seriesCount = seriesCount;
    g->colours = new uint32_t[seriesCount];
    memcpy(g->colours, colours, seriesCount * sizeof(uint32_t));
    // The ticks live in a 32-bit mask, so labels past the 32nd are left out everywhere, from the
    // legend's width to the texture.
    g->labelCount = labelCount > 32 ? 32 : labelCount;
    g->points = new CArray<DxPerfHudPoint>[seriesCount];
    g->legendWidth = LegendWidth(seriesNames, seriesCount, labels, g->labelCount);
    const char16_t *titleLines[3] = {title ? title : u"", u"Legend", u"Toggles"};
    const auto textTexture = hud->backEnd->textTexture;
    g->titles = textTexture(hud->d3d, titleLines, 3);
    g->seriesNames = textTexture(hud->d3d, seriesNames, seriesCount);
    if (g->labelCount)
        g->labelNames = textTexture(hud->d3d, labels, g->labelCount);
    return g;
}

template <typename D, typename T>
void DxPerfHudAddSamples(DxPerfHudOf<D, T> *hud, uint32_t deviceId, uint32_t graphId, const float *samples) {
    ArraySetCount(&hud->graphs, graphId + 1, 1);
    // A reference into the array's storage: nothing may grow the array before the last use of it
    // below.
    DxPerfGraphOf<T> *&slot = hud->graphs.data[graphId];
    if (!slot) {
        const char16_t *title = nullptr;
        uint32_t seriesCount = 0, labelCount = 0, tag = 0;
        const char16_t *const *seriesNames = nullptr;
        const char16_t *const *labels = nullptr;
        const uint32_t *colours = nullptr;
        float range[2] = {0.0f, 1.0f};
        const DdiCallbacks &core = hud->backEnd->core();
        core.perfGraphDescribe(graphId, &title, &seriesCount, &seriesNames, &colours, range, &labelCount, &labels,
                               &tag);
        // The slot stays empty, so the core is asked again with the next samples for this id.
        if (!seriesCount || !seriesNames || !colours)
            return;  // nothing to draw: the samples are dropped
        slot = DxPerfHudGraphCreate(hud, graphId, title, seriesCount, seriesNames, colours, range, labelCount,
                                    labels, tag);
        // Reported once for each graph built, so again if the graph was removed and later samples
        // build it anew.
        core.idCreated(deviceId, 7, graphId);
    }
    DxPerfHudGraphAddSamples(slot, samples);
}

template <typename T>
void DxPerfHudGraphAddSamples(DxPerfGraphOf<T> *g, const float *samples) {
    // Samples are dropped until the first layout has made the points, so a graph that has never
    // been shown records nothing. The caller must pass one float for each series.
    if (!samples || !g->seriesCount || !g->points[0].count || g->cursor >= g->points[0].count)
        return;
    const uint32_t count = g->points[0].count;
    const float range = g->maximum - g->minimum;
    for (uint32_t s = 0; s < g->seriesCount; ++s) {
        const float offset = samples[s] - g->minimum;
        // A value off the range lands on its edge; one that is not a number
        // (as an empty range's own minimum would give) on the top.
        float d = range != 0.0f ? offset / range : offset < 0.0f ? 0.0f : 1.0f;
        if (!(d <= 1.0f))
            d = 1.0f;
        if (d < 0.0f)
            d = 0.0f;
        // Screen y grows downwards, hence 1 - d. With top 120, bottom 480 and a range of 0 to 100,
        // a sample of 25 gives d = 0.25 and y = 120 + 360 * 0.75 = 390.
        g->points[s].data[g->cursor].y = g->top + (g->bottom - g->top) * (1.0f - d);
    }
    // All series share one cursor, which moves once for each set of samples. At the right edge it
    // wraps, and the oldest points are overwritten from the left.
    if (++g->cursor >= count)
        g->cursor = 0;
}

template <typename D, typename T>
void DxPerfHudLayout(const DxPerfHudOf<D, T> *hud, DxPerfGraphOf<T> *g, uint32_t width, uint32_t height) {
    const bool sizeChanged = width != g->width || height != g->height;
    g->width = width;
    g->height = height;
    g->relayout = 0;
    // The graph takes 60 percent of the height, centred: at 600 pixels it is 360 high, from 120 to
    // 480.
    const uint32_t graphHeight = height * 60 / 100;
    const uint32_t top = (height - graphHeight) / 2;
    g->left = 4.0f;
    // A legend wider than the narrowest takes its extra room from the graph.
    const uint32_t legendWidth = std::max(g->legendWidth, kLegendMinWidth);
    // Signed 64-bit, because a back buffer can be narrower than the space set aside and unsigned
    // arithmetic would wrap. At a width of 800 the narrowest legend puts the right edge at 612; a
    // legend 132 wide makes it 800 - 200 = 600, and the gap for the value labels stays at 64.
    const int64_t fromRight = int64_t(kGraphFromRight) + (legendWidth - kLegendMinWidth);
    g->right = float(int64_t(width) - fromRight);
    g->top = float(top);
    g->bottom = float(top + graphHeight);

    // Only a new size resets the points to the bottom line. A layout caused by a toggled label
    // leaves the recorded curve as it is. At 800 pixels with the narrowest legend there are (800 -
    // 188 - 4) / 2 = 304 points, 2 pixels apart, from x = 4 to 610.
    if (sizeChanged) {
        // A back buffer too narrow for the graph leaves the series without
        // points (the samples then do nothing).
        const uint32_t count = int64_t(width) > fromRight + 4 ? uint32_t(int64_t(width) - fromRight - 4) / 2 : 0;
        for (uint32_t s = 0; s < g->seriesCount; ++s) {
            CArray<DxPerfHudPoint> &points = g->points[s];
            ArrayGrow(&points, count, count);
            for (uint32_t j = 0; j < count; ++j)
                points.data[j] = {4.0f + 2.0f * float(j), g->bottom, 0.0f, 1.0f, g->colours[s]};
        }
        // The sweep goes on where it was, from the left when the new lines
        // are shorter.
        if (g->cursor >= count)
            g->cursor = 0;
    }

    // The lines and quads below are all appended, so without this each layout would add to the
    // previous one.
    ArrayTruncate(&g->lines, 0);
    ArrayTruncate(&g->titleQuads, 0);
    ArrayTruncate(&g->valueQuads, 0);
    ArrayTruncate(&g->legendQuads, 0);
    ArrayTruncate(&g->labelQuads, 0);

    // Frame and grid.
    AddFrame(&g->lines, g->left, g->top, g->right, g->bottom, kWhite);
    const float span = g->bottom - g->top;
    // Nine inner lines at the tenths of the height; the frame supplies the top and bottom ones.
    for (uint32_t k = 1; k <= 9; ++k) {
        const float y = g->top + float(k) * span / 10.0f;
        AddLine(&g->lines, g->left + 1.0f, y, g->right, y, kGrey);
    }

    // Value labels, the highest at the top; a texture that could not be
    // made is tried again at the next layout.
    if (!g->valueLabels) {
        // At most 16 characters a label.
        char16_t text[kDxPerfHudValueLabels][17];
        // The pointers refer to the local text above, which lives until the texture has been made.
        // The labels depend on the range alone, which a graph keeps for life, so a resize does not
        // remake them.
        const char16_t *lines[kDxPerfHudValueLabels];
        for (uint32_t i = 0; i < kDxPerfHudValueLabels; ++i) {
            ValueLabelText(g, i, text[i], 17);
            lines[i] = text[i];
        }
        g->valueLabels = hud->backEnd->textTexture(hud->d3d, lines, kDxPerfHudValueLabels);
    }
    for (uint32_t k = 0; k < kDxPerfHudValueLabels; ++k)
        AddTextQuad(&g->valueQuads, g->right + 1.0f, g->top + float(k) * span / 10.0f - 8.0f, 9 - k,
                    DxPerfHudTextHeight(kDxPerfHudValueLabels), kWhite);

    // Legend.
    const float legendLeft = float(int64_t(width) - kLegendMargin - legendWidth);
    const float legendRight = float(int64_t(width) - kLegendMargin);
    const float legendBottom = g->top + float(kDxPerfHudLineHeight * g->seriesCount);
    AddFrame(&g->lines, legendLeft, g->top, legendRight, legendBottom, kWhite);
    for (uint32_t i = 0; i < g->seriesCount; ++i)
        AddTextQuad(&g->legendQuads, legendLeft + 2.0f, g->top + float(kDxPerfHudLineHeight * i), i,
                    DxPerfHudTextHeight(g->seriesCount), g->colours[i]);

    // Labels with their check boxes.
    const float labelsTop = legendBottom + float(kLabelRow);
    if (g->labelCount) {
        AddFrame(&g->lines, legendLeft, labelsTop, legendRight, labelsTop + float(kLabelRow * g->labelCount), kWhite);
        for (uint32_t i = 0; i < g->labelCount; ++i) {
            const float boxLeft = legendLeft + 2.0f, boxTop = labelsTop + 2.0f + float(kLabelRow * i);
            AddFrame(&g->lines, boxLeft, boxTop, boxLeft + 16.0f, boxTop + 16.0f, kWhite);
            // Label i follows bit i: a mask of 5 (binary 101) ticks labels 0 and 2.
            const bool ticked = (g->labelBits >> i) & 1;
            if (ticked) {
                const float box[4] = {boxLeft, boxTop + 16.0f, boxLeft + 16.0f, boxTop};
                DxPerfHudAddCheckMark(&g->lines, box, kWhite);
            }
            AddTextQuad(&g->labelQuads, legendLeft + 20.0f, boxTop, i, DxPerfHudTextHeight(g->labelCount),
                        ticked ? kWhite : kLabelClear);
        }
    }

    // Titles.
    AddTextQuad(&g->titleQuads, g->left + 1.0f, g->top - 16.0f, 0, DxPerfHudTextHeight(3), kWhite);
    AddTextQuad(&g->titleQuads, legendLeft + 1.0f, g->top - 16.0f, 1, DxPerfHudTextHeight(3), kWhite);
    if (g->labelCount)
        AddTextQuad(&g->titleQuads, legendLeft + 1.0f, labelsTop - 16.0f, 2, DxPerfHudTextHeight(3), kWhite);
}

template <typename D, typename T>
void DxPerfHudDraw(DxPerfHudOf<D, T> *hud) {
    if (!hud->visible)
        return;
    // Nothing is selected yet, or the selection was cleared when the last graph went. The search
    // may still find no graph, so the slot is checked again below.
    if (!hud->current)
        DxPerfHudSelectGraph(hud, 0);
    if (hud->current && hud->current < hud->graphs.count && hud->graphs.data[hud->current])
        DxPerfHudDrawGraph(hud, hud->graphs.data[hud->current]);
}

namespace {

template <typename D, typename T>
void DrawQuads(D *d3d, const CArray<DxPerfHudTexVertex> &quads, T *texture) {
    // Quads whose text could not be made are left out: drawn untextured
    // they would be solid blocks over the frame.
    if (!quads.count || !texture)
        return;
    d3d->SetTexture(0, texture);
    d3d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, quads.count / 3, quads.data, sizeof(DxPerfHudTexVertex));
}

}  // namespace

// The size is compared on each draw, so a resized back buffer needs no separate notice to the
// graph. Without a size nothing is drawn.
template <typename D, typename T>
void DxPerfHudDrawGraph(const DxPerfHudOf<D, T> *hud, DxPerfGraphOf<T> *g) {
    const DxPerfHudBackEnd<D, T> &backEnd = *hud->backEnd;
    D *d3d = hud->d3d;
    uint32_t width = 0, height = 0;
    if (!backEnd.backBufferSize(d3d, &width, &height))
        return;
    if (width != g->width || height != g->height || g->relayout)
        DxPerfHudLayout(hud, g, width, height);

    // Opens a scene of its own, so the caller must have ended the frame's scene: Direct3D does not
    // nest them.
    if (FAILED(d3d->BeginScene()))
        return;
    // The frame, grid and series are drawn with no texture: one left on
    // the first stage would tint them.
    d3d->SetTexture(0, nullptr);
    // The format must match the vertex structure drawn after it: points without texture
    // coordinates here, textured vertices for the quads further down.
    backEnd.setVertexFormat(d3d, kDxPerfHudFvfLine);
    if (g->lines.count)
        d3d->DrawPrimitiveUP(D3DPT_LINELIST, g->lines.count / 2, g->lines.data, sizeof(DxPerfHudPoint));
    // A strip of n points has n - 1 segments, so a single point draws nothing and 304 points draw
    // 303 lines. The strip runs straight across the cursor, joining the newest sample to the
    // oldest.
    for (uint32_t s = 0; s < g->seriesCount; ++s)
        if (g->points[s].count > 1)
            d3d->DrawPrimitiveUP(D3DPT_LINESTRIP, g->points[s].count - 1, g->points[s].data,
                                 sizeof(DxPerfHudPoint));
    backEnd.setVertexFormat(d3d, kDxPerfHudFvfText);
    DrawQuads(d3d, g->valueQuads, g->valueLabels);
    DrawQuads(d3d, g->titleQuads, g->titles);
    DrawQuads(d3d, g->legendQuads, g->seriesNames);
    DrawQuads(d3d, g->labelQuads, g->labelNames);
    // The device holds a reference to a bound texture; unbinding it lets the graph's own release
    // free it and keeps the text out of later drawing.
    d3d->SetTexture(0, nullptr);
    d3d->EndScene();
}

// Draws the lines in white on black into a bitmap, then turns the brightness into alpha over plain
// white, which leaves the colour to the vertices. Returns 1 on success; if the font, the context
// or the bitmap cannot be made it returns 0 and leaves the target untouched. The target must hold
// height rows of the full text width.
uint32_t DxPerfHudRenderText(const char16_t *const *lines, uint32_t count, uint32_t height, void *bits,
                             int32_t pitch) {
    const uint32_t width = kDxPerfHudTextWidth;
    PlatGdiObject *font = PlatCreateFontW(int32_t(kDxPerfHudLineHeight), kPlatFwDontCare, kPlatAntialiasedQuality,
                                          u"Verdana");
    PlatDc *dc = PlatCreateCompatibleDC(nullptr);
    const PlatBitmapInfo info{int32_t(width), -int32_t(height), 1, 32};
    void *dib = nullptr;
    PlatGdiObject *section = dc ? PlatCreateDIBSection(dc, &info, &dib) : nullptr;
    uint32_t drawn = 0;
    if (font && dc && section && dib) {
        PlatGdiObject *oldFont = PlatSelectObject(dc, font);
        PlatGdiObject *oldSection = PlatSelectObject(dc, section);
        PlatSetTextColor(dc, PlatRgb(255, 255, 255));
        PlatSetBkColor(dc, PlatRgb(0, 0, 0));
        const PlatRect all{0, 0, int32_t(width), int32_t(height)};
        PlatFillRect(dc, &all, PlatRgb(0, 0, 0));
        for (uint32_t i = 0; i < count; ++i) {
            const char16_t *line = lines[i] ? lines[i] : u"";
            uint32_t n = 0;
            while (line[n])
                ++n;
            PlatTextOutW(dc, 0, int32_t(kDxPerfHudLineHeight * i), line, n);
        }
        // GDI may still hold the drawing calls in a batch; the bits may be read only after the
        // flush.
        PlatGdiFlush();
        const auto *src = static_cast<const uint8_t *>(dib);
        for (uint32_t y = 0; y < height; ++y) {
            // The target advances by its pitch, which can exceed the width in bytes; the 32-bit
            // source rows have no padding.
            auto *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(bits) + int64_t(y) * pitch);
            // Byte 2 of a pixel is red. The text is grey, so one channel carries its coverage: 128
            // becomes 0x80FFFFFF, half transparent white.
            for (uint32_t x = 0; x < width; ++x)
                row[x] = (uint32_t(src[(size_t(y) * width + x) * 4 + 2]) << 24) | 0x00FFFFFFu;
        }
        drawn = 1;
        // GDI does not delete objects that are still selected into a context, so the old ones go
        // back first.
        if (oldFont)
            PlatSelectObject(dc, oldFont);
        if (oldSection)
            PlatSelectObject(dc, oldSection);
    }
    if (dc)
        PlatDeleteDC(dc);
    if (section)
        PlatDeleteObject(section);
    if (font)
        PlatDeleteObject(font);
    return drawn;
}

// The shared routines for both back ends.
#define VD_PERF_HUD_FOR(D, T) \
    template DxPerfHudOf<D, T> *DxPerfHudCreate(const DxPerfHudBackEnd<D, T> *, D *); \
    template void DxPerfHudDestroy(DxPerfHudOf<D, T> *); \
    template void DxPerfHudRemoveGraph(DxPerfHudOf<D, T> *, uint32_t); \
    template void DxPerfHudGraphDestroy(DxPerfGraphOf<T> *); \
    template void DxPerfHudKeyTab(DxPerfHudOf<D, T> *, uint32_t); \
    template void DxPerfHudKeyAlt(DxPerfHudOf<D, T> *, uint32_t); \
    template void DxPerfHudSetVisible(DxPerfHudOf<D, T> *, uint32_t); \
    template void DxPerfHudSelectGraph(DxPerfHudOf<D, T> *, uint32_t); \
    template void DxPerfHudAddSamples(DxPerfHudOf<D, T> *, uint32_t, uint32_t, const float *); \
    template DxPerfGraphOf<T> *DxPerfHudGraphCreate(const DxPerfHudOf<D, T> *, uint32_t, const char16_t *, \
                                                    uint32_t, const char16_t *const *, const uint32_t *, \
                                                    const float[2], uint32_t, const char16_t *const *, uint32_t); \
    template void DxPerfHudGraphAddSamples(DxPerfGraphOf<T> *, const float *); \
    template void DxPerfHudLayout(const DxPerfHudOf<D, T> *, DxPerfGraphOf<T> *, uint32_t, uint32_t); \
    template void DxPerfHudDraw(DxPerfHudOf<D, T> *); \
    template void DxPerfHudDrawGraph(const DxPerfHudOf<D, T> *, DxPerfGraphOf<T> *);
// The template bodies are in this file, so callers elsewhere link against these instantiations. A
// new shared template needs its line in the macro, and a new pair of device and texture types
// needs a line here.
VD_PERF_HUD_FOR(IDirect3DDevice8, IDirect3DTexture8)
VD_PERF_HUD_FOR(IDirect3DDevice9, IDirect3DTexture9)
#undef VD_PERF_HUD_FOR

// ---------------------------------------------------------------------------
// The Direct3D 8 back end's steps
// ---------------------------------------------------------------------------

namespace {

void SetVertexFormat(IDirect3DDevice8 *d3d, uint32_t fvf) {
    // In Direct3D 8 this call takes either a shader handle or a vertex format code; a format code
    // selects fixed-function vertex processing.
    d3d->SetVertexShader(fvf);
}

// Filled by position, so the order must follow the structure's fields. It has static lifetime,
// which the overlay relies on because it keeps a pointer to it.
constexpr DxPerfHudBackEnd<IDirect3DDevice8, IDirect3DTexture8> kBackEnd{
    &DxPerfHudTextTexture, &DxPerfHudBackBufferSize<IDirect3DSurface8, D3DSURFACE_DESC>, &SetVertexFormat,
    &DxCallbacks, 1};

}  // namespace

DxPerfHud *DxPerfHudCreate(IDirect3DDevice8 *d3d) {
    return DxPerfHudCreate(&kBackEnd, d3d);
}

// The caller owns the texture. The managed pool lets it survive a device reset, so the graph does
// not have to draw its names again, which it could not do as it keeps no copy of them.
IDirect3DTexture8 *DxPerfHudTextTexture(IDirect3DDevice8 *d3d, const char16_t *const *lines, uint32_t count) {
    if (!count || !lines)
        return nullptr;
    const uint32_t height = DxPerfHudTextHeight(count);
    IDirect3DTexture8 *texture = nullptr;
    if (FAILED(d3d->CreateTexture(kDxPerfHudTextWidth, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)) ||
        !texture)
        return nullptr;
    uint32_t drawn = 0;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        drawn = DxPerfHudRenderText(lines, count, height, locked.pBits, locked.Pitch);
        texture->UnlockRect(0);
    }
    // The lock or the text drawing failed; the texture's contents are undefined, so it is not
    // kept.
    if (!drawn)
        DxRelease(texture);
    return texture;
}

// ---------------------------------------------------------------------------
// The device's steps
// ---------------------------------------------------------------------------

uint32_t DxDevSetPerfHud(DxDevice *device, const DdiCmdPerfHud *cmd) {
    if (!device || !device->d3dDevice)
        return kDdiNoDevice;
    if (device->lost)
        return kDdiDeviceLost;
    auto *hud = static_cast<DxPerfHud *>(device->perfHud);
    if (cmd->on) {
        // Made the first time the overlay is switched on. Switching it off only hides it, so the
        // graphs and their curves are still there when it returns; switching off one that was
        // never made succeeds and does nothing.
        if (!hud)
            device->perfHud = DxPerfHudCreate(device->d3dDevice);
        else
            DxPerfHudSetVisible(hud, 1);
    } else if (hud) {
        DxPerfHudSetVisible(hud, 0);
    }
    return kDdiOk;
}

uint32_t DxPerfHudDrawCommand(DxDevice *device, const DdiCmdPerfHudDraw *cmd) {
    // Without an overlay the samples are dropped and the command still succeeds.
    if (device && device->perfHud)
        DxPerfHudAddSamples(static_cast<DxPerfHud *>(device->perfHud), device->id, cmd->graphId, cmd->values);
    return kDdiOk;
}

// Unlike the command above, this needs a device that is not null.
void DxDevDrawPerfHud(DxDevice *device) {
    auto *hud = static_cast<DxPerfHud *>(device->perfHud);
    if (!hud || device->lost || !device->d3dDevice)
        return;
    // Has to come before the overlay sets its own texture and vertex format, which would otherwise
    // be applied first and then possibly replaced.
    DxShadApplyDefaultState(device);
    // The overlay keeps its own device pointer, refreshed here so that it follows the device's
    // current one.
    hud->d3d = device->d3dDevice;
    DxPerfHudDraw(hud);
    // DrawPrimitiveUP clears the device's stream 0, so a remembered stream binding would no longer
    // be true.
    DxDrawForgetStream(device);
}

void DxPerfHudRelease(DxDevice *device, uint32_t graphId) {
    // An id that never had a graph is ignored by the removal.
    if (device->perfHud)
        DxPerfHudRemoveGraph(static_cast<DxPerfHud *>(device->perfHud), graphId);
}
