// Text drawn with the built-in font through the Direct3D 8 back end on the
// software device, read back as the capture reads it; and the capture
// request's syntax.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/GrTexInt.h"
#include "Ui/UiInt.h"

namespace {

// Draws one line of text on the software device and compares its inked pixels with the texels of
// the font's page, then feeds tables of good and bad text to the parsers for capture requests and
// input scripts. The drawing test needs the fixture's device and a window of known size, because
// the read-back buffer is indexed by that width. The parser tests are plain functions over strings
// and need no device.
constexpr uint32_t kClear = 0xFF203040;

class UiText : public DxTest {
protected:
    void SetUp() override {
        DxTest::SetUp();
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kWidth);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kHeight);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    }
    void TearDown() override {
        // The test sets its projection and view through calls that take no device, so closing the
        // device would not undo them; they are reset here for the next test.
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
    }
    // Rows are stored from the top with no padding: pixel (3, 2) is at 2 * 256 + 3 = 515. There is
    // no range check, so x must stay below kWidth and y below kHeight.
    uint32_t At(const std::vector<uint32_t> &p, uint32_t x, uint32_t y) const { return p[y * kWidth + x]; }

    static constexpr uint32_t kWidth = 256, kHeight = 192;
    HGrDevice d = nullptr;
};

TEST_F(UiText, TextInkStaysInsideTheMeasuredLineAndItsPageTexels) {
    HGrFont font = GrFontCreateBuiltIn();
    const char16_t text[] = u"Vendral 30";
    const float cell = float(GrFontGetSize(font).height);
    uint32_t count = 0;
    float width = 0;
    GrFontMeasure(font, text, 32, 1e10f, cell, 0, &count, &width);
    ASSERT_GT(width, 0.0f);
    const float x = 20, top = 40;  // from the top left corner
    // In this projection y runs up from the bottom, while top counts down from the upper edge.
    // With a cell of 16 the line would start at 192 - 40 - 16 = 136.
    const float position[3] = {x, float(kHeight) - top - cell, 0.5f};
    const float clip[4] = {0, 0, float(kWidth), float(kHeight)};
    const uint32_t white = 0xFFFFFFFF;
    HGrModel model = GrFontBuildModel(font, text, 32, cell, position, clip, &white, 0);
    ASSERT_TRUE(model);
    // The filler differs from kClear, so a pixel the read-back failed to write would count as ink
    // and push the box past its limits.
    std::vector<uint32_t> p(kWidth * kHeight, 0xDEADBEEF);
    for (int frame = 0; frame < 2; ++frame) {  // the page reaches the device at the first frame's end
        GrDeviceClear(d, 3, &kClear);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransOrtho(GR_TRANS_PROJECTION, RectF{0, 0, float(kWidth), float(kHeight)}, 1.0f);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrModelSetView(model);
        GrDeviceRenderModels(d, 1, &model, 0);
        // Read in the second frame, when the page is on the device, and before GrDeviceEndFrame
        // closes that frame.
        if (frame == 1) {
            const DdiReadBackSize size{kWidth, kHeight};
            GrDeviceReadBack(d, kImgFmtArgb8888, &size, p.data());
        }
        GrDeviceEndFrame(d);
    }
    // The ink on screen.
    int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
    std::vector<std::pair<int, int>> ink;
    for (uint32_t yy = 0; yy < kHeight; ++yy)
        for (uint32_t xx = 0; xx < kWidth; ++xx)
            if (At(p, xx, yy) != kClear) {
                ink.push_back({int(xx), int(yy)});
                x0 = std::min(x0, int(xx)), y0 = std::min(y0, int(yy));
                x1 = std::max(x1, int(xx)), y1 = std::max(y1, int(yy));
            }
    ASSERT_FALSE(ink.empty()) << "the line has ink";
    // The box may exceed the measured line by one pixel on each side, which leaves room for
    // rounding at the edges.
    EXPECT_GE(x0, int(x) - 1);
    EXPECT_LE(x1, int(std::ceil(x + width)) + 1) << "measured " << width;
    EXPECT_GE(y0, int(top) - 1);
    EXPECT_LE(y1, int(top + cell) + 1);
    // The page's texels: the inked texels of the font's sheet (ARGB 4444).
    ASSERT_EQ(GrFontPagesCount(), 1u);
    const auto *data = static_cast<const CIGrTexture2dData *>(GrFontPagesSheet(0)->Texture()->data);
    ASSERT_TRUE(data->image);
    const auto *texels = reinterpret_cast<const uint16_t *>(static_cast<ImgImage>(data->image)[0]);
    const uint32_t sheetWidth = data->size.width, sheetHeight = data->size.height;
    // The top four bits of a texel are its alpha, so a shift by 12 leaves non-zero for ink. The
    // smallest u and v are found separately, so the corner (u0, v0) need not be inked itself; the
    // same holds for (x0, y0) on screen.
    int u0 = 9999, v0 = 9999;
    for (uint32_t v = 0; v < sheetHeight; ++v)
        for (uint32_t u = 0; u < sheetWidth; ++u)
            if (texels[v * sheetWidth + u] >> 12)
                u0 = std::min(u0, int(u)), v0 = std::min(v0, int(v));
    ASSERT_LT(u0, 9999) << "the sheet holds the page";
    // Accepts ink in the texel itself or one of its eight neighbours, so a glyph edge shifted by
    // one texel still matches. Neighbours outside the sheet are skipped before the texel is read.
    auto inked = [&](int u, int v) {
        for (int dv = -1; dv <= 1; ++dv)
            for (int du = -1; du <= 1; ++du) {
                const int uu = u + du, vv = v + dv;
                if (uu >= 0 && vv >= 0 && uu < int(sheetWidth) && vv < int(sheetHeight) &&
                    (texels[vv * sheetWidth + uu] >> 12))
                    return true;
            }
        return false;
    };
    // Both ink boxes are laid corner on corner, one pixel to one texel: a pixel at (x0 + 5, y0 +
    // 2) is looked up around texel (u0 + 5, v0 + 2). Text drawn at another scale would drift off
    // the page's ink.
    uint32_t stray = 0;
    for (const auto &[xx, yy] : ink)
        stray += !inked(u0 + (xx - x0), v0 + (yy - y0));
    EXPECT_EQ(stray, 0u) << "of " << ink.size() << " ink pixels, each over an inked page texel";
    HandleClose(HandleOf(model));
    HandleClose(HandleOf(font));
}

TEST(UiCapture, ParsesFrameColonPath) {
    struct Case {
        const char *text;
        uint32_t ok, frame;
        const char *path;
    };
    // The text splits at its first colon, so "1:x:y" keeps "x:y" as its path. The frame must be
    // from 1 to 4294967295; one more no longer fits 32 bits and is refused, not wrapped.
    const Case cases[] = {
        {"30:/tmp/a.png", 1, 30, "/tmp/a.png"},
        {"1:x:y", 1, 1, "x:y"},
        {"0:/a", 0, 0, nullptr},
        {":a", 0, 0, nullptr},
        {"30:", 0, 0, nullptr},
        {"30", 0, 0, nullptr},
        {"3x:/a", 0, 0, nullptr},
        {"4294967296:/a", 0, 0, nullptr},
        {"4294967295:/a", 1, 4294967295u, "/a"},
        {"", 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        uint32_t frame = 0;
        const char *path = nullptr;
        EXPECT_EQ(UiCaptureParse(c.text, &frame, &path), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(frame, c.frame) << c.text;
            EXPECT_STREQ(path, c.path) << c.text;
        }
    }
    EXPECT_EQ(UiCaptureParse(nullptr, nullptr, nullptr), 0u);
}

// The list's items: frame numbers and frames after a named frame; any bad
// item refuses the whole list.
TEST(UiCapture, ParsesAListOfCapturesAtFramesOrAfterNamedFrames) {
    struct Item {
        const char *name;
        uint32_t frames;
        const char *path;
        // Set for the "name-frames" form, as in "Store-5", and clear for "name+frames" and plain
        // frame numbers.
        bool gone = false;
    };
    struct Case {
        const char *text;
        std::vector<Item> items;  // empty: refused
    };
    const Case cases[] = {
        {"30:a.png", {{"", 30, "a.png"}}},
        {"30:a.png,login+10:b.png", {{"", 30, "a.png"}, {"login", 10, "b.png"}}},
        {"Ui_Start2+0:/t/c.png,1:x:y", {{"Ui_Start2", 0, "/t/c.png"}, {"", 1, "x:y"}}},
        {"Store-5:a.png,Store+2:b.png", {{"Store", 5, "a.png", true}, {"Store", 2, "b.png"}}},
        {"-3:a.png", {}},  // a gone trigger needs its name too
        {"Store-:a.png", {}},
        {"0:a.png", {}},         // frames count from 1
        {"login+:a.png", {}},    // frames after a name are needed
        {"+3:a.png", {}},        // and so is the name
        {"2x+3:a.png", {}},      // a name does not start with a digit
        {"lo-gin+3:a.png", {}},  // nor holds other characters
        {"30:a.png,", {}},       // an empty item
        {"30:a.png,,5:b.png", {}},
        {"30:", {}},
        {"login+4294967296:a.png", {}},  // past 32 bits
        {"", {}},
    };
    for (const Case &c : cases) {
        std::vector<UiCaptureItem> got;
        EXPECT_EQ(UiCaptureParseList(c.text, &got), c.items.empty() ? 0u : 1u) << c.text;
        // For a refused list this expects no items at all: "30:a.png," must not leave its good
        // first item behind. It also keeps the loop below within both vectors.
        ASSERT_EQ(got.size(), c.items.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].at.name, c.items[i].name) << c.text;
            EXPECT_EQ(got[i].at.frames, c.items[i].frames) << c.text;
            EXPECT_EQ(got[i].path, c.items[i].path) << c.text;
            EXPECT_EQ(got[i].at.gone, c.items[i].gone) << c.text;
        }
    }
    uint32_t frame = 0;
    const char *path = nullptr;
    EXPECT_EQ(UiCaptureParse("login+10:b.png", &frame, &path), 0u) << "the single form takes a frame number only";
}

TEST(UiInputScript, ParsesEachKindOfEventWithItsTrigger) {
    using K = UiInputEvent::Kind;
    const std::string script =
        "# the start-up screen\n"
        "\n"
        "3 click 20 40\n"
        "  4 text Vendral  and more\r\n"
        "5 key Tab\n"
        "6 key down Return\n"
        "UiStartPage+2 key up Return\n"
        "7 move 1 2\n"
        "8 button down 3\n"
        "8 button up 3\n"
        "9 wheel -2\n"
        "UiCharSelect+1 store\n"
        "StoreNavBar+2 press StoreNavBar 1 -3\n"
        "PtJoin+1 click PtJoin 1\n";
    std::vector<UiInputLine> lines;
    // Starts at a value other than 0, so the check below shows that a successful parse writes 0
    // itself.
    uint32_t bad = 99;
    ASSERT_EQ(UiInputParse(script, &lines, &bad), 1u);
    EXPECT_EQ(bad, 0u);
    struct Want {
        const char *name;
        uint32_t frames;
        K kind;
        int32_t x, y;
        const char *text;
    };
    // One line can give several events, which share its trigger. "click 20 40" becomes a move to
    // (20, 40) and button 1 down and up; those two hold the button in x and still carry the 40 in
    // y. "key Tab" becomes down and up, and "press" keeps its arguments as one unsplit text.
    const Want want[] = {
        {"", 3, K::kMove, 20, 40, ""},
        {"", 3, K::kButtonDown, 1, 40, ""},
        {"", 3, K::kButtonUp, 1, 40, ""},
        {"", 4, K::kText, 0, 0, "Vendral  and more"},
        {"", 5, K::kKeyDown, 0, 0, "Tab"},
        {"", 5, K::kKeyUp, 0, 0, "Tab"},
        {"", 6, K::kKeyDown, 0, 0, "Return"},
        {"UiStartPage", 2, K::kKeyUp, 0, 0, "Return"},
        {"", 7, K::kMove, 1, 2, ""},
        {"", 8, K::kButtonDown, 3, 0, ""},
        {"", 8, K::kButtonUp, 3, 0, ""},
        {"", 9, K::kWheel, -2, 0, ""},
        {"UiCharSelect", 1, K::kStore, 0, 0, ""},
        {"StoreNavBar", 2, K::kPress, 0, 0, "StoreNavBar 1 -3"},
        {"PtJoin", 1, K::kClickFrame, 0, 0, "PtJoin 1"},
    };
    size_t n = 0;
    for (const UiInputLine &l : lines) {
        for (const UiInputEvent &e : l.events) {
            // Stops before reading past the table when there are too many events; the comparison
            // of n after the loops catches too few.
            ASSERT_LT(n, std::size(want));
            const Want &w = want[n++];
            EXPECT_EQ(l.at.name, w.name) << n;
            EXPECT_EQ(l.at.frames, w.frames) << n;
            EXPECT_EQ(e.kind, w.kind) << n;
            EXPECT_EQ(e.x, w.x) << n;
            EXPECT_EQ(e.y, w.y) << n;
            EXPECT_EQ(e.text, w.text) << n;
        }
    }
    EXPECT_EQ(n, std::size(want));

    // The first bad line is named; nothing of the script is kept.
    const struct {
        const char *script;
        uint32_t line;
    } bads[] = {
        {"3 click 20\n", 1},  {"1 key\n", 1},           {"1 key down\n2 key up A B\n", 2},
        {"1 text\n", 1},      {"1 button down 9\n", 1}, {"1 wheel 0\n", 1},
        {"0 key A\n", 1},     {"x key A\n", 1},         {"# c\n1 jump\n", 2},
        {"1key A\n", 1},      {"1 move -1 4\n", 1},     {"1 move 1 4 5\n", 1},
        {"1 store now\n", 1}, {"1 press\n", 1},         {"1 press A x\n", 1},
        {"1 click A x\n", 1}, {"1 click 3 A\n", 1},
    };
    // The first pass starts with the lines of the good script still in the vector, so it also
    // shows that a failed parse empties what was there.
    for (const auto &b : bads) {
        EXPECT_EQ(UiInputParse(b.script, &lines, &bad), 0u) << b.script;
        EXPECT_EQ(bad, b.line) << b.script;
        EXPECT_TRUE(lines.empty()) << b.script;
    }
}

}  // namespace
