// The downloader's dialog kit: blending, controls, pictures and input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Dlg/DlgApi.h"
#include "Base/compress/CmpApi.h"
#include "Base/os/OsWindowPriv.h"
#include "Dlg/DnDlg.h"
#include "Platform/PlatWindowPriv.h"
#include "TestSupport/DialogScope.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"

namespace {

class Recorder : public DnDlg {
public:
    Recorder(uint32_t w = 200, uint32_t h = 100) : DnDlg("Vendral", w, h, kDnDlgStyleCaption) {}
    // Ids are kept in order of activation, so a test can tell a missing activation from a repeated
    // or wrong one.
    void OnControl(uint32_t id) override { activated.push_back(id); }
    std::vector<uint32_t> activated;
};

class DnKit : public testing::Test {
protected:
    DialogScope dialogs;
    EnvScope locale{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", nullptr}};
    // Pumps until no message waits, then once more for the idle paint.
    static void Settle() {
        while (PlatPeekMessage(nullptr, false))
            OsWindowPump(0);
        OsWindowPump(0);
    }
    // Rows run from the top without padding, three bytes per pixel with blue first. On a canvas
    // 200 wide, (10, 2) starts at byte (2 x 200 + 10) x 3 = 1230. The coordinates are not checked,
    // and the pointer belongs to the dialog's canvas, so read it while the dialog lives.
    static const uint8_t *Pixel(DnDlg &d, int32_t x, int32_t y) {
        return OsWindowGetCanvas(&d) + (size_t(y) * OsWindowGetWidth(&d) + size_t(x)) * 3;
    }
    // Screen position of a client point of the dialog.
    static PlatPoint Screen(DnDlg &d, int32_t x, int32_t y) {
        // The mouse input functions take screen positions, while the tests lay out their controls
        // in client coordinates.
        PlatPoint p = {x, y};
        PlatClientToScreen(OsWindowGetHandle(&d), &p);
        return p;
    }
    // Queues a press and a release of one key. The dialog reacts once messages are pumped, so a
    // Settle() follows before a test looks at the result.
    static void Tap(uint32_t scan) {
        PlatInputKey(scan, false, true);
        PlatInputKey(scan, false, false);
    }
};

constexpr uint32_t kScanEnter = 0x1C, kScanTab = 0x0F, kScanShift = 0x2A;

}  // namespace

TEST(DnBlend, RoundsAsTheIntegerFormula) {
    // Expected values from (p x (255 - a) + c x a + 128) / 255 in python.
    const uint8_t rows[][4] = {{0, 255, 255, 255}, {255, 0, 255, 0},   {100, 200, 0, 100},
                               {100, 200, 128, 150}, {10, 250, 240, 236}, {255, 0, 1, 254},
                               {0, 255, 1, 1},     {128, 128, 77, 128}, {37, 201, 192, 160}};
    // Traced for the last row: 37 x 63 + 201 x 192 + 128 = 41051, and 41051 / 255 gives 160 after
    // truncation.
    for (const auto &r : rows)
        EXPECT_EQ(DnBlend(r[0], r[1], r[2]), r[3]) << int(r[0]) << " " << int(r[1]) << " " << int(r[2]);
    // The same through a fill on a canvas: blue, green and red in that order.
    uint8_t pixels[2 * 1 * 3] = {37, 100, 10, 37, 100, 10};
    const DnCanvas canvas = {pixels, 2, 1};
    // The rectangle runs past the right and bottom edges of this 2 x 1 canvas, so the fill has to
    // clip it. Only the second pixel, bytes 3 to 5, may change.
    DnFillRect(canvas, {1, 0, 5, 3}, 0xC0FAC8C9);  // alpha 192, r 250, g 200, b 201
    EXPECT_EQ(pixels[0], 37) << "outside the rectangle";
    EXPECT_EQ(pixels[3], 160);
    EXPECT_EQ(pixels[4], DnBlend(100, 200, 192));
    EXPECT_EQ(pixels[5], DnBlend(10, 250, 192));
}

TEST(DnDxt1, DecodesFourColourAndThreeColourBlocks) {
    // Red (0xF800) over blue (0x001F): four colours; indices 0, 1, 2, 3 in
    // the first row, 3 everywhere else.
    const uint8_t four[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xFF, 0xFF, 0xFF};
    uint8_t out[16 * 4];
    DnDxt1Decode(four, 4, 4, out);
    // Output bytes are blue, green, red, alpha. Index 2 takes two thirds of the first colour and
    // one third of the second, so red is 2 x 255 / 3 = 170 and blue 85; index 3 swaps the shares.
    // The index byte 0xE4 holds 0, 1, 2, 3 from its lowest bits upward.
    const uint8_t expectFour[4][4] = {{0, 0, 255, 255}, {255, 0, 0, 255}, {85, 0, 170, 255}, {170, 0, 85, 255}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0, memcmp(out + i * 4, expectFour[i], 4)) << "index " << i;
    // The last pixel belongs to a row whose index byte is 0xFF, which is index 3 four times.
    EXPECT_EQ(0, memcmp(out + 15 * 4, expectFour[3], 4));
    // Blue below red: three colours and transparent.
    const uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00};
    DnDxt1Decode(three, 4, 4, out);
    // The order of the two stored colours selects the mode: 0x001F is not above 0xF800, so index 2
    // is the even mix, 255 / 2 rounded up to 128, and index 3 is zero in all four bytes, alpha
    // included.
    const uint8_t expectThree[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {128, 0, 128, 255}, {0, 0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0, memcmp(out + i * 4, expectThree[i], 4)) << "index " << i;
}

TEST(DnPictures, EqualImageMagicksDecodingOfTheSameBlocks) {
    if (system("convert -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick is not installed (scripts/setup installs it)";
    struct Stored {
        DnPictureId id;
        uint32_t w, h, unpacked;
        std::vector<uint8_t> block;
    };
    // The include expands to one PICTURE entry per picture, so the table is built from the stored
    // data itself. The count check after it catches an entry added without its id, or the reverse.
    const std::vector<Stored> pictures = {
#define PICTURE(name, w, h, unpacked, ...) {name, w, h, unpacked, {__VA_ARGS__}},
#include "Dlg/DnPictures.inc"
#undef PICTURE
    };
    ASSERT_EQ(pictures.size(), size_t(kDnPictureCount));
    TempDir dir;
    for (const Stored &p : pictures) {
        std::vector<uint8_t> blocks(p.unpacked);
        // The pictures are stored compressed. The unpacked size is both the buffer's size and the
        // length later written into the header, so a wrong one would spoil the reference as well.
        ASSERT_EQ(CmpDecompress(blocks.data(), p.unpacked, p.block.data(), uint32_t(p.block.size()), nullptr, 0), 1u);
        // A DDS header (published layout) in front of the same blocks.
        uint32_t header[32] = {};
        header[0] = 0x20534444;  // "DDS "
        header[1] = 124;
        // These flags declare which fields are valid: caps, height, width, pixel format and linear
        // size. The last one makes word 5 the byte count of the compressed blocks rather than a
        // row pitch.
        header[2] = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000;
        header[3] = p.h;
        header[4] = p.w;
        header[5] = p.unpacked;
        header[19] = 32;
        header[20] = 0x4;         // four-character code
        header[21] = 0x31545844;  // "DXT1"
        header[27] = 0x1000;
        const std::string dds = dir.Path() + "/p.dds", rgba = dir.Path() + "/p.rgba";
        FILE *f = fopen(dds.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(header, 1, sizeof header, f);
        fwrite(blocks.data(), 1, blocks.size(), f);
        // The file is closed before the converter runs, because buffered bytes might otherwise not
        // have reached the disk.
        fclose(f);
        ASSERT_EQ(system(("convert " + dds + " -depth 8 rgba:" + rgba).c_str()), 0);
        const std::string reference = ReadWholeFile(rgba);
        ASSERT_EQ(reference.size(), size_t(p.w) * p.h * 4);
        std::vector<uint8_t> own(size_t(p.w) * p.h * 4);
        DnDxt1Decode(blocks.data(), p.w, p.h, own.data());
        for (size_t i = 0; i < reference.size(); i += 4) {
            const uint8_t a = uint8_t(reference[i + 3]);
            // DXT1 alpha is all or nothing, so a nonzero reference alpha must match 255 exactly.
            ASSERT_EQ(own[i + 3], a ? 255 : 0) << "picture " << p.id << " pixel " << i / 4;
            // The colour under a fully transparent pixel is never seen, so the two decoders need
            // not agree on it.
            if (!a)
                continue;
            // The reference is red, green, blue, alpha and the own output starts with blue, hence
            // the crossed indices 2 and 0.
            ASSERT_EQ(own[i + 2], uint8_t(reference[i + 0])) << "picture " << p.id << " pixel " << i / 4;
            ASSERT_EQ(own[i + 1], uint8_t(reference[i + 1])) << "picture " << p.id << " pixel " << i / 4;
            ASSERT_EQ(own[i + 0], uint8_t(reference[i + 2])) << "picture " << p.id << " pixel " << i / 4;
        }
        // What the controls draw is that decoding (the logo of an English
        // system is the short one).
        if (p.id != kDnPictureLogoTall) {
            const DnPicture *picture = DnPictureGet(p.id);
            ASSERT_NE(picture, nullptr);
            // Both dimensions are asserted before the memcmp, which reads own.size() bytes and
            // would run past a smaller picture.
            ASSERT_EQ(picture->width, p.w);
            ASSERT_EQ(picture->height, p.h);
            EXPECT_EQ(0, memcmp(picture->pixels, own.data(), own.size())) << "picture " << p.id;
        }
    }
}

TEST_F(DnKit, FillsThePercentageBarToItsShare) {
    Recorder d(512, 100);
    // The rectangle is 456 wide, so the inner bar has 452 pixels, from x = 30 up to but not
    // including 482.
    DnDlgAdd(&d, {DnCtlPercentBar(2, {28, 20, 484, 44}, 0xFF464646, 0xFFE0E0E0)});
    // Inner fill from left + 2 to left + 2 + ((width - 4) x value + 50) / 100.
    const struct {
        uint32_t value;
        int32_t end;
    } rows[] = {{0, 30}, {1, 30 + (452 + 50) / 100}, {50, 30 + 226}, {99, 30 + (452 * 99 + 50) / 100},
                {100, 482}, {250, 482}};
    // For value 99 the fill is (452 x 99 + 50) / 100 = 447 pixels and ends at 477. Value 250 must
    // stop at 482 as 100 does, so the share is capped and the frame is not overdrawn.
    for (const auto &row : rows) {
        DnDlgSetValue(&d, 2, row.value);
        Settle();
        for (int32_t x = 30; x < 482; ++x)
            ASSERT_EQ(Pixel(d, x, 22)[0], x < row.end ? 0x46 : 240) << "value " << row.value << " x " << x;
        EXPECT_EQ(Pixel(d, 28, 30)[0], 0x46) << "the frame";
    }
}

TEST_F(DnKit, BevelsButtonsByPressedAndDefault) {
    // A button alone is the default (it has the focus); a second button
    // takes the focus from it.
    const struct {
        bool pressed, isDefault;
        // A default button gives its first and last rows to a black line and starts its bevel one
        // row further in: the highlight 164 at y = 0 of the plain button moves to y = 1.
        std::vector<uint8_t> column;  // blue of x = 10, from y = 0 down to 11
    } rows[] = {
        // Face 100: highlight 164, shadow 36, the outer shadow line 18.
        {false, false, {164, 100, 100, 100, 100, 100, 100, 100, 100, 100, 36, 18}},
        {true, false, {36, 36, 100, 100, 100, 100, 100, 100, 100, 100, 36, 18}},
        {false, true, {0, 164, 100, 100, 100, 100, 100, 100, 100, 36, 18, 0}},
        {true, true, {0, 36, 100, 100, 100, 100, 100, 100, 100, 100, 36, 0}},
    };
    for (const auto &row : rows) {
        Recorder d;
        DnCtl *b = DnCtlButton(1, {0, 0, 40, 12}, 0xFF646464, 0xFF000000, 0, "");
        DnDlgAdd(&d, {b});
        // Adding a lone button makes it focused and default, so the flags can be cleared only
        // after DnDlgAdd. The row's own combination is then written directly, without any input.
        b->flags &= ~(kDnCtlFocus | kDnCtlDefault);
        b->flags |= (row.pressed ? kDnCtlPressed : 0) | (row.isDefault ? kDnCtlDefault : 0);
        // Writing the flags by hand goes through no dialog function, so the test asks for the
        // repaint itself.
        OsWindowRepaint(&d);
        for (int32_t y = 0; y < 12; ++y)
            EXPECT_EQ(Pixel(d, 10, y)[0], row.column[size_t(y)])
                << "pressed " << row.pressed << " default " << row.isDefault << " y " << y;
    }
}

TEST_F(DnKit, StopsAWrappedLabelBelowItsRectangle) {
    const char *text = "one two three four five six seven eight nine ten eleven twelve";
    // Returns the lowest row with a black pixel, or -1 when there is none. It scans the whole
    // canvas and not just the label, so ink below the label's rectangle counts too.
    auto lowestInk = [&](int32_t height) {
        Recorder d(200, 100);
        DnDlgAdd(&d, {DnCtlLabel(0, {0, 0, 60, height}, 0xFF000000, kDnFontWrap, text)});
        OsWindowRepaint(&d);
        int32_t lowest = -1;
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 200; ++x)
                if (Pixel(d, x, y)[0] == 0)
                    lowest = y;
        return lowest;
    };
    // Lines start every 15 pixels: a rectangle 30 high holds two starts
    // (0 and 15), one 31 high a third (30).
    const int32_t two = lowestInk(30), three = lowestInk(31);
    // A line is drawn whole if its start lies inside the rectangle. With height 30 the last start
    // is 15, so ink ends in rows 15 to 29; with height 31 a line starting at 30 is allowed and may
    // reach down to row 44.
    EXPECT_GE(two, 15);
    EXPECT_LT(two, 30);
    EXPECT_GE(three, 30);
    EXPECT_LT(three, 45);
}

TEST_F(DnKit, EnterPressesTheDefaultCandidateWhenNothingHasTheFocus) {
    Recorder d;
    DnCtl *label = DnCtlLabel(7, {0, 0, 50, 20}, 0xFF000000, 0, "x");
    // The flags are set before DnDlgAdd, since the checks right after it already expect the label
    // to have been chosen as default.
    label->flags |= kDnCtlPressable | kDnCtlDefaultCandidate;
    DnDlgAdd(&d, {label});
    EXPECT_FALSE(label->flags & kDnCtlFocus) << "no tab stop, no focus";
    EXPECT_TRUE(label->flags & kDnCtlDefault);
    Tap(kScanEnter);
    Settle();
    EXPECT_EQ(d.activated, std::vector<uint32_t>({7}));
}

TEST_F(DnKit, ReleasingAwayFromThePressedButtonActivatesNothing) {
    Recorder d;
    DnCtl *ok = DnCtlButton(1, {10, 10, 60, 30}, 0xFFD4D0C8, 0xFF000000, 0, "OK");
    DnCtl *other = DnCtlButton(2, {100, 10, 150, 30}, 0xFFD4D0C8, 0xFF000000, 0, "No");
    DnDlgAdd(&d, {ok, other});
    PlatPoint p = Screen(d, 20, 20);
    PlatInputMouseMove(p.x, p.y);
    PlatInputMouseButton(0, true, false);
    // The press is handled before the pointer moves on, so that the pressed state can be seen on
    // the first button.
    Settle();
    EXPECT_TRUE(ok->flags & kDnCtlPressed);
    p = Screen(d, 120, 20);
    PlatInputMouseMove(p.x, p.y);
    // The release lands on another button, not on empty space. Neither button may activate: the
    // first lost the pointer and the second never got the press.
    PlatInputMouseButton(0, false, false);
    Settle();
    EXPECT_TRUE(d.activated.empty());
    EXPECT_FALSE(ok->flags & kDnCtlPressed);
    // Press and release on the same button activates it.
    PlatInputMouseButton(0, true, false);
    // The pointer still rests on the second button from the move above, so this pair of events
    // activates id 2.
    PlatInputMouseButton(0, false, false);
    Settle();
    EXPECT_EQ(d.activated, std::vector<uint32_t>({2}));
}

TEST_F(DnKit, HoveringALinkForHalfASecondMovesTheFocus) {
    PlatFake fake;
    // With the clock frozen, time passes only through AdvanceMs, and the limit can be tested to
    // the millisecond: 499 leaves the focus alone, one more moves it.
    fake.FreezeClock();
    Recorder d;
    DnCtl *ok = DnCtlButton(1, {10, 10, 60, 30}, 0xFFD4D0C8, 0xFF000000, 0, "OK");
    DnCtl *link = DnCtlLink(2, {10, 50, 150, 70}, 0xFF464646, 0xFFE0E0E0, 0, "> Run");
    DnDlgAdd(&d, {ok, link});
    ASSERT_TRUE(ok->flags & kDnCtlFocus);
    const PlatPoint p = Screen(d, 20, 60);
    PlatInputMouseMove(p.x, p.y);
    // The hover starts while this pumps, so the half second is counted from here.
    Settle();
    EXPECT_TRUE(link->flags & kDnCtlHovered);
    fake.AdvanceMs(499);
    Settle();
    EXPECT_TRUE(ok->flags & kDnCtlFocus);
    fake.AdvanceMs(1);
    Settle();
    EXPECT_TRUE(link->flags & kDnCtlFocus);
    EXPECT_FALSE(ok->flags & kDnCtlFocus);
}

TEST_F(DnKit, TabAndShiftTabWrapAroundTheTabStops) {
    Recorder d;
    DnCtl *a = DnCtlButton(1, {0, 0, 20, 20}, 0xFFD4D0C8, 0xFF000000, 0, "a");
    DnCtl *label = DnCtlLabel(0, {0, 30, 20, 40}, 0xFF000000, 0, "-");
    DnCtl *b = DnCtlLink(2, {30, 0, 50, 20}, 0xFF000000, 0xFF000000, 0, "b");
    DnCtl *c = DnCtlButton(3, {60, 0, 80, 20}, 0xFFD4D0C8, 0xFF000000, 0, "c");
    // The order in this list is the tab order. The label stands between two tab stops and must be
    // skipped.
    DnDlgAdd(&d, {a, label, b, c});
    auto focused = [&] {
        DnCtl *f = DnDlgFindFlags(&d, kDnCtlFocus, kDnCtlFocus);
        // 99 is the id of none of these controls, so a lost focus fails the comparison instead of
        // dereferencing null.
        return f ? f->id : 99u;
    };
    EXPECT_EQ(focused(), 1u);
    const uint32_t forward[] = {2, 3, 1, 2};
    for (uint32_t want : forward) {
        Tap(kScanTab);
        Settle();
        EXPECT_EQ(focused(), want);
        EXPECT_TRUE(DnDlgFind(&d, want)->flags & kDnCtlDefault) << "a pressable focus is the default";
    }
    PlatInputKey(kScanShift, false, true);
    // The forward round ended on 2, so going back gives 1, then wraps to 3, then 2. Shift stays
    // down from the single press above until its release after the loop.
    const uint32_t backward[] = {1, 3, 2};
    for (uint32_t want : backward) {
        Tap(kScanTab);
        Settle();
        EXPECT_EQ(focused(), want);
    }
    PlatInputKey(kScanShift, false, false);
    Settle();
    // The two flag words name different bits, so no control could satisfy the search; that is
    // treated as a caller's error and not as "not found". An unknown id, as in the next line,
    // asserts as well.
    EXPECT_ASSERTS(DnDlgFindFlags(&d, kDnCtlFocus, kDnCtlPressed));
    EXPECT_ASSERTS(DnDlgSetText(&d, 42, "none"));
}

TEST_F(DnKit, TheErrorBoxWaitsForItsOk) {
    // This has to be arranged before the call, because DnShowError returns only after the box has
    // been answered.
    OsWindowSetHeadlessEnterForTest(0);  // the absent user presses Enter at once
    DnShowError("Unable To Open Archive File\n\nVendral is unable to access its archive file.");
    EXPECT_EQ(OsWindowRecordCountForTest(), 0u) << "the box is gone";
}

TEST_F(DnKit, TheShimmerBrightensOnlyGreyPixelsMostAtItsMiddle) {
    // A grey field (#555555) and one pixel too dark to shimmer (#202020);
    // bright #E0E0E0 over upper #6A6A6A gives a ramp up to 0x76.
    Recorder d(200, 100);
    DnCtl *shimmer = DnCtlShimmer(1, {0, 0, 200, 100}, 0xFFE0E0E0, 0xFF6A6A6A, 0xFF404040);
    // The shimmer comes last because it brightens what is already painted: the grey field and the
    // dark pixel must be on the canvas first.
    DnDlgAdd(&d, {DnCtlFill({0, 0, 200, 100}, 0xFF555555), DnCtlFill({70, 0, 71, 1}, 0xFF202020), shimmer});
    DnDlgSetValue(&d, 1, 100);  // the band covers 100 - 128 < x + y < 100, brightest at 36
    OsWindowRepaint(&d);
    const int32_t span = 0xE0 - 0x6A;
    // The ramp falls by one entry per step of x + y away from 36. Ten steps away is entry 53: 53 x
    // 118 / 63 = 99, so blue is 85 + 99 = 184. The pixel at (70, 0) lies inside the band, so only
    // its dark colour can keep it unchanged.
    const struct {
        int32_t x, y;
        uint8_t blue;
    } rows[] = {
        {36, 0, uint8_t(0x55 + span)},               // the middle: ramp entry 63
        {20, 16, uint8_t(0x55 + span)},              // the same diagonal
        {46, 0, uint8_t(0x55 + 53 * span / 63)},     // 10 from the middle
        {99, 0, 0x55},                               // s = position: outside
        {0, 0, uint8_t(0x55 + 27 * span / 63)},      // s = 0, 36 from the middle
        {150, 50, 0x55},                             // far outside the band
        {70, 0, 0x20},                               // below the lower limit
    };
    for (const auto &row : rows)
        EXPECT_EQ(Pixel(d, row.x, row.y)[0], row.blue) << row.x << "," << row.y;
}
