// Fonts by slot, the font cache, the interface scale and the screen metrics.
//
// The UI fills a table of font definitions per language row, size class and
// font slot at start-up. A slot is resolved in the current row and class,
// walking down to the nearest defined slot, and its font is made once and
// kept in a cache by slot until the row or class changes. A definition
// whose typeface files are all absent is served by the graphics core's
// built-in font, as is everything when nothing is defined.
#include "Base/files/File.h"
#include "Engine/Frame/FrPriv.h"

namespace {

// One cell of the table; height != 0 marks a defined cell.
struct FontDef {
    uint32_t value;  // text flags added to every text drawn with the slot
    uint32_t width;
    uint32_t height;
    uint32_t faceCount;   // 0: the built-in font
    uint32_t firstName;   // into the face name pool
    uint32_t firstRange;  // into the face range table
};
using SlotList = CArray<FontDef>;
struct LanguageRow {
    CArray<SlotList *> classes{4};
};

struct CacheEntry {
    HGrFont font;
    uint32_t value;
    uint32_t lineHeight;  // font pixels
};

// Without any definition the built-in font serves every slot at this height.
constexpr uint32_t kDefaultLineHeight = 14;
constexpr int32_t kSmallestSizeClass = -9;
// Windows below this size are fitted as a whole, scaled by these rounded
// forms of 1 / 792 and 1 / 536 (a product, not a division).
constexpr uint32_t kFitWidth = 792;
constexpr uint32_t kFitHeight = 536;
constexpr float kFitWidthFactor = 0.0012626263f;
constexpr float kFitHeightFactor = 0.0018656716f;
// A diagonal below 1280 pixels draws the interface a tenth smaller.
constexpr uint64_t kSmallDiagonalSquared = 1280ull * 1280ull;
constexpr float kSmallDiagonalScale = 0.9f;

// Typeface files are glyph files of the data archive, named by file id.
uint32_t TypefacePresent(const char16_t *name) {
    return FileExistsByName(nullptr, name);
}

struct FontState {
    // The table lives for the run; its rows go with the program.
    ~FontState() { FreeTables(); }
    void FreeTables() {
        for (LanguageRow *row : rows) {
            if (!row)
                continue;
            for (SlotList *list : row->classes)
                delete list;
            delete row;
        }
        ArrayTruncate(&rows, 0);
        ArrayTruncate(&names, 0);
        ArrayTruncate(&ranges, 0);
    }

    CArray<LanguageRow *> rows{8};
    CArray<char16_t> names{256};     // the face names, each terminated
    CArray<FrFontRange> ranges{64};  // one per face
    CArray<CacheEntry> cache{16};    // by slot
    uint32_t row = 0;
    int32_t sizeClass = 0;
    float pixelSize = 1.0f;
    float screen[2] = {1024.0f, 768.0f};
    uint32_t lastWindow[2] = {0, 0};
    uint32_t (*typefacePresent)(const char16_t *name) = TypefacePresent;
};
FontState g_font;

template <class T>
T *GrowTo(CArray<T> *array, uint32_t index) {
    if (index >= array->count)
        ArraySetCount(array, index + 1, 1);
    return &(*array)[index];
}

// The definitions of a row and class: a row never defined falls back to row
// 0, the class is clamped to the row's classes. Null when nothing is there.
const SlotList *CellList(uint32_t row, int32_t sizeClass) {
    if (row >= g_font.rows.count || !g_font.rows[row] || !g_font.rows[row]->classes.count)
        row = 0;
    if (row >= g_font.rows.count || !g_font.rows[row] || !g_font.rows[row]->classes.count)
        return nullptr;
    const CArray<SlotList *> &classes = g_font.rows[row]->classes;
    const uint32_t c =
        sizeClass < 0 ? 0 : (uint32_t(sizeClass) < classes.count ? uint32_t(sizeClass) : classes.count - 1);
    const SlotList *list = classes[c];
    return list && list->count ? list : nullptr;
}

HGrFont Duplicate(HGrFont font) {
    return HandleAs<HGrFont>(HandleDuplicate(HandleOf(font)));
}

// The font of a definition: its faces whose typeface file is present, else
// the built-in font at the definition's height.
CacheEntry Load(const FontDef &d) {
    HGrFont font = nullptr;
    uint32_t lineHeight = d.height;
    const char16_t *name = d.faceCount ? &g_font.names[d.firstName] : nullptr;
    for (uint32_t i = 0; i < d.faceCount; ++i) {
        const FrFontRange &r = g_font.ranges[d.firstRange + i];
        if (name[0] && g_font.typefacePresent(name)) {
            if (!font)
                font = GrFontCreate(0, {d.width, d.height});
            GrFontAddRange(font, r.first & 0xFFFF, (r.last & 0xFFFF) + 1, name);
        }
        while (*name)
            ++name;
        ++name;
    }
    if (font)
        lineHeight = GrFontGetSize(font).height;
    else
        font = GrFontCreateBuiltIn();
    return {font, d.value, lineHeight};
}

// Fills cache entry slot.
void Resolve(uint32_t slot) {
    uint32_t found = 0;
    const SlotList *list = CellList(g_font.row, g_font.sizeClass);
    if (!list) {
        if (!g_font.cache.count || !g_font.cache[0].font)
            *GrowTo(&g_font.cache, 0) = {GrFontCreateBuiltIn(), 0, kDefaultLineHeight};
    } else {
        found = slot < list->count ? slot : list->count - 1;
        while (found > 0 && !(*list)[found].height)
            --found;
        const FontDef &d = (*list)[found];
        ASSERTMSG(d.height, "FrFont: font slot 0 is not defined");
        if (found >= g_font.cache.count || !g_font.cache[found].font)
            *GrowTo(&g_font.cache, found) =
                d.height ? Load(d) : CacheEntry{GrFontCreateBuiltIn(), 0, kDefaultLineHeight};
    }
    if (found != slot) {
        const CacheEntry source = g_font.cache[found];
        *GrowTo(&g_font.cache, slot) = {Duplicate(source.font), 0, source.lineHeight};
    }
}

}  // namespace

void FrFontDefine(uint32_t languageRow, int32_t sizeClass, uint32_t slot, uint32_t value, const FrCellSize *size,
                  uint32_t faceCount, const char16_t *const *faceNames, const FrFontRange *faceRanges) {
    ASSERTMSG(size && size->height, "FrFont: a font definition needs a height");
    ASSERTMSG(!faceCount || (faceNames && faceRanges), "FrFont: faces without names or ranges");
    ASSERTMSG(sizeClass >= 0, "FrFont: definitions are made for size classes from 0");
    if (!size || !size->height || (faceCount && (!faceNames || !faceRanges)) || sizeClass < 0)
        return;
    LanguageRow **row = GrowTo(&g_font.rows, languageRow);
    if (!*row)
        *row = new LanguageRow;
    SlotList **list = GrowTo(&(*row)->classes, uint32_t(sizeClass));
    if (!*list)
        *list = new SlotList(16);
    FontDef *d = GrowTo(*list, slot);
    ASSERTMSG(!d->faceCount, "FrFont: a font cell defined twice with faces");
    *d = {value, size->width, size->height, faceCount, g_font.names.count, g_font.ranges.count};
    for (uint32_t i = 0; i < faceCount; ++i) {
        for (const char16_t *c = faceNames[i]; c && *c; ++c)
            ArrayPush(&g_font.names, *c);
        ArrayPush(&g_font.names, u'\0');
        ArrayPush(&g_font.ranges, faceRanges[i]);
    }
}

void FrFontGet(uint32_t slot, HGrFont *font, float *lineHeight, uint32_t *value) {
    ASSERTMSG(font && lineHeight && value, "FrFont: null out pointer");
    if (slot >= g_font.cache.count || !g_font.cache[slot].font)
        Resolve(slot);
    const CacheEntry &e = g_font.cache[slot];
    *font = Duplicate(e.font);
    *lineHeight = float(e.lineHeight) * g_font.pixelSize;
    *value = e.value;
}

void FrFontFlush() {
    for (CacheEntry &e : g_font.cache)
        HandleCloseSafe(HandleOf(e.font));
    ArrayTruncate(&g_font.cache, 0);
}

void FrFontSetLanguage(uint32_t row) {
    FrFontFlush();
    g_font.row = row;
}

void FrFontSetSize(int32_t sizeClass) {
    ASSERTMSG(sizeClass >= kSmallestSizeClass, "FrFont: size class below -9");
    FrFontFlush();
    g_font.sizeClass = sizeClass < kSmallestSizeClass ? kSmallestSizeClass : sizeClass;
}

int32_t FrGetUiSize() {
    return g_font.sizeClass;
}

void FrSetUiSize(int32_t sizeClass) {
    FrFontSetSize(sizeClass);
    EvtWindowSize size;
    FrGetWindowSize(&size);
    FrUpdateScreenMetrics(uint32_t(size.width > 0 ? size.width : 0), uint32_t(size.height > 0 ? size.height : 0));
    FrLayoutResetAll();
}

uint32_t FrGetUiSizeAuto() {
    return 0;
}

float FrGetUiScale() {
    ASSERTMSG(g_font.sizeClass >= kSmallestSizeClass, "FrFont: size class below -9");
    if (g_font.sizeClass < 0)
        return 1.0f + 0.1f * float(g_font.sizeClass);
    const SlotList *current = CellList(g_font.row, g_font.sizeClass);
    const SlotList *base = CellList(0, 0);
    if (!current || !base || current == base)
        return 1.0f;
    const uint32_t baseHeight = (*base)[0].height, height = (*current)[0].height;
    // An undefined slot 0 has no height to scale by.
    if (!baseHeight || !height)
        return 1.0f;
    return float(height) / float(baseHeight);
}

void FrUpdateScreenMetrics(uint32_t width, uint32_t height) {
    float w = float(width), h = float(height);
    float scale = FrGetUiScale();
    if (width < kFitWidth || height < kFitHeight) {
        const float kw = float(width) * kFitWidthFactor, kh = float(height) * kFitHeightFactor;
        const float k = kw < kh ? kw : kh;
        if (k > 0.0f) {
            w /= k;
            h /= k;
        }
    } else if (uint64_t(width) * width + uint64_t(height) * height < kSmallDiagonalSquared) {
        scale *= kSmallDiagonalScale;
    }
    g_font.pixelSize = 1.0f / scale;
    g_font.screen[0] = w * g_font.pixelSize;
    g_font.screen[1] = h * g_font.pixelSize;
    // A change of the scale alone tells nobody: only a new window size does.
    if (width != g_font.lastWindow[0] || height != g_font.lastWindow[1]) {
        g_font.lastWindow[0] = width;
        g_font.lastWindow[1] = height;
        FrBroadcast(kFrMsgScreenSize, 0, nullptr);
    }
}

float FrGetPixelSize() {
    return g_font.pixelSize;
}

void FrGetScreenSize(float *width, float *height) {
    ASSERTMSG(width && height, "FrFont: null out pointer");
    if (width)
        *width = g_font.screen[0];
    if (height)
        *height = g_font.screen[1];
}

#if VD_TEST_BUILD
void FrFontResetForTest() {
    FrFontFlush();
    g_font.FreeTables();
    g_font.row = 0;
    g_font.sizeClass = 0;
    g_font.pixelSize = 1.0f;
    g_font.screen[0] = 1024.0f;
    g_font.screen[1] = 768.0f;
    g_font.lastWindow[0] = g_font.lastWindow[1] = 0;
}

void FrFontSetTypefaceCheckForTest(uint32_t (*present)(const char16_t *name)) {
    g_font.typefacePresent = present ? present : TypefacePresent;
}
#endif
