// Multi-column list: rows of cells in one frame, scrolled by whole rows.
//
// Cells keep their measured size and built models until they become dirty;
// a draw only re-positions the cells of the visible rows (each cell's models
// are built at the cell's own origin and carried there by a translation) and
// gives back the models of rows that left the window. ListRow indices include
// the header row; the first row counts data rows only.
#include <algorithm>
#include <cmath>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlListInt.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlInt.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

// The list's own messages that carry a record.
enum CtlListMsg : uint32_t {
    // The numbers between these carry a plain value, an out pointer or nothing, and ControlMessage
    // handles those by number.
    kCtlListMsgAddRow = 70,
    kCtlListMsgMarkDirty = 73,
    kCtlListMsgFind = 74,
    kCtlListMsgHitTest = 75,
    kCtlListMsgReadCell = 76,
    kCtlListMsgRowPoint = 81,
    kCtlListMsgMoveRow = 82,
    kCtlListMsgRowPoint2 = 83,
    kCtlListMsgChangeCell = 85,
    kCtlListMsgTextSelected = 91,
};
VD_UI_PAYLOAD(kCtlListMsgAddRow, const CtlListCellDesc *)
VD_UI_PAYLOAD(kCtlListMsgMarkDirty, const CtlListCellRef *)
VD_UI_PAYLOAD(kCtlListMsgFind, CtlListCellDesc *)
VD_UI_PAYLOAD(kCtlListMsgHitTest, CtlListHitTest *)
VD_UI_PAYLOAD(kCtlListMsgReadCell, CtlListCellDesc *)
VD_UI_PAYLOAD(kCtlListMsgRowPoint, const CtlListRowPoint *)
VD_UI_PAYLOAD(kCtlListMsgMoveRow, const CtlListMove *)
VD_UI_PAYLOAD(kCtlListMsgRowPoint2, const CtlListRowPoint *)
VD_UI_PAYLOAD(kCtlListMsgChangeCell, const CtlListCellDesc *)
VD_UI_PAYLOAD(kCtlListMsgTextSelected, const FrTextParams *)

// One allocation: the record, then the image indices, then the data block.
struct CtlListCell {
    // The cell's low corner in the list, set by the last LayoutRow. Hit tests read it, so it is
    // only as current as the last draw.
    FrPoint position;
    FrSize size;  // measured width; height = the row's height
    // Row height plus the gap above it, so that a point between two rows still hits one of them.
    float hitHeight;
    // Holds kKeepModels and kMeasured.
    uint32_t state;
    CArray<HGrModel> models{64};
    uint32_t value;
    uint32_t userValue;
    uint32_t colors[2];
    // Flags of the descriptor that last wrote the cell; DrawCell looks in them for the colours
    // bit.
    uint32_t descFlags;
    // Number of the latest decoding request; TextDecoded finds the cell by it.
    uint32_t textSlot;
    CArray<char16_t> text{128};  // encoded text and terminator, then the decoded text and terminator
    int32_t decodedStart;        // -1 while not decoded
    // The capacity is fixed when the cell is made, so a later change may store less but not more.
    uint32_t dataSize, dataCapacity;
    // Points into the cell's own allocation, so it goes with the cell and is not freed by itself.
    uint8_t *data;
    uint32_t imageCount, imageCapacity;
    uint32_t *images;
    // Kept apart from size.h so that a row can become lower again when its tallest cell is
    // measured anew.
    float ownHeight;  // the height the cell measured itself, before the row evened it out
};

namespace {

using ListRow = CArray<CtlListCell *>;

constexpr uint32_t kLayerSelection = 4, kLayerCells = 6;
constexpr uint32_t kMaskSelection = 1u << kLayerSelection, kMaskCells = 1u << kLayerCells;
constexpr uint32_t kKeepModels = 0x1, kMeasured = 0x2;
constexpr uint32_t kMouseFlags = kFrMouseRight | kFrMouseWheel;
constexpr float kPageSlack = 0.00001f;
// Drawing is more generous than ComputePage: a last row that runs over the area by up to a quarter
// of a unit is still shown.
constexpr float kVisibleSlack = 0.25f;
constexpr float kSizeSlack = 0.001f;
// Height of a cell without decoded text, which DrawCell shows as a thin line.
constexpr float kSeparatorHeight = 3.0f;
constexpr uint32_t kTextSelected = 91, kTextSelectable = 89, kTextUnselectable = 90;

// Decoding requests of every list draw their slots from this counter.
uint32_t g_nextListSlot = 0;

// The frame's object: the list of the kind its style names, made with it.
struct ListBinding : CCtlOwnDispatch<ListBinding> {
    static constexpr FrProc kBaseProc = CtlDefProc;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    // Null before ListAttach and after ListDetach.
    CCtlList *list = nullptr;
};

// Counts the header row too, unlike firstRow and page, which count data rows.
int32_t RowCount(const CCtlList *l) {
    return int32_t(l->rows.count);
}

int32_t ColumnCount(const CCtlList *l) {
    return int32_t(l->columnWidths.count);
}

bool HasHeader(const CCtlList *l) {
    return FrTestStyle(l->frame, kCtlListHeader) != 0;
}

// Index of the first data row.
int32_t DataStart(const CCtlList *l) {
    return HasHeader(l) ? 1 : 0;
}

bool Reversed(const CCtlList *l) {
    return FrTestStyle(l->frame, kCtlListReversed) != 0;
}

HFrame Bar(const CCtlList *l) {
    return FrGetChild(l->frame, 0);
}

// Does not check its indices; callers must have tested both.
CtlListCell *CellAt(const CCtlList *l, int32_t row, int32_t column) {
    return (*l->rows[uint32_t(row)])[uint32_t(column)];
}

bool RowSelectable(const CCtlList *l, int32_t row) {
    // The first cell's value speaks for the whole row. Header rows are unselectable because
    // AddHeader sets the bit in their cells, and so is a row without cells.
    const ListRow *r = l->rows[uint32_t(row)];
    return r->count && !((*r)[0]->value & kCtlListValueUnselectable);
}

// The record starts zeroed and ControlMessage has no case for 78, so margins and gaps stay 0
// unless another handler of the frame fills them in.
CtlListMetrics ListMetrics(HFrame frame) {
    CtlListMetrics m{};
    FrSendMsg(frame, 78, 0, &m);
    return m;
}

// Null until the decoder has answered. Drawing and measuring treat such a cell as a separator, and
// Find does not match its text.
const char16_t *Decoded(const CtlListCell *c) {
    if (c->decodedStart < 0 || uint32_t(c->decodedStart) >= c->text.count)
        return nullptr;
    return c->text.data + c->decodedStart;
}

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------
void CloseModels(CtlListCell *c) {
    for (HGrModel m : c->models)
        HandleClose(HandleOf(m));
    ArrayTruncate(&c->models, 0);
    c->state &= ~kKeepModels;
}

// For changes that can alter the cell's size. Its models are closed at once, and the next
// MeasureRow measures it again.
void Dirty(CtlListCell *c) {
    CloseModels(c);
    c->state &= ~(kKeepModels | kMeasured);
}

void DirtyRow(CCtlList *l, int32_t row) {
    for (CtlListCell *c : *l->rows[uint32_t(row)])
        Dirty(c);
}

void DirtyAll(CCtlList *l) {
    for (ListRow *r : l->rows)
        for (CtlListCell *c : *r)
            Dirty(c);
}

// The cell was constructed in raw memory, so the destructor is called by hand to release its
// arrays. Images and data lie in the same block and go with it.
void FreeCell(CtlListCell *c) {
    CloseModels(c);
    c->~CtlListCell();
    MemFree(c);
}

void FreeRow(ListRow *r) {
    for (CtlListCell *c : *r)
        FreeCell(c);
    r->~ListRow();
    MemFree(r);
}

void StoreText(CtlListCell *c, const char16_t *text) {
    ArrayTruncate(&c->text, 0);
    // The terminator is counted in, so the decoded copy can later be appended straight after it.
    const uint32_t n = StrLenW(text) + 1;
    ArraySetCount(&c->text, n, 0);
    MemCopy(c->text.data, text, n * sizeof(char16_t));
    c->decodedStart = -1;
}

// The answer may arrive before FrDecodeText returns and grows the text
// array, so the request reads a copy of the encoded text.
void RequestDecode(HFrame frame, CtlListCell *c) {
    // The slot is stored before the request goes out, because an answer that arrives inside the
    // call is matched by it.
    c->textSlot = ++g_nextListSlot;
    CArray<char16_t> copy(c->text);
    FrDecodeText(frame, copy.data, c->textSlot);
}

CtlListCell *NewCell(const CtlListCellDesc *d) {
    // An array without its flag counts as empty, which also fixes its capacity at 0 for the cell's
    // whole life.
    const uint32_t images = (d->flags & kCtlListDescImages) ? d->imageCount : 0;
    const uint32_t data = (d->flags & kCtlListDescData) ? d->dataSize : 0;
    ASSERTMSG(!images || d->images, "CtlList: an image count without an index array");
    ASSERTMSG(!data || d->data, "CtlList: a data size without a data block");
    // Three image indices and 10 bytes of data need the record plus 12 plus 10 bytes. The indices
    // come first because they need alignment and the bytes do not.
    const size_t bytes = sizeof(CtlListCell) + size_t(images) * sizeof(uint32_t) + data;
    // The empty parentheses zero the members without an initialiser, so state, colours and slot
    // start at 0.
    auto *c = new (MEM_ALLOC(bytes, 0)) CtlListCell();
    c->images = reinterpret_cast<uint32_t *>(c + 1);
    c->data = reinterpret_cast<uint8_t *>(c->images + images);
    c->imageCount = c->imageCapacity = images;
    c->dataSize = c->dataCapacity = data;
    if (images && d->images)
        MemCopy(c->images, d->images, images * sizeof(uint32_t));
    if (data && d->data)
        MemCopy(c->data, d->data, data);
    c->value = (d->flags & kCtlListDescValue) ? d->value : 0;
    c->userValue = (d->flags & kCtlListDescUser) ? d->userValue : 0;
    if (d->flags & kCtlListDescColors) {
        c->colors[0] = d->colors[0];
        c->colors[1] = d->colors[1];
    }
    c->descFlags = d->flags;
    c->decodedStart = -1;
    // A cell made without text keeps an empty array, which is how AddRow and LanguageChanged know
    // that there is nothing to decode.
    if ((d->flags & kCtlListDescText) && d->text)
        StoreText(c, d->text);
    return c;
}

// ---------------------------------------------------------------------------
// Measurement and layout
// ---------------------------------------------------------------------------
float ColumnWidth(const CCtlList *l, int32_t column) {
    // Widths are stored as shares of the area, which already excludes margins, gaps and the bar:
    // 0.25 of an area of 400 is 100.
    return l->columnWidths[uint32_t(column)] * l->area.w;
}

// Measures the cells that are not measured; every cell takes the row's
// height. Returns the row's height.
float MeasureRow(CCtlList *l, int32_t row, float rowGap) {
    // Rows are measured lazily. Cells still marked measured cost nothing, so ComputePage and Draw
    // can call this freely for the same row.
    ListRow *r = l->rows[uint32_t(row)];
    float height = 0.0f;
    for (uint32_t i = 0; i < r->count; ++i) {
        CtlListCell *c = (*r)[i];
        if (!(c->state & kMeasured)) {
            FrSize size{0.0f, 0.0f};
            const FrSize available{ColumnWidth(l, int32_t(i)), l->area.h};
            l->MeasureCell(&size, int32_t(i), row, available);
            // In an owner-drawn list MeasureCell notifies the parent, so the cell is fetched again
            // before the result is stored.
            c = (*r)[i];
            c->size.w = size.w;
            c->ownHeight = size.h;
            c->state |= kMeasured;
        }
        height = std::max(height, c->ownHeight);
    }
    for (CtlListCell *c : *r) {
        c->size.h = height;
        // With a height of 20 and a gap of 2, row 3 can be hit over 22 units and row 0, which has
        // no row above it, over 20.
        c->hitHeight = height + (row > 0 ? rowGap : 0.0f);
    }
    return height;
}

void LayoutRow(CCtlList *l, int32_t row, float offset, float height, const CtlListMetrics &m, bool build) {
    ListRow *r = l->rows[uint32_t(row)];
    // A bar on the low side pushes the columns over by the space that Arrange reserved for it.
    float x = (FrTestStyle(l->frame, kCtlListBarLow) ? l->barSpace : 0.0f) + m.lowXMargin;
    // The vertical axis points up. With an area 100 high, offset 20, height 15 and low margin 5, a
    // normal list puts the row at 70, counted from the top, and a reversed one at 25, counted from
    // the bottom.
    const float y = Reversed(l) ? offset + m.lowYMargin : l->area.h - offset - height + m.lowYMargin;
    for (uint32_t i = 0; i < r->count; ++i) {
        CtlListCell *c = (*r)[i];
        const FrPoint raw{x, y};
        FrSnapPoint(&c->position, &raw);
        const float width = ColumnWidth(l, int32_t(i));
        // x advances by the unsnapped width, so rounding does not add up from column to column.
        x += width + m.columnGap;
        // Without the cell layer only the positions are brought up to date, and hit tests need
        // those.
        if (!build)
            continue;
        // Models without the keep bit no longer match the cell. Closing them empties the array,
        // which makes DrawCell build new ones.
        if (!(c->state & kKeepModels))
            CloseModels(c);
        const float rect[4] = {0.0f, 0.0f, width, height};
        l->DrawCell(c->position, int32_t(i), row, rect, (c->value & kCtlListValueTextOption) ? 16u : 0u, &c->models);
        // Drawing can run the parent's code, which may destroy the frame and l with it, so nothing
        // of the list is touched after this test fails.
        if (!FrIsValid(l->frame))
            return;
        c = (*r)[i];
        GrTransLoadIdentity(GR_TRANS_MODEL);
        // The models were built at the origin, so scrolling needs only a new translation and no
        // rebuilding.
        GrTransTranslate(GR_TRANS_MODEL, Vec3{c->position.x, c->position.y, 0.0f});
        for (HGrModel model : c->models)
            GrModelSetTransform(model, 0);
        c->state |= kKeepModels;
    }
}

void SendBarPosition(CCtlList *l) {
    const HFrame bar = Bar(l);
    if (!bar)
        return;
    int32_t position = l->firstRow;
    // In a reversed list the bar counts from the other end: 100 rows, a page of 10 and first row 0
    // give position 90.
    if (Reversed(l))
        position = std::max(RowCount(l) - l->page - l->firstRow, 0);
    CtlMsg78Set(bar, uintptr_t(uint32_t(position)));
}

void SendBarRange(CCtlList *l, int32_t maximum) {
    if (const HFrame bar = Bar(l)) {
        // RemoveRow passes -1 when the last data row goes, and the clamp turns that into an empty
        // range.
        const CtlScrollRange range{0, std::max(maximum, 0)};
        CtlMsg79Set(bar, reinterpret_cast<uintptr_t>(&range));
    }
}

void ComputePage(CCtlList *l) {
    const CtlListMetrics m = ListMetrics(l->frame);
    const int32_t start = DataStart(l);
    float total = 0.0f;
    if (start && RowCount(l))
        total = MeasureRow(l, 0, m.rowGap);
    int32_t taken = 0;
    // Counted back from the last row, since the page decides how far down the list may scroll. The
    // header's height is taken off first because it stays in view.
    for (int32_t r = RowCount(l) - 1; r >= start; --r) {
        const float h = MeasureRow(l, r, m.rowGap) + (r - start == l->firstRow ? 0.0f : m.rowGap);
        if (total + h > l->area.h + kPageSlack)
            break;
        total += h;
        ++taken;
    }
    // One row is the least, even when it is taller than the area, so scrolling by pages still
    // moves.
    const int32_t page = std::max(taken, 1);
    // The bar is told only when the page changes.
    if (page != l->page) {
        l->page = page;
        if (const HFrame bar = Bar(l))
            CtlMsg77Set(bar, uintptr_t(uint32_t(page)));
    }
}

void SetFirstRow(CCtlList *l, int32_t first) {
    // The first row stops where the last page is full: 21 rows with a header and a page of 5 give
    // at most 21 - 5 - 1 = 15. A list shorter than its page stays at 0.
    const int32_t last = std::max(RowCount(l) - l->page - DataStart(l), 0);
    first = std::clamp(first, 0, last);
    if (first == l->firstRow)
        return;
    l->firstRow = first;
    // Zero marks the count as unknown until the next draw. MakeVisible and BarRequest use the page
    // in the meantime.
    l->visibleRows = 0;
    FrInvalidate(l->frame);
    SendBarPosition(l);
}

int32_t VisibleDataRows(const CCtlList *l) {
    return std::max(l->visibleRows - (HasHeader(l) && l->visibleRows ? 1 : 0), 0);
}

void MakeVisible(CCtlList *l, int32_t row) {
    // The header gives -1 here and needs no scrolling, since it is drawn whatever the first row
    // is.
    const int32_t data = row - DataStart(l);
    if (data < 0)
        return;
    // Until the next draw counts the visible rows, the page stands in.
    const int32_t shown = l->visibleRows ? std::max(VisibleDataRows(l), 1) : l->page;
    // Scrolls no further than needed: a row above the window becomes its first, one below it its
    // last. With 5 rows shown, data row 12 sets the first row to 8.
    if (data < l->firstRow)
        SetFirstRow(l, data);
    else if (data >= l->firstRow + shown)
        SetFirstRow(l, data + 1 - shown);
}

void Arrange(CCtlList *l, const FrArrangedMsg *a) {
    const FrSize size{a->clientWidth, a->clientHeight};
    const FrSize oldArea = l->area;
    bool dirty = false;
    // A new size changes what the cells may wrap to, so stored measurements and models are void.
    if (size.w != l->size.w || size.h != l->size.h) {
        DirtyAll(l);
        dirty = true;
    }
    l->size = l->area = size;
    const CtlListMetrics m = ListMetrics(l->frame);
    l->area.w -= float(ColumnCount(l)) * m.columnGap + m.lowXMargin + m.highXMargin;
    l->area.h -= m.lowYMargin + m.highYMargin;
    // The page is computed before the bar is shown or hidden, because the bar's range and page
    // decide whether it can scroll. It is computed once more below, when the area is final.
    ComputePage(l);
    const HFrame bar = Bar(l);
    if (bar && (FrTestStyle(l->frame, kCtlListBarAlways) || CtlScrollIsScrollable(bar))) {
        FrShow(bar, 1);
        FrSize barSize{0.0f, 0.0f};
        FrMeasure(&barSize, bar, &size);
        // The bar's width plus a quarter of the font height as a gap: 12 and 16 make 16.
        l->barSpace = barSize.w + 0.25f * FrGetFontHeight(l->frame);
        l->area.w -= l->barSpace;
    } else {
        if (bar)
            FrShow(bar, 0);
        l->barSpace = 0.0f;
    }
    // Showing or hiding the bar changes the column widths although the list's size stayed the
    // same, so the cells must be measured again.
    if (l->area.w != oldArea.w || l->area.h != oldArea.h) {
        if (!dirty)
            DirtyAll(l);
        dirty = true;
    }
    ComputePage(l);
    // Asking for the same row clamps it to the new page. SetFirstRow returns early if nothing
    // changes, so the bar's position is sent separately below.
    SetFirstRow(l, l->firstRow);
    SendBarPosition(l);
    if (dirty)
        FrInvalidate(l->frame);
}

void MeasureList(CCtlList *l, const FrMeasureRecord *rec) {
    const CtlListMetrics m = ListMetrics(l->frame);
    const int32_t columns = ColumnCount(l);
    const float gaps = float(columns - 1) * m.columnGap;
    const float columnArea = rec->width - m.lowXMargin - m.highXMargin - gaps;
    const float limit = rec->height - m.lowYMargin - m.highYMargin + kPageSlack;
    const bool header = HasHeader(l);
    float widest = 0.0f, height = 0.0f;
    // Adds up rows from the top until the offered height is used, so the desired size covers only
    // rows that fit.
    for (int32_t r = 0; r < RowCount(l); ++r) {
        float rowWidth = 0.0f, rowHeight = 0.0f;
        const ListRow *row = l->rows[uint32_t(r)];
        for (uint32_t i = 0; i < row->count; ++i) {
            FrSize size{0.0f, 0.0f};
            const FrSize available{l->columnWidths[i] * columnArea, rec->height};
            // Calls MeasureCell directly and leaves the cells' stored sizes alone, since the width
            // on offer may differ from the arranged one.
            l->MeasureCell(&size, int32_t(i), r, available);
            // The parent may have destroyed the list while measuring a cell; the desired size is
            // then left unwritten.
            if (!FrIsValid(l->frame))
                return;
            rowWidth += size.w;
            rowHeight = std::max(rowHeight, size.h);
        }
        // No gap precedes the first row or the first data row under a header.
        const float gap = (r == 0 || (header && r == 1)) ? 0.0f : m.rowGap;
        if (height + gap + rowHeight > limit)
            break;
        height += gap + rowHeight;
        widest = std::max(widest, rowWidth);
    }
    *rec->desired = FrSize{widest + m.lowXMargin + m.highXMargin + gaps, height + m.lowYMargin + m.highYMargin};
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
void ReleaseRows(CCtlList *l, int32_t from, int32_t to) {
    // Only rows from modelsFrom up to modelsTo can hold models, so a long list is not walked in
    // full at every draw.
    from = std::max(from, l->modelsFrom);
    to = std::min(to, l->modelsTo);
    for (int32_t r = from; r < to; ++r)
        for (CtlListCell *c : *l->rows[uint32_t(r)])
            CloseModels(c);
}

// Rows changed places: any row may hold models until the next draw.
void RowsMoved(CCtlList *l) {
    l->modelsFrom = 0;
    // The open end is harmless, because ReleaseRows cuts it to the row count that Draw passes.
    l->modelsTo = 0x7FFFFFFF;
}

void Draw(CCtlList *l, const FrDrawParams *p) {
    const HFrame frame = l->frame;
    const CtlListMetrics m = ListMetrics(frame);
    const float expected = l->area.h + m.lowYMargin + m.highYMargin;
    ASSERTMSG(std::abs(p->height - expected) <= kSizeSlack, "CtlList: drawn at a height it was not arranged for");
    // Row positions are derived from the arranged area, so a draw at another height is refused.
    if (std::abs(p->height - expected) > kSizeSlack)
        return;
    const int32_t start = DataStart(l), count = RowCount(l);
    const int32_t first = start + l->firstRow;
    // The window: the header, then the rows that fit from the first row.
    float used = 0.0f;
    int32_t visible = 0;
    // The header always takes its height first, and data rows share the rest.
    if (start && count) {
        used = MeasureRow(l, 0, m.rowGap);
        visible = 1;
    }
    int32_t end = first;
    for (int32_t r = first; r < count; ++r) {
        const float h = MeasureRow(l, r, m.rowGap) + (r == first ? 0.0f : m.rowGap);
        if (used + h > l->area.h + kVisibleSlack)
            break;
        used += h;
        ++visible;
        end = r + 1;
    }
    l->visibleRows = visible;
    // Models of rows on both sides of the window are closed before the new window is recorded. The
    // range starts at the first data row, so the header keeps its models.
    ReleaseRows(l, start, std::min(first, count));
    ReleaseRows(l, end, count);
    l->modelsFrom = first;
    l->modelsTo = end;
    const bool build = (p->layers & kMaskCells) != 0;
    float offset = 0.0f;
    if (start && count) {
        const float h = (*l->rows[0]).count ? (*l->rows[0])[0]->size.h : 0.0f;
        LayoutRow(l, 0, 0.0f, h, m, build);
        if (!FrIsValid(frame))
            return;
        offset = h;
    }
    for (int32_t r = first; r < end; ++r) {
        // The gap stands between data rows only; the first one follows the header directly.
        if (r != first)
            offset += m.rowGap;
        const ListRow *row = l->rows[uint32_t(r)];
        const float h = row->count ? (*row)[0]->size.h : 0.0f;
        LayoutRow(l, r, offset, h, m, build);
        if (!FrIsValid(frame))
            return;
        offset += h;
    }
    const int32_t s = l->selectedRow;
    // Starting at the first visible data row also keeps the header out. The bar spans the whole
    // area from the position LayoutRow has just given the first cell, so it must come after the
    // layout.
    if ((p->layers & kMaskSelection) && s >= first && s < end && l->rows[uint32_t(s)]->count) {
        const CtlListCell *c = CellAt(l, s, 0);
        const float rect[4] = {c->position.x, c->position.y, c->position.x + l->area.w, c->position.y + c->size.h};
        FrDrawElement(frame, 1, 0, rect, kLayerSelection, nullptr);
    }
}

void AddQuad(HFrame frame, const FrQuadRect &rect, CArray<HGrModel> *models) {
    HGrMaterial material = GrBuildColorMaterial(0xFF000000u, kCtlColorMaterialFlags, 0);
    const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
    HGrModel model{};
    FrAddImage(frame, &rect, material, &size, &origin, kLayerCells, &model);
    // Only the model is kept, so the local material handle is closed here. The model then belongs
    // to the array, and CloseModels closes it.
    HandleClose(HandleOf(material));
    if (model)
        ArrayPush(models, model);
}

// ---------------------------------------------------------------------------
// Selection, scrolling and the pointer
// ---------------------------------------------------------------------------
void Select(CCtlList *l, int32_t row, bool notify) {
    const HFrame frame = l->frame;
    // With this style neither the selection changes nor the parent hears of it, even when notify
    // is set.
    if (FrTestStyle(frame, kCtlListNoSelection))
        return;
    ASSERTMSG(row == -1 || (row >= 0 && row < RowCount(l)), "CtlList: selecting a row that does not exist");
    if (row < -1 || row >= RowCount(l))
        return;
    if (row != l->selectedRow) {
        // The look of a selected row is built into its text models, so the old and the new row
        // both have to be rebuilt.
        if (l->selectedRow >= 0 && l->selectedRow < RowCount(l))
            DirtyRow(l, l->selectedRow);
        // Asking for an unselectable row clears the selection.
        if (row >= 0 && !RowSelectable(l, row))
            row = -1;
        l->selectedRow = row;
        if (row >= 0) {
            MakeVisible(l, row);
            DirtyRow(l, row);
        }
        FrInvalidate(frame);
    }
    // Sent also when the row was selected already; the value is the row really selected, -1 for
    // none.
    if (notify)
        FrNotifyParent(frame, kCtlListNotifySelection, uintptr_t(uint32_t(l->selectedRow)), nullptr);
}

void BarRequest(CCtlList *l, uint32_t code, uintptr_t data) {
    // In a reversed list the bar runs against the row order, so its steps change sign.
    const int32_t d = Reversed(l) ? -1 : 1;
    const int32_t first = l->firstRow;
    // Between a change of the first row and the next draw the visible rows
    // are not counted; the page (and the header) stand in, so that a second
    // page request in one frame does not step back. A page forward moves at
    // least one row, also when a single row fills the list.
    const int32_t visible = l->visibleRows ? l->visibleRows : l->page + DataStart(l);
    switch (code) {
    case kCtlScrollStepForward:
        SetFirstRow(l, first + d);
        break;
    case kCtlScrollStepBack:
        SetFirstRow(l, first - d);
        break;
    case kCtlScrollPageForward:
        SetFirstRow(l, first + d * std::max(visible - 1, 1));
        break;
    case kCtlScrollPageBack:
        SetFirstRow(l, first - d * (visible + 1));
        break;
    case kCtlScrollSetPosition: {
        const int32_t position = int32_t(uint32_t(data));
        // The inverse of SendBarPosition: the bar's position from one end becomes a first row
        // counted from the other. SetFirstRow clamps the result.
        SetFirstRow(l, Reversed(l) ? RowCount(l) - visible - position : position);
        break;
    }
    default:
        break;
    }
}

// Low edges are inside and high edges outside, so no point hits two neighbours. The gap between
// two columns belongs to no cell.
bool InCell(const CCtlList *l, const CtlListCell *c, int32_t column, const FrPoint &p) {
    return p.x >= c->position.x && p.x < c->position.x + ColumnWidth(l, column) && p.y >= c->position.y &&
           p.y < c->position.y + c->hitHeight;
}

bool HitRow(const CCtlList *l, int32_t row, const FrPoint &p, CtlListCellRef *out) {
    const ListRow *r = l->rows[uint32_t(row)];
    for (uint32_t i = 0; i < r->count; ++i) {
        if (InCell(l, (*r)[i], int32_t(i), p)) {
            *out = {row, int32_t(i)};
            return true;
        }
    }
    return false;
}

// The cell under a point of the list; {-1, -1} none. The visible count is
// the last draw's; rows removed since are not walked.
CtlListCellRef HitTest(const CCtlList *l, const FrPoint &p) {
    CtlListCellRef hit{-1, -1};
    const int32_t start = DataStart(l), count = RowCount(l);
    // The header is tested apart from the window because it stays in place while the data rows
    // scroll.
    if (start && count && HitRow(l, 0, p, &hit))
        return hit;
    const int32_t first = start + l->firstRow;
    // After scrolling and until the next draw the visible count is 0, and only the header can be
    // hit.
    const int32_t end = std::min(first + VisibleDataRows(l), count);
    for (int32_t r = first; r < end; ++r) {
        if (HitRow(l, r, p, &hit))
            return hit;
    }
    return {-1, -1};
}

FrPoint ToParent(HFrame frame, const FrPoint &p) {
    FrPoint out{p.x, p.y};
    FrMapPoint(&out, frame, &p, FrGetParent(frame));
    return out;
}

// Gives the point both in the parent's coordinates and relative to the cell. The row and column
// must exist.
CtlListCellEvent CellEvent(const CCtlList *l, int32_t row, int32_t column, const FrPoint &p) {
    const CtlListCell *c = CellAt(l, row, column);
    const FrPoint inParent = ToParent(l->frame, p);
    return {row, column, c->userValue, inParent.x, inParent.y, p.x - c->position.x, p.y - c->position.y};
}

// Codes 19 for the cell left and 18 for the cell entered. Returns false
// when a notification destroyed the list.
bool SetHover(CCtlList *l, CtlListCellRef to, const FrPoint &p) {
    const HFrame frame = l->frame;
    if (to.row == l->hoverRow && to.column == l->hoverColumn)
        return true;
    const CtlListCellRef old{l->hoverRow, l->hoverColumn};
    // The new cell is stored before anyone is told, so a nested pointer message compares against
    // the current state.
    l->hoverRow = to.row;
    l->hoverColumn = to.column;
    // The remembered cell may be out of range by now, so it is checked before CellEvent reads it.
    if (old.row >= 0 && old.row < RowCount(l) && old.column >= 0 && old.column < ColumnCount(l)) {
        const CtlListCellEvent e = CellEvent(l, old.row, old.column, p);
        FrNotifyParent(frame, kCtlListNotifyLeave, reinterpret_cast<uintptr_t>(&e), nullptr);
        if (!FrIsValid(frame))
            return false;
    }
    if (to.row >= 0 && to.row < RowCount(l)) {
        const CtlListCellEvent e = CellEvent(l, to.row, to.column, p);
        FrNotifyParent(frame, kCtlListNotifyEnter, reinterpret_cast<uintptr_t>(&e), nullptr);
        if (!FrIsValid(frame))
            return false;
    }
    return true;
}

// Sends no leave notice. It is used when rows change places, since the stored indices would then
// name another cell.
void ClearHover(CCtlList *l) {
    l->hoverRow = l->hoverColumn = -1;
}

void Press(CCtlList *l, const FrMouseMsg *m) {
    const HFrame frame = l->frame;
    const FrPoint p{m->x, m->y};
    const CtlListCellRef hit = HitTest(l, p);
    if (hit.row < 0 || !RowSelectable(l, hit.row))
        return;
    Select(l, hit.row, true);
    // The selection notice ran the parent's code, which may have destroyed the list or removed
    // rows.
    if (!FrIsValid(frame) || hit.row >= RowCount(l))
        return;
    // A double click of button 0 is reported as an activation in place of a press.
    if (m->button == 0 && m->doubleClick) {
        const FrPoint inParent = ToParent(frame, p);
        const CtlListActivateEvent e{hit.row, hit.column, inParent.x, inParent.y};
        FrNotifyParent(frame, kCtlListNotifyActivated, reinterpret_cast<uintptr_t>(&e), nullptr);
    } else if (m->captured == 1) {
        const CtlListCell *c = CellAt(l, hit.row, hit.column);
        const CtlListPressEvent e{CellEvent(l, hit.row, hit.column, p), ColumnWidth(l, hit.column), c->size.h,
                                  m->captured, m->modifiers};
        FrNotifyParent(frame, kCtlListNotifyPressed, reinterpret_cast<uintptr_t>(&e), nullptr);
    }
}

void Key(CCtlList *l, const FrKeyMsg *k) {
    int32_t row = l->selectedRow;
    const int32_t count = RowCount(l);
    if (k->key == 28 || k->key == 30) {
        // Steps to the next selectable row and starts at the top when nothing is selected.
        // Unselectable rows, the header among them, are passed over.
        for (int32_t r = row < 0 ? 0 : row + 1; r < count; ++r) {
            if (RowSelectable(l, r)) {
                row = r;
                break;
            }
        }
    } else if (k->key == 29 || k->key == 31) {
        for (int32_t r = row < 0 ? count - 1 : row - 1; r >= 0; --r) {
            if (RowSelectable(l, r)) {
                row = r;
                break;
            }
        }
    }
    // If no other row was found, row is still the old selection and Select only repeats the
    // notice.
    Select(l, row, true);
}

void Drag(CCtlList *l, uint32_t id, const FrDragMsg *d) {
    // Indexed by the distance from kFrMsgDragEnd, so the order must follow the message numbers.
    // The 0 fills a number that Handle does not pass on.
    static constexpr uint32_t kCodes[] = {kCtlListNotifyDragEnd, kCtlListNotifyDragMove, kCtlListNotifyDrop, 0,
                                          kCtlListNotifyDragOver};
    const FrPoint p{d->x, d->y};
    const CtlListCellRef hit = HitTest(l, p);
    const FrPoint inParent = ToParent(l->frame, p);
    // Outside all rows the event carries row -1, and user value and cell offsets of zero. Over a
    // row they come from its first cell, whichever column was hit.
    CtlListPointerEvent e{hit.row, 0, inParent.x, inParent.y, 0.0f, 0.0f, d};
    if (hit.row >= 0 && l->rows[uint32_t(hit.row)]->count) {
        const CtlListCell *c = CellAt(l, hit.row, 0);
        e.userValue = c->userValue;
        e.cellX = p.x - c->position.x;
        e.cellY = p.y - c->position.y;
    }
    FrNotifyParent(l->frame, kCodes[id - kFrMsgDragEnd], reinterpret_cast<uintptr_t>(&e), nullptr);
}

void RowPoint(CCtlList *l, const CtlListRowPoint *in, uint32_t code) {
    ASSERTMSG(in, "CtlList: null row and point");
    if (!in)
        return;
    // Row -1 stands for the selected row; if there is none, nothing is sent.
    const int32_t row = in->row == -1 ? l->selectedRow : in->row;
    if (row < 0 || row >= RowCount(l))
        return;
    const FrPoint inParent = ToParent(l->frame, FrPoint{in->x, in->y});
    const CtlListRowPoint e{row, 0, inParent.x, inParent.y};
    FrNotifyParent(l->frame, code, reinterpret_cast<uintptr_t>(&e), nullptr);
}

// ---------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------
void ListSizeChanged(HFrame frame) {
    // The page and the bar follow the rows only in an arrange pass.
    FrInvalidateSize(frame);
    FrInvalidateLayout(frame);
    FrInvalidate(frame);
}

// The descriptors must hold one entry per column. Only the first entry's row is looked at.
void AddRow(CCtlList *l, const CtlListCellDesc *descs) {
    const HFrame frame = l->frame;
    ASSERTMSG(descs, "CtlList: null cell descriptors");
    if (!descs)
        return;
    const int32_t count = RowCount(l);
    int32_t at = count;
    // An index outside the existing rows appends.
    if ((descs[0].flags & kCtlListDescRow) && descs[0].row >= 0 && descs[0].row < count)
        at = descs[0].row;
    // Row 0 can be taken only while the list is empty, which is how the header itself gets in.
    ASSERTMSG(!(HasHeader(l) && at == 0 && count), "CtlList: a row inserted before the header");
    if (HasHeader(l) && at == 0 && count)
        return;
    auto *row = new (MEM_ALLOC(sizeof(ListRow), 0)) ListRow(64);
    for (int32_t i = 0; i < ColumnCount(l); ++i)
        ArrayPush(row, NewCell(&descs[i]));
    // A null is appended to make room, then the tail moves up by one. With 5 rows and at = 2, rows
    // 2 to 4 become 3 to 5.
    ArrayPush(&l->rows, static_cast<ListRow *>(nullptr));
    ArrayMoveElements(&l->rows, uint32_t(at + 1), uint32_t(at), uint32_t(count - at));
    l->rows[uint32_t(at)] = row;
    RowsMoved(l);
    ClearHover(l);
    // The selection stays on the same row although its index moves; -1 is below every index and
    // stays.
    if (l->selectedRow >= at)
        ++l->selectedRow;
    // Decoding starts only once the row is in the list, because TextDecoded searches l->rows and
    // an answer may arrive within the call.
    for (int32_t i = 0; i < ColumnCount(l); ++i) {
        CtlListCell *c = (*row)[uint32_t(i)];
        if (c->text.count)
            RequestDecode(frame, c);
    }
    ListSizeChanged(frame);
    // The highest data row index; count is from before the insertion. A header and 4 rows give
    // count 5 and, with the new row, a maximum of 4.
    SendBarRange(l, count - (HasHeader(l) && count ? 1 : 0));
    // A reversed position is counted from the end, so it changes with the number of rows.
    if (Reversed(l))
        SendBarPosition(l);
}

int32_t NearestSelectable(const CCtlList *l, int32_t removed, bool wasLast) {
    // Called after the removal, so the index now names the row that followed. That row is tried
    // first, then those above it, then those further down.
    for (int32_t r = wasLast ? removed - 1 : removed; r >= 0; --r) {
        if (RowSelectable(l, r))
            return r;
    }
    for (int32_t r = removed + 1; r < RowCount(l); ++r) {
        if (RowSelectable(l, r))
            return r;
    }
    return -1;
}

void RemoveRow(CCtlList *l, int32_t row) {
    const HFrame frame = l->frame;
    if (row == -1)
        row = l->selectedRow;
    if (row == -1)
        return;
    ASSERTMSG(row >= 0 && row < RowCount(l), "CtlList: removing a row that does not exist");
    ASSERTMSG(!(HasHeader(l) && row == 0), "CtlList: removing the header row");
    if (row < 0 || row >= RowCount(l) || (HasHeader(l) && row == 0))
        return;
    ClearHover(l);
    if (l->rows[uint32_t(row)]->count) {
        // The parent is told while the row still exists and can be read. It may change the list in
        // response, so the index is checked again.
        FrNotifyParent(frame, kCtlListNotifyRemoved, uintptr_t(uint32_t(row)), nullptr);
        if (!FrIsValid(frame) || row >= RowCount(l))
            return;
    }
    const bool wasLast = row == RowCount(l) - 1;
    FreeRow(l->rows[uint32_t(row)]);
    ArrayMoveElements(&l->rows, uint32_t(row), uint32_t(row + 1), uint32_t(RowCount(l) - row - 1));
    ArrayTruncate(&l->rows, l->rows.count - 1);
    RowsMoved(l);
    // The list is shorter, so the first row may now lie past the last page.
    SetFirstRow(l, l->firstRow);
    if (l->selectedRow > row) {
        --l->selectedRow;
    } else if (l->selectedRow == row) {
        // Cleared first, because Select ignores a row that equals the current one, and the row
        // that moved up may have exactly this index.
        l->selectedRow = -1;
        Select(l, NearestSelectable(l, row, wasLast), true);
        if (!FrIsValid(frame))
            return;
    }
    ListSizeChanged(frame);
    SendBarRange(l, RowCount(l) - 1 - DataStart(l));
}

// The header stays. Neither a removal nor a selection notice is sent.
void RemoveAll(CCtlList *l) {
    const int32_t keep = HasHeader(l) && RowCount(l) ? 1 : 0;
    for (int32_t r = keep; r < RowCount(l); ++r)
        FreeRow(l->rows[uint32_t(r)]);
    ArrayTruncate(&l->rows, uint32_t(keep));
    RowsMoved(l);
    l->selectedRow = -1;
    ClearHover(l);
    // Set here as well, since SetFirstRow returns before clearing it when the first row is already
    // 0.
    l->visibleRows = 0;
    SetFirstRow(l, 0);
    SendBarRange(l, 0);
    ListSizeChanged(l->frame);
}

void MoveRow(CCtlList *l, const CtlListMove *mv) {
    ASSERTMSG(mv, "CtlList: null move");
    if (!mv || mv->from == mv->to)
        return;
    const int32_t count = RowCount(l), from = mv->from, to = mv->to;
    ASSERTMSG(from >= 0 && from < count, "CtlList: moving a row that does not exist");
    ASSERTMSG(to >= 0 && to < count, "CtlList: moving a row to where no row is");
    ASSERTMSG(!HasHeader(l) || (from != 0 && to != 0), "CtlList: moving the header row");
    if (from < 0 || from >= count || to < 0 || to >= count || (HasHeader(l) && (from == 0 || to == 0)))
        return;
    ListRow *row = l->rows[uint32_t(from)];
    // The rows between the two places close up by one, and to is the row's final index. Moving 1
    // to 3 turns A B C D into A C D B.
    if (from < to)
        ArrayMoveElements(&l->rows, uint32_t(from), uint32_t(from + 1), uint32_t(to - from));
    else
        ArrayMoveElements(&l->rows, uint32_t(to + 1), uint32_t(to), uint32_t(from - to));
    l->rows[uint32_t(to)] = row;
    RowsMoved(l);
    // The selection follows its row: the moved row takes it along, and a selected row in between
    // shifts by one against the move.
    int32_t &s = l->selectedRow;
    if (s == from)
        s = to;
    else if (from < to && s > from && s <= to)
        --s;
    else if (to < from && s >= to && s < from)
        ++s;
    ClearHover(l);
    FrInvalidate(l->frame);
}

int32_t ColumnOf(const CCtlList *l, int32_t column) {
    // With a single column any column number, -1 included, means that column.
    return ColumnCount(l) == 1 ? 0 : column;
}

void MarkDirty(CCtlList *l, const CtlListCellRef *ref) {
    ASSERTMSG(ref, "CtlList: null cell reference");
    if (!ref)
        return;
    const int32_t count = RowCount(l), columns = ColumnCount(l);
    // In a list of several columns, column -1 means the whole row, and with row -1 the whole list.
    // A single-column list takes the other branch, where ColumnOf makes it 0.
    if (columns >= 2 && ref->column == -1) {
        if (ref->row == -1)
            DirtyAll(l);
        else if (ref->row >= 0 && ref->row < count)
            DirtyRow(l, ref->row);
    } else {
        const int32_t column = ColumnOf(l, ref->column);
        ASSERTMSG(column >= 0 && column < columns, "CtlList: a column that does not exist");
        if (column < 0 || column >= columns)
            return;
        if (ref->row == -1) {
            for (int32_t r = 0; r < count; ++r)
                Dirty(CellAt(l, r, column));
        } else if (ref->row >= 0 && ref->row < count) {
            Dirty(CellAt(l, ref->row, column));
        }
    }
    FrInvalidate(l->frame);
}

bool Matches(const CtlListCell *c, const CtlListCellDesc *d) {
    // Only fields whose flag is set are compared, so a descriptor without these flags matches any
    // cell.
    const uint32_t f = d->flags;
    // The comparison is with the decoded text, so a cell still waiting for its answer does not
    // match.
    if ((f & kCtlListDescText) && (!Decoded(c) || !d->text || StrCompareW(Decoded(c), d->text) != 0))
        return false;
    if ((f & kCtlListDescValue) && c->value != d->value)
        return false;
    if ((f & kCtlListDescUser) && c->userValue != d->userValue)
        return false;
    if ((f & kCtlListDescColors) && MemCompare(c->colors, d->colors, sizeof c->colors) != 0)
        return false;
    if ((f & kCtlListDescImages) &&
        (c->imageCount != d->imageCount ||
         (d->imageCount && (!d->images || MemCompare(c->images, d->images, d->imageCount * 4) != 0))))
        return false;
    if ((f & kCtlListDescData) &&
        (c->dataSize != d->dataSize || (d->dataSize && (!d->data || MemCompare(c->data, d->data, d->dataSize) != 0))))
        return false;
    return true;
}

void Find(CCtlList *l, CtlListCellDesc *d) {
    ASSERTMSG(d, "CtlList: null descriptor");
    if (!d)
        return;
    const int32_t column = ColumnOf(l, d->column);
    // The row doubles as the result, and -1 means not found. What the caller put there is not
    // used.
    d->row = -1;
    ASSERTMSG(column >= 0 && column < ColumnCount(l), "CtlList: finding in a column that does not exist");
    if (column < 0 || column >= ColumnCount(l))
        return;
    // The header is not searched, but the index returned counts it.
    for (int32_t r = DataStart(l); r < RowCount(l); ++r) {
        if (Matches(CellAt(l, r, column), d)) {
            d->row = r;
            return;
        }
    }
}

void Read(CCtlList *l, CtlListCellDesc *d) {
    ASSERTMSG(d, "CtlList: null descriptor");
    if (!d)
        return;
    ASSERTMSG(!(d->flags & kCtlListDescImages) || d->images, "CtlList: reading images without an array");
    ASSERTMSG(!(d->flags & kCtlListDescData) || d->data, "CtlList: reading data without a buffer");
    const int32_t row = d->row == -1 ? l->selectedRow : d->row;
    const int32_t column = ColumnOf(l, d->column);
    if (row < 0 || row >= RowCount(l) || column < 0 || column >= ColumnCount(l)) {
        // A cell that does not exist is reported through row -1; the other fields stay as they
        // were.
        d->row = -1;
        return;
    }
    d->row = row;
    const CtlListCell *c = CellAt(l, row, column);
    if ((d->flags & kCtlListDescText) && d->text && d->textCapacity) {
        const char16_t *shown = Decoded(c);
        // Text that is not decoded yet reads as empty.
        StrCopyW(const_cast<char16_t *>(d->text), shown ? shown : u"", d->textCapacity);
    }
    d->value = c->value;
    if ((d->flags & kCtlListDescImages) && d->images) {
        // Goes in as the size of the caller's array and comes out as the number of indices copied.
        d->imageCount = std::min(d->imageCount, c->imageCount);
        MemCopy(const_cast<uint32_t *>(d->images), c->images, d->imageCount * sizeof(uint32_t));
    }
    if ((d->flags & kCtlListDescData) && d->data)
        MemCopy(const_cast<void *>(d->data), c->data, std::min(d->dataSize, c->dataSize));
    d->userValue = c->userValue;
    d->colors[0] = c->colors[0];
    d->colors[1] = c->colors[1];
}

void Change(CCtlList *l, const CtlListCellDesc *d) {
    const HFrame frame = l->frame;
    ASSERTMSG(d, "CtlList: null descriptor");
    if (!d)
        return;
    ASSERTMSG(d->row >= 0 && d->row < RowCount(l), "CtlList: changing a row that does not exist");
    if (d->row < 0 || d->row >= RowCount(l))
        return;
    const int32_t column = ColumnOf(l, d->column);
    ASSERTMSG(column >= 0 && column < ColumnCount(l), "CtlList: changing a cell that does not exist");
    if (column < 0 || column >= ColumnCount(l))
        return;
    CtlListCell *c = CellAt(l, d->row, column);
    const uint32_t f = d->flags;
    if (f & kCtlListDescImages) {
        ASSERTMSG(!d->imageCount || d->images, "CtlList: an image count without an index array");
        // The indices lie inside the cell's allocation, which cannot grow.
        ASSERTMSG(d->imageCount <= c->imageCapacity, "CtlList: more images than the cell was made with");
        if ((d->imageCount && !d->images) || d->imageCount > c->imageCapacity)
            return;
        c->imageCount = d->imageCount;
        if (d->imageCount)
            MemCopy(c->images, d->images, d->imageCount * sizeof(uint32_t));
    }
    if (f & kCtlListDescData) {
        ASSERTMSG(!d->dataSize || d->data, "CtlList: a data size without a data block");
        ASSERTMSG(d->dataSize <= c->dataCapacity, "CtlList: more data than the cell's block");
        if ((d->dataSize && !d->data) || d->dataSize > c->dataCapacity)
            return;
        c->dataSize = d->dataSize;
        if (d->dataSize)
            MemCopy(c->data, d->data, d->dataSize);
    }
    if (f & kCtlListDescValue)
        c->value = d->value;
    if (f & kCtlListDescUser)
        c->userValue = d->userValue;
    if (f & kCtlListDescColors) {
        c->colors[0] = d->colors[0];
        c->colors[1] = d->colors[1];
    }
    // Replaces the earlier flags as a whole, so the cell is drawn in its own colours only if this
    // change carried them.
    c->descFlags = f;
    Dirty(c);
    if ((f & kCtlListDescText) && d->text) {
        // StoreText drops the decoded copy, so the cell shows as a separator until the answer
        // arrives.
        StoreText(c, d->text);
        RequestDecode(frame, c);
        FrInvalidateSize(frame);
    }
    FrInvalidate(frame);
}

// Slots are unique to a request, so only one answer is due a slot; a
// second one (as a test delivers) replaces the first, as in the other
// controls.
void TextDecoded(CCtlList *l, const FrTextDecodedMsg *d) {
    // Slots are unique, so the walk may start where answers mostly go: the
    // rows added last.
    for (uint32_t i = l->rows.count; i-- > 0;) {
        for (CtlListCell *c : *l->rows[i]) {
            if (!c->text.count || c->textSlot != d->slot)
                continue;
            // Cuts an earlier decoded copy but keeps the encoded text in front of it.
            if (c->decodedStart > 0)
                ArrayTruncate(&c->text, uint32_t(c->decodedStart));
            // Five encoded characters and a terminator put the start at 6; three decoded ones and
            // their terminator bring the count to 10.
            c->decodedStart = int32_t(c->text.count);
            const uint32_t n = StrLenW(d->text) + 1;
            ArraySetCount(&c->text, c->text.count + n, 0);
            MemCopy(c->text.data + c->decodedStart, d->text, n * sizeof(char16_t));
            Dirty(c);
            ListSizeChanged(l->frame);
            return;
        }
    }
}

void LanguageChanged(CCtlList *l) {
    for (uint32_t r = 0; r < l->rows.count; ++r) {
        // The bounds are read again at each step, because an answer may be handled inside
        // RequestDecode.
        for (uint32_t i = 0; r < l->rows.count && i < l->rows[r]->count; ++i) {
            CtlListCell *c = (*l->rows[r])[i];
            if (!c->text.count)
                continue;
            // The encoded text is kept as the source for decoding it again in the new language.
            if (c->decodedStart > 0)
                ArrayTruncate(&c->text, uint32_t(c->decodedStart));
            c->decodedStart = -1;
            Dirty(c);
            RequestDecode(l->frame, c);
        }
    }
    ListSizeChanged(l->frame);
}

void SetImageList(CCtlList *l, HFrameImageList list) {
    if (l->imageList)
        HandleCloseSafe(HandleOf(l->imageList));
    // The list holds a duplicate of its own, which it closes here or in its destructor; the
    // caller's handle stays the caller's.
    l->imageList = list ? HandleAs<HFrameImageList>(HandleDuplicate(HandleOf(list))) : HFrameImageList{};
    DirtyAll(l);
    FrInvalidate(l->frame);
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------
void SetColumns(CCtlList *l, const CtlListCreate *create) {
    ASSERTMSG(!l->columnWidths.count, "CtlList: the columns are already set");
    const uint32_t count = create ? create->columnCount : 1;
    ASSERTMSG(count >= 1, "CtlList: a list needs a column");
    float left = 1.0f;
    // The last column is left out, since it gets whatever remains. Widths 0.3 and 0.5 for three
    // columns give 0.3, 0.5 and 0.2; without a create record one column takes 1.0.
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const float w = create->widths ? create->widths[i] : 0.0f;
        ASSERTMSG(w >= -1.1920929e-7f, "CtlList: a negative column width");
        ASSERTMSG(w <= left, "CtlList: the column widths pass 1.0");
        // The clamp keeps the sum at 1.0 even when the assertions are not compiled in.
        const float taken = std::clamp(w, 0.0f, left);
        ArrayPush(&l->columnWidths, taken);
        left -= taken;
    }
    ArrayPush(&l->columnWidths, std::max(left, 0.0f));
}

void AddHeader(CCtlList *l, const CtlListCreate *create) {
    ASSERTMSG(!Reversed(l), "CtlList: a header row in a reversed list");
    ASSERTMSG(create && create->header, "CtlList: a header row without header cells");
    if (!create || !create->header)
        return;
    CArray<CtlListCellDesc> descs{16};
    for (int32_t i = 0; i < ColumnCount(l); ++i) {
        // Works on a copy, because the caller's descriptors are const and the flags have to be
        // changed.
        CtlListCellDesc d = create->header[i];
        // A value without its flag is not meant to be read, so it is replaced, while a given one
        // only gains the bit.
        if (d.flags & kCtlListDescValue) {
            d.value |= kCtlListValueUnselectable;
        } else {
            d.value = kCtlListValueUnselectable;
            d.flags |= kCtlListDescValue;
        }
        d.flags |= kCtlListDescRow;
        d.row = 0;
        ArrayPush(&descs, d);
    }
    AddRow(l, descs.data);
}

void ListAttach(const FrameMsg *msg, ListBinding *binding, uintptr_t value) {
    const HFrame frame = msg->frame;
    CCtlList *l;
    if (msg->style & kCtlListOwnerDrawn)
        l = new (MEM_ALLOC(sizeof(CCtlListOwnerDraw), 0)) CCtlListOwnerDraw(frame);
    else
        l = new (MEM_ALLOC(sizeof(CCtlList), 0)) CCtlList(frame);
    // Set before anything sends to the frame: ListMetrics, for one, comes back through
    // OnFrameMessage, which uses this pointer.
    binding->list = l;
    const auto *create = reinterpret_cast<const CtlListCreate *>(*UiArg<kFrMsgAttached>(value));
    FrSetMouseFlags(frame, kMouseFlags, 0);
    FrRegisterMsg(frame, kFrMsgLanguage);
    // Child 0 is the scroll bar, and Bar finds it by that id.
    FrCreate(frame, 0, 0, CtlScrollProc, 0, nullptr);
    FrAddLayoutRule(frame, 0, kFrRuleInContainer | (FrTestStyle(frame, kCtlListBarLow) ? kFrRuleLeft : kFrRuleRight),
                    -1);
    // Columns come before the header, because AddRow makes one cell per column.
    SetColumns(l, create);
    if (FrTestStyle(frame, kCtlListHeader))
        AddHeader(l, create);
    l->page = 0;  // the bar learns the first page too
    ComputePage(l);
}

void ListDetach(ListBinding *binding) {
    if (CCtlList *l = binding->list) {
        l->~CCtlList();
        MemFree(l);
    }
    binding->list = nullptr;
}

template <typename T>
T *Out(void *out) {
    // A null pointer is passed on after the assertion, so every caller tests the result.
    ASSERTMSG(out, "CtlList: null out pointer");
    return static_cast<T *>(out);
}

void ControlMessage(CCtlList *l, uint32_t id, uintptr_t value, void *out) {
    const HFrame frame = l->frame;
    switch (id) {
    case kCtlListMsgAddRow:
        AddRow(l, UiArg<kCtlListMsgAddRow>(value));
        break;
    case 71:
        RemoveAll(l);
        break;
    case 72:
        // The cast through 32 bits brings a -1 back whatever the width of the message value.
        RemoveRow(l, int32_t(uint32_t(value)));
        break;
    case kCtlListMsgMarkDirty:
        MarkDirty(l, UiArg<kCtlListMsgMarkDirty>(value));
        break;
    case kCtlListMsgFind:
        Find(l, UiArg<kCtlListMsgFind>(value));
        break;
    case kCtlListMsgHitTest: {
        auto *h = UiArg<kCtlListMsgHitTest>(value);
        ASSERTMSG(h, "CtlList: null hit test");
        if (h) {
            const CtlListCellRef hit = HitTest(l, FrPoint{h->x, h->y});
            h->row = hit.row;
            h->column = hit.column;
        }
        break;
    }
    case kCtlListMsgReadCell:
        Read(l, UiArg<kCtlListMsgReadCell>(value));
        break;
    case 77:
        if (auto *o = Out<uint32_t>(out))
            *o = uint32_t(RowCount(l));
        break;
    case 79:
        if (auto *o = Out<int32_t>(out))
            *o = l->firstRow;
        break;
    case 80:
        if (auto *o = Out<int32_t>(out))
            *o = l->selectedRow;
        break;
    case kCtlListMsgRowPoint:
        RowPoint(l, UiArg<kCtlListMsgRowPoint>(value), kCtlListNotifyRowPoint);
        break;
    case kCtlListMsgMoveRow:
        MoveRow(l, UiArg<kCtlListMsgMoveRow>(value));
        break;
    case kCtlListMsgRowPoint2:
        RowPoint(l, UiArg<kCtlListMsgRowPoint2>(value), kCtlListNotifyRowPoint2);
        break;
    case 84:
        SetImageList(l, reinterpret_cast<HFrameImageList>(value));
        break;
    case kCtlListMsgChangeCell:
        Change(l, UiArg<kCtlListMsgChangeCell>(value));
        break;
    case 86: {
        const int32_t row = int32_t(uint32_t(value));
        ASSERTMSG(row >= 0 && row < RowCount(l), "CtlList: a first row that does not exist");
        if (row >= 0 && row < RowCount(l))
            SetFirstRow(l, row - DataStart(l));
        break;
    }
    case 87: {
        const HFrame bar = Bar(l);
        ASSERTMSG(bar, "CtlList: no scroll bar");
        if (bar && value)
            FrPushProc(bar, reinterpret_cast<FrProc>(value), 0);
        break;
    }
    case 88: {
        const int32_t row = int32_t(uint32_t(value));
        ASSERTMSG(row == -1 || (row >= 0 && row < RowCount(l)), "CtlList: selecting a row that does not exist");
        if (row == -1 || (row >= 0 && row < RowCount(l)))
            Select(l, row, false);
        break;
    }
    case kTextSelectable:
    case kTextUnselectable:
    case kTextSelected:
        FrAddControlText(frame, UiArg<kCtlListMsgTextSelected>(value));
        break;
    default:
        break;
    }
}

void Handle(const FrameMsg *msg, CCtlList *l, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgDraw:
        Draw(l, UiArg<kFrMsgDraw>(value));
        break;
    case kFrMsgInitialize: {
        const CtlListMetrics m = ListMetrics(frame);
        const HFrame bar = Bar(l);
        if (m.barProc && bar)
            FrPushProc(bar, m.barProc, 0);
        break;
    }
    case kFrMsgKeyDown:
        Key(l, UiArg<kFrMsgKeyDown>(value));
        break;
    case kFrMsgMouseDown:
        Press(l, UiArg<kFrMsgMouseDown>(value));
        break;
    case kFrMsgHover:
        if (value == 0)
            SetHover(l, {-1, -1}, l->lastPointer);
        break;
    case kFrMsgDragEnd:
    case kFrMsgDragMove:
    case kFrMsgDrop:
    case kFrMsgDragOver:
        Drag(l, msg->id, UiArg<kFrMsgDragOver>(value));
        break;
    case kFrMsgMouseMove: {
        const auto *m = UiArg<kFrMsgMouseMove>(value);
        if (m->captured == 0) {
            l->lastPointer = FrPoint{m->x, m->y};
            SetHover(l, HitTest(l, l->lastPointer), l->lastPointer);
        }
        break;
    }
    case kFrMsgMouseUp: {
        const auto *m = UiArg<kFrMsgMouseUp>(value);
        if (l->selectedRow >= 0 && (m->button == 0 || m->button == 2)) {
            const CtlListRowPoint r{l->selectedRow, 0, m->x, m->y};
            FrSendMsg(frame, m->button == 0 ? 81 : 83, reinterpret_cast<uintptr_t>(&r), nullptr);
        }
        break;
    }
    case kFrMsgWheel: {
        const int32_t amount = int32_t(UiArg<kFrMsgWheel>(value)->button);
        const int32_t step = (amount > 0 ? -1 : 1) * (Reversed(l) ? -1 : 1);
        SetFirstRow(l, l->firstRow + step);
        break;
    }
    case kFrMsgNotifyChild: {
        const auto *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->childId == 0 && n->sender == Bar(l))
            BarRequest(l, n->code, n->data);
        break;
    }
    case kFrMsgArranged:
        Arrange(l, UiArg<kFrMsgArranged>(value));
        break;
    case kFrMsgMeasure:
        MeasureList(l, UiArg<kFrMsgMeasure>(value));
        break;
    case kFrMsgFontChanged:
        DirtyAll(l);
        FrInvalidateLayout(frame);
        FrInvalidate(frame);
        FrInvalidateSize(frame);
        break;
    case kFrMsgTextDecoded:
        TextDecoded(l, UiArg<kFrMsgTextDecoded>(value));
        break;
    case kFrMsgLanguage:
        LanguageChanged(l);
        break;
    default:
        if (msg->id >= 70 && msg->id <= 91)
            ControlMessage(l, msg->id, value, out);
        break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The list object
// ---------------------------------------------------------------------------
CCtlList::CCtlList(HFrame listFrame) : frame(listFrame) {}

CCtlList::~CCtlList() {
    for (ListRow *r : rows)
        FreeRow(r);
    ArrayTruncate(&rows, 0);
    if (imageList)
        HandleCloseSafe(HandleOf(imageList));
}

void CCtlList::DrawCell(const FrPoint &, int32_t column, int32_t row, const float *rect, uint32_t options,
                        CArray<HGrModel> *models) {
    CtlListCell *c = CellAt(this, row, column);
    if (models->count) {
        FrAddModels(frame, models->count, models->data, kLayerCells);
        return;
    }
    const float width = rect[2] - rect[0];
    const char16_t *text = Decoded(c);
    if (!text) {
        AddQuad(frame, FrQuadRect{rect[0], rect[1] + 1.0f, rect[2], rect[1] + 2.0f}, models);
        return;
    }
    // The text starts after the icons on the first line; later lines use
    // the cell's whole width.
    const float line = FrGetFontHeight(frame);
    float bounds[4] = {}, pen[2] = {float(c->imageCount) * line, 0.0f};
    FrTextInfo info{kFrTextInfoBounds | kFrTextInfoPen, bounds, nullptr, nullptr, pen};
    if (c->descFlags & kCtlListDescColors) {
        FrAddText(frame, text, kFrTextToEnd, rect, options, kFrStyleOwn, 0, c->colors[0], &info, models, kLayerCells);
    } else {
        const uint32_t id = row == selectedRow         ? kTextSelected
                            : RowSelectable(this, row) ? kTextSelectable
                                                       : kTextUnselectable;
        FrSendTextMsg(frame, id, text, kFrTextToEnd, rect, options, 0, 0, &info, models);
        if (!FrIsValid(frame))
            return;
        c = CellAt(this, row, column);
    }
    if (!imageList)
        return;
    for (uint32_t i = 0; i < c->imageCount; ++i) {
        const float x0 = rect[0] + float(i) * line;
        if (x0 + line > rect[0] + width)
            break;
        const FrQuadRect square{x0, rect[3] - line, x0 + line, rect[3]};
        HGrModel model{};
        FrAddImgListImage(frame, &square, imageList, c->images[i], kLayerCells, &model);
        if (model)
            ArrayPush(models, model);
    }
}

void CCtlList::MeasureCell(FrSize *out, int32_t column, int32_t row, const FrSize &available) {
    const CtlListCell *c = CellAt(this, row, column);
    const char16_t *text = Decoded(c);
    if (!text) {
        *out = FrSize{0.0f, kSeparatorHeight};
        return;
    }
    const float line = FrGetFontHeight(frame);
    const float rect[4] = {0.0f, 0.0f, available.w, available.h};
    float bounds[4] = {}, pen[2] = {float(c->imageCount) * line, 0.0f};
    FrTextInfo info{kFrTextInfoBounds | kFrTextInfoPen, bounds, nullptr, nullptr, pen};
    FrSize size{0.0f, 0.0f};
    const uint32_t options = (c->value & kCtlListValueTextOption) ? 16u : 0u;
    FrTextMeasure(&size, frame, text, kFrTextToEnd, rect, options, kFrStyleOwn, 0, &info);
    *out = FrSize{size.w, std::max(size.h, line)};
}

void CCtlListOwnerDraw::DrawCell(const FrPoint &, int32_t column, int32_t row, const float *rect, uint32_t options,
                                 CArray<HGrModel> *models) {
    CtlListDrawCellEvent e{row, column, {rect[0], rect[1], rect[2], rect[3]}, models, options};
    FrNotifyParent(frame, kCtlListNotifyDrawCell, reinterpret_cast<uintptr_t>(&e), nullptr);
}

void CCtlListOwnerDraw::MeasureCell(FrSize *out, int32_t column, int32_t row, const FrSize &available) {
    *out = FrSize{0.0f, 0.0f};
    CtlListMeasureCellEvent e{row, column, available, out};
    FrNotifyParent(frame, kCtlListNotifyMeasureCell, reinterpret_cast<uintptr_t>(&e), nullptr);
}

uintptr_t CtlListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<ListBinding>(msg, value, out);
}

uintptr_t ListBinding::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached:
        ListAttach(msg, this, value);
        return FrIsValid(msg->frame) ? FrDefProc(msg, value, out) : 0;
    case kFrMsgDetached:
        ListDetach(this);
        return FrDefProc(msg, value, out);
    default:
        break;
    }
    const HFrame frame = msg->frame;
    Handle(msg, list, value, out);
    if (!FrIsValid(frame))
        return 0;  // a notification destroyed the list
    return FrDefProc(msg, value, out);
}

#if VD_TEST_BUILD
uint32_t CtlListLastSlotForTest() {
    return g_nextListSlot;
}
#endif
