// Mouse cursors: the show counter against the device cursor, selection by
// frame and default index, the software cursor's hot spot and the frame that
// follows the mouse.
#include <cmath>
#include <cstring>
#include <vector>

#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrModelProbe.h"
#include "Engine/Frame/FrOracle.h"
#include "Engine/Gr/GrTrans.h"

namespace {


// Hardware and software cursors are told apart by a device capability read when the frame system
// starts, so each test that uses frames calls Start with its capability bits first. Bit 0x40
// selects the device cursor; without it a model is drawn.
class FrCursor : public FrFixture {
protected:
    void SetUp() override {
        // Has to be set before the base SetUp runs, so that the frame system is not started until
        // Start has put the capabilities in place.
        startFrames = false;
        FrFixture::SetUp();
    }
    void Start(uint32_t caps) {
        backEnd.caps = caps;
        FrApiInit(device);
        // Drops what the start itself sent, so later counts cover just the calls of the test.
        backEnd.Clear();
    }
    // How many device cursor commands the last calls sent; with and without
    // an image.
    uint32_t CursorCommands() const {
        uint32_t n = 0;
        for (uint32_t code : backEnd.Codes())
            n += code == DDI_CMD_CURSOR;
        return n;
    }
    uint32_t RenderCursorCommands() {
        // Clears first, so only commands sent by this render pass count. A test that wants the
        // command sent by a call before the pass has to clear by hand and use CursorCommands
        // instead.
        backEnd.Clear();
        Frame(16);
        return CursorCommands();
    }
    CFrame *Record(HFrame f) { return FrLookup(f); }
};

TEST_F(FrCursor, TheHardwareCursorIsSetOnlyWhenItChangedAndWhileShown) {
    Start(0x40);
    EXPECT_FALSE(FrCursorModelForTest()) << "a hardware cursor needs no model";
    EXPECT_EQ(RenderCursorCommands(), 1u) << "the first pass sets the default arrow";
    EXPECT_EQ(RenderCursorCommands(), 0u) << "nothing changed";

    backEnd.Clear();
    // The show counter goes from 0 to -1, and the cursor is shown only from 0 upwards. The second
    // hide takes it to -2, so the first show brings it to -1 and changes nothing; the second show
    // reaches 0 and the cursor is set again.
    FrShowCursor(0);
    Frame(16);
    EXPECT_EQ(CursorCommands(), 1u) << "hiding from 0 takes the device cursor away";
    FrShowCursor(0);
    FrShowCursor(1);
    EXPECT_EQ(FrCursorShowCount(), -1) << "two hides and one show leave it hidden";
    EXPECT_EQ(RenderCursorCommands(), 0u) << "hidden: no cursor is set";
    FrShowCursor(1);
    EXPECT_EQ(RenderCursorCommands(), 1u) << "shown again from -1: the cursor is set again";
    EXPECT_EQ(RenderCursorCommands(), 0u);
}

TEST_F(FrCursor, AFramesOwnCursorShowsAtOnceAndClearingFallsBackToStandardZero) {
    Start(0x40);
    const HFrame f = Create(FrRoot()->msg.handle, kA);
    // Index 3 differs from 0, which keeps two fallbacks apart: no selected frame gives the default
    // index, while a selected frame without a cursor of its own gives standard 0.
    FrCursorSetDefault(3);
    EXPECT_EQ(FrCursorSelectedForTest(), FrCursorStandardForTest(3)) << "no frame selected: the default index";
    FrCursorSelect(Record(f));
    EXPECT_EQ(FrCursorSelectedForTest(), FrCursorStandardForTest(0)) << "a frame without a cursor shows standard 0";

    const FrCursorHotSpot hot{5, 7};
    FrSetCursor(f, u"cursor-a.tga", &hot);
    const FrCursorRecord *own = FrCursorSelectedForTest();
    ASSERT_NE(own, FrCursorStandardForTest(0)) << "the frame's own cursor is selected at once";
    EXPECT_EQ(own->hotX, 5u);
    EXPECT_EQ(own->hotY, 7u);
    EXPECT_EQ(RenderCursorCommands(), 1u);

    // The game view sets its world cursors without a hot spot: the top left.
    FrSetCursor(f, u"cursor-a.tga", nullptr);
    // Setting the cursor again reuses the frame's record and overwrites its hot spot, so a pointer
    // to the record stays good until the cursor is cleared.
    EXPECT_EQ(FrCursorSelectedForTest(), own);
    EXPECT_EQ(own->hotX + own->hotY, 0u);

    FrClearCursor(f);
    EXPECT_EQ(FrCursorSelectedForTest(), FrCursorStandardForTest(0)) << "not the default index 3";
    FrCursorSelect(nullptr);
    EXPECT_EQ(FrCursorSelectedForTest(), FrCursorStandardForTest(3));
}

TEST_F(FrCursor, SettingAnIndexOnTheSelectedFramesCursorChangesItInPlace) {
    Start(0x40);
    const HFrame f = Create(FrRoot()->msg.handle, kA);
    const FrCursorHotSpot hot{9, 9}, defined{3, 4};
    FrDefineCursor(2, u"cursor-b.tga", &defined);
    FrSetCursor(f, u"cursor-a.tga", &hot);
    const FrCursorRecord *own = FrCursorSelectedForTest();
    // Sends the first image to the device. The single command counted further down is therefore
    // due to the new index and not to a cursor still waiting to be set.
    Frame(16);
    // Copies the standard cursor's image and hot spot into the frame's own record: {9, 9} becomes
    // {3, 4} with the record's address unchanged.
    FrSetCursorIndex(2, f);
    EXPECT_EQ(FrCursorSelectedForTest(), own) << "the same record stays selected";
    EXPECT_EQ(own->hotX, 3u);
    EXPECT_EQ(own->hotY, 4u);
    EXPECT_EQ(RenderCursorCommands(), 1u) << "its new image goes to the device";

    // A frame that is not selected gets its cursor without being selected.
    const HFrame other = Create(FrRoot()->msg.handle, kA);
    FrSetCursorIndex(1, other);
    EXPECT_EQ(FrCursorSelectedForTest(), own);
}

TEST_F(FrCursor, RemovingByNameClearsOnlyACursorOfThatImage) {
    Start(0x40);
    const HFrame f = Create(FrRoot()->msg.handle, kA);
    FrRemoveCursor(f, u"cursor-a.tga");
    EXPECT_FALSE(Record(f)->cursors) << "a frame without a cursor of its own stays so";

    FrSetCursor(f, u"cursor-a.tga", nullptr);
    // Loads the second image beforehand, so the removal below is refused because the images differ
    // and not because the name is unknown.
    FrCursorLoadNamed(u"cursor-b.tga");
    FrRemoveCursor(f, u"cursor-b.tga");
    EXPECT_NE(FrCursorSelectedForTest(), FrCursorStandardForTest(0)) << "another image's name leaves the cursor";
    FrRemoveCursor(f, u"CURSOR-A.TGA");
    EXPECT_FALSE(Record(f)->cursors) << "its own image's name, whatever the letter case, removes it";
    EXPECT_EQ(FrCursorSelectedForTest(), FrCursorStandardForTest(0));

    // Set by name, then given another image: the name no longer fits.
    FrSetCursorImage(f, u"cursor-a.tga");
    ASSERT_TRUE(Record(f)->cursors);
    // The frame keeps its record but now shows standard image 1. Removal compares the image held
    // at that moment, so the name used earlier no longer matches until the image is set again.
    FrSetCursorIndex(1, f);
    FrRemoveCursor(f, u"cursor-a.tga");
    EXPECT_TRUE(Record(f)->cursors) << "a cursor of a standard image is not the named one";
    FrSetCursorImage(f, u"cursor-a.tga");
    FrRemoveCursor(f, u"cursor-a.tga");
    EXPECT_FALSE(Record(f)->cursors);
}

TEST_F(FrCursor, NamedImagesLoadOncePerNameWhateverTheLetterCase) {
    Start(0x40);
    EXPECT_EQ(FrCursorLoadNamed(u"Arrow.tga"), FrCursorLoadNamed(u"ARROW.TGA"));
    // Guards against a lookup that would pass the line above by giving the same image for every
    // name.
    EXPECT_NE(FrCursorLoadNamed(u"Arrow.tga"), FrCursorLoadNamed(u"Hand.tga"));
}

// The model's transform 0 applied to the quad's corners: where the image
// lies relative to the pointer (the view's origin), in frame units.
struct Placed {
    float left, bottom, right, top;
};
Placed PlacedImage(HGrModel model) {
    uint32_t count = 0;
    const GrTransform *t = nullptr;
    GrModelGetTransforms(GrModelFromHandle(model), 0, &count, &t);
    EXPECT_GE(count, 1u);
    const std::vector<FrProbeVertex> v = FrModelVertices(model);
    EXPECT_EQ(v.size(), 4u);
    Placed p{1e9f, 1e9f, -1e9f, -1e9f};
    for (const FrProbeVertex &q : v) {
        // Column 3 holds the translation, and z is left out as the quad is flat. Taking the
        // smallest and largest results makes the outcome independent of the order of the corners.
        const float x = t->m[0][0] * q.x + t->m[0][1] * q.y + t->m[0][3];
        const float y = t->m[1][0] * q.x + t->m[1][1] * q.y + t->m[1][3];
        p.left = std::fmin(p.left, x);
        p.right = std::fmax(p.right, x);
        p.bottom = std::fmin(p.bottom, y);
        p.top = std::fmax(p.top, y);
    }
    return p;
}

TEST_F(FrCursor, TheSoftwareCursorPutsTheHotSpotOnThePointer) {
    Start(0);
    ASSERT_TRUE(FrCursorModelForTest()) << "without capability 0x40 the cursor is drawn";
    const HFrame f = Create(FrRoot()->msg.handle, kA);
    const float pixel = FrGetPixelSize();
    const float side = 32.0f * pixel;
    const struct {
        // The centre, both ends of the top row and a point off both axes of symmetry. The last one
        // would show swapped axes or a flipped row, which 16,16 could not.
        uint32_t x, y;
    } hots[] = {{16, 16}, {0, 0}, {31, 0}, {4, 27}};
    for (const auto &h : hots) {
        SCOPED_TRACE(testing::Message() << "hot spot " << h.x << "," << h.y);
        const FrCursorHotSpot hot{h.x, h.y};
        FrSetCursor(f, u"cursor-a.tga", &hot);
        FrCursorSelect(Record(f));
        const Placed p = PlacedImage(FrCursorModelForTest());
        EXPECT_NEAR(p.right - p.left, side, 1e-4f);
        EXPECT_NEAR(p.top - p.bottom, side, 1e-4f);
        // The hot spot pixel's centre, the image's row 0 at the top.
        const float hx = p.left + (float(h.x) + 0.5f) * pixel;
        // Rows count downwards from the top while y grows upwards, hence the subtraction. For {4,
        // 27} the point lies 4.5 pixels right of the left edge and 27.5 below the top, and it has
        // to fall within half a pixel of the origin, which leaves room for snapping to whole
        // pixels.
        const float hy = p.top - (float(h.y) + 0.5f) * pixel;
        EXPECT_LE(std::fabs(hx), 0.5f * pixel + 1e-5f);
        EXPECT_LE(std::fabs(hy), 0.5f * pixel + 1e-5f);
        FrClearCursor(f);
    }
    backEnd.Clear();
    Frame(16);
    EXPECT_EQ(CursorCommands(), 0u) << "the software path never sets a device cursor";
}

TEST_F(FrCursor, OneFollowingFrameAtATimeMovingWithTheMouse) {
    Start(0x40);
    float sw = 0, sh = 0;
    FrGetScreenSize(&sw, &sh);
    const FrSize size{50.0f, 40.0f};
    const FrPoint offset{10.0f, 20.0f};
    const HFrame follow = FrCursorFrameCreate(0, kA, 0, &size, &offset);
    ASSERT_TRUE(follow);
    EXPECT_TRUE(FrCursorIsFollowFrame(Record(follow)));
    EXPECT_EQ(Record(follow)->mouse.flags, 0u) << "it never takes the mouse";
    // A second following frame is refused while the first exists, even with the same arguments.
    EXPECT_ASSERTS(FrCursorFrameCreate(0, kA, 0, &size, &offset));

    const EvtMouseRecord move{kEvtButtonMove, 0, 0.5f, 0.25f, 0, 0};
    Send(kEvtMouseMove, &move, sizeof move);
    Frame(16);
    FrPoint pos{};
    FrSize got{};
    FrGetRects(follow, &pos, &got, nullptr, nullptr);
    // The event gives the mouse as a fraction of the screen. On a screen 800 units wide 0.5 is
    // 400, and the offset of 10 puts the frame's left edge at 390.
    EXPECT_NEAR(pos.x, 0.5f * sw - offset.x, 1e-4f);
    EXPECT_NEAR(pos.y, 0.25f * sh - offset.y, 1e-4f);
    EXPECT_NEAR(got.w, size.w, 1e-5f);
    EXPECT_NEAR(got.h, size.h, 1e-5f);

    FrCursorFrameDestroy();
    // The frame's handle becomes invalid once the released handles are processed, so this call
    // comes before the check and before the next create.
    FrReleaseHandles();
    EXPECT_FALSE(FrIsValid(follow));
    EXPECT_TRUE(FrCursorFrameCreate(0, kA, 0, &size, &offset)) << "a new one after the old is gone";
}

TEST_F(FrCursor, TheBuiltInArrowIsWhatItsScriptEncodes) {
    // The committed index words are the script's output for the drawn mask.
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + VdSourceDir() +
                                      "/scripts/make_cursor_arrow.py");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, ReadWholeFile(VdSourcePath("/src/Engine/Frame/FrCursorArrow.inc")));
}

TEST_F(FrCursor, TheFrameUnderTheMouseShowsItsCursor) {
    Start(0x40);
    const HFrame f = Create(0, kA);
    const FrPoint at{100, 100};
    const FrSize size{100, 100};
    FrSetRect(f, &at, &size);
    const FrCursorHotSpot hot{1, 2};
    FrSetCursor(f, u"cursor-a.tga", &hot);
    // Undoes any selection left by the calls above, so the frame's cursor can only come from the
    // mouse move. Default index 1 then separates the root being selected, which shows standard 0,
    // from no frame being selected, which would show standard 1.
    FrCursorSelect(nullptr);
    FrCursorSetDefault(1);
    // Lays the frame out before the mouse is tested against it. It covers 100 to 200 on both axes,
    // so the point 150,150 lies inside and 400,400 outside.
    Frame(16);
    float sw = 0, sh = 0;
    FrGetScreenSize(&sw, &sh);
    const EvtMouseRecord over{kEvtButtonMove, 0, 150 / sw, 150 / sh, 0, 0};
    Send(kEvtMouseMove, &over, sizeof over);
    EXPECT_EQ(FrCursorSelectedForTest(), static_cast<const FrCursorRecord *>(Record(f)->cursors));
    const EvtMouseRecord away{kEvtButtonMove, 0, 400 / sw, 400 / sh, 0, 0};
    Send(kEvtMouseMove, &away, sizeof away);
    EXPECT_EQ(FrCursorSelectedForTest(), FrCursorStandardForTest(0)) << "the root, without a cursor of its own";
}

}  // namespace
