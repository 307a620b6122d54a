// Fonts, text layout and texture sheets inside the graphics core. For the
// folder only.
//
// Thread rules: the rendering thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Pool.h"
#include "Engine/Gr/Fnt.h"
#include "Engine/Gr/GrFont.h"

inline constexpr HandleAccessKey kGrTagFont = HandleKey("grfo");
inline constexpr HandleAccessKey kGrTagTextureSheet = HandleKey("grts");

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------
struct GrFontStyle {
    uint32_t flags;
    uint8_t alphaStart, alphaFull, colourFull, brightFull;
    uint32_t spacing;
    uint32_t spaceWidth;
    uint8_t threshold;
};

enum : uint32_t {
    kFntRangeRead = 0,
    kFntRangeMissing = 1,  // final: never read again
    kFntRangeUnread = 2,
    kFntRangeMemory = 3,
    kFntRangeDropped = 4,  // read again on its next use
    kFntRangeArriving = 5,  // its file is open but still being read: read on a use after it arrived
};

inline constexpr uint32_t kFntIdleMs = 300000;

struct CIGrFontRange {
    uint32_t kind = kFntRangeUnread;
    char16_t *fileName = nullptr;
    HFile arriving = nullptr;  // held open while the file layer still reads it
    uint32_t first = 0;
    uint32_t lastUse = 0;
    uint32_t end = 0;  // exclusive
    CArray<uint8_t> block{4096};
    FntHash hash;
    // The glyphs drawn so far decoded to 8-bit levels, width x height each
    // (their run-length reader's sizes) after their ink box: text is drawn
    // from these cells rather than decoded again. Emptied whenever the hash
    // is.
    CArray<uint8_t> cells{4096};
    // The same cells coloured through the last few colour tables used, one
    // texel per level at the level's own offset in cells; the texel under a
    // cell's first header byte is 1 once that cell is coloured. Emptied
    // with the cells.
    struct Coloured {
        uint32_t inUse = 0, lastUse = 0;
        uint32_t key[3] = {};  // the colour table's key, packed
        CArray<uint16_t> texels{4096};
    };
    static constexpr uint32_t kColouredSlots = 4;
    Coloured coloured[kColouredSlots];
};
// Forgets every coloured cell of a range (its cells were emptied).
void FntRangeDropColoured(CIGrFontRange *range);

class CIGrFont : public CHandleObject {
public:
    ~CIGrFont() override;

    uint32_t needsPrepare = 1;
    CIGrFontRange *lastHit = nullptr;
    CIGrFontRange *previousHit = nullptr;
    ImgSize cell{0, 0};
    GrFontStyle style{};
    CArray<CIGrFontRange *> ranges{4};
    CIGrFont *prev = nullptr, *next = nullptr;  // the list of all fonts
};

// The object behind a font handle (a failed assertion and null for a null
// or foreign handle).
CIGrFont *GrFontResolve(HGrFont font);
// The glyph of a code (low 16 bits; never one for 32), reading its range
// first when needed.
FntGlyph *GrFontFindGlyph(CIGrFont *font, uint32_t code);
void GrFontPrepare(CIGrFont *font);
// The font clock: the milliseconds stored by the last frame update (tests
// set it directly).
uint32_t GrFontClock();
void GrFontSetClock(uint32_t ms);

// The layout state of one line: x and the right ink edge of each quarter of
// the cell height.
struct FntPen {
    uint32_t x;
    uint32_t edge[4];

    void Reset() { StartAt(0); }
    void StartAt(uint32_t position) {
        x = position;
        for (uint32_t &e : edge)
            e = position;
    }
    uint32_t Space(uint32_t width);
    uint32_t Place(const FntGlyph *glyph, uint32_t gap, uint32_t previousHadProfile);
    uint32_t Advance(const FntGlyph *glyph, uint32_t extra);
};

// Laying characters out one by one (measuring and band rendering).
struct FntLayout {
    CIGrFont *font = nullptr;
    uint32_t flags = 0;
    uint32_t spacing = 0, extra = 0;
    FntPen pen{};
    uint32_t previousHadProfile = 0;
    uint32_t marker = 0;

    // Prepares the font when needed; the pen starts at 0.
    void Begin(CIGrFont *f, uint32_t textFlags);
};
struct FntLaid {
    const FntGlyph *glyph;  // null: laid out as a space
    uint32_t position;
    uint32_t extent;  // right extent after the character
    uint32_t marked;  // a hotkey marker stood before it
};
// 0 for a hotkey marker (not laid out), else 1 with the character's place.
uint32_t FntLayoutChar(FntLayout *layout, uint32_t code, FntLaid *laid);

struct GrFontPixels {
    uint32_t width, height;
};
// Lays text up to end or a 0 out once: the characters laid out (markers
// left out) and the width GrFontMeasurePixels gives without a limit. 0 when
// a glyph range was read on the way: the font was prepared again mid-line,
// so laying out again from the start may place the characters otherwise.
uint32_t FntLayoutLine(CIGrFont *font, const char16_t *text, const char16_t *end, uint32_t flags,
                       CArray<FntLaid> *laid, uint32_t *width);
// Measures text up to end or a 0 within limit pixels; count (optional) gets
// the characters that fit, markers included.
GrFontPixels GrFontMeasurePixels(CIGrFont *font, const char16_t *text, const char16_t *end, uint32_t limit,
                                 uint32_t flags, uint32_t *count);

// The compiled-in glyphs, codes 33..126.
extern const uint8_t kGrFontBuiltInBlock[];
extern const uint32_t kGrFontBuiltInSize;

// Test seams: the file layer glyph ranges are read through (null: the real
// one, same shape as the texture caches'), the live fonts.
struct GrTexFileOps;
#if VD_TEST_BUILD
void GrFontSetFileOpsForTest(const GrTexFileOps *ops);
uint32_t GrFontCountForTest();
#endif

// ---------------------------------------------------------------------------
// The font page manager: 256x256 ARGB 4444 sheets shared by every text
// model, alive while any font is.
// ---------------------------------------------------------------------------
class CIGrTexture;
class CIGrTextureSheet;
void GrFontPagesAddRef();
void GrFontPagesRelease();
// The sheet count (0 without a manager) and sheet i.
uint32_t GrFontPagesCount();
CIGrTextureSheet *GrFontPagesSheet(uint32_t index);
// Copies a page image into a free rectangle of some sheet (a new sheet when
// none has room): the rectangle's texture reference with one extra count.
CIGrTexture *GrFontPagesAlloc(ImgSize size, const uint8_t *const *image, ImgSize imageSize, ImgRect *rectangle);
// A free rectangle of some sheet for the caller to fill in place:
// *texels points at its top left texel of the sheet's copy, pitch in
// texels; the caller writes every texel before the next frame.
CIGrTexture *GrFontPagesAllocDirect(ImgSize size, ImgRect *rectangle, uint16_t **texels, uint32_t *pitch);

// Colour tables: ages every table by one frame end (freeing those unused for
// 6,000), or with destroyAll frees them all.
void FntColorTableAge(uint32_t destroyAll);

// ---------------------------------------------------------------------------
// Texture sheets
// ---------------------------------------------------------------------------
// The packing tree: a two-way split tree whose used leaves are the handed
// out rectangles.
class CIGrRectangleSheet {
public:
    struct Node {
        uint32_t magic;
        Node *parent, *left, *right;
        uint32_t used;
        uint32_t x0, y0, x1, y1;  // right and bottom exclusive
    };
    static constexpr uint32_t kMagic = 0xC4EE1C4Eu;

    CIGrRectangleSheet(uint32_t width, uint32_t height);
    ~CIGrRectangleSheet();
    CIGrRectangleSheet(const CIGrRectangleSheet &) = delete;
    CIGrRectangleSheet &operator=(const CIGrRectangleSheet &) = delete;

    // A used leaf of exactly w by h, or null.
    Node *Alloc(uint32_t w, uint32_t h);
    uint32_t CanFit(uint32_t w, uint32_t h);
    // The leaf returns; sibling leaves that are both free merge upwards.
    void Free(Node *node);
    Node *Find(Node *node, uint32_t w, uint32_t h, uint32_t probe);

    uint32_t totalArea;
    uint32_t freeArea;
    Node *root;

private:
    Node *NewNode(Node *parent, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
    void FreeTree(Node *node);
    TNodePool<Node> m_pool;
};

class CIGrTexture;
class CIGrTextureSheet;

struct IGrSheetRecord {
    IGrSheetRecord *next, *prev;
    CIGrRectangleSheet::Node *node;
    CIGrTextureSheet *sheet;  // null once the sheet is gone
};

class CIGrTextureSheet : public CHandleObject {
public:
    CIGrTextureSheet(ImgSize dimensions, ImgFormat format, uint32_t flags);
    ~CIGrTextureSheet() override;

    CIGrTexture *Alloc(ImgSize dimensions, ImgRect *rectangle);
    // Copies the image's {0, 0, w, h} into the new rectangle: the reference
    // carries one extra count. REQUIRES: image at least w by h.
    CIGrTexture *AllocBlit(ImgSize dimensions, const uint8_t *const *image, ImgFormat imageFormat, ImgSize imageSize,
                           uint32_t imageLevels, ImgRect *rectangle);
    // A new rectangle whose texels the caller writes straight into the
    // sheet's copy of level 0 (made, cleared, when missing), already marked
    // for upload: *texels is its top left, *pitch the sheet row in bytes.
    // The reference carries one extra count. REQUIRES: a one-level sheet.
    CIGrTexture *AllocDirect(ImgSize dimensions, ImgRect *rectangle, uint8_t **texels, uint32_t *pitch);
    // The sheet's own reference, created on first need.
    CIGrTexture *Texture();

    IGrSheetRecord *head = nullptr, *tail = nullptr;
    uint32_t flags;
    ImgFormat format;
    CIGrRectangleSheet tree;
    CArray<IGrSheetRecord *> freeRecords{64};
    CIGrTexture *texture = nullptr;

private:
    CIGrTexture *HandOut(CIGrRectangleSheet::Node *node, ImgRect *rectangle);
};

// ---------------------------------------------------------------------------
// Colour tables and converters
// ---------------------------------------------------------------------------
struct FntColorKey {
    ImgFormat format;
    uint32_t color;  // ARGB
    uint8_t alphaStart, alphaFull, colourFull, brightFull;
};

// Row 0: level n in the text colour; rows 1..16: the same over a shadow of
// level 16 x (row - 1). Entries hold pixels of the key's format.
struct FntColorTable {
    FntColorKey key;
    uint32_t rows[17][256];
    uint32_t age;
    FntColorTable *next;
};

// The cached table of a key (built on a miss); its age becomes 0.
const FntColorTable *FntColorTableGet(const FntColorKey &key);
// Fills the table's rows from its key.
void FntColorTableBuild(FntColorTable *table);
#if VD_TEST_BUILD
uint32_t FntColorTableCountForTest();
#endif

// A converter: an 8-bit glyph image of w x h to pixels of bytesPerPixel at
// destination with pitch (in pixels) through a colour table.
using FntConverter = void (*)(const uint8_t *source, uint32_t w, uint32_t h, uint8_t *destination, uint32_t pitch,
                              const FntColorTable *table);
// The converter registered for (bytes per pixel, effects), or null.
FntConverter FntConverterFind(uint32_t bytesPerPixel, uint32_t effects);

// Converts levelCount levels of an 8-bit source into a destination image at
// position: effects are the text flags (AND 0x7D); a combination without a
// converter is logged and drawn without effects.
void FontConvert(uint8_t *const *destination, ImgPoint position, uint32_t pitch, const uint8_t *const *source,
                 ImgSize size, uint32_t levelCount, uint32_t effects, const FntColorTable *table,
                 uint32_t bytesPerPixel);
// One band's level 0 (size.width levels a row, size.height rows), whose
// levels other than 0 all lie inside ink, converted into the first
// out.width columns of the first out.height rows of two-byte texels at
// destination (pitch in texels). A shadow or bold is converted in place,
// reading around the ink only; other effects are converted whole into aside
// and their rows copied; plain text fills the rest with level 0's entry and
// converts only the ink.
void FontConvertBand(uint16_t *destination, uint32_t pitch, ImgSize out, const uint8_t *source, ImgSize size,
                     const ImgRect &ink, uint32_t effects, const FntColorTable *table, CArray<uint8_t> *aside);
// Counts a text model build for the frame update's rate watch.
void GrFontCountBuild();

// ---------------------------------------------------------------------------
// Text bands: the visible window of a line rendered at the font's pixel size
// in strips of at most 256 columns that overlap by one.
// ---------------------------------------------------------------------------
struct FntBand {
    uint32_t width = 0, height = 0;  // W and H: powers of two, 4..256
    uint32_t pitch = 0;              // the width reported for the band being rendered
    CArray<uint8_t> buffer{1024};    // 8-bit levels, the whole chain
    uint32_t levelStart[9] = {};
    uint32_t levelCount = 0;
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // visible window in text pixels
    // The rectangle of level 0 (at inkPitch) that may hold levels other
    // than 0: the next render clears only it, and plain text converts only
    // it. Empty when inkTop == inkBottom.
    uint32_t inkTop = 0, inkBottom = 0, inkLeft = 0, inkRight = 0, inkPitch = 0;
    // When set, rendering records what it would draw here instead of
    // drawing into level 0 (which it then leaves alone).
    struct FntBandDraws *record = nullptr;
};

// One glyph's part of a band as rendering would draw it: rows x cols
// levels from the range's cell whose levels start at cellAt (cellWidth x
// cellHeight, their header at headAt), from cell row and column {srcRow,
// srcCol}, to band row and column {row, col}. Offsets, not pointers: the
// cells may move while later glyphs are decoded.
struct FntDraw {
    CIGrFontRange *range;
    uint32_t headAt, cellAt, cellWidth, cellHeight;
    uint32_t srcRow, srcCol, row, col, rows, cols;
};
// A line of level 255: count columns from col in band row row.
struct FntDrawLine {
    uint32_t row, col, count;
};
struct FntBandDraws {
    CArray<FntDraw> glyphs{64};
    CArray<FntDrawLine> lines{4};
};
// Writes a recorded band in plain colours (two-byte texels) to dst (pitch
// in texels): rows x width texels, level 0's entry where nothing is drawn,
// and where glyphs overlap the entry of their largest level.
void FntDrawsCompose(const FntBandDraws &draws, const FntColorTable *table, uint16_t *dst, uint32_t pitch,
                     uint32_t width, uint32_t rows);

// Where band rendering goes on: the character and the layout state before it.
struct FntBandRestart {
    uint32_t index;
    FntLayout layout;
};

struct FntRectF {
    float x0, y0, x1, y1;
};

// The visible window of a line of wp x hp text pixels drawn height high at
// (x, y) inside clip: {x0, y0, x1, y1}, all 0 when nothing shows.
void FntBandWindow(uint32_t wp, uint32_t hp, float height, float x, float y, const FntRectF &clip,
                   uint32_t window[4]);
// Band sizes and the buffer for a window.
void FntBandSetup(FntBand *band, const uint32_t window[4]);
// FntBandSetup without the buffer: the sizes alone, for recording bands.
void FntBandSetupSizes(FntBand *band, const uint32_t window[4]);
// Band i's first column, end column (exclusive) and reported width; 0 when
// there is no band i.
uint32_t FntBandSpan(const FntBand *band, uint32_t index, int32_t *left, int32_t *end, uint32_t *reported);
// Renders band i into level 0 from the restart point; 0 when there is no
// band i. top and bottom collect the rows drawn.
uint32_t FntBandRender(FntBand *band, const char16_t *text, const char16_t *textEnd, uint32_t index,
                       FntBandRestart *restart, uint32_t flags, uint32_t *top, uint32_t *bottom);
// FntBandRender from characters laid out once (FntLayoutLine): restart is
// the index of the laid character band rendering goes on from.
uint32_t FntBandRenderLaid(FntBand *band, CIGrFont *font, const FntLaid *laid, uint32_t count, uint32_t index,
                           uint32_t *restart, uint32_t flags, uint32_t *top, uint32_t *bottom);
// x raised to a power of two (kept when it is one), at least 4.
uint32_t FntPow2(uint32_t x);

// ---------------------------------------------------------------------------
// Text geometry: pages in the shared sheets and one quad per band.
// ---------------------------------------------------------------------------
struct FntTextVertex {
    float x, y, z, u, v;
};
struct FntTextPage {
    CIGrTexture *texture;  // the sheet rectangle (the builder's reference)
    ImgRect rect;          // in the sheet
    ImgSize size;          // the page image's size
    uint32_t firstVertex, vertexCount;
};
struct FntText {
    uint32_t window[4] = {};
    uint32_t bandCount = 0;
    CArray<FntTextPage> pages{4};
    CArray<FntTextVertex> vertices{16};
    CArray<uint16_t> indices{24};
    ~FntText();  // drops the page references still held
};
// Lays a line out, renders its bands, colours them into pages packed into
// the page sheets and builds the quads with sheet texture coordinates.
void FntTextBuild(CIGrFont *font, const char16_t *text, uint32_t length, float height, const float *position,
                  const FntRectF &clip, uint32_t color, uint32_t flags, FntText *out);
#if VD_TEST_BUILD
// Test seam: with on, every band is cleared whole before it is rendered,
// converted whole through FontConvert into a page image, and the page is
// copied into its sheet (the reference the pages written in place must
// match byte for byte).
void FntTextConvertWholeBandsForTest(uint32_t on);
#endif
