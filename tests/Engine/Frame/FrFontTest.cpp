// Fonts by slot, text styles and the screen metrics: the fallbacks of the
// font table, typeface files (fixture glyph files) or the built-in font, the
// cache, the interface scale and the frame units of a window.
#include <string>
#include <vector>

#include "Engine/Gr/FntTestSupport.h"
#include "Engine/Gr/GrFontInt.h"
#include "FrFixture.h"

namespace {

using namespace fnt_test;

// Tests compare the objects behind the handles: Get closes each FrFontGet result on its own, so
// two results for one font need not be the same handle value.
CHandleObject *ObjectOf(HGrFont font) {
    return HandleGetRecord(HandleOf(font))->object.load();
}

// What one FrFontGet call answered. `font` serves only to compare identity and owns nothing; the
// handle that keeps the object alive is in FrFont::fonts.
struct Got {
    CHandleObject *font;
    ImgSize cell;
    float lineHeight;
    uint32_t value;
};

class FrFont : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        GrFontSetFileOpsForTest(&kFakeFiles);
        // A typeface counts as present exactly when g_files has an entry of its name, so a test
        // adds a file there before the font is asked for.
        FrFontSetTypefaceCheckForTest([](const char16_t *name) -> uint32_t { return g_files.count(name) ? 1 : 0; });
        ResetFiles();
    }
    void TearDown() override {
        // The test's handles go before FrFixture::TearDown shuts the frame system down and closes
        // the device. The font count at the end reaches zero only when both the test's and the
        // cache's references are gone.
        for (HGrFont f : fonts)
            HandleClose(HandleOf(f));
        FrFixture::TearDown();
        FrFontSetTypefaceCheckForTest(nullptr);
        GrFontSetFileOpsForTest(nullptr);
        ResetFiles();
        EXPECT_EQ(GrFontCountForTest(), 0u) << "every font closed";
    }
    // A font cell without typeface files (the built-in font serves it).
    static void Define(uint32_t row, int32_t sizeClass, uint32_t slot, uint32_t height, uint32_t value = 0) {
        // The cell is a square of `height`. Tests tell such fonts apart by line height, because
        // the built-in font reports an 18 x 21 cell whatever size was asked for.
        const FrCellSize size = {height, height};
        FrFontDefine(row, sizeClass, slot, value, &size, 0, nullptr, nullptr);
    }
    // Asks for a slot under the current language, size class and pixel size, and keeps the handle
    // for TearDown to close. Holding it also keeps the object's address from being reused while a
    // test compares fonts.
    Got Get(uint32_t slot) {
        Got g{};
        HGrFont font = nullptr;
        FrFontGet(slot, &font, &g.lineHeight, &g.value);
        fonts.push_back(font);
        g.font = ObjectOf(font);
        g.cell = GrFontGetSize(font);
        return g;
    }
    std::vector<HGrFont> fonts;
};

constexpr ImgSize kBuiltInCell = {18, 21};

TEST_F(FrFont, ScreenMetricsFollowTheWindowAndTheSizeClass) {
    // Expected values from a float32 model of the rules (struct-rounded).
    struct Row {
        const char *what;
        int32_t sizeClass;
        int32_t width, height;
        float pixel, screenW, screenH;
    };
    // How the numbers come out: class -2 gives 1 / 0.8 = 1.25 and 1024 * 1.25 = 1280. For 1024x600
    // the diagonal is about 1187, so the pixel is 1 / 0.9 and the width 1024 / 0.9 = 1137.78.
    // Fitting 700x600 to 792 wide gives a height of 600 * 792 / 700 = 678.86 while the pixel size
    // stays 1.
    const Row rows[] = {
        {"1024x768 at class 0: a frame unit a pixel (the diagonal is exactly 1280)", 0, 1024, 768, 1.0f, 1024.0f,
         768.0f},
        {"class -2 scales by 0.8", -2, 1024, 768, 1.25f, 1280.0f, 960.0f},
        {"1024x600: a diagonal below 1280 scales by 0.9", 0, 1024, 600, 1.1111111640930176f, 1137.77783203125f,
         666.6666870117188f},
        {"640x480 is fitted to 792 wide", 0, 640, 480, 1.0f, 792.0f, 594.0f},
        {"700x600 is fitted, without the small-diagonal scale", 0, 700, 600, 1.0f, 792.0f, 678.857177734375f},
        {"class 1 scales by its slot 0 height over class 0's (14 / 12)", 1, 1280, 1024, 0.8571428656578064f,
         1097.142822265625f, 877.7142944335938f},
        {"a class past the row's last takes the last", 5, 1280, 1024, 0.8571428656578064f, 1097.142822265625f,
         877.7142944335938f},
    };
    // These two heights are the whole source of the class 1 scale: the pixel size is 12 / 14 =
    // 0.857, so 1280 pixels make 1097.14 frame units.
    Define(0, 0, 0, 12);
    Define(0, 1, 0, 14);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // FrSetUiSize takes no window size; it reads this one through the fake event context, so
        // the size has to be in place first.
        events.size = {r.width, r.height};
        FrSetUiSize(r.sizeClass);
        // The class is reported as it was set: 5 stays 5 even though the metrics then use class 1,
        // the last one defined.
        EXPECT_EQ(FrGetUiSize(), r.sizeClass);
        // The comparison is exact, so the order of the float operations matters: a rearranged
        // formula can differ in the last bit and fail here.
        EXPECT_EQ(FrGetPixelSize(), r.pixel);
        float w = 0, h = 0;
        FrGetScreenSize(&w, &h);
        EXPECT_EQ(w, r.screenW);
        EXPECT_EQ(h, r.screenH);
    }
    EXPECT_EQ(FrGetUiSizeAuto(), 0u);
    EXPECT_ASSERTS(FrSetUiSize(-10));
}

TEST_F(FrFont, SlotsResolveThroughTheRowClassAndNearestDefinedSlot) {
    struct Row {
        const char *what;
        std::function<void()> define;
        uint32_t language;
        int32_t sizeClass;
        uint32_t slot;
        uint32_t sameFontAsSlot;  // the font is that slot's
        float lineHeight;         // font pixels (the pixel size is 1 here)
        uint32_t value;
    };
    // Slot, class and language fall back separately. Language 4 goes to row 0 and its height 12,
    // not to row 1 with 30; class 9 goes to class 1 and slot 2 then to slot 0, giving 16. A slot
    // that falls back takes the font and height but not the value: slot 7 answers 0, not 0x40.
    const Row rows[] = {
        {"slot 7 with only 0 and 3 defined takes slot 3's font and height, value 0",
         [] {
             Define(0, 0, 0, 12, 0x10);
             Define(0, 0, 3, 20, 0x40);
         },
         0, 0, 7, 3, 20.0f, 0},
        {"a slot's own definition keeps its value", [] { Define(0, 0, 3, 20, 0x40); }, 0, 0, 3, 3, 20.0f, 0x40},
        {"a language row never defined uses row 0",
         [] {
             Define(0, 0, 0, 12, 0x10);
             Define(1, 0, 0, 30);
         },
         4, 0, 0, 0, 12.0f, 0x10},
        {"a class past the row's last takes the last",
         [] {
             Define(0, 0, 0, 12);
             Define(0, 1, 0, 16);
         },
         0, 9, 2, 0, 16.0f, 0},
        {"with no definitions at all the built-in font serves at 14", [] {}, 0, 0, 5, 0, 14.0f, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        FrFontResetForTest();
        // The pixel size is settled before r.define() adds any heights. Done afterwards, the class
        // 9 row would scale by 12 / 16 and its line height would be 12 instead of 16.
        FrUpdateScreenMetrics(1024, 768);
        r.define();
        FrFontSetLanguage(r.language);
        FrFontSetSize(r.sizeClass);
        const Got got = Get(r.slot), owner = Get(r.sameFontAsSlot);
        EXPECT_EQ(got.font, owner.font);
        EXPECT_EQ(got.lineHeight, r.lineHeight);
        EXPECT_EQ(got.value, r.value);
        EXPECT_EQ(got.cell.width, kBuiltInCell.width) << "no typeface files: the built-in font";
        EXPECT_EQ(got.cell.height, kBuiltInCell.height);
    }
}

TEST_F(FrFont, TypefaceFilesServeWhenPresentAndTheBuiltInFontWhenNone) {
    g_files[u"ab.fnt"] = Block({Glyph(0, {"###", "###", "###", "###"}), Glyph(4, {".###", ".###"})});
    // Names and ranges pair up by index: one face with a file, one without a name, and one whose
    // file does not exist. Only the first may end up in the font.
    const char16_t *names[3] = {u"ab.fnt", nullptr, u"gone.fnt"};
    const FrFontRange ranges[3] = {{'a', 'b'}, {'0', '9'}, {'x', 'z'}};
    const FrCellSize size = {8, 8};
    FrFontDefine(0, 0, 0, 0x20, &size, 3, names, ranges);
    // Neither face can be used here, so the slot has to fall through to the built-in font although
    // typefaces were given.
    const char16_t *absent[2] = {u"gone.fnt", nullptr};
    const FrCellSize big = {16, 24};
    FrFontDefine(0, 0, 1, 0, &big, 2, absent, ranges);
    FrUpdateScreenMetrics(1024, 600);  // pixel size 1 / 0.9

    HGrFont font = nullptr;
    float lineHeight = 0;
    uint32_t value = 0;
    FrFontGet(0, &font, &lineHeight, &value);
    fonts.push_back(font);
    EXPECT_EQ(GrFontGetSize(font).width, 8u);
    EXPECT_EQ(GrFontGetSize(font).height, 8u);
    EXPECT_EQ(lineHeight, 8.0f * FrGetPixelSize());
    EXPECT_EQ(value, 0x20u);
    // It lays text out as a font over the same file does.
    HGrFont reference = GrFontCreate(0, {8, 8});
    fonts.push_back(reference);
    // The frame font's range {'a', 'b'} corresponds to 'a', 'c' here, one past 'b'.
    GrFontAddRange(reference, 'a', 'c', u"ab.fnt");
    // The two start values differ, so the comparison fails if neither measurement writes its
    // result.
    float got = -1, want = -2;
    uint32_t n = 0;
    GrFontMeasure(font, u"abba", 4, 1e6f, 8.0f, 0, &n, &got);
    GrFontMeasure(reference, u"abba", 4, 1e6f, 8.0f, 0, &n, &want);
    EXPECT_EQ(got, want);
    // Characters of the absent face's range would read its file.
    GrFontMeasure(font, u"xyz", 3, 1e6f, 8.0f, 0, &n, &got);
    for (const std::u16string &opened : g_opened)
        EXPECT_NE(opened, u"gone.fnt") << "an absent typeface is never added";

    const Got builtIn = Get(1);
    EXPECT_EQ(builtIn.cell.width, kBuiltInCell.width);
    EXPECT_EQ(builtIn.cell.height, kBuiltInCell.height);
    // The line height follows the cell that was asked for, 24, not the built-in font's 21: 24 /
    // 0.9 is about 26.7 frame units.
    EXPECT_EQ(builtIn.lineHeight, 24.0f * FrGetPixelSize());
}

TEST_F(FrFont, TheCacheKeepsAFontUntilTheLanguageOrSizeClassChanges) {
    Define(0, 0, 0, 12);
    Define(0, 1, 0, 14);
    const Got first = Get(0);
    EXPECT_EQ(Get(0).font, first.font);
    EXPECT_EQ(Get(2).font, first.font) << "a slot falling back shares the font";
    // Class 0 is already current, yet setting it again still empties the cache.
    FrFontSetSize(0);
    const Got again = Get(0);
    // Unequal addresses prove a new font only because `fonts` still holds the first one; a freed
    // object's address could come back.
    EXPECT_NE(again.font, first.font);
    FrFontSetLanguage(0);
    EXPECT_NE(Get(0).font, again.font);
    const Got kept = Get(0);
    FrSetLanguage(0, 1);  // bit 0: fonts not reloaded
    EXPECT_EQ(Get(0).font, kept.font);
    FrSetLanguage(0, 0);
    EXPECT_NE(Get(0).font, kept.font);
}

TEST_F(FrFont, TextStylesFallBackDownwardAndAreFoundByName) {
    EXPECT_EQ(FrTextStyleGet(4)->color, 0xFFFFFFFFu) << "no styles: the built-in default";
    const uint32_t body = 0xFFF0F0F0, header = 0xFF00FF00, banner = 0x80FFEEDD;
    FrTextStyleDefine(0, 0, 0, &body, u"Body");
    FrTextStyleDefine(2, 3, 0x40, &header, u"Header1");
    FrTextStyleDefine(5, 1, 0x10, &banner, nullptr);
    struct Row {
        uint32_t index;
        uint32_t slot, flags, color;
    };
    // A gap and the end of the table behave differently. Index 1 lies between defined styles and
    // gets the white default, not style 0's colour; index 9 lies past the last style and takes
    // style 5.
    const Row rows[] = {
        {0, 0, 0, body}, {1, 0, 0, 0xFFFFFFFF}, {2, 3, 0x40, header}, {5, 1, 0x10, banner}, {9, 1, 0x10, banner},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.index);
        const FrTextStyle *s = FrTextStyleGet(r.index);
        EXPECT_EQ(s->slot, r.slot);
        EXPECT_EQ(s->textFlags, r.flags);
        EXPECT_EQ(s->color, r.color);
    }
    EXPECT_EQ(FrTextStyleFind(u"header1"), 2);
    EXPECT_EQ(FrTextStyleFind(u"BODY"), 0);
    // Style 5 was defined without a name, so no search finds it.
    EXPECT_EQ(FrTextStyleFind(u"Banner"), -1);
    EXPECT_ASSERTS(FrTextStyleFind(nullptr));
    // A colour with zero alpha is refused, while the banner's alpha of 0x80 above is accepted.
    const uint32_t clear = 0x00FFFFFF;
    EXPECT_ASSERTS(FrTextStyleDefine(6, 0, 0, &clear, nullptr));

    Define(0, 0, 0, 12);
    Define(0, 0, 3, 20);
    FrUpdateScreenMetrics(1024, 768);
    // The argument is a text style index, not a font slot: style 2 uses slot 3, hence 20. Slot 2
    // itself would fall back to slot 0 and give 12.
    EXPECT_EQ(FrFontGetHeight(2), 20.0f);
    EXPECT_EQ(FrFontGetHeight(0), 12.0f);
    EXPECT_ASSERTS(FrFontGetHeight(0xFFFFFFFF));
}

TEST_F(FrFont, AFrameTakesItsParentsStyleAndHearsEverySetFont) {
    const uint32_t white = 0xFFFFFFFF;
    FrTextStyleDefine(0, 0, 0, &white, nullptr);
    FrTextStyleDefine(7, 3, 0, &white, nullptr);
    Define(0, 0, 0, 12);
    Define(0, 0, 3, 20);
    FrUpdateScreenMetrics(1024, 768);
    const HFrame parent = Create(0, FrTestProc<1>);
    EXPECT_EQ(FrGetFontHeight(parent), 12.0f);
    FrSetFont(parent, 7);
    FrSetFont(parent, 7);
    EXPECT_EQ(script.Of(kFrMsgFontChanged).size(), 2u) << "also when the index did not change";
    const HFrame child = Create(parent, FrTestProc<2>);
    // The child was given no style of its own: it starts with its parent's style 7, which uses
    // slot 3 of height 20.
    EXPECT_EQ(FrGetFontHeight(child), 20.0f);
    EXPECT_ASSERTS(FrSetFont(0, 1));
    EXPECT_ASSERTS(FrGetFontHeight(0));
}

TEST_F(FrFont, OnlyANewWindowSizeBroadcastsTheScreenSize) {
    Define(0, 0, 0, 12);
    const HFrame f = Create(0, FrTestProc<1>);
    FrRegisterMsg(f, kFrMsgScreenSize);
    auto heard = [&] { return script.Of(kFrMsgScreenSize).size(); };
    // The event context must agree with the size passed below. FrSetUiSize reads it again later,
    // and a stale 800x600 would count as a new size and broadcast.
    events.size = {1024, 768};
    FrUpdateScreenMetrics(1024, 768);  // started at 800x600
    EXPECT_EQ(heard(), 1u);
    FrUpdateScreenMetrics(1024, 768);
    EXPECT_EQ(heard(), 1u);
    FrSetUiSize(-2);  // the scale alone
    EXPECT_EQ(heard(), 1u);
    EXPECT_EQ(FrGetPixelSize(), 1.25f);
    // The new size travels in the event's payload to the registered handlers; events.size stays at
    // 1024x768.
    Resize(1280, 1024);
    EXPECT_EQ(heard(), 2u);
}

}  // namespace
