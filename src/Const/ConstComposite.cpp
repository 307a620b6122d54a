// The composite character textures: their sizes and formats, which model
// part draws into which column, and each layout's rectangles per column.
#include <array>

#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"
#include "Img/ImgApi.h"

namespace {

// Compiles one data file into three tables: size and format per texture, column per model part,
// and rectangles per layout. Row order in the file carries meaning, since a RECT row belongs to
// the LAYOUT row before it. The rectangles of all layouts sit in one array, and each layout keeps
// offsets into it, so a column's rectangles are the slice between two neighbouring offsets.
// ConstCompositeGetRects selects the layout and IConstComposite::Rects cuts out the slice.
constexpr uint32_t kCompositeParts = 20;
constexpr uint32_t kLayouts = kConstProfessionCount * 2 * kConstCompositeTextureCount;  // 132
constexpr uint32_t kColumns = kConstCompositeColumnCount;

struct TextureRow {
    uint32_t texture;
    CompositeSize size;
    ImgFormat format;
};
constexpr TextureRow kTextures[] = {
#define COMPOSITE_TEXTURE(texture, width, height, format) {texture, {width, height}, kImgFmt##format},
#define PART_COLUMN(part, column)
#define LAYOUT(profession, variant, texture)
#define RECT(column, left, top, right, bottom)
#include "Const/data/Composite.inc"
#undef COMPOSITE_TEXTURE
#undef PART_COLUMN
#undef LAYOUT
#undef RECT
};
static_assert(sizeof kTextures / sizeof kTextures[0] == kConstCompositeTextureCount, "data/Composite.inc: 6 textures");
static_assert(IConst::EveryRow(kTextures, [](const TextureRow &r, uint32_t i) { return r.texture == i; }),
              "data/Composite.inc: textures in order");

// The macro keeps just the column, so a row's position is its part number: the rows must be listed
// in part order.
constexpr uint32_t kPartColumns[] = {
#define COMPOSITE_TEXTURE(texture, width, height, format)
#define PART_COLUMN(part, column) column,
#define LAYOUT(profession, variant, texture)
#define RECT(column, left, top, right, bottom)
#include "Const/data/Composite.inc"
#undef COMPOSITE_TEXTURE
#undef PART_COLUMN
#undef LAYOUT
#undef RECT
};
static_assert(sizeof kPartColumns / sizeof kPartColumns[0] == kCompositeParts, "data/Composite.inc: 20 part columns");
// The bound is inclusive: kConstCompositeNotComposited is itself a legal result of
// ConstCompositeGetPartColumn, and callers have to handle it.
static_assert(IConst::EveryRow(kPartColumns, [](uint32_t c, uint32_t) { return c <= kConstCompositeNotComposited; }),
              "data/Composite.inc: part columns 0..8");

// LAYOUT and RECT rows in file order: a LAYOUT row opens a layout, the RECT
// rows after it fill it.
struct LayoutRow {
    // Tells which fields count: profession, variant and texture when true, column and rect when
    // false.
    bool opens;
    uint32_t profession, variant, texture;
    uint32_t column;
    CompositeRect rect;
};
constexpr LayoutRow kLayoutRows[] = {
    {true, 0, 0, 0, 0, {}},  // sentinel: never a layout of its own (see Build)
#define COMPOSITE_TEXTURE(texture, width, height, format)
#define PART_COLUMN(part, column)
#define LAYOUT(profession, variant, texture) {true, profession, variant, texture, 0, {}},
#define RECT(column, left, top, right, bottom) {false, 0, 0, 0, column, {left, top, right, bottom}},
#include "Const/data/Composite.inc"
#undef COMPOSITE_TEXTURE
#undef PART_COLUMN
#undef LAYOUT
#undef RECT
};
constexpr uint32_t kLayoutRowCount = sizeof kLayoutRows / sizeof kLayoutRows[0];

struct Layouts {
    // Sized by the number of rows, an upper bound because each rectangle takes one row; the tail
    // stays unused.
    std::array<CompositeRect, kLayoutRowCount> rects;
    // One offset more than there are columns, so the last column has an end too. A layout that was
    // not supplied keeps zeros, which makes all its columns empty.
    uint32_t offsets[kLayouts][kColumns + 1];
    uint32_t supplied;
    bool valid;
};
constexpr uint32_t LayoutIndex(uint32_t profession, uint32_t variant, uint32_t texture) {
    // Profession 10, variant 1, texture 5 gives (10 * 2 + 1) * 6 + 5 = 131, the last of the 132
    // layouts.
    return (profession * 2 + variant) * kConstCompositeTextureCount + texture;
}
constexpr Layouts kLayoutTable = [] {
    Layouts l{};
    l.valid = true;
    bool seen[kLayouts] = {};
    uint32_t next = 0;
    // Offsets of the layout being filled. Null until the first LAYOUT row, which is how a RECT row
    // ahead of it is rejected.
    uint32_t *open = nullptr;
    uint32_t lastColumn = 0;
    for (uint32_t i = 1; i < kLayoutRowCount; ++i) {
        const LayoutRow &r = kLayoutRows[i];
        if (r.opens) {
            if (r.profession >= kConstProfessionCount || r.variant > 1 || r.texture >= kConstCompositeTextureCount)
                return l.valid = false, l;
            const uint32_t at = LayoutIndex(r.profession, r.variant, r.texture);
            if (seen[at])
                return l.valid = false, l;
            seen[at] = true;
            ++l.supplied;
            open = l.offsets[at];
            // Every column starts out empty at the current end of rects, so a layout without RECT
            // rows is valid.
            for (uint32_t c = 0; c <= kColumns; ++c)
                open[c] = next;
            lastColumn = 0;
            continue;
        }
        // Columns may repeat or be skipped but not go back: a late rectangle for an earlier column
        // would land in a later column's slice.
        if (!open || r.column >= kColumns || r.column < lastColumn || r.rect.left > r.rect.right ||
            r.rect.top > r.rect.bottom)
            return l.valid = false, l;
        lastColumn = r.column;
        // If a layout opens at next = 10 and has rectangles for columns 0, 0 and 2, its offsets
        // become 10, 12, 12, 13, 13 and so on: two rectangles in column 0, none in column 1, one
        // in column 2.
        l.rects[next++] = r.rect;
        // Columns up to this one start no later than this rectangle; the
        // ones after it start after it.
        for (uint32_t c = r.column + 1; c <= kColumns; ++c)
            open[c] = next;
    }
    return l;
}();
static_assert(kLayoutTable.valid,
              "data/Composite.inc: layouts of professions 0..10, variants 0..1, textures 0..5 once each, rectangles "
              "after their layout in column order");

}  // namespace

// An empty column gives a count of 0 with a pointer that is not null and must not be read through.
const CompositeRect *IConstComposite::Rects(const Layout &layout, uint32_t column, uint32_t *count) {
    ASSERT(column < kColumns && count);
    *count = layout.offsets[column + 1] - layout.offsets[column];
    return layout.rects + layout.offsets[column];
}

uint32_t ConstCompositeGetPartColumn(uint32_t part) {
    ASSERT(part < kCompositeParts);
    return kPartColumns[part];
}

CompositeSize ConstCompositeGetTextureSize(uint32_t texture) {
    ASSERT(texture < kConstCompositeTextureCount);
    return kTextures[texture].size;
}

uint32_t ConstCompositeGetTextureFormat(uint32_t texture) {
    ASSERT(texture < kConstCompositeTextureCount);
    return kTextures[texture].format;
}

const CompositeRect *ConstCompositeGetRects(uint32_t profession, uint32_t variant, uint32_t texture, uint32_t column,
                                            uint32_t *count) {
    ASSERT(profession < kConstProfessionCount && variant <= 1 && texture < kConstCompositeTextureCount);
    // The local layout borrows the static rects array, so the pointer returned below stays valid
    // after this object is gone.
    IConstComposite::Layout layout{kLayoutTable.rects.data(), {}};
    const uint32_t *offsets = kLayoutTable.offsets[LayoutIndex(profession, variant, texture)];
    for (uint32_t c = 0; c <= kColumns; ++c)
        layout.offsets[c] = offsets[c];
    return IConstComposite::Rects(layout, column, count);
}

// Counts layouts opened, whether or not they have rectangles.
IConst::TableStatus IConstComposite::Status() {
    return {"composite layouts", kLayoutTable.supplied, kLayouts};
}
