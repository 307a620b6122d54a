// Fonts: glyph ranges read through a fake file layer, the look-up, the
// prepare pass, optical spacing and measuring, hotkey markers, idle ranges
// and damaged range files.
#include <string>
#include <vector>

#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrFontInt.h"
#include "FntTestSupport.h"
#include "TestSupport/TestSupport.h"

namespace {

using namespace fnt_test;

// In an 8x8 cell: 'a' 3 wide, ink everywhere; 'b' 4 wide, ink in the lower
// half only (columns 1..3).
const Bytes kA = Glyph(0, {"###", "###", "###", "###", "###", "###", "###", "###"});
const Bytes kB = Glyph(4, {".###", ".###", ".###", ".###"});
const Bytes kUnderscore = Glyph(7, {"####"});
const Bytes kDigit = Glyph(0, {"##", "##"});  // no profile: not a letter

class GrFont : public ::testing::Test {
protected:
    void SetUp() override {
        GrFontSetFileOpsForTest(&kFakeFiles);
        GrFontSetClock(1000);
        ResetFiles();
    }
    void TearDown() override {
        for (HGrFont f : fonts)
            HandleClose(HandleOf(f));
        GrFontSetFileOpsForTest(nullptr);
        ResetFiles();
        EXPECT_EQ(GrFontCountForTest(), 0u);
    }
    HGrFont Keep(HGrFont f) {
        fonts.push_back(f);
        return f;
    }
    // An 8x8 font with fixed levels: spacing 1, space width 2.
    HGrFont Small() {
        g_files[u"ab.fnt"] = Block({kA, kB});
        g_files[u"us.fnt"] = Block({kUnderscore});
        g_files[u"digits.fnt"] = Block({kDigit});
        HGrFont f = Keep(GrFontCreate(0, {8, 8}));
        GrFontAddRange(f, 'a', 'c', u"ab.fnt");
        GrFontAddRange(f, '_', '`', u"us.fnt");
        GrFontAddRange(f, '0', '1', u"digits.fnt");
        return f;
    }
    static float Width(HGrFont f, const char16_t *text, uint32_t flags = 0, uint32_t *count = nullptr) {
        float w = -1;
        uint32_t n = 0;
        GrFontMeasure(f, text, uint32_t(std::char_traits<char16_t>::length(text)), 1e6f, 8.0f, flags, &n, &w);
        if (count)
            *count = n;
        return w;
    }
    std::vector<HGrFont> fonts;
};

TEST_F(GrFont, ProfiledLettersTakeTheirPlaceFromTheQuarterEdges) {
    HGrFont f = Small();
    // a: gap 1 (nothing with a profile before it), at 1, right extent
    // 2 + 3 = 5. b: gap 0 after a profiled glyph; its ink quarters (2 and 3,
    // left 1) sit at edge 5 - 1 = 4; extent 5 + 1 + 3 = 9.
    EXPECT_EQ(Width(f, u"a"), 5.0f);
    EXPECT_EQ(Width(f, u"ab"), 9.0f);
    FntLayout l;
    l.Begin(GrFontResolve(f), 0);
    FntLaid a, b;
    ASSERT_EQ(FntLayoutChar(&l, 'a', &a), 1u);
    ASSERT_EQ(FntLayoutChar(&l, 'b', &b), 1u);
    EXPECT_EQ(a.position, 1u);
    EXPECT_EQ(b.position, 4u);
    EXPECT_EQ(b.extent, 9u);
    // Bold: spacing 2. a at 2, extent 4 + 3 = 7; b at 7 - 1 = 6, extent
    // 6 + 2 + 1 + 3 = 12.
    EXPECT_EQ(Width(f, u"ab", GR_TEXT_BOLD), 12.0f);
    // The output width scales with the height: 16 pixels high is twice.
    float w = 0;
    GrFontMeasure(f, u"ab", 2, 1e6f, 16.0f, 0, nullptr, &w);
    EXPECT_EQ(w, 18.0f);
}

TEST_F(GrFont, CodeThirtyTwoIsAlwaysTheSpaceWidth) {
    g_files[u"sp.fnt"] = Block({Glyph(0, {"########"}), kA});
    HGrFont f = Keep(GrFontCreate(0, {8, 8}));
    GrFontAddRange(f, ' ', '"', u"sp.fnt");
    EXPECT_EQ(GrFontFindGlyph(GrFontResolve(f), ' '), nullptr);
    EXPECT_NE(GrFontFindGlyph(GrFontResolve(f), '!'), nullptr);
    EXPECT_EQ(Width(f, u" "), 2.0f);
    EXPECT_EQ(Width(f, u"  "), 4.0f);
    // A character without a glyph lays out as a space too.
    EXPECT_EQ(Width(f, u"\u4e00"), 2.0f);
}

TEST_F(GrFont, HotkeyUnderscoresMarkTheNextCharacter) {
    HGrFont f = Small();
    uint32_t n = 0;
    // One underscore: only the next character is laid out (marked); the
    // marker still counts as a character.
    EXPECT_EQ(Width(f, u"_a", GR_TEXT_HOTKEY, &n), Width(f, u"a"));
    EXPECT_EQ(n, 2u);
    // Two underscores lay out one underscore glyph, then a.
    EXPECT_EQ(Width(f, u"__a", GR_TEXT_HOTKEY), Width(f, u"_a"));
    EXPECT_GT(Width(f, u"_a"), Width(f, u"a"));
    FntLayout l;
    l.Begin(GrFontResolve(f), GR_TEXT_HOTKEY);
    FntLaid laid;
    EXPECT_EQ(FntLayoutChar(&l, '_', &laid), 0u);
    ASSERT_EQ(FntLayoutChar(&l, 'a', &laid), 1u);
    EXPECT_EQ(laid.marked, 1u);
    ASSERT_EQ(FntLayoutChar(&l, 'b', &laid), 1u);
    EXPECT_EQ(laid.marked, 0u);
}

TEST_F(GrFont, MeasuringStopsBeforeTheFirstCharacterPastTheLimit) {
    HGrFont f = Small();
    uint32_t n = 99;
    float w = -1;
    GrFontMeasure(f, u"ab", 2, 4.0f, 8.0f, 0, &n, &w);  // a needs 5
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(w, 0.0f);
    GrFontMeasure(f, u"ab", 2, 8.9f, 8.0f, 0, &n, &w);  // limit (8 x 8.9 + 4) / 8 = 9
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(w, 9.0f);
    GrFontMeasure(f, u"ab", 2, 8.4f, 8.0f, 0, &n, &w);  // limit 8
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(w, 5.0f);
    // Past 2^32 pixels the limit is gone; a 0 ends the text.
    GrFontMeasure(f, u"ab\0a", 4, 1e30f, 8.0f, 0, &n, &w);
    EXPECT_EQ(n, 2u);
    EXPECT_ASSERTS(GrFontMeasure(f, u"a", 1, 10.0f, 0.0f, 0, &n, &w));
    EXPECT_ASSERTS(GrFontMeasure(f, nullptr, 1, 10.0f, 8.0f, 0, &n, &w));
    EXPECT_ASSERTS(GrFontMeasure(f, u"a", 1, 10.0f, 8.0f, 0, nullptr, nullptr));
}

TEST_F(GrFont, IdleRangesAreDroppedAndReadAgainOnUse) {
    HGrFont f = Small();
    CIGrFont *font = GrFontResolve(f);
    Width(f, u"a");
    ASSERT_EQ(g_reads, 1u);
    CIGrFontRange *ab = font->ranges.data[0];
    EXPECT_EQ(ab->kind, kFntRangeRead);
    GrFontSetClock(1000 + 300000);
    GrFontFlushIdleRanges();
    EXPECT_EQ(ab->kind, kFntRangeRead);  // exactly 300,000 ms: kept
    GrFontSetClock(1000 + 300001);
    GrFontFlushIdleRanges();
    EXPECT_EQ(ab->kind, kFntRangeDropped);
    EXPECT_EQ(ab->block.count, 0u);
    EXPECT_EQ(Width(f, u"ab"), 9.0f);
    EXPECT_EQ(g_reads, 2u);
    EXPECT_EQ(ab->kind, kFntRangeRead);
    EXPECT_EQ(ab->lastUse, 301001u);
}

TEST_F(GrFont, MissingAndDamagedRangeFilesLayOutAsSpacesAndAreLoggedOnce) {
    // Damage that would stop a reader that trusts its input: each file
    // fails the check and is treated as missing.
    const Bytes cut = Bytes(kA.begin(), kA.end() - 1);
    Bytes badMode = kA;
    badMode[1] = uint8_t((badMode[1] & 0x0F) | 0x70);  // mode 7
    const Bytes tooMany = Block({kA, kB, kA});          // a code past the end code
    const Bytes overrun = {0x00, 0x00, 0x0F};           // a 1x1 glyph with a run of 16
    struct Case {
        const char16_t *name;
        Bytes bytes;
        bool exists;
    };
    const Case cases[] = {{u"missing.fnt", {}, false}, {u"cut.fnt", cut, true}, {u"mode.fnt", badMode, true},
                          {u"many.fnt", tooMany, true}, {u"run.fnt", overrun, true}};
    for (const Case &c : cases) {
        g_files.clear();
        if (c.exists)
            g_files[c.name] = c.bytes;
        LogCapture log;
        HGrFont f = Keep(GrFontCreate(0, {8, 8}));
        GrFontAddRange(f, 'a', 'c', c.name);
        EXPECT_EQ(Width(f, u"ab"), 4.0f) << "two spaces";
        EXPECT_EQ(Width(f, u"a"), 2.0f);
        EXPECT_EQ(log.Take(), "Failed to load font range 0x61 - 0x63\n");
        EXPECT_EQ(GrFontResolve(f)->ranges.data[0]->kind, kFntRangeMissing);
    }
}

// A range file that opened but is still being read is not missing: its
// characters lay out as spaces, nothing is logged and the file is neither
// read nor opened again until it has arrived; the first use after that
// reads it, and a font closed while its file is on the way closes the file.
TEST_F(GrFont, ARangeFileStillArrivingIsReadOnAUseAfterItArrived) {
    HGrFont f = Small();
    g_arriving.insert(u"ab.fnt");
    CIGrFontRange *ab = GrFontResolve(f)->ranges.data[0];
    LogCapture log;
    EXPECT_EQ(Width(f, u"ab"), 4.0f) << "two spaces";
    EXPECT_EQ(Width(f, u"ab"), 4.0f);
    EXPECT_EQ(ab->kind, kFntRangeArriving);
    EXPECT_EQ(g_opened.size(), 1u) << "held open, not opened again";
    EXPECT_EQ(g_reads, 0u);
    EXPECT_EQ(g_closes, 0u);
    g_arriving.clear();
    EXPECT_EQ(Width(f, u"ab"), 9.0f) << "as a font whose file was there from the start";
    EXPECT_EQ(ab->kind, kFntRangeRead);
    EXPECT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_reads, 1u);
    EXPECT_EQ(g_closes, 1u);
    EXPECT_EQ(log.Take(), "");
    // A damaged file that arrives late is missing then, logged once.
    g_files[u"late.fnt"] = Bytes(kA.begin(), kA.end() - 1);
    g_arriving.insert(u"late.fnt");
    HGrFont damaged = Keep(GrFontCreate(0, {8, 8}));
    GrFontAddRange(damaged, 'a', 'c', u"late.fnt");
    EXPECT_EQ(Width(damaged, u"a"), 2.0f);
    g_arriving.clear();
    EXPECT_EQ(Width(damaged, u"a"), 2.0f);
    EXPECT_EQ(Width(damaged, u"a"), 2.0f);
    EXPECT_EQ(log.Take(), "Failed to load font range 0x61 - 0x63\n");
    EXPECT_EQ(GrFontResolve(damaged)->ranges.data[0]->kind, kFntRangeMissing);
    // Closed while on the way: the held file goes with the font.
    g_arriving.insert(u"us.fnt");
    HGrFont waiting = GrFontCreate(0, {8, 8});
    GrFontAddRange(waiting, '_', '`', u"us.fnt");
    Width(waiting, u"_");
    const uint32_t closes = g_closes;
    HandleClose(HandleOf(waiting));
    EXPECT_EQ(g_closes, closes + 1);
}

TEST_F(GrFont, RangesAreFoundThroughTheLastAndPreviousHits) {
    HGrFont f = Small();
    CIGrFont *font = GrFontResolve(f);
    ASSERT_NE(GrFontFindGlyph(font, 'a'), nullptr);
    ASSERT_NE(GrFontFindGlyph(font, '0'), nullptr);
    EXPECT_EQ(font->lastHit, font->ranges.data[2]);
    EXPECT_EQ(font->previousHit, font->ranges.data[0]);
    ASSERT_NE(GrFontFindGlyph(font, 'b'), nullptr);  // the previous hit swaps in
    EXPECT_EQ(font->lastHit, font->ranges.data[0]);
    EXPECT_EQ(font->previousHit, font->ranges.data[2]);
    EXPECT_EQ(GrFontFindGlyph(font, 'c'), nullptr);
    EXPECT_EQ(GrFontFindGlyph(font, 0x10000 + 'a'), GrFontFindGlyph(font, 'a'));  // low 16 bits
    GrFontAddRange(f, 'x', 'z', u"none.fnt");
    EXPECT_EQ(font->lastHit, nullptr);
    EXPECT_EQ(font->previousHit, nullptr);
}

TEST_F(GrFont, AutomaticLevelsOfAnEmptyBlockAreTheFirstLevelsOfTheirIntervals) {
    HGrFont f = Keep(GrFontCreate(1, {8, 16}));
    GrFontAddRange(f, 'a', 'c', u"not-read-yet.fnt");
    CIGrFont *font = GrFontResolve(f);
    GrFontPrepare(font);
    // Peak over an empty histogram: 1; alpha full: the 90th percentile of
    // [1, 1] is 1; bright: the 95th of [2, 255] is 2; threshold (1 + 0) / 2.
    EXPECT_EQ(font->style.colourFull, 1u);
    EXPECT_EQ(font->style.alphaStart, 0u);
    EXPECT_EQ(font->style.alphaFull, 1u);
    EXPECT_EQ(font->style.brightFull, 2u);
    EXPECT_EQ(font->style.threshold, 0u);
    EXPECT_EQ(font->style.spacing, 1u);     // (16 + 23) / 24
    EXPECT_EQ(font->style.spaceWidth, 4u);  // (16 + 3) / 4
}

TEST_F(GrFont, AutomaticLevelsFollowTheGlyphHistogram) {
    // Ink mostly at 231 (index 12) with a little 102 and 255.
    std::vector<uint8_t> levels(40, 12);
    levels[0] = 1;
    levels[1] = 15;
    g_files[u"lv.fnt"] = fnt_encode::Encode(0, 8, 5, levels);
    HGrFont f = Keep(GrFontCreate(1, {8, 8}));
    GrFontAddRange(f, 'a', 'b', u"lv.fnt");
    CIGrFont *font = GrFontResolve(f);
    ASSERT_NE(GrFontFindGlyph(font, 'a'), nullptr);
    GrFontPrepare(font);
    // Colour full: the peak from the median of [1, 254] on; alpha full: the
    // 90th percentile below it (102 is all there is); bright: the 95th above.
    EXPECT_EQ(font->style.colourFull, 231u);
    EXPECT_EQ(font->style.alphaFull, 102u);
    EXPECT_EQ(font->style.brightFull, 255u);
    EXPECT_EQ(font->style.threshold, 51u);
}

TEST_F(GrFont, TheBuiltInFontHoldsTheNinetyFourPrintableCodes) {
    HGrFont f = Keep(GrFontCreateBuiltIn());
    const ImgSize cell = GrFontGetSize(f);
    EXPECT_EQ(cell.width, 18u);
    EXPECT_EQ(cell.height, 21u);
    CIGrFont *font = GrFontResolve(f);
    for (uint32_t code = 33; code < 127; ++code)
        EXPECT_NE(GrFontFindGlyph(font, code), nullptr) << code;
    EXPECT_EQ(GrFontFindGlyph(font, 127), nullptr);
    EXPECT_EQ(GrFontFindGlyph(font, 32), nullptr);
    EXPECT_EQ(font->ranges.data[0]->hash.mask, kFntHashMemoryMask);
    float w = 0;
    GrFontMeasure(f, u"Vendral", 7, 1e6f, 21.0f, 0, nullptr, &w);
    EXPECT_GT(w, 50.0f);
    EXPECT_LT(w, 7 * 18.0f);
    EXPECT_EQ(font->style.spacing, 1u);
    EXPECT_EQ(font->style.spaceWidth, 6u);
}

}  // namespace
