// The compass on the software device, headless: its geometry, stroke
// ribbons and flag buttons against an independent numpy model
// (compass_model.py); the flag modes, clicks and drops as scripted input on
// injected time with the game connection recorded; the canvas's strokes,
// pings and flags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Avatar/AvatarApi.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsCliScope.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "GamePeerCharTable.h"
#include "Game/Compass/CompassApi.h"
#include "Game/Compass/CompassInt.h"
#include "Net/Msg/MsgPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace compass_test {

// Infinity in both coordinates means no flag. The clear messages the tests expect carry it, and
// HeroFlag with it takes a shown flag down.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Runs the Python model with args and returns its output split into lines. A failed run is
// reported with EXPECT, because ASSERT cannot be used in a function that returns a value, so the
// lines still come back. Callers therefore check how many cases they read, or an empty result
// would pass a loop that never ran.
std::vector<std::string> Model(const std::string &args) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Game/Compass/compass_model.py") + " " + args);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(CompassGeometry, WorldAndDiscMapBothWaysAsTheModelDoes) {
    uint32_t cases = 0, outside = 0;
    for (const std::string &line : Model("geometry 400")) {
        std::istringstream in(line);
        std::string tag;
        float w, y0, cx, cy, vx, vy, wx, wy, r, px, py, qx, qy, bx, by;
        int inside;
        in >> tag >> w >> y0 >> cx >> cy >> vx >> vy >> wx >> wy >> r >> px >> py >> inside >> qx >> qy >> bx >> by;
        const CompassRect rect{0, y0, w, y0 + w};
        bool in2 = false;
        // The model's radius r is in units of the disc's width, as is the rim. in2 tells whether
        // the point lay within r before any pulling in.
        const Vec2 d = CompassWorldToDisc(rect, {cx, cy}, {vx, vy}, {wx, wy}, r, &in2);
        EXPECT_EQ(in2, inside != 0) << line;
        EXPECT_NEAR(d.x, px, 1e-3f) << line;
        EXPECT_NEAR(d.y, py, 1e-3f) << line;
        if (!in2) {
            ++outside;
            EXPECT_NEAR(std::hypot(d.x / w - 0.5f, d.y / w - 0.5f), r, 1e-5f) << "pulled onto the circle";
        }
        // The two directions use different origins. CompassDiscToWorld takes a point of the frame,
        // while CompassWorldToDisc returns one measured from the disc's y0 edge, so the round trip
        // below adds y0 before comparing.
        const Vec2 back = CompassDiscToWorld(rect, {qx, qy}, {cx, cy}, {vx, vy});
        EXPECT_NEAR(back.x, bx, 0.01f) << line;
        EXPECT_NEAR(back.y, by, 0.01f) << line;
        // And round again: the world point comes back to the frame point.
        const Vec2 again = CompassWorldToDisc(rect, {cx, cy}, {vx, vy}, back, 1.0f, nullptr);
        EXPECT_NEAR(again.x, qx, 1e-3f);
        EXPECT_NEAR(again.y + y0, qy, 1e-3f);
        ++cases;
    }
    EXPECT_EQ(cases, 400u);
    // Without enough outside cases the check that points are pulled onto the circle could go
    // unexercised while the test still passed.
    EXPECT_GT(outside, 50u) << "the cases reach past both radii";
    // The rim test on both sides of 0.40625 (disc 200 wide at y0 20).
    const CompassRect rect{0, 20, 200, 220};
    // The centre is (100, 120) and the rim lies at 0.40625 x 200 = 81.25, so 81.2 is just inside
    // and 81.3 just outside.
    EXPECT_EQ(CompassCanvasInsideRim(rect, {100 + 81.2f, 120}), 1u);
    EXPECT_EQ(CompassCanvasInsideRim(rect, {100 + 81.3f, 120}), 0u);
    EXPECT_EQ(CompassCanvasInsideRim(rect, {100, 120 - 81.2f}), 1u);
    // The disc is the square at the top of a frame of any shape.
    for (const FrSize s : {FrSize{200, 220}, FrSize{200, 400}, FrSize{400, 220}}) {
        const CompassRect d = CompassDiscRect(s.w, s.h);
        EXPECT_FLOAT_EQ(d.Width(), d.Height()) << s.w << "x" << s.h;
        EXPECT_FLOAT_EQ(d.y1, s.h);
        EXPECT_FLOAT_EQ(d.Width(), std::min(s.w, s.h / 1.1f));
    }
}

// Feeds each of the model's strokes through CompassRibbonBuild and compares every vertex and index
// in order. The points, then the vertices, then the indices follow the header on one line, so the
// reads must keep that sequence.
TEST(CompassRibbon, StrokesBecomeTheModelsCatmullRomRibbons) {
    uint32_t strokes = 0;
    for (const std::string &line : Model("ribbon 60")) {
        std::istringstream in(line);
        std::string tag;
        uint32_t n, colour;
        float w;
        in >> tag >> n >> colour >> w;
        std::vector<Vec2> pts(n);
        std::vector<float> alphas(n);
        for (uint32_t i = 0; i < n; ++i)
            in >> pts[i].x >> pts[i].y >> alphas[i];
        std::vector<CompassRibbonVertex> v;
        std::vector<uint16_t> idx;
        CompassRibbonBuild(pts.data(), alphas.data(), n, colour, w, &v, &idx);
        // The sizes are asserted because they also steer the reads below: a wrong count would put
        // every later number out of step. Two points give 10 vertices and 24 indices, and each
        // further point adds 8 and 24.
        ASSERT_EQ(v.size(), 8 * n - 6) << line;
        ASSERT_EQ(idx.size(), 24 * (n - 1)) << line;
        for (size_t i = 0; i < v.size(); ++i) {
            float x, y, u, t;
            uint32_t c;
            in >> x >> y >> c >> u >> t;
            // Positions come out of float arithmetic and get a tolerance. The colour and the
            // texture coordinates must match exactly.
            EXPECT_NEAR(v[i].x, x, 2e-3f) << "vertex " << i << " of " << line.substr(0, 40);
            EXPECT_NEAR(v[i].y, y, 2e-3f) << "vertex " << i;
            EXPECT_EQ(v[i].colour, c) << "vertex " << i;
            EXPECT_EQ(v[i].u, u);
            EXPECT_EQ(v[i].v, t);
        }
        for (size_t i = 0; i < idx.size(); ++i) {
            uint32_t k;
            in >> k;
            EXPECT_EQ(idx[i], k) << "index " << i;
        }
        ++strokes;
    }
    EXPECT_EQ(strokes, 60u);
    // One point draws nothing.
    std::vector<CompassRibbonVertex> v;
    std::vector<uint16_t> idx;
    const Vec2 one{10, 10};
    const float a = 1;
    CompassRibbonBuild(&one, &a, 1, 0xFFFFFFFF, 100, &v, &idx);
    EXPECT_TRUE(v.empty() && idx.empty());
}

// Compares the hit test with the model over a grid of points in several flag states. Button 8
// stands for no button, so the count of hits takes only values below 8.
TEST(CompassFlagButtons, HitTestFollowsTheModelInEveryState) {
    uint32_t points = 0, hits = 0, clears = 0, refused = 0;
    for (const std::string &line : Model("buttons")) {
        std::istringstream in(line);
        std::string tag;
        uint32_t placed, available, button, clear, ref;
        float x, y;
        in >> tag >> placed >> available >> x >> y >> button >> clear >> ref;
        CompassFlagState s{};
        // Both masks hold one flag per bit, bit i for index i: a placed mask of 0x20 sets
        // placed[5] alone. The shift binds tighter than the &, so no brackets are needed.
        for (uint32_t i = 0; i < 8; ++i) {
            s.placed[i] = placed >> i & 1;
            s.available[i] = available >> i & 1;
        }
        s.mode = kCompassModeNone;
        const CompassHit h = CompassAIControlHitTest(200, 200, s, {x, y});
        ASSERT_EQ(h.button, button) << line;
        ASSERT_EQ(h.clear, clear) << line;
        ASSERT_EQ(h.refused, ref) << line;
        // y grows upwards, so the buttons lie in the half below 100 of this 200 x 200 control.
        if (y >= 100) {
            ASSERT_EQ(h.button, 8u) << "the upper half never hits";
        }
        hits += button < 8;
        clears += clear;
        refused += ref;
        ++points;
    }
    // Seven sets of 41 x 41 points make 11,767, so output that was cut short fails here. The
    // counts below make sure that each kind of answer really came up.
    EXPECT_EQ(points, 7u * 41 * 41);
    EXPECT_GT(hits, 100u);
    EXPECT_GT(clears, 10u) << "hero 5's flag alone enables the clear button";
    EXPECT_GT(refused, 10u);
}

// A button's cell is its index plus a base for its state: 0 plain, 4 hovered, 8 placed, 12 hovered
// while placed or in its mode, 16 mode active, 20 not available. Button 1 placed is 8 + 1 = 9, and
// hovered as well it is 12 + 1 = 13. The state is changed step by step, so each check depends on
// the lines before it.
TEST(CompassFlagButtons, CellsFollowTheStateInTheirOrder) {
    // A fresh control must start with nothing hovered: button 0 shows cell 0 below, and cell 4
    // once hovered is set to 0.
    CCompassAIControl c{};
    CompassFlagState s{};
    s.mode = kCompassModeNone;
    s.available[0] = s.available[1] = 1;
    s.placed[5] = 1;
    // Index 4 is the clear button, with its own cells: 26 while none of the flags it shows is
    // placed, 24 once flag 1 is, 25 hovered. Its picture ignores hero 5's flag although the hit
    // test lets that flag enable the button.
    EXPECT_EQ(CompassAIControlCell(&c, s, 4), 26u) << "hero 5's flag leaves the clear button's picture";
    EXPECT_EQ(CompassAIControlCell(&c, s, 0), 0u);
    EXPECT_EQ(CompassAIControlCell(&c, s, 2), 22u) << "not available";
    s.placed[1] = 1;
    EXPECT_EQ(CompassAIControlCell(&c, s, 1), 9u) << "placed";
    EXPECT_EQ(CompassAIControlCell(&c, s, 4), 24u);
    c.hovered = 1;
    EXPECT_EQ(CompassAIControlCell(&c, s, 1), 13u) << "hovered with its flag placed";
    c.hovered = 0;
    EXPECT_EQ(CompassAIControlCell(&c, s, 0), 4u) << "hovered";
    s.mode = 0;
    EXPECT_EQ(CompassAIControlCell(&c, s, 0), 12u) << "hovered while its mode is on";
    // 8 is the value for no button, since 0 would mean the first one.
    c.hovered = 8;
    EXPECT_EQ(CompassAIControlCell(&c, s, 0), 16u) << "mode active";
    s.available[1] = 0;
    EXPECT_EQ(CompassAIControlCell(&c, s, 1), 21u) << "not available wins over placed";
    c.clearHovered = 1;
    EXPECT_EQ(CompassAIControlCell(&c, s, 4), 25u);
    // The tip kinds.
    s = CompassFlagState{};
    EXPECT_EQ(CompassAIControlTipKind(&c, s), 0u) << "the clear button";
    c.clearHovered = 0;
    EXPECT_EQ(CompassAIControlTipKind(&c, s), 7u) << "nothing hovered";
    c.hovered = 2;
    EXPECT_EQ(CompassAIControlTipKind(&c, s), 5u) << "hero 2's button";
    // Placing the flag changes the tip of the same hovered button from 5 to 1, so the placed state
    // is looked at before the button's own kind.
    s.placed[2] = 1;
    EXPECT_EQ(CompassAIControlTipKind(&c, s), 1u) << "a placed flag";
}

// The window: a compass of 200 x 220 at (700, 300) of the test's parent,
// its disc (0, 20)-(200, 220) in its own units.
class CompassTest : public UiSkinFixture {
protected:
    // Pointer adds this offset to the compass's own coordinates, and Enter places the compass by
    // it. Both must use the same point or the clicks would miss.
    static constexpr FrPoint kAt{700, 300};
    // Builds what the compass needs around it: the registered modules, a property context with an
    // injected clock, a recording world in place of the mission client's, and a connection whose
    // send buffer the tests read. The compass itself waits for Enter, because the instance type
    // and heroes must be there first.
    void SetUp() override {
        UiSkinFixture::SetUp();
        // A fatal failure in the base's SetUp returns only from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        CiCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        // The canvas's clock is the event time, moved by each frame.
        TimeContextEnable();
        TimeContextStart(1000000, kTime2001FileTime);
        // The record is a member of the fixture reached through a global pointer, so TearDown has
        // to clear that pointer before the fixture goes.
        g_msCliRecord = &record;
        MsCliSetWorldForTest(&kMsCliRecordingWorld);
        AvMapEnter();
        CharMsgRegisterChannel();
        const uint8_t seed[20] = {9};
        // No server is at the other end. The test hands the connection its reply itself and
        // expects it to be accepted before the character client is given the connection.
        conn = MsgConnCreate(nullptr, kCharMsgProtocol, nullptr, 0, nullptr, 20, seed);
        uint8_t reply[22] = {1, 22};
        EXPECT_EQ(MsgConnReceive(conn, reply, 22, nullptr), 1);
        CharMsgSetConnForTest(conn);
        parent = MakeParent();
    }
    // Takes things down from the top: the frames first, then the connection, the map and the
    // property context. The null checks let it run after a SetUp that stopped early.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        // One more frame runs while the connection and the context still exist, so work left over
        // from the destruction can still use them.
        Frame();
        // The character client lets go of the connection before it is destroyed, so it does not
        // keep a pointer to it.
        CharMsgSetConnForTest(nullptr);
        if (conn)
            MsgConnDestroy(conn, 0, 0);
        AvMapLeave();
        MsCliSetWorldForTest(nullptr);
        g_msCliRecord = nullptr;
        if (context) {
            TimeContextDisable();
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // Moves the injected clock first and then runs the base's frame, so whatever the frame handles
    // sees the new time. Before SetUp has made the context, and after TearDown has dropped it,
    // there is no clock to move.
    void Frame(uint32_t ms = 16) override {
        if (context)
            TimeContextAdvance(ms);
        UiSkinFixture::Frame(ms);
    }
    // An instance of the type with n activated heroes (agents 61..).
    void Enter(uint32_t instanceType, uint32_t heroes) {
        MsCliOnMsg19b(3, 1, instanceType, 0, 0, 0);
        for (uint32_t h = 1; h <= heroes; ++h) {
            const uint32_t values[7] = {10};
            HeroDataAdd(h, values, 0, nullptr, nullptr, nullptr);
            HeroActivate(h, Agent(h), 0, 0);
        }
        compass = FrCreate(parent, 0, 13, CompassProc, 0, nullptr);
        g_points = &points;
        // The recorder sits above the compass's own procedure and sees the pointer messages first.
        FrPushProc(compass, PointRecorder, 0);
        Place(compass, kAt, {200, 220});
        // Drops whatever the setup itself put in the send buffer, so the first Sent() of a test
        // holds only what the test caused.
        Sent();
    }
    static uint32_t Agent(uint32_t hero) { return 60 + hero; }
    uint32_t Mode() const {
        // 99 is no mode, so a request the compass leaves unanswered shows up as a failure. With no
        // mode on, the answer is 8.
        uint32_t m = 99;
        FrSendMsg(compass, COMPASS_MSG_GET_MODE, 0, &m);
        return m;
    }
    void Key(uint32_t mode) { FrSendMsg(compass, COMPASS_MSG_SET_MODE, mode, nullptr); }
    // The flag of hero n as the server reports it.
    void HeroFlag(uint32_t n, float x, float y) {
        const AgentPosition p{x, y, 0, 0};
        CommandMoveToPoint(Agent(n), &p);
    }
    // A pointer message at a point of the compass, then a frame of ms.
    void Pointer(uint32_t message, uint32_t buttons, FrPoint local, uint32_t ms = 16) {
        const float x = kAt.x + local.x, y = kAt.y + local.y;
        PlatPostToTopLevel(message, buttons,
                           PlatLParam(uint32_t(std::lround(PixelX(x))) | uint32_t(std::lround(PixelY(y))) << 16));
        Frame(ms);
    }
    // The client messages sent since the last call: {code, fields...}.
    std::vector<std::vector<uint32_t>> Sent() {
        std::vector<std::vector<uint32_t>> out;
        size_t at = sentAt;
        while (at + 1 < conn->sendPos) {
            const uint8_t *in = conn->sendBuffer + at;
            // The code takes the first byte and the low seven bits of the second. The top bit is
            // masked off, so 1E 00 and 1E 80 both read as message 30.
            const uint32_t code = in[0] | (in[1] & 0x7F) << 8;
            const GamePeerLayout *layout = GamePeerCharLayout(true, code);
            // Without a layout the message's length is unknown and the next one cannot be found,
            // so reading stops here. sentAt then stays at this message.
            if (!layout) {
                ADD_FAILURE() << "client message " << code << " has no layout";
                break;
            }
            size_t used = 0;
            std::vector<uint8_t> rec;
            std::string why;
            if (!layout->Decode(in, conn->sendPos - at, &used, &rec, &why)) {
                ADD_FAILURE() << why;
                break;
            }
            std::vector<uint32_t> words{code};
            // The record's first four bytes are skipped because the code already stands in
            // words[0]. The fields follow as raw 32-bit words, floats included.
            for (size_t i = 4; i + 4 <= rec.size(); i += 4) {
                uint32_t w;
                std::memcpy(&w, &rec[i], 4);
                words.push_back(w);
            }
            // The drawing's cells are a fixed array of 16: keep the count's.
            if (code == 49 && words.size() >= 3 && words[2] <= 16)
                words.resize(3 + words[2]);
            out.push_back(words);
            at += used;
        }
        sentAt = at;
        return out;
    }
    // Gives a float's bit pattern, so that it can be compared with the raw words of Sent(). The
    // match is exact: even 0 and -0 differ.
    static uint32_t Bits(float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return w;
    }
    // The pointer leads into the live compass, so tests take it once and watch it change from
    // frame to frame.
    const CCompassCanvas *Canvas() const { return CompassCanvasOf(compass); }
    // Whether the compass's own cursor shows the named image of the file.
    bool CursorShows(uint32_t file) const {
        const auto *own = static_cast<const FrCursorRecord *>(FrLookup(compass)->cursors);
        return own && own->named == FrCursorLoadNamed(FileIdName(file).name);
    }
    // The points of the presses, moves and releases the compass heard, as
    // the pointer's pixels delivered them.
    static uintptr_t PointRecorder(const FrameMsg *msg, uintptr_t value, void *out) {
        if ((msg->id == kFrMsgMouseDown || msg->id == kFrMsgMouseMove || msg->id == kFrMsgMouseUp) && g_points) {
            const FrMouseMsg *m = reinterpret_cast<const FrMouseMsg *>(value);
            g_points->push_back({m->x, m->y});
        }
        return FrDefProc(msg, value, out);
    }
    // Asks the compass's hit test directly, without a pointer message. The answer starts as 7,
    // which is neither taken (1) nor refused (0), so a missing answer cannot pass for one.
    uint32_t Hit(float x, float y) {
        uint32_t result = 7;
        const FrHitRecord r{x, y, 200, 220, &result};
        FrSendInternal(&FrLookup(compass)->msg, kFrMsgHitTestClient, reinterpret_cast<uintptr_t>(&r), nullptr);
        return result;
    }
    static inline std::vector<FrPoint> *g_points = nullptr;
    std::vector<FrPoint> points;

    CPropContext *context = nullptr;
    MsCliRecord record;
    MsgConn *conn = nullptr;
    size_t sentAt = 0;
    HFrame parent = 0, compass = 0;
};

// A mode key acts only when its timer runs out, because a second press before then means something
// else: clear that flag. The test covers one press, a press to leave, and a double press with and
// without a flag.
TEST_F(CompassTest, AModeKeyEntersItsModeAfterTheTimerAndAQuickSecondPressClearsTheFlag) {
    Enter(1, 3);
    Key(2);
    Frame(100);
    EXPECT_EQ(Mode(), 8u) << "the key waits 0.2 s for a second press";
    // 100 + 120 = 220 ms have now passed, just over the 200 ms of the timer.
    Frame(120);
    EXPECT_EQ(Mode(), 2u);
    // The flag drag began with the next frame: it ends with no target and
    // takes the mode back when cancelled by a drop on nothing.
    Key(2);
    Frame(250);
    EXPECT_EQ(Mode(), 8u) << "a second single press leaves the mode";
    EXPECT_TRUE(Sent().empty()) << "no flag was placed or cleared";

    // Twice within 0.2 s with no flag placed: nothing.
    Key(2);
    Frame(50);
    Key(2);
    Frame(300);
    EXPECT_EQ(Mode(), 8u);
    EXPECT_TRUE(Sent().empty());

    // Twice within 0.2 s with hero 2's flag placed: it is cleared.
    HeroFlag(2, 500, 600);
    Key(2);
    Frame(50);
    Key(2);
    Frame(300);
    EXPECT_EQ(Mode(), 8u);
    // Clearing is sent as an ordinary flag message for agent 62 with an infinite point. One
    // message is expected, so the first of the two presses must send nothing of its own.
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{30, Agent(2), Bits(kInf), Bits(kInf), 0}}));

    // A hero the player does not have has no mode.
    Key(5);
    Frame(300);
    EXPECT_EQ(Mode(), 8u);
}

TEST_F(CompassTest, AFlagDroppedInsideTheDiscIsSentAtItsWorldPointAndOutsideNothing) {
    Enter(1, 3);
    Key(2);
    Frame(250);
    ASSERT_EQ(Mode(), 2u);
    // The mode is on, but the flag's drag starts only with the next frame. Without this one the
    // moves below would come before there is anything to drag.
    Frame();
    // Dropped on the disc above its centre: e 0.15, f 0; without a player
    // agent the world point is (0.15 x 11076.923, 0).
    Pointer(kWmMouseMove, 0, {100, 150});
    EXPECT_TRUE(CursorShows(265540)) << "hero 2's flag follows the pointer";
    // Moved off every accepting target the flag's cursor stays.
    Pointer(kWmMouseMove, 0, {-300, 150});
    EXPECT_TRUE(CursorShows(265540));
    Pointer(kWmMouseMove, 0, {100, 150});
    Pointer(kWmLButtonDown, 1, {100, 150});
    Pointer(kWmLButtonUp, 0, {100, 150});
    EXPECT_EQ(Mode(), 8u);
    EXPECT_FALSE(FrLookup(compass)->cursors) << "the drag's end clears the compass's cursor";
    const std::vector<std::vector<uint32_t>> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 5u);
    EXPECT_EQ(sent[0][1], Agent(2));
    float x, y;
    std::memcpy(&x, &sent[0][2], 4);
    std::memcpy(&y, &sent[0][3], 4);
    // The expected point is worked out from the release the compass really heard, since rounding
    // to pixels can shift it.
    const FrPoint p = points.back();
    // The rim's 0.40625 stands for 4,500 units, so a whole disc width is 4500 / 0.40625 =
    // 11076.923. A drop at (100, 150) gives 0.15 x 11076.923, about 1,661 along world x. The axes
    // are turned: up on the disc is +x and right is -y.
    EXPECT_NEAR(x, ((p.y - 20) / 200 - 0.5f) * 11076.923f, 0.05f) << "e x the world per unit";
    EXPECT_NEAR(y, -(p.x / 200 - 0.5f) * 11076.923f, 0.05f);

    // Dropped on the frame's corner, outside the rim: the compass does not
    // take it, nothing is placed and the mode ends.
    Key(0);
    Frame(250);
    ASSERT_EQ(Mode(), 0u);
    Frame();
    // The point is 95 from the centre on both axes, about 134 away, well past the rim's 81.25.
    Pointer(kWmMouseMove, 0, {195, 215});
    Pointer(kWmLButtonDown, 1, {195, 215});
    Pointer(kWmLButtonUp, 0, {195, 215});
    EXPECT_EQ(Mode(), 8u);
    EXPECT_TRUE(Sent().empty());
}

// The mode and the drag work as usual in an instance of type 2 and the drop still ends the mode.
// Only the message is held back, while a drawing goes out in the same instance.
TEST_F(CompassTest, OutsideAnExplorableInstanceFlagsSendNothingButDrawingsGo) {
    Enter(2, 3);
    Key(1);
    Frame(250);
    ASSERT_EQ(Mode(), 1u);
    Frame();
    Pointer(kWmMouseMove, 0, {100, 150});
    Pointer(kWmLButtonDown, 1, {100, 150});
    Pointer(kWmLButtonUp, 0, {100, 150});
    EXPECT_EQ(Mode(), 8u);
    EXPECT_TRUE(Sent().empty()) << "the character client sends flags only in type 1";
    // A click on the disc is a drawing of one point.
    Pointer(kWmMouseMove, 0, {60, 100});
    Pointer(kWmLButtonDown, 1, {60, 100});
    Pointer(kWmLButtonUp, 0, {60, 100});
    // Cells are queued and sent a little later, so the test waits 300 ms before it looks for the
    // message.
    Frame(300);
    const FrPoint p = points.back();
    // The model gets the disc's width, its y0 and the point as heard, and answers with the packed
    // cell.
    const std::vector<std::string> cells = Model("cells 200 20 " + std::to_string(p.x) + " " + std::to_string(p.y));
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{49, 7, 1, uint32_t(std::stoul(cells[0]))}}))
        << "the first own stroke takes the queue's head, id 7";
}

TEST_F(CompassTest, AClickShowsARedPingAndSendsOneCellAStrokeSendsItsCellsInOrder) {
    Enter(0, 0);
    Pointer(kWmMouseMove, 0, {60, 100});
    Pointer(kWmLButtonDown, 1, {60, 100});
    Pointer(kWmLButtonUp, 0, {60, 100});
    const CCompassCanvas *c = Canvas();
    ASSERT_NE(c, nullptr);
    // The ping is there as soon as the button is released, before the cell has been sent.
    ASSERT_EQ(c->pings.size(), 1u);
    EXPECT_EQ(c->pings[0].colour, 0xFFFF0000u);
    EXPECT_TRUE(c->strokes.empty()) << "a click leaves no stroke";
    Frame(300);
    std::vector<std::vector<uint32_t>> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 49u);
    EXPECT_EQ(sent[0][2], 1u) << "one cell";
    const uint32_t clickId = sent[0][1];

    // A stroke: pressed, moved 40 ms apart (a point each), released.
    const std::vector<FrPoint> path = {{70, 90}, {90, 110}, {110, 130}, {130, 150}, {120, 170}};
    Pointer(kWmMouseMove, 0, path[0]);
    // Cleared after the first move, so that points[0] is the press and the indices line up with
    // path.
    points.clear();
    Pointer(kWmLButtonDown, 1, path[0], 40);
    for (size_t i = 1; i < path.size(); ++i)
        Pointer(kWmMouseMove, 1, path[i], 40);
    Pointer(kWmLButtonUp, 0, path.back());
    Frame(300);
    ASSERT_EQ(points.size(), path.size() + 1) << "press, four moves, release";
    std::string args = "cells 200 20";
    for (size_t i = 0; i < path.size(); ++i)
        args += " " + std::to_string(points[i].x) + " " + std::to_string(points[i].y);
    const std::vector<std::string> model = Model(args);
    std::vector<uint32_t> want;
    for (const std::string &m : model)
        want.push_back(uint32_t(std::stoul(m)));
    // The release moves the last point and queues its cell once more.
    want.push_back(uint32_t(std::stoul(
        Model("cells 200 20 " + std::to_string(points.back().x) + " " + std::to_string(points.back().y))[0])));
    std::vector<uint32_t> got;
    uint32_t id = 0;
    // The cells may be spread over several messages of at most 16 each. Joined in the order of
    // sending they must give the whole stroke, whatever the split.
    for (const std::vector<uint32_t> &m : Sent()) {
        ASSERT_EQ(m[0], 49u);
        ASSERT_LE(m[2], 16u);
        ASSERT_EQ(m.size(), 3 + m[2]);
        id = m[1];
        got.insert(got.end(), m.begin() + 3, m.end());
    }
    EXPECT_EQ(got, want);
    EXPECT_NE(id, clickId) << "the click's id went to the back of the queue";
}

// A stroke from another player arrives with all its points at once. All its vertices are built
// straight away and only their alpha grows, point by point, so the vertex count says nothing about
// how far the replay has come.
TEST_F(CompassTest, AReceivedStrokeIsReplayedOverAQuarterSecondAndGoneAfterFiveSeconds) {
    Enter(0, 0);
    ChCliCompassXY pts[10];
    for (int32_t i = 0; i < 10; ++i)
        pts[i] = {i * 3, -i * 2};
    const ChCliCompassPoints msg{5, 2, 10, pts};
    FrSendUiMsg(UI_MSG_COMPASS_POINTS, UiWord<UI_MSG_COMPASS_POINTS>(&msg), nullptr);
    const CCompassCanvas *c = Canvas();
    ASSERT_EQ(c->strokes.size(), 1u);
    ASSERT_EQ(c->strokes[0].points.size(), 10u);
    Frame(16);
    // The last point's vertices fade in only once their time has come.
    const auto lastAlpha = [&] { return c->vertices.empty() ? 0u : c->vertices.back().colour >> 24; };
    EXPECT_EQ(c->vertices.size(), 8u * 10 - 6);
    EXPECT_EQ(lastAlpha(), 0u);
    Frame(250);
    EXPECT_GT(lastAlpha(), 240u) << "every point is visible after 250 ms";
    // With the 266 ms already gone this makes 5,266 ms, just past the stroke's five seconds.
    for (int i = 0; i < 5; ++i)
        Frame(1000);
    EXPECT_TRUE(c->strokes.empty());
    EXPECT_TRUE(c->vertices.empty());

    // A new stroke of one point is a ping.
    const ChCliCompassPoints one{6, 1, 1, pts};
    FrSendUiMsg(UI_MSG_COMPASS_POINTS, UiWord<UI_MSG_COMPASS_POINTS>(&one), nullptr);
    EXPECT_TRUE(c->strokes.empty());
    EXPECT_EQ(c->pings.size(), 1u);
}

TEST_F(CompassTest, PingsLastThreeSecondsAtMostEightAndAGoneAgentsPingGoesAtOnce) {
    Enter(0, 0);
    const CCompassCanvas *c = Canvas();
    for (int32_t i = 0; i < 9; ++i) {
        // The half alpha of 0x80 makes it visible below whether the dot and the ring start from
        // the colour's own alpha instead of full opacity.
        const ChCliCompassPoint p{i, i, 0x8000FF00};
        FrSendUiMsg(UI_MSG_COMPASS_POINT, UiWord<UI_MSG_COMPASS_POINT>(&p), nullptr);
    }
    EXPECT_EQ(c->pings.size(), 8u) << "the ninth is ignored";
    Frame(500);
    // Eight pings with two models each, plus the marker, make 17.
    EXPECT_EQ(Models(compass, 8).size(), 17u) << "each ping's ring and dot beside the hidden quest marker";
    EXPECT_EQ(c->pings[0].dotAlpha, 0x80u) << "the dot keeps the colour's alpha for 2 s";
    EXPECT_LT(c->pings[0].ringAlpha, 0x80u) << "the ring fades each second";
    // 500 + 3,000 ms is past the three seconds.
    for (int i = 0; i < 3; ++i)
        Frame(1000);
    EXPECT_TRUE(c->pings.empty());
    // A ping on an agent that is no longer there.
    const uintptr_t called[3] = {1, 4242, 0};
    FrSendUiMsg(UI_MSG_PARTY_CALLED_TARGET, UiWord<UI_MSG_PARTY_CALLED_TARGET>(called), nullptr);
    EXPECT_EQ(c->pings.size(), 1u);
    Frame();
    EXPECT_TRUE(c->pings.empty());
}

TEST_F(CompassTest, FlagsFollowTheServerAndClearingAllSendsOnlyThePlacedOnes) {
    Enter(1, 6);
    const CCompassCanvas *c = Canvas();
    // Placed in the order 6, 3 on purpose: the clear messages below come as 3, 6, so they follow
    // the heroes' numbers and not the order of placing.
    HeroFlag(6, 100, 200);
    HeroFlag(3, -50, 10);
    Frame();
    EXPECT_TRUE(c->flags[6].shown);
    EXPECT_EQ(c->flags[6].cell, 1u) << "hero 6's flag wears hero 1's picture";
    EXPECT_EQ(c->flags[3].cell, 3u);
    EXPECT_FALSE(c->flags[1].shown);
    EXPECT_EQ(Models(compass, 8).size(), 3u) << "a model for each flag beside the hidden quest marker";
    FrSendMsg(compass, COMPASS_MSG_CLEAR_FLAGS, 0, nullptr);
    Frame();
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{30, Agent(3), Bits(kInf), Bits(kInf), 0},
                                                          {30, Agent(6), Bits(kInf), Bits(kInf), 0}}));
    // The server's clear removes the flag.
    HeroFlag(6, kInf, kInf);
    EXPECT_FALSE(c->flags[6].shown);
    // Clearing only asks the server. Hero 6's flag is gone because its clear came back, while hero
    // 3's still counts as placed until the server answers. The 9 makes a missing answer fail.
    uint32_t placed = 9;
    FrSendMsg(compass, COMPASS_MSG_IS_FLAG_PLACED, 3, &placed);
    EXPECT_EQ(placed, 1u);
    FrSendMsg(compass, COMPASS_MSG_IS_FLAG_PLACED, 6, &placed);
    EXPECT_EQ(placed, 0u);
}

TEST_F(CompassTest, TheCompassTakesOnlyPointsOnItsDiscAndRing) {
    Enter(1, 1);
    EXPECT_EQ(Hit(100, 120), 1u) << "the centre";
    EXPECT_EQ(Hit(5, 215), 0u) << "a corner outside the disc reaches the world";
    EXPECT_EQ(Hit(100, 10), 1u) << "the ring of flag buttons";
    EXPECT_EQ(Models(compass, 2).size(), 1u) << "the clear button";
    EXPECT_EQ(Models(compass, 5).size(), 5u) << "the four buttons and the face";
    // The frame keeps 1.1 : 1.
    FrSize desired{};
    // Offered 200 x 400, the compass keeps the width and asks for 200 x 1.1 = 220, the smaller
    // fit.
    const FrMeasureRecord m{200, 400, &desired};
    FrSendInternal(&FrLookup(compass)->msg, kFrMsgMeasure, reinterpret_cast<uintptr_t>(&m), nullptr);
    EXPECT_FLOAT_EQ(desired.w, 200);
    EXPECT_FLOAT_EQ(desired.h, 220);
    uint32_t placing = 9;
    FrSendMsg(compass, COMPASS_MSG_IS_PLACING, 0, &placing);
    EXPECT_EQ(placing, 0u);
}

}  // namespace compass_test

namespace compass_test {

// Moves one quest from beyond the rim towards the centre. The spin drives the pulse in both cases,
// with 12 times its angle around 1.5 on the rim and 8 times around 1 inside, so the expected pulse
// is taken from t->spin after each frame.
TEST_F(CompassTest, TheQuestMarkerSpinsOnTheDiscAndPointsFromTheRimPulsingFaster) {
    Enter(0, 0);
    const CCompassTarget *t = CompassTargetOf(compass);
    ASSERT_NE(t, nullptr);
    // Far outside the 4,500 units: a rim arrow, opaque.
    ChCliQuestMsg q{12, 9000, 0, 0, 0, 1, 0};
    FrSendUiMsg(UI_MSG_QUEST_MARKER, UiWord<UI_MSG_QUEST_MARKER>(&q), nullptr);
    EXPECT_EQ(CompassTargetGetQuest(t), 12u);
    for (int i = 0; i < 5; ++i) {
        Frame(100);
        EXPECT_EQ(t->questOnRim, 1u);
        EXPECT_EQ(t->questAlpha, 255u);
        EXPECT_NEAR(t->questPulse, std::sin(t->spin * 12) * 0.1f + 1.5f, 1e-5f);
        // The disc's centre is (100, 120) in the compass's units, so the arrow's distance from it
        // must be 81.25.
        const float r = std::hypot(t->questDrawn.x - 100, t->questDrawn.y - 120);
        EXPECT_NEAR(r, 0.40625f * 200, 0.01f) << "pinned to the rim";
    }
    // A full turn is about 6.283, and half a second has taken off less than 0.283 of it.
    EXPECT_GT(t->spin, 6.0f) << "the spin runs backwards from a full turn";
    // Within the disc: spinning, pulsing at eight times the spin; near the
    // centre it fades.
    q.x = 2000;
    FrSendUiMsg(UI_MSG_QUEST_MARKER, UiWord<UI_MSG_QUEST_MARKER>(&q), nullptr);
    Frame(100);
    EXPECT_EQ(t->questOnRim, 0u);
    EXPECT_NEAR(t->questPulse, std::sin(t->spin * 8) * 0.2f + 1, 1e-5f);
    q.x = 500;
    FrSendUiMsg(UI_MSG_QUEST_MARKER, UiWord<UI_MSG_QUEST_MARKER>(&q), nullptr);
    Frame(100);
    // 500 units are 0.04514 of the disc's width, and times 2510.7693 that is 113.3, so the alpha
    // is 113. At this slope 255 is reached at a quarter of the rim's radius, 1,125 units out.
    EXPECT_EQ(t->questAlpha, uint32_t(std::floor(500 * 0.40625f / 4500 * 2510.7693f)));
    // Another quest's removal leaves it; its own removal clears it.
    const ChCliIdMsg other{13}, own{12};
    FrSendUiMsg(UI_MSG_QUEST_REMOVED, UiWord<UI_MSG_QUEST_REMOVED>(&other), nullptr);
    EXPECT_FALSE(std::isinf(t->questPos.x));
    FrSendUiMsg(UI_MSG_QUEST_REMOVED, UiWord<UI_MSG_QUEST_REMOVED>(&own), nullptr);
    // An infinite position stands for no marker, as it does for flags.
    EXPECT_TRUE(std::isinf(t->questPos.x));
}

}  // namespace compass_test

// The minimap over generated pictures: every block says where it came from.
namespace compass_map_test {

constexpr uint32_t kWorld = 3;
// Counts the calls of the tile loader below. A tile served from the map's cache does not come
// through it, which is how the cache is observed.
uint32_t g_tileLoads = 0;
// The default matches no column, so every tile has the full size until a test picks one.
uint32_t g_badTileX = 0xFFFFFFFF;  // the tile column whose tiles are 256 x 256
uint32_t g_ownSide = 0;            // the own picture's side, 0 for none

// Writes eight bytes that name a block's source. a and b keep 16 bits, c and d only their low
// byte, which is enough for the 128 blocks along a tile's side. Block (2, 3) of tile (1, 0)
// becomes 71 01 00 02 03 00 00 5A.
void Block(uint8_t *to, uint8_t kind, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint8_t bytes[8] = {kind,       uint8_t(a),      uint8_t(b),      uint8_t(c),
                              uint8_t(d), uint8_t(a >> 8), uint8_t(b >> 8), 0x5A};
    std::memcpy(to, bytes, 8);
}

bool Tile(uint32_t world, uint32_t tx, uint32_t ty, CompassDxt *out) {
    ++g_tileLoads;
    if (world != kWorld)
        return false;
    // The bad tile still loads and its blocks are well formed. Only its size differs, so the map
    // has to look at the size and not just at the result.
    const uint32_t side = tx == g_badTileX ? 256 : 512;
    out->w = out->h = side;
    // Each 4 x 4 texels take eight bytes, so a full tile is 128 x 128 x 8 = 131,072 bytes.
    out->blocks.resize(size_t(side / 4) * (side / 4) * 8);
    for (uint32_t by = 0; by < side / 4; ++by)
        for (uint32_t bx = 0; bx < side / 4; ++bx)
            Block(&out->blocks[8 * (by * (side / 4) + bx)], 0x71, tx, ty, bx, by);
    return true;
}

bool Picture(uint32_t file, CompassDxt *out) {
    uint32_t side = 0;
    uint8_t kind = 0;
    if (file == kCompassMapBackground) {
        side = 16;
        kind = 0xBB;
    } else if (file == 777 && g_ownSide) {
        side = g_ownSide;
        kind = 0xEE;
    } else {
        return false;
    }
    out->w = out->h = side;
    // The block count is rounded up for sides that are not a multiple of four: a side of 6 gives 2
    // x 2 blocks. The loop below names only the whole ones and the rest stay zero.
    out->blocks.assign(size_t((side + 3) / 4) * ((side + 3) / 4) * 8, 0);
    for (uint32_t by = 0; by < side / 4; ++by)
        for (uint32_t bx = 0; bx < side / 4; ++bx)
            Block(&out->blocks[8 * (by * (side / 4) + bx)], kind, bx, by, 0, 0);
    return true;
}

// The remainder is always in 0..b-1, also for a negative a, where % alone gives a negative result:
// -1 over 32 becomes 31. Blocks left of or above the map need this.
int64_t Mod(int64_t a, int64_t b) {
    return ((a % b) + b) % b;
}

// The block the texture must hold for map block (bx, by), assembled from the
// pictures directly.
std::vector<uint8_t> Expected(const CompassMapSetup &s, uint32_t mapW, uint32_t mapH, int64_t bx, int64_t by) {
    std::vector<uint8_t> b(8);
    const auto background = [&] { Block(b.data(), 0xBB, uint32_t(Mod(bx, 4)), uint32_t(Mod(by, 4)), 0, 0); };
    // Being outside the map comes first, so an own picture does not reach past the map's edge
    // either.
    if (bx < 0 || by < 0 || 4 * bx >= mapW || 4 * by >= mapH) {
        background();
    } else if (s.ownPicture) {
        // An own picture repeats across the map, every two blocks for a side of 8. A side that
        // does not divide into blocks falls back to the background.
        if (g_ownSide && g_ownSide % 4 == 0)
            Block(b.data(), 0xEE, uint32_t(Mod(bx, g_ownSide / 4)), uint32_t(Mod(by, g_ownSide / 4)), 0, 0);
        else
            background();
    } else {
        // Shifts the map's texel to the world map by the corner of rect. Block 103 starts at 100 +
        // 412 = 512, the first texel of tile 1. The corner (100, 260) is a multiple of four, so
        // the blocks of map and tiles line up.
        const int64_t wx = s.rect[0] + 4 * bx, wy = s.rect[1] + 4 * by;
        if (uint32_t(wx / 512) == g_badTileX)
            background();
        else
            Block(b.data(), 0x71, uint32_t(wx / 512), uint32_t(wy / 512), uint32_t(wx % 512 / 4),
                  uint32_t(wy % 512 / 4));
    }
    return b;
}

class CompassMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_tileLoads = 0;
        g_badTileX = 0xFFFFFFFF;
        g_ownSide = 0;
        // The area is 2000 x 1500 texels at 96 units each, which is why the tests write positions
        // as 96 times a texel.
        setup = CompassMapSetup{0, 0, 96.0f * 2000, 96.0f * 1500, kWorld, {100, 260, 2100, 1760}, 0};
    }
    // The map takes its pictures from the two functions above. The caller destroys it.
    CCompassMap *Make() { return CompassMapCreateWith({0, 20, 200, 220}, setup, {Tile, Picture}); }
    // Every block of the held window is the one the pictures give.
    void ExpectWindow(const CCompassMap *m) {
        const CompassTexelRect &w = m->window;
        for (int64_t by = w.y0 / 4; by < w.y1 / 4; ++by)
            for (int64_t bx = w.x0 / 4; bx < w.x1 / 4; ++bx) {
                // The texture is a ring of 32 x 32 blocks: a block stays at its index modulo 32
                // while the window moves, so block -1 lies in column 31 and kept blocks need no
                // copying.
                const uint8_t *got = m->data.data() + 8 * (Mod(by, 32) * 32 + Mod(bx, 32));
                const std::vector<uint8_t> want = Expected(setup, m->mapW, m->mapH, bx, by);
                ASSERT_EQ(std::vector<uint8_t>(got, got + 8), want) << "block " << bx << "," << by;
            }
    }
    CompassMapSetup setup{};
};

// Walks with random steps and recomputes after each update what had to be filled: the needed
// window less its overlap with the one held before. Every block is then checked, so a strip
// written to the wrong place is found as well.
TEST_F(CompassMapTest, AWalkRefillsOnlyTheNewStripsAndTheWindowHoldsThePicturesBlocks) {
    CCompassMap *m = Make();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> step(-1500, 1500);
    Vec2 c{96.0f * 30, 96.0f * 1480};  // near the top-left corner: the outside is background
    uint32_t moves = 0, refills = 0;
    // Empty, so the first update has to fill the whole needed window.
    CompassTexelRect held{0, 0, 0, 0};
    for (int i = 0; i < 60; ++i) {
        // Asked before the update, so that it can be compared with what the update does.
        const CompassTexelRect n = CompassMapNeeded(m, c);
        CompassMapUpdate(m, c, {0, 1});
        if (m->filled.empty()) {
            ASSERT_TRUE(n.x0 >= held.x0 && n.y0 >= held.y0 && n.x1 <= held.x1 && n.y1 <= held.y1)
                << "nothing filled only while the needed window lies inside the held one";
            ASSERT_EQ(m->window, held);
        } else {
            ASSERT_EQ(m->window, n);
        }
        // The texture is 128 texels wide, and a larger window would make two of its blocks share
        // one place.
        ASSERT_LE(n.x1 - n.x0, 128);
        ASSERT_LE(n.y1 - n.y0, 128);
        int64_t area = 0;
        for (const CompassTexelRect &f : m->filled) {
            const bool overlaps =
                held.x0 < held.x1 && f.x0 < held.x1 && held.x0 < f.x1 && f.y0 < held.y1 && held.y0 < f.y1;
            ASSERT_FALSE(overlaps) << "nothing inside the held window is filled again";
            area += int64_t(f.x1 - f.x0) * (f.y1 - f.y0);
        }
        // The overlap's sides, held at 0 when the windows are apart. If a window of 100 x 100
        // moves by 10 in x, the overlap is 90 x 100 and the new strip must be 1,000 texels.
        const int64_t ox = std::max(0, std::min(n.x1, held.x1) - std::max(n.x0, held.x0));
        const int64_t oy = std::max(0, std::min(n.y1, held.y1) - std::max(n.y0, held.y0));
        ASSERT_EQ(area, m->filled.empty() ? 0 : int64_t(n.x1 - n.x0) * (n.y1 - n.y0) - ox * oy)
            << "exactly the strips outside the held window";
        refills += !m->filled.empty();
        ExpectWindow(m);
        // An ASSERT inside ExpectWindow ends only that helper, so the loop has to stop by itself.
        if (HasFatalFailure())
            break;
        held = n;
        // A small step inside the window refills nothing.
        CompassMapUpdate(m, {c.x + 10, c.y - 10}, {0, 1});
        if (m->window == held) {
            EXPECT_TRUE(m->filled.empty());
        }
        // Read back from the map, because even the small step can cross into a new block and
        // refill.
        held = m->window;
        // A step covers up to 15.6 texels, and the walk may leave the map by 3000 / 96, about 31,
        // so the background beyond each edge can come into view.
        c = Vec2{std::clamp(c.x + step(rng), -3000.0f, 96.0f * 2000 + 3000),
                 std::clamp(c.y + step(rng), -3000.0f, 96.0f * 1500 + 3000)};
        ++moves;
    }
    EXPECT_EQ(moves, 60u);
    EXPECT_GT(refills, 20u);
    CompassMapDestroy(m);
}

TEST_F(CompassMapTest, FourTilesStayCachedAndTheSmallestStampGoes) {
    CCompassMap *m = Make();
    // Across the tile line at map texel 412 (world-map 512) and back.
    CompassMapUpdate(m, {96.0f * 380, 96.0f * 1400}, {0, 1});
    const uint32_t first = g_tileLoads;
    EXPECT_EQ(first, 2u) << "the window straddles tiles 0 and 1 of row 0";
    // Texel 700 is 800 on the world map, well inside tile 1, so neither this move nor the way back
    // needs a new tile.
    CompassMapUpdate(m, {96.0f * 700, 96.0f * 1400}, {0, 1});
    CompassMapUpdate(m, {96.0f * 380, 96.0f * 1400}, {0, 1});
    EXPECT_EQ(g_tileLoads, first) << "both tiles were cached";
    // Far away: new tiles take the oldest entries.
    for (const float x : {1100.0f, 1600.0f, 1900.0f})
        CompassMapUpdate(m, {96.0f * x, 96.0f * 1400}, {0, 1});
    const uint32_t far = g_tileLoads;
    CompassMapUpdate(m, {96.0f * 380, 96.0f * 1400}, {0, 1});
    EXPECT_GT(g_tileLoads, far) << "tile 0 was evicted";
    ExpectWindow(m);
    CompassMapDestroy(m);
}

TEST_F(CompassMapTest, ABadTileOrAnOddOwnPictureShowsTheBackground) {
    LogCapture log;
    // Set before the map is made, so that no good copy of tile 1 can be cached. The first window
    // straddles tiles 0 and 1, the second lies wholly in tile 1.
    g_badTileX = 1;
    CCompassMap *m = Make();
    CompassMapUpdate(m, {96.0f * 420, 96.0f * 1400}, {0, 1});
    ExpectWindow(m);
    CompassMapUpdate(m, {96.0f * 700, 96.0f * 1400}, {0, 1});
    ExpectWindow(m);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("256 x 256"), std::string::npos) << lines;
    // Finding the same place from the front and from the back means the text occurs once, although
    // two updates needed the bad tile.
    EXPECT_EQ(lines.find("256 x 256"), lines.rfind("256 x 256")) << "logged once";
    CompassMapDestroy(m);

    // 8 divides into blocks and is shown, 6 does not and gives the background. The centre is ten
    // texels from two edges, so the outside is checked too.
    for (const uint32_t side : {8u, 6u}) {
        g_ownSide = side;
        setup.ownPicture = 777;
        m = Make();
        CompassMapUpdate(m, {96.0f * 10, 96.0f * 1490}, {0, 1});
        ExpectWindow(m);
        CompassMapDestroy(m);
    }
}

}  // namespace compass_map_test

namespace compass_test {

// The alpha rises to 158 at a quarter of the rim's radius, stays there to 0.328125 and then climbs
// to the rim. At 0.4 it is 0.071875 x 424.31992 + 158.1 = 188.6, so 188. At the rim the same line
// gives 191.25, which meets the fixed 191 beyond it.
TEST(CompassMarkers, AlphaFadesByDistanceWithTheRimAt191) {
    const struct {
        float len;
        uint32_t alpha;
    } cases[] = {
        {0.5f, 191},       {0.40626f, 191},
        {0.0f, 0},         {0.05f, 77},
        {0.1015625f, 158}, {0.2f, 158},
        {0.328125f, 158},  {0.4f, uint32_t(std::floor((0.4f - 0.328125f) * 424.31992f + 158.1f))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompassMarkerAlpha(c.len), c.alpha) << c.len;
}

TEST_F(CompassTest, AnUnexploredMarkerShowsOnceItsCellIsExploredAndOneBeyondTheRimIsPinned) {
    Enter(1, 1);
    // A grid of 32 x 32 cells, nothing explored.
    ChCliContext *ctx = ChCliGetContext();
    ctx->exploredWidth = 32;
    ctx->exploredHeight = 32;
    // 32 words of 32 bits hold one bit for each cell.
    ArrayResize(&ctx->exploredMap, 32, 32);
    std::fill(ctx->exploredMap.data, ctx->exploredMap.data + 32, 0u);
    const AgentPosition near{1000, 0, 0, 0}, far{9000, 0, 0, 0};
    ChCliOnMsg8d(1, &near, 0, 0, kCompassMarkerShown, nullptr);
    ChCliOnMsg8d(2, &near, 0, 0, kCompassMarkerShown | kCompassMarkerAlwaysVisible, nullptr);
    ChCliOnMsg8d(3, &far, 0, 0, kCompassMarkerShown | kCompassMarkerAlwaysVisible, nullptr);
    // The icon id is the server's word: one past the archive's ids draws no
    // picture into its cell, and the marker still shows.
    ChCliOnMsg8d(4, &near, 0, 0xFFFFFFF0u, kCompassMarkerShown | kCompassMarkerAlwaysVisible, nullptr);
    Frame();
    const CCompassMarker *m = CompassMarkerOf(compass);
    ASSERT_NE(m, nullptr);
    ASSERT_GT(m->records.size(), 3u);
    EXPECT_EQ(m->records[1].visible, 0u) << "its cell is unexplored";
    EXPECT_EQ(m->records[2].visible, 1u) << "flag 1 shows it anyway";
    EXPECT_EQ(m->records[4].visible, 1u) << "an icon id past the archive's ids";
    EXPECT_EQ(m->records[3].alpha, 191u);
    EXPECT_NEAR(std::hypot(m->records[3].x - 100, m->records[3].y - 120), 0.40625f * 200, 0.01f) << "on the rim";
    // Every cell explored: the marker shows.
    std::fill(ctx->exploredMap.data, ctx->exploredMap.data + 32, ~0u);
    // The records are checked without a frame in between, so the message itself must update them.
    FrSendUiMsg(UI_MSG_EXPLORED_CHANGED, 0, nullptr);
    EXPECT_EQ(m->records[1].visible, 1u);
    // A drop near the visible marker places the flag on its position.
    Frame();
    Key(1);
    Frame(250);
    ASSERT_EQ(Mode(), 1u);
    Frame();
    Sent();
    // About 2.2 units off the marker. One unit of the compass is 11076.923 / 200 = 55 world units,
    // so a plain drop here would land over 100 units away, and the exact 1000 and 0 below can only
    // come from the marker.
    const FrPoint at{m->records[1].x + 2, m->records[1].y - 1};
    EXPECT_EQ(Hit(at.x, at.y), 1u) << "the marker takes the point";
    Pointer(kWmMouseMove, 0, at);
    Pointer(kWmLButtonDown, 1, at);
    Pointer(kWmLButtonUp, 0, at);
    EXPECT_EQ(Mode(), 8u);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{30, Agent(1), Bits(1000), Bits(0), 0}}))
        << "exactly the marker's position";
}

}  // namespace compass_test

namespace compass_test {

TEST_F(CompassTest, AnAnnouncedQuestMarkerBurstsForOneSecondOnTheMarker) {
    Enter(0, 0);
    const ChCliQuestMsg q{12, 1000, 500, 0, 0, 1, 0};
    FrSendUiMsg(UI_MSG_QUEST_ACTIVE_SET, UiWord<UI_MSG_QUEST_ACTIVE_SET>(&q), nullptr);
    // Nothing else is child 0 of the compass, so the same lookup gives 0 again when the burst has
    // removed itself.
    HFrame burst = FrGetChild(compass, 0);
    ASSERT_NE(burst, 0u);
    CompassQuestEffectState s{};
    ASSERT_TRUE(CompassQuestEffectGet(burst, &s));
    Frame(16);
    Frame(16);  // the position set in one render is laid out in the next frame
    const CCompassTarget *t = CompassTargetOf(compass);
    FrPoint pos{};
    FrSize size{};
    FrGetRects(burst, &pos, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(size.w, 65);
    // Half of the 65 wide burst is 32.5, which leads from its corner to its middle.
    EXPECT_NEAR(pos.x + 32.5f, t->questDrawn.x, 0.01f) << "centred on the marker";
    EXPECT_NEAR(pos.y + 32.5f, t->questDrawn.y, 0.01f);
    // With the two frames above this makes 26 x 16 = 416 ms.
    for (int i = 0; i < 24; ++i)
        Frame(16);
    ASSERT_TRUE(CompassQuestEffectGet(burst, &s));
    EXPECT_GT(s.scale, 0.4f) << "grown towards full size by 0.4 s";
    EXPECT_LT(s.scale, 1.0f) << "smoothed over half a second";
    // 0.85 x 255 is 216.75, rounded down to 216.
    EXPECT_EQ(s.colour >> 24, uint32_t(std::floor(0.85f * 255))) << "the envelope's plateau";
    EXPECT_EQ(s.colour & 0xFFFFFF, 0xFF8019u);
    EXPECT_TRUE(FramesUntil([&] { return FrGetChild(compass, 0) == 0; })) << "gone after a second";
    // The envelope: up over a tenth, down over the last tenth.
    EXPECT_FLOAT_EQ(CompassQuestEffectEnvelope(0.05f), 0.5f);
    EXPECT_FLOAT_EQ(CompassQuestEffectEnvelope(0.5f), 1.0f);
    EXPECT_NEAR(CompassQuestEffectEnvelope(0.95f), 0.5f, 1e-5f);
}

}  // namespace compass_test
