// Dialog windows: records, canvas, timer, headless Enter and text drawing.
#include <cstring>
#include <string>
#include <vector>

#include "Base/os/OsApi.h"
#include "Base/os/OsWindow.h"
#include "Base/os/OsWindowPriv.h"
#include "Platform/PlatCanvas.h"
#include "Platform/PlatWindowPriv.h"
#include "TestSupport/DialogScope.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"

namespace {

// A window that records its input and draws what a test asks.
class Probe : public OsWindow {
public:
    // Every event is kept in arrival order. Tests count the ones they want by type and clear the
    // list between measurements.
    void OnInput(const OsInputEvent &event) override { input.push_back(event); }
    // The order matters: the count goes up before the nested repaint, so a paint that was let
    // through would show as 2. The canvas is stored before the draw call, which may write straight
    // into it.
    void OnPaint(uint8_t *pixels, uint32_t width) override {
        ++paints;
        // The pointer outlives the call on purpose: tests read the pixels after OsWindowRepaint
        // has returned, and they do so before they destroy the window.
        canvas = pixels;
        canvasWidth = width;
        if (repaintInside)
            OsWindowRepaint(this);
        if (draw)
            draw(this);
    }
    std::vector<OsInputEvent> input;
    int paints = 0;
    bool repaintInside = false;
    uint8_t *canvas = nullptr;
    uint32_t canvasWidth = 0;
    // A plain function pointer, so the lambdas given here can't capture. Whatever they need or
    // produce travels through the Probe itself, mainly through text and next.
    void (*draw)(Probe *) = nullptr;
    // What the test's draw call uses.
    OsDrawText text = {};
    // Receives the position in the text where the next line starts, through the pointer that
    // DrawProbeText puts into text.next.
    const char *next = nullptr;
};

class OsWindows : public testing::Test {
protected:
    DialogScope dialogs;
};

// Bounding box of the pixels that differ from the face colour.
struct Ink {
    // The box starts inside out, so the first inked pixel replaces all four sides. A canvas
    // without ink keeps right at -1, which tests use to tell that nothing was drawn.
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool operator==(const Ink &o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// Scans the whole canvas and returns a half-open box: left and top are inside the ink, right and
// bottom are one past it. The canvas must come from a paint of this same window, because its size
// is asked from the window.
Ink InkOf(const OsWindow *w, const uint8_t *canvas) {
    OsWindow *window = const_cast<OsWindow *>(w);
    Ink ink;
    const uint32_t width = OsWindowGetWidth(window), height = OsWindowGetHeight(window);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Pixels take three bytes and rows follow each other without padding. In a canvas 200
            // wide, the pixel x = 2, y = 1 starts at byte (200 + 2) * 3 = 606.
            const uint8_t *p = canvas + (y * width + x) * 3;
            if (p[0] == kOsWindowFace && p[1] == kOsWindowFace && p[2] == kOsWindowFace)
                continue;
            // All three bytes must equal the face value to count as background, so a pixel that
            // differs in one channel is already ink. One inked pixel at x = 20 gives left 20 and
            // right 21.
            ink.left = std::min(ink.left, int32_t(x));
            ink.top = std::min(ink.top, int32_t(y));
            ink.right = std::max(ink.right, int32_t(x) + 1);
            ink.bottom = std::max(ink.bottom, int32_t(y) + 1);
        }
    return ink;
}

// Draw replaces the whole text record, with a null next, before each repaint. The address is
// therefore filled in here, inside the paint.
void DrawProbeText(Probe *p) {
    p->text.next = &p->next;
    OsWindowDrawText(p, p->text);
}

// Draws text once with the given flags and rectangle; returns the ink.
Ink Draw(Probe &probe, const char *text, uint32_t flags, PlatRect rect, uint32_t font = 0) {
    // This overwrites the font field too, so a width that a measuring lambda left there must be
    // copied out before the next Draw.
    probe.text = {font, 0x0000FF, rect, flags, text, nullptr};
    // The call stays installed after Draw returns: any later repaint of this probe draws the same
    // text again until another function is set.
    probe.draw = DrawProbeText;
    OsWindowRepaint(&probe);
    return InkOf(&probe, probe.canvas);
}

}  // namespace

TEST_F(OsWindows, RaisesSidesToMultiplesOfFourAndCentresTheWindow) {
    // Sides go up to the next multiple of 4, never down: 301 becomes 304, 201 becomes 204 and 1
    // becomes 4, while 512, 360, 600 and 200 stay as they are.
    struct Row {
        uint32_t w, h, canvasW, canvasH;
    } rows[] = {{301, 201, 304, 204}, {512, 360, 512, 360}, {1, 1, 4, 4}, {600, 200, 600, 200}};
    for (const Row &row : rows) {
        Probe probe;
        OsWindowCreate(&probe, "Vendral", row.w, row.h, 0);
        EXPECT_EQ(OsWindowGetWidth(&probe), row.canvasW);
        EXPECT_EQ(OsWindowGetHeight(&probe), row.canvasH);
        PlatRect client;
        // Client point (0, 0) is turned into screen coordinates below, which gives the place of
        // the drawing area itself.
        PlatPoint origin = {0, 0};
        ASSERT_TRUE(PlatWindowGetClientRect(OsWindowGetHandle(&probe), &client));
        ASSERT_TRUE(PlatClientToScreen(OsWindowGetHandle(&probe), &origin));
        EXPECT_EQ(client.right, int32_t(row.canvasW));
        EXPECT_EQ(client.bottom, int32_t(row.canvasH));
        // The expected place assumes a screen of 1000 x 800 and uses the raised size. For the
        // first row that is (1000 - 304) / 2 = 348 and (800 - 204) / 2 = 298.
        EXPECT_EQ(origin.x, (1000 - int32_t(row.canvasW)) / 2);
        EXPECT_EQ(origin.y, (800 - int32_t(row.canvasH)) / 2);
        OsWindowRepaint(&probe);
        ASSERT_NE(probe.canvas, nullptr);
        EXPECT_EQ(probe.canvasWidth, row.canvasW);
        OsWindowDestroy(&probe);
    }
}

// Without a size set by hand the window is centred on the screen the host
// found, whatever its size: a 1024 x 768 display shows the whole splash.
TEST_F(OsWindows, CentresOnTheDisplaysRealSize) {
    // Zero for both sides takes away the fixed test size, so that the rectangle given to
    // PlatSetScreenRect below decides the position.
    OsWindowSetScreenForTest(0, 0);
    EnvScope env{{"VD_SCREEN_SIZE", nullptr}};
    for (const PlatRect screen : {PlatRect{0, 0, 1024, 768}, PlatRect{0, 0, 2560, 1440}}) {
        PlatSetScreenRect(screen);
        Probe probe;
        OsWindowCreate(&probe, "Vendral", 512, 360, 0);
        PlatPoint origin = {0, 0};
        ASSERT_TRUE(PlatClientToScreen(OsWindowGetHandle(&probe), &origin));
        // On 1024 x 768 the window lands at (256, 204), on 2560 x 1440 at (1024, 540). The screen
        // width is printed on failure to tell the two rounds apart.
        EXPECT_EQ(origin.x, (screen.right - 512) / 2) << screen.right;
        EXPECT_EQ(origin.y, (screen.bottom - 360) / 2) << screen.right;
        OsWindowDestroy(&probe);
    }
    // The screen rectangle belongs to no window and so outlasts the probes. It is set again here
    // to keep the 2560 x 1440 of the last round out of later tests.
    PlatSetScreenRect({0, 0, 1920, 1080});
}

TEST_F(OsWindows, ReusesFreedRecordsAndFreesThemWithTheLastWindow) {
    EXPECT_EQ(OsWindowPump(0), 0u) << "no dialog window exists";
    Probe a, b, c;
    OsWindowCreate(&a, "a", 100, 100, 0);
    OsWindowCreate(&b, "b", 100, 100, 0);
    // Remembered while the first window lives, to see below that the third window gets the very
    // record the first one gave back.
    const uint32_t first = a.m_osRecord;
    EXPECT_EQ(OsWindowGetLast(), OsWindowGetHandle(&b));
    OsWindowDestroy(&a);
    OsWindowCreate(&c, "c", 100, 100, 0);
    EXPECT_EQ(c.m_osRecord, first);
    // Three windows were created but only two records exist, since c took over the one that a had
    // freed.
    EXPECT_EQ(OsWindowRecordCountForTest(), 2u);
    EXPECT_EQ(OsWindowPump(0), 1u);
    OsWindowDestroy(&c);
    // Destroying the newest window clears the last handle. It does not fall back to b, although b
    // still exists at this point.
    EXPECT_EQ(OsWindowGetLast(), nullptr);
    OsWindowDestroy(&b);
    // Freed records stay in the table while some window lives. The count drops from 2 to 0 only
    // when b, the last one, goes.
    EXPECT_EQ(OsWindowRecordCountForTest(), 0u);
    EXPECT_EQ(OsWindowPump(0), 0u);
}

TEST_F(OsWindows, ClosingLeavesTheRecordButThePumpSeesNoWindow) {
    Probe a;
    OsWindowCreate(&a, "a", 100, 100, 0);
    // Only the first close reports 1; a repeated close is harmless and reports 0. The record stays
    // until OsWindowDestroy, which is still needed afterwards.
    EXPECT_EQ(OsWindowClose(&a), 1u);
    EXPECT_EQ(OsWindowClose(&a), 0u);
    EXPECT_EQ(OsWindowPump(0), 0u);
    EXPECT_EQ(OsWindowRecordCountForTest(), 1u);
    OsWindowDestroy(&a);
}

TEST_F(OsWindows, PaintFillsTheButtonFaceAndIgnoresAPaintDuringAPaint) {
    Probe probe;
    // Makes OnPaint ask for another repaint of its own window. The inner request must return
    // without painting, or the calls would nest without end.
    probe.repaintInside = true;
    OsWindowCreate(&probe, "p", 8, 8, 0);
    OsWindowRepaint(&probe);
    EXPECT_EQ(probe.paints, 1);
    // Both sides are already multiples of 4, so the canvas is exactly 8 * 8 * 3 = 192 bytes and
    // each of them must hold the face value.
    for (int i = 0; i < 8 * 8 * 3; ++i)
        ASSERT_EQ(probe.canvas[i], 240);
    OsWindowClose(&probe);
    OsWindowRepaint(&probe);
    EXPECT_EQ(probe.paints, 1) << "a closed window paints nothing";
    OsWindowDestroy(&probe);
}

TEST_F(OsWindows, TimerTicksArriveAsType27AndStopWhenKilled) {
    PlatFake fake;
    // With the clock frozen, time moves only through AdvanceMs, so the tick counts below don't
    // depend on how fast the test runs.
    fake.FreezeClock();
    Probe probe;
    OsWindowCreate(&probe, "t", 100, 100, 0);
    OsWindowSetTimer(&probe, 500);
    // Pumps until no message waits and then twice more, so that a tick which only comes up during
    // a pump is also delivered. Returns the timer events since the previous call, because the list
    // is emptied at the end.
    auto ticks = [&] {
        while (PlatPeekMessage(nullptr, false))
            OsWindowPump(0);
        OsWindowPump(0);
        OsWindowPump(0);
        uint32_t n = 0;
        for (const OsInputEvent &e : probe.input)
            n += e.type == kOsInputTimer;
        probe.input.clear();
        return n;
    };
    EXPECT_EQ(ticks(), 0u);
    // At 499 ms the period of 500 is not over; one more millisecond completes it and gives exactly
    // one tick. The next full period gives one more.
    fake.AdvanceMs(499);
    EXPECT_EQ(ticks(), 0u);
    fake.AdvanceMs(1);
    EXPECT_EQ(ticks(), 1u);
    fake.AdvanceMs(500);
    EXPECT_EQ(ticks(), 1u);
    OsWindowKillTimer(&probe);
    // Ten periods pass after the kill, so a timer that was still running would show up here.
    fake.AdvanceMs(5000);
    EXPECT_EQ(ticks(), 0u);
    OsWindowDestroy(&probe);
}

TEST_F(OsWindows, PressesEnterForAnAbsentUserUnlessScriptedInputCame) {
    PlatFake fake;
    fake.FreezeClock();
    // Sets the wait to 1000 ms. Enter comes by itself once that long has passed without input.
    OsWindowSetHeadlessEnterForTest(1000);
    Probe probe;
    OsWindowCreate(&probe, "h", 100, 100, 0);
    // Counts only key-down events of Enter, so neither the scripted Space nor a key release adds
    // to the number.
    auto enters = [&] {
        for (int i = 0; i < 6; ++i)
            OsWindowPump(0);
        uint32_t n = 0;
        for (const OsInputEvent &e : probe.input)
            n += e.type == kOsInputKeyDown && e.value == kKeyEnter;
        probe.input.clear();
        return n;
    };
    fake.AdvanceMs(999);
    EXPECT_EQ(enters(), 0u);
    // At this moment 999 ms have passed. Without the restart, Enter would be due one millisecond
    // later.
    PlatInputKey(0x39, false, true);  // the user presses Space: the wait starts again
    PlatInputKey(0x39, false, false);
    EXPECT_EQ(enters(), 0u);
    // Now 1998 ms have passed since creation but only 999 since the key, so there is still no
    // Enter. The last millisecond below completes the new wait.
    fake.AdvanceMs(999);
    EXPECT_EQ(enters(), 0u);
    fake.AdvanceMs(1);
    EXPECT_EQ(enters(), 1u);
    OsWindowDestroy(&probe);
}

TEST_F(OsWindows, KeepsTitlesAndCutsThemToTheBuffer) {
    Probe probe;
    OsWindowCreate(&probe, "Vendral", 100, 100, 0);
    PlatWindow *hwnd = OsWindowGetHandle(&probe);
    char16_t out[16];
    // The result counts characters without the terminator. With room for 16 all 7 fit; with room
    // for 4, three characters and the terminator are written, which gives "Ven".
    EXPECT_EQ(OsWindowGetText(hwnd, out, 16), 7u);
    EXPECT_EQ(std::u16string(out), u"Vendral");
    EXPECT_EQ(OsWindowGetText(hwnd, out, 4), 3u);
    EXPECT_EQ(std::u16string(out), u"Ven");
    EXPECT_EQ(OsWindowSetText(hwnd, u"Tolvaric"), 1u);
    OsWindowGetText(hwnd, out, 16);
    EXPECT_EQ(std::u16string(out), u"Tolvaric");
    OsWindowDestroy(&probe);
    // The handle is used once more after the window is gone. Both calls must notice this and
    // answer 0.
    EXPECT_EQ(OsWindowGetText(hwnd, out, 16), 0u);
    EXPECT_EQ(OsWindowSetText(hwnd, u"x"), 0u) << "no window";
}

TEST_F(OsWindows, MinimisesRestoresAndCentresAnyWindow) {
    Probe probe;
    OsWindowCreate(&probe, "m", 100, 100, 0);
    PlatWindow *hwnd = OsWindowGetHandle(&probe);
    EXPECT_EQ(OsWindowIsMinimized(hwnd), 0u);
    EXPECT_EQ(OsWindowMinimize(hwnd), 1u);
    // The result tells that the window is minimised now, not that this call changed it. A null
    // handle gives 0.
    EXPECT_EQ(OsWindowMinimize(hwnd), 1u) << "already minimised";
    OsWindowRestore(hwnd);
    EXPECT_EQ(OsWindowIsMinimized(hwnd), 0u);
    EXPECT_EQ(OsWindowMinimize(nullptr), 0u);
    // A window wider than the screen goes to 0 on that axis.
    PlatWindowSetScreenRect(hwnd, {5, 5, 1205, 105});
    // The window is 1205 - 5 = 1200 wide on a screen of 1000, so plain centring would give x =
    // -100, which is raised to 0. The height of 100 fits and gives y = 350.
    OsWindowCenter(hwnd);
    PlatPoint origin = {0, 0};
    PlatClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, (800 - 100) / 2);
    OsWindowDestroy(&probe);
}

TEST_F(OsWindows, PlacesTextByItsAlignmentFlags) {
    EnvScope locale({{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", nullptr}});
    Probe probe;
    OsWindowCreate(&probe, "a", 200, 100, 0);
    // The first font added to a window has index 0, the font that Draw uses by default. The height
    // is passed as -15 and reported as 15 further down.
    OsWindowAddFont(&probe, -15, 0, 0);
    const PlatRect rect = {20, 10, 180, 90};
    // Ink of the text without flags, at the top left of the rectangle. The rows below are measured
    // against it, so the blank space around the glyphs cancels out.
    const Ink left = Draw(probe, "Vd", 0, rect);
    ASSERT_GE(left.right, 0) << "the text drew something";
    // The width can only be measured inside a paint, and the lambda can't capture, so the text
    // record's font field carries the result out.
    probe.draw = [](Probe *p) { p->text.font = OsWindowTextWidth(p, 0, "Vd"); };
    OsWindowRepaint(&probe);
    const int32_t width = int32_t(probe.text.font);
    EXPECT_EQ(OsWindowTextWidth(&probe, 0, "Vd"), 0u) << "measured only during a paint";
    const int32_t fh = int32_t(OsWindowFontHeight(&probe, 0));
    EXPECT_EQ(fh, 15);
    struct Row {
        // Offsets are computed for a rectangle 160 wide and 80 high. With a font height of 15,
        // vertical centring moves the text down (80 - 15) / 2 = 32 and the bottom flag 80 - 15 =
        // 65. With both flags set, right wins over centre and bottom over vertical centre.
        uint32_t flags;
        int32_t dx, dy;
    } rows[] = {
        {kOsTextRight, 160 - width, 0},
        {kOsTextCenter, 80 - width / 2, 0},
        {kOsTextCenter | kOsTextRight, 160 - width, 0},
        {kOsTextVCenter, 0, (80 - fh) / 2},
        {kOsTextBottom, 0, 80 - fh},
        {kOsTextBottom | kOsTextVCenter | kOsTextRight, 160 - width, 80 - fh},
    };
    // Left and right must move by the same amount, which shows that the text was shifted and not
    // clipped or stretched.
    for (const Row &row : rows) {
        const Ink ink = Draw(probe, "Vd", row.flags, rect);
        EXPECT_EQ(ink.left, left.left + row.dx) << row.flags;
        EXPECT_EQ(ink.right, left.right + row.dx) << row.flags;
        EXPECT_EQ(ink.top, left.top + row.dy) << row.flags;
    }
    // Without wrapping the text is clipped to its rectangle; with it, not.
    const Ink clipped = Draw(probe, "Vendral", 0, {20, 10, 24, 90});
    EXPECT_LE(clipped.right, 24);
    const Ink wrapped = Draw(probe, "Vendral", kOsTextWrap, {20, 10, 24, 90});
    EXPECT_GT(wrapped.right, 24) << "a line holds at least one character, drawn whole";
    // Vertical centring needs a rectangle taller than the font.
    const Ink low = Draw(probe, "Vd", kOsTextVCenter, {20, 10, 180, 20});
    EXPECT_EQ(low.top, left.top);
    OsWindowDestroy(&probe);
}

TEST_F(OsWindows, WrapsEnglishAtBlanksAndCjkAnywhere) {
    Probe probe;
    OsWindowCreate(&probe, "w", 400, 100, 0);
    OsWindowAddFont(&probe, -15, 0, 0);
    {
        EnvScope locale({{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", nullptr}});
        const char *text = "Vendral is unable to access its archive file";
        // For every width, each line ends at a blank (or holds one long word).
        for (int32_t w = 10; w < 380; w += 7) {
            const char *p = text;
            int lines = 0;
            // The text has 44 characters and each line must take at least one, so 60 lines are
            // more than enough. The limit keeps a wrong result from looping forever.
            while (*p && lines < 60) {
                Draw(probe, p, kOsTextWrap, {0, 0, w, 100});
                const char *next = probe.next;
                ASSERT_GT(next, p) << "every line takes at least one character";
                // The blank at the break belongs to the line that ends, so it is the character
                // just before next.
                const bool wordEnd = !*next || next[-1] == ' ';
                std::string line(p, next);
                // Trailing blanks are removed first, so "Vendral " counts as a single word. Only
                // such a line may end inside a word, when the word alone is wider than the
                // rectangle.
                while (!line.empty() && line.back() == ' ')
                    line.pop_back();
                const bool longWord = line.find(' ') == std::string::npos;
                EXPECT_TRUE(wordEnd || longWord) << "width " << w << " cut \"" << std::string(p, next) << "\"";
                p = next;
                ++lines;
            }
        }
        // The line feed ends a line and is skipped.
        Draw(probe, "ab\ncd", kOsTextWrap, {0, 0, 300, 100});
        EXPECT_STREQ(probe.next, "cd");
    }
    // Four kana fit: a Japanese system cuts after them, an English one at
    // the blank after the first.
    const char *kana = "\xE3\x81\x82 \xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A\xE3\x81\x8B";
    // Widths are measured at run time, each in a paint of its own, so the rectangle below fits
    // whatever font the machine provides.
    probe.draw = [](Probe *p) { p->text.font = OsWindowTextWidth(p, 0, "\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82"); };
    OsWindowRepaint(&probe);
    const int32_t threeKana = int32_t(probe.text.font);
    probe.draw = [](Probe *p) { p->text.font = OsWindowTextWidth(p, 0, " "); };
    OsWindowRepaint(&probe);
    const int32_t blank = int32_t(probe.text.font);
    const PlatRect fits = {0, 0, threeKana + blank, 100};  // "あ いう"
    {
        EnvScope locale({{"LC_ALL", "ja_JP.UTF-8"}, {"LC_MESSAGES", nullptr}});
        Draw(probe, kana, kOsTextWrap, fits);
        // The first kana takes 3 bytes, the blank 1 and the next two kana 6, so the second line
        // starts at byte 10.
        EXPECT_STREQ(probe.next, kana + 3 + 1 + 6);
    }
    {
        EnvScope locale({{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", nullptr}});
        Draw(probe, kana, kOsTextWrap, fits);
        // Under English rules the run of five kana is one word that does not fit, so the cut falls
        // behind the blank, at byte 3 + 1 = 4.
        EXPECT_STREQ(probe.next, kana + 4);
    }
    OsWindowDestroy(&probe);
}

TEST_F(OsWindows, LineGapFollowsCodePageLanguageAndHeight) {
    Probe probe;
    OsWindowCreate(&probe, "g", 100, 100, 0);
    // The returned indices go into the rows below, which mix fonts and locales: German gives 1 for
    // the font of 11 and 2 for that of 17, and Korean gives 3 where English gives 0 for the same
    // font.
    const uint32_t h11 = OsWindowAddFont(&probe, -11, 0, 0), h17 = OsWindowAddFont(&probe, 17, 0, 0),
                   h18 = OsWindowAddFont(&probe, -18, 1, 0);
    struct Row {
        const char *locale;
        uint32_t font, gap;
    } rows[] = {
        {"en_US.UTF-8", h18, 0}, {"de_DE.UTF-8", h11, 1}, {"de_DE.UTF-8", h17, 2},
        {"ko_KR.UTF-8", h18, 3}, {"C", h18, 0},
    };
    for (const Row &row : rows) {
        // The fonts are added once, before any locale is set here, so the gap has to follow the
        // locale in force at the time of the call.
        EnvScope locale({{"LC_ALL", row.locale}, {"LC_MESSAGES", nullptr}});
        EXPECT_EQ(OsWindowLineGap(&probe, row.font), row.gap) << row.locale;
    }
    EXPECT_EQ(OsWindowLineGap(&probe, 9), 0u) << "no such font";
    OsWindowDestroy(&probe);
}

TEST_F(OsWindows, WritesEveryRepaintAsPpmWhenAskedTo) {
    TempDir dir;
    EnvScope dumps("VD_CANVAS_DIR", dir.Path());
    Probe probe;
    // A size of 4 x 4 is not raised, so the header and the file length can be written down
    // exactly.
    OsWindowCreate(&probe, "d", 4, 4, 0);
    OsWindowRepaint(&probe);
    EXPECT_EQ(dir.CountEntries(), 1u);
    const std::string header = "P6\n4 4\n255\n";
    // The number in the file name is not taken for granted: the first eight names are tried and
    // those that give no content are skipped.
    for (const std::string name : {"00000", "00001", "00002", "00003", "00004", "00005", "00006", "00007"}) {
        const std::string ppm = ReadWholeFile(dir.Path() + "/canvas-" + name + ".ppm");
        if (ppm.empty())
            continue;
        // The header has 11 bytes and the pixels 48, so the file has 59.
        ASSERT_EQ(ppm.size(), header.size() + 4 * 4 * 3);
        EXPECT_EQ(ppm.substr(0, header.size()), header);
        // The cast is needed because char may be signed, and 240 would then compare as -16.
        EXPECT_EQ(uint8_t(ppm.back()), kOsWindowFace);
    }
    OsWindowDestroy(&probe);
}

namespace {

// What the recording host below has seen: its calls in order as text, and a copy of the pixels
// from the latest present.
struct Shown {
    std::vector<std::string> events;
    std::vector<uint8_t> lastPresent;
};
// The host table holds plain functions without a context argument, so they reach the record
// through this pointer. It must be set before the host is installed and stay set until the host is
// removed.
Shown *g_shown = nullptr;

// The entries are called for show, present and hide, in this order. Each adds a line to the
// events, so the test can compare the whole sequence at once.
const PlatCanvasHost kRecordingHost = {
    [](PlatWindow *, const char *title, uint32_t w, uint32_t h) {
        g_shown->events.push_back(std::string("show ") + title + " " + std::to_string(w) + "x" + std::to_string(h));
    },
    [](PlatWindow *, const uint8_t *pixels, uint32_t w, uint32_t h) {
        g_shown->events.push_back("present");
        // Copied, so the comparison after the repaint works on what the host was given and not on
        // the live canvas.
        g_shown->lastPresent.assign(pixels, pixels + size_t(w) * h * 3);
    },
    [](PlatWindow *) { g_shown->events.push_back("hide"); },
};

}  // namespace

TEST_F(OsWindows, AHostWindowShowsExactlyTheCanvas) {
    Shown shown;
    g_shown = &shown;
    PlatSetCanvasHost(&kRecordingHost);
    Probe probe;
    // Changes one byte of the second pixel during the paint. Finding the 7 in the presented copy
    // proves that the canvas is handed over after drawing.
    probe.draw = [](Probe *p) { p->canvas[5] = 7; };
    OsWindowCreate(&probe, "Vendral", 301, 201, 0);
    OsWindowRepaint(&probe);
    const uint8_t *canvas = OsWindowGetCanvas(&probe);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(shown.lastPresent, std::vector<uint8_t>(canvas, canvas + 304 * 204 * 3));
    EXPECT_EQ(shown.lastPresent[5], 7);
    // The window goes first, so that the host still receives the hide call. Only then is the host
    // removed, and the pointer its functions use is cleared last.
    OsWindowDestroy(&probe);
    PlatSetCanvasHost(nullptr);
    g_shown = nullptr;
    // The show call gets the raised size, not the requested 301 x 201, and one repaint leads to
    // exactly one present.
    EXPECT_EQ(shown.events, std::vector<std::string>({"show Vendral 304x204", "present", "hide"}));
}
