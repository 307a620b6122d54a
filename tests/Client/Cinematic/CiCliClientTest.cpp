// The cinematic client against the loopback game server's own table of the
// cinematic layouts: every message reaches its handler in its shape and the
// skip request goes out as the server reads it; scripts of server messages
// collect chunks, begin, play, end and replace cinematics, with the world's
// mode switches and the UI messages in order; the camera the game view
// takes; hostile orders (no running cinematic, a second begin, a script
// past its bound, an unusable camera) are logged and change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "Base/rtl/Prop.h"
#include "CiCliFakeWorld.h"
#include "Client/Cinematic/CiCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "GamePeerBoundary.h"
#include "GamePeerCinematicTable.h"
#include "WorldGame.h"
#include "TestSupport/TestSupport.h"

namespace ci_client_test {
namespace {

// What the client switched and told, one line an effect, in order.
std::vector<std::string> g_ciClientTrace;
// The bytes of every script the client made.
std::vector<std::vector<uint8_t>> g_ciClientScripts;

// Formats one effect and appends it to the shared trace. Callbacks of different kinds all write
// here, so the order between UI messages, map, avatars and downloader can be compared as one list.
// The line is cut at 127 characters.
void CiClientLine(const char *format, auto... args) {
    char line[128];
    std::snprintf(line, sizeof line, format, args...);
    g_ciClientTrace.push_back(line);
}

// Stands in for everything the client switches or tells. Its callbacks capture nothing and write
// to the globals above, which CiClientScope clears at the start of each test.
const CiCliClientWorld kCiClientFakeWorld = {
    .postUi =
        [](uint32_t code, uintptr_t data) {
            // The meaning of data depends on the code: a pointer to a signal for this message, a
            // plain number for the start message. The signal is read during the call and the
            // pointer is not kept.
            if (code == UI_MSG_CINEMATIC_SIGNAL) {
                const auto *signal = reinterpret_cast<const CiCliMsgSignal *>(data);
                CiClientLine("ui signal %x %x", signal->a, signal->b);
            } else if (code == UI_MSG_CINEMATIC_START) {
                CiClientLine("ui start %u", uint32_t(data));
            } else if (code == UI_MSG_CINEMATIC_END) {
                CiClientLine("ui end");
            } else if (code == UI_MSG_CINEMATIC_QUICK_START) {
                CiClientLine("ui quick-start");
            } else {
                CiClientLine("ui %x", code);
            }
        },
    .mapId = [] { return 77u; },
    .mapCinematicMode = [](uint32_t on) { CiClientLine("map %u", on); },
    .avatarsBegin = [] { CiClientLine("avatars begin"); },
    .avatarsEnd = [] { CiClientLine("avatars end"); },
    .downloaderCinematicMode = [](uint32_t on) { CiClientLine("downloader %u", on); },
    .sendSkip = [] { CiClientLine("skip"); },
    .createScript =
        [](const uint8_t *bytes, uint32_t size) {
            // The bytes are copied, so a test can compare them after the client has released its
            // own buffer.
            g_ciClientScripts.emplace_back(bytes, bytes + size);
            CiClientLine("script %u", size);
            // The script is made by CiCliScriptCreateWith over a fake world and fake avatars, so
            // the bytes are really decoded and tests can count the commands.
            CiCliScript *script = CiCliScriptCreateWith(&kCiFakeWorld, &kCiFakeAvatars, bytes, size);
            script->world->soundEvents(script, true);
            return script;
        },
};

// A context with the cinematic slot, the unit's tables on the game protocol
// and the fake worlds.
class CiClientScope {
public:
    CiClientScope() {
        // Registration comes before the context is created below, so that the new context has the
        // cinematic slot.
        CiCliModuleRegister();
        CiCliMsgRegisterChannel();
        CiCliSetWorldForTest(&kCiClientFakeWorld);
        // The trace, the scripts and the fake's record are globals that outlive a test; without
        // clearing them a test would see the effects of the one before.
        g_ciClientTrace.clear();
        g_ciClientScripts.clear();
        CiFake().calls.clear();
        CiFake().agents.clear();
        // A known game camera. CiClientStartCamera works out positions from the same two values,
        // so a test that changes them must do so before its cinematic starts.
        CiFake().startOrbit = CiCliOrbit{500.0f, 0.3f, -0.4f, 0};
        CiFake().startLook = CiCliPoint{10.0f, 20.0f, 30.0f};
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
    }
    ~CiClientScope() {
        // The wire test installs a probe on the message handlers; it is taken off here so that
        // later tests reach the handlers themselves.
        CiCliMsgSetProbeForTest(nullptr);
        // The earlier context is made current first, so the one being destroyed is no longer in
        // use.
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
        CiCliSetWorldForTest(nullptr);
        // The script tests share the fake: its game camera goes back.
        CiFake().startOrbit = CiCliOrbit{500.0f, 0.3f, -0.4f, 0};
        CiFake().startLook = CiCliPoint{10.0f, 20.0f, 30.0f};
        CiFake().calls.clear();
    }
    // A copy would destroy the same context twice.
    CiClientScope(const CiClientScope &) = delete;
    CiClientScope &operator=(const CiClientScope &) = delete;

    // The client's lines since the last take.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        // The swap leaves the shared trace empty, so the next take holds only what happened since
        // this one.
        out.swap(g_ciClientTrace);
        return out;
    }

private:
    CPropContext *m_previous = nullptr;
    CPropContext *m_context = nullptr;
};

// A server message through the peer's codec and the game connection's
// decoder: numbers, a text, or the bytes of a chunk.
using CiClientField = std::variant<uint32_t, std::u16string, std::vector<uint8_t>>;

// Encodes the fields by the peer's layout for the code and delivers the record through the game
// connection's decoder. The fields must come in the layout's order, since each is written as it is
// met. A missing layout ends this helper only, not the test that called it.
void CiClientSend(uint32_t code, const std::vector<CiClientField> &fields = {}) {
    const GamePeerLayout *layout = GamePeerCinematicLayout(code);
    ASSERT_NE(layout, nullptr) << std::hex << code;
    GamePeerRecord record(code);
    for (const CiClientField &f : fields) {
        if (const auto *text = std::get_if<std::u16string>(&f)) {
            record.Wstr(*text, kCiCliNameChars);
        } else if (const auto *chunk = std::get_if<std::vector<uint8_t>>(&f)) {
            // A chunk travels as its length and then a block of fixed size, filled up with zeros.
            // The length alone tells how much is script, and a chunk must not be longer than
            // kCiCliChunkBytes.
            std::vector<uint8_t> room(kCiCliChunkBytes);
            std::copy(chunk->begin(), chunk->end(), room.begin());
            record.U32(uint32_t(chunk->size())).Bytes(room);
        } else {
            record.U32(std::get<uint32_t>(f));
        }
    }
    // Expected also for orders the client drops: an order that makes no sense at the moment is no
    // reason to close the connection.
    EXPECT_EQ(GamePeerDeliverRecord(layout, record.bytes), 1) << "the connection stays";
}

void CiClientChunk(const std::vector<uint8_t> &bytes) {
    // An empty vector sends length 0, which marks the end of the script and makes the client
    // create it.
    CiClientSend(0x106, {bytes});
}

// Script bytes (no group byte): the opcode, the scene, the time in ms, then
// the operands.
struct CiClientScript {
    // Starts with one zero byte ahead of the first command, so a script's size is one more than
    // the sum of its commands.
    std::vector<uint8_t> bytes{0};
    // Six bytes: the opcode, scene 1 and a 32-bit time in milliseconds.
    CiClientScript &Head(uint8_t opcode, uint32_t ms) { return U8(opcode).U8(1).U32(ms); }
    CiClientScript &U8(uint32_t v) {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    // The low byte goes first: 500 is written as F4 01. U8 keeps the lowest eight bits of what it
    // is given, so no mask is needed.
    CiClientScript &U16(uint32_t v) { return U8(v).U8(v >> 8); }
    CiClientScript &U32(uint32_t v) { return U16(v).U16(v >> 16); }
};

// A script of exactly 2,058 bytes in scene 1: an orbit key at 0 (distance
// 100, yaw 90 degrees, pitch 10), an overlay at 0.1 s, 252 overlay clears
// at 0.2 s and holds until 1 s and 2 s.
std::vector<uint8_t> CiClientLongScript() {
    // The sizes add up as 1 + 12 + 9 + 252 * 8 + 2 * 10 = 2058, so the script needs three chunks
    // of 1024, 1024 and 10 bytes. It has 1 + 1 + 252 + 2 = 256 commands. A changed command here
    // changes both numbers in the test that uses it.
    CiClientScript s;
    s.Head(23, 0).U16(100).U16(90).U8(10).U8(0);
    s.Head(12, 100).U16(500).U8(3);
    for (int i = 0; i < 252; ++i)
        s.Head(11, 200).U16(100);
    s.Head(1, 1000).U32(0);
    s.Head(1, 2000).U32(0);
    return s.bytes;
}

// A hold at 0 in scene 1.
const std::vector<uint8_t> kCiClientTiny = {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

// The number in the start line tells how the cinematic began: 1 for a collected script begun by
// message 0x105, 0 for the empty one begun by 0x103.
const std::vector<std::string> kCiClientBegin1 = {"map 1", "avatars begin", "ui start 1", "downloader 1"};
const std::vector<std::string> kCiClientEndNotify = {"map 0", "avatars end", "ui end", "downloader 0"};

// The starting values are ones no test camera produces, so a field the client leaves alone can be
// told from one it writes. The flags start with all 16 low bits set, which shows that even a call
// without a cinematic writes them.
struct CiClientFrame {
    float position[3] = {-1.0f, -2.0f, -3.0f};
    float lookAt[3] = {-4.0f, -5.0f, -6.0f};
    float fov = 0.6f;
    uint32_t flags = 0xFFFF;
};

// One frame of the game view: time moves on by the given seconds, and the client may replace the
// camera passed in. A fresh frame is used per call, so nothing carries over from the last one.
CiClientFrame CiClientStep(float seconds) {
    CiClientFrame f;
    CiCliUpdateCamera(f.position, f.lookAt, seconds, &f.fov, &f.flags);
    return f;
}

// The game camera the fake view gives, as a position.
void CiClientStartCamera(float out[3]) {
    const CiCliOrbit &o = CiFake().startOrbit;
    const CiCliPoint &l = CiFake().startLook;
    // Turns the orbit into a point around the look-at point. The height is subtracted, so a
    // positive pitch puts the camera below it: 100 units at 10 degrees around a height of 30 gives
    // 30 - 17.36 = 12.64.
    out[0] = l.x + o.distance * std::cos(o.pitch) * std::cos(o.yaw);
    out[1] = l.y + o.distance * std::cos(o.pitch) * std::sin(o.yaw);
    out[2] = l.z - o.distance * std::sin(o.pitch);
}

TEST(CiCliWire, EveryServerMessageReachesItsOwnHandlerInItsShape) {
    CiClientScope scope;
    uint32_t count = 0;
    const GamePeerCharEntry *table = GamePeerCinematicTable(&count);
    // One entry for each of the server codes 0x100 to 0x107. A message added to the table makes
    // this fail first.
    ASSERT_EQ(count, 8u);
    GamePeerExpectEachMessageReachesItsHandler(table, count, GamePeerCinematicLayout, CiCliMsgSetProbeForTest);
    CiCliReset();
}

TEST(CiCliWire, TheSkipRequestGoesOutAsClientMessage105) {
    CiClientScope scope;
    CiCliClientWorld realSend = kCiClientFakeWorld;
    // Only the skip request is real here; the other callbacks stay those of the fake, so the trace
    // and the script creation work as in the other tests.
    realSend.sendSkip = nullptr;  // null keeps the real one
    CiCliSetWorldForTest(&realSend);
    const GamePeerLayout skip(GamePeerCinematicSkip().code, GamePeerCinematicSkip().notation);
    std::vector<uint8_t> plain;
    std::string why;
    ASSERT_TRUE(GamePeerCollectSends(
        kCharMsgProtocol,
        [](MsgConn *conn) {
            CharMsgSetConnForTest(conn);
            // Three steps in one connection: a request with nothing running, an empty cinematic
            // begun by 0x103, and a second request. Finding exactly one record afterwards proves
            // that the first was held back.
            CiCliRequestSkip();  // nothing runs: nothing goes out
            CiCliOnMsg103(0);
            CiCliRequestSkip();
            // The connection belongs to the helper, so the client lets go of it before this
            // callback returns.
            CharMsgSetConnForTest(nullptr);
        },
        &plain, &why))
        << why;
    std::vector<GamePeerSent> sent;
    ASSERT_TRUE(GamePeerSplitSends(
        plain, 105, [&](uint32_t code) { return code == 105 ? &skip : nullptr; }, &sent, &why))
        << why;
    ASSERT_EQ(sent.size(), 1u);
    // The request has no fields; the record is its code alone.
    EXPECT_EQ(sent[0].record, GamePeerRecord(105).bytes);
    CiCliReset();
}

TEST(CiCliFlow, ChunkedScriptBeginsPlaysAndEndsAfterItsLastEvent) {
    CiClientScope scope;
    const std::vector<uint8_t> script = CiClientLongScript();
    ASSERT_EQ(script.size(), 2058u);
    // The script is cut without regard to its commands, so the client has to join the chunks
    // before decoding.
    CiClientChunk({script.begin(), script.begin() + 1024});
    CiClientChunk({script.begin() + 1024, script.begin() + 2048});
    CiClientChunk({script.begin() + 2048, script.end()});
    EXPECT_EQ(CiCliIsCinematicActive(), 0u) << "no cinematic before the empty chunk";
    // The empty chunk makes the script active, but it has not begun: no mode is switched and no
    // start message is posted until 0x105.
    CiClientChunk({});
    ASSERT_EQ(CiCliIsCinematicActive(), 1u);
    ASSERT_EQ(g_ciClientScripts.size(), 1u);
    EXPECT_EQ(g_ciClientScripts[0], script);
    EXPECT_EQ(CiCliFindContext()->script->commands.size(), 256u) << "the whole script decoded";
    EXPECT_EQ(scope.Take(), std::vector<std::string>{"script 2058"});

    // Ties an actor key of the script to an agent in the game. This is accepted as soon as the
    // script is loaded, before it begins.
    CiClientSend(0x104, {0x7001u, 0x1234u, std::u16string(u"Hero")});
    EXPECT_EQ(CiCliFindContext()->script->actors.at(0x7001).agentId, 0x1234u);
    // A signal at the same stage is dropped without a trace; the same message after the begin goes
    // through to the UI.
    CiClientSend(0x101, {1u, 2u});
    EXPECT_TRUE(scope.Take().empty()) << "no signal before the cinematic begins";

    CiClientSend(0x105);
    EXPECT_EQ(scope.Take(), kCiClientBegin1);
    EXPECT_EQ(CiFake().calls.at(1), "group-fade 0 0 1") << "the sound groups' levels are saved and set";
    CiClientSend(0x101, {0x81u, 0x7Fu});
    EXPECT_EQ(scope.Take(), std::vector<std::string>{"ui signal 81 7f"});

    // Picks scene 1, the scene all commands of this script belong to.
    CiClientSend(0x102, {1u});
    // Half a frame first, so that the later steps of 0.1 s fall between the event times and a
    // rounding error in the sum cannot decide a check.
    CiClientFrame f = CiClientStep(0.05f);
    // The orbit key at 0: 100 units at yaw 90 and pitch 10 degrees around
    // the game camera's look-at point.
    const float pitch = 10.0f * 0.017453292f;
    // At yaw 90 degrees the whole horizontal distance lies along the second axis: x stays at 10, y
    // is 20 + 98.48 = 118.48 and z is 30 - 17.36 = 12.64.
    EXPECT_NEAR(f.position[0], 10.0f, 1e-3f);
    EXPECT_NEAR(f.position[1], 20.0f + 100.0f * std::cos(pitch), 1e-3f);
    EXPECT_NEAR(f.position[2], 30.0f - 100.0f * std::sin(pitch), 1e-3f);
    EXPECT_FLOAT_EQ(f.lookAt[0], 10.0f);
    // 75 degrees in radians, in place of the 0.6 the view passed in.
    EXPECT_FLOAT_EQ(f.fov, 1.3089969f);
    // Bit 0 of the flags is set only in the frame that ends the cinematic.
    EXPECT_EQ(f.flags & 1, 0u);

    // A finish is not an abort: the script plays on to its last event, here the hold at 2 s.
    CiClientSend(0x107);
    for (int i = 0; i < 18; ++i) {
        f = CiClientStep(0.1f);  // up to 1.85 s: the hold at 2 s still waits
        ASSERT_EQ(f.flags & 1, 0u) << "frame " << i;
    }
    EXPECT_EQ(CiCliIsCinematicActive(), 1u) << "a finish waits for the last event";
    EXPECT_TRUE(scope.Take().empty());
    // These two steps reach 1.95 s and then 2.05 s. The second passes the hold, and its frame is
    // the one checked below.
    f = CiClientStep(0.1f);
    f = CiClientStep(0.1f);
    EXPECT_EQ(f.flags & 1, 1u) << "the frame that ends it says so";
    EXPECT_EQ(CiCliIsCinematicActive(), 0u);
    EXPECT_EQ(scope.Take(), kCiClientEndNotify);
}

TEST(CiCliFlow, QuickStartsAndNewScriptsEndWhatRuns) {
    // One row is a list of messages with their fields, the trace expected from all of them
    // together and whether a cinematic is active at the end.
    struct Case {
        const char *what;
        std::vector<std::pair<uint32_t, std::vector<CiClientField>>> script;
        std::vector<std::string> trace;
        uint32_t active;
    };
    // A single hold of 11 bytes, which gives the "script 11" line. Rows with "script 0" come from
    // 0x103 or from an empty chunk with nothing collected.
    const std::vector<uint8_t> &tiny = kCiClientTiny;
    const Case cases[] = {
        {"0x103 with flag 0 begins at once without the quick-start message",
         {{0x103, {0u}}},
         {"script 0", "map 1", "avatars begin", "ui start 0", "downloader 1"},
         1},
        {"0x103 with a flag posts the quick start after the start",
         {{0x103, {5u}}},
         {"script 0", "map 1", "avatars begin", "ui start 0", "downloader 1", "ui quick-start"},
         1},
        {"a chunk during playback ends the running cinematic first",
         {{0x103, {0u}}, {0x106, {tiny}}},
         {"script 0", "map 1", "avatars begin", "ui start 0", "downloader 1", "map 0", "avatars end", "ui end",
          "downloader 0"},
         0},
        {"0x103 during playback ends it and starts the empty one",
         {{0x103, {0u}}, {0x103, {1u}}},
         {"script 0", "map 1", "avatars begin", "ui start 0", "downloader 1", "map 0", "avatars end", "ui end",
          "downloader 0", "script 0", "map 1", "avatars begin", "ui start 0", "downloader 1", "ui quick-start"},
         1},
        {"a script that never began ends without switching modes it never set",
         {{0x106, {tiny}}, {0x106, {std::vector<uint8_t>{}}}, {0x106, {tiny}}},
         {"script 11", "ui end"},
         0},
        {"a second begin is dropped",
         {{0x106, {std::vector<uint8_t>{}}}, {0x105, {}}, {0x105, {}}},
         {"script 0", "map 1", "avatars begin", "ui start 1", "downloader 1"},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new scope for each row, so a cinematic left running by one row cannot end in the trace
        // of the next.
        CiClientScope scope;
        LogCapture log;
        for (const auto &[code, fields] : c.script)
            CiClientSend(code, fields);
        EXPECT_EQ(scope.Take(), c.trace);
        EXPECT_EQ(CiCliIsCinematicActive(), c.active);
        // Three of the rows show the end sequence, but others leave a cinematic active; it is
        // ended here, after the trace has been taken.
        CiCliReset();
    }
}

TEST(CiCliFlow, AbortEndsOnTheNextFrameAtTheGameCamera) {
    CiClientScope scope;
    CiClientScript s;
    s.Head(23, 0).U16(100).U16(90).U8(10).U8(0);
    // The hold lies at 5 s, far beyond the 0.2 s this test plays, so only the abort can end the
    // cinematic.
    s.Head(1, 5000).U32(0);
    CiClientChunk(s.bytes);
    CiClientChunk({});
    CiClientSend(0x105);
    CiClientSend(0x102, {1u});
    CiClientFrame f = CiClientStep(0.1f);
    // First proof that the script's camera is in use, so that the return to the game camera below
    // means something.
    EXPECT_NEAR(f.position[2], 30.0f - 100.0f * std::sin(10.0f * 0.017453292f), 1e-3f);
    // Drops the lines of the begin, which other tests check.
    scope.Take();
    // An abort does not wait for remaining events as 0x107 does, but it still takes effect in the
    // camera update, not in the message handler.
    CiClientSend(0x100);
    EXPECT_EQ(CiCliIsCinematicActive(), 1u) << "it ends on the next frame";
    f = CiClientStep(0.1f);
    EXPECT_EQ(f.flags & 1, 1u);
    float start[3];
    // The ending frame already shows the game camera, so the view does not jump one frame later.
    CiClientStartCamera(start);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(f.position[i], start[i], 1e-3f) << i;
    EXPECT_EQ(scope.Take(), kCiClientEndNotify);
    EXPECT_EQ(CiCliIsCinematicActive(), 0u);
}

TEST(CiCliFlow, ResetEndsQuietlyAndForgetsChunksAndTheAgent) {
    CiClientScope scope;
    // Starts as 7 so that the 0 written by the create call can be seen.
    uint32_t data = 7;
    const AgEventHandler handler = CiCliAgentCreate(41, 0, &data);
    EXPECT_EQ(data, 0u);
    EXPECT_EQ(CiCliGetCinematicAgent(), 41u);
    // Chunks collected so far go with a reset.
    CiClientChunk({1, 2, 3});
    // Clears both kinds of state set so far, the collected bytes and the agent's number.
    CiCliReset();
    EXPECT_EQ(CiCliFindContext()->scriptBuffer.count, 0u);
    EXPECT_EQ(CiCliGetCinematicAgent(), 0u);
    // The end mark now creates a script of zero bytes. Had the three earlier bytes survived the
    // reset, its size would be 3.
    CiClientChunk({});
    EXPECT_EQ(g_ciClientScripts.back().size(), 0u);
    scope.Take();
    // A running cinematic ends without the end message.
    CiCliReset();
    EXPECT_EQ(scope.Take(), (std::vector<std::string>{})) << "a loaded script that never began switched nothing";
    CiClientSend(0x103, {0u});
    scope.Take();
    CiCliReset();
    // The modes are switched back as at any other end, but the "ui end" line is missing: a reset
    // does not tell the UI.
    EXPECT_EQ(scope.Take(), (std::vector<std::string>{"map 0", "avatars end", "downloader 0"}));
    EXPECT_EQ(CiCliIsCinematicActive(), 0u);

    // The agent's events: created names it, removed forgets it, others pass.
    const AgEventFields created{kAgEventCreated, 42, 5, 0, 0, 0, 0, 0};
    // An event of another kind for the same agent; the number must be the same after it.
    const AgEventFields moved{kAgEventMoveArrived, 42, 5, 0, 0, 0, 0, 9};
    const AgEventFields removed{kAgEventRemoved, 42, 5, 0, 0, 0, 0, 0};
    // The handler returned by the create call works without that agent still being set: the reset
    // has cleared 41, and the event names 42.
    handler(&created);
    handler(&moved);
    EXPECT_EQ(CiCliGetCinematicAgent(), 42u);
    handler(&removed);
    EXPECT_EQ(CiCliGetCinematicAgent(), 0u);
    LogCapture log;
    CiCliAgentCreate(43, 1, &data);
    EXPECT_EQ(CiCliGetCinematicAgent(), 43u) << "an unknown flag keeps the agent";
    EXPECT_NE(log.Take().find("cinematic agent 43 with flag 1"), std::string::npos);
}

TEST(CiCliHostile, OrdersWithoutARunningCinematicAreLoggedAndDropped) {
    CiClientScope scope;
    LogCapture log;
    // Each order shows its line (one position logs them all).
    CiClientSend(0x102, {1u});
    // The logger limits how often one position in the code may write, and these handlers share a
    // position. Without forgetting that count, only the first handler's line would appear.
    log.ForgetRated();
    CiClientSend(0x104, {1u, 2u, std::u16string(u"Nobody")});
    log.ForgetRated();
    CiClientSend(0x105);
    log.ForgetRated();
    CiClientSend(0x107);
    // The last three, abort, signal and skip, are checked for having no effect; no log line is
    // asked of them.
    CiClientSend(0x100);
    CiClientSend(0x101, {1u, 2u});
    CiCliRequestSkip();
    CiClientFrame f = CiClientStep(0.1f);
    // Written as 0 in place of the 0xFFFF passed in, although the camera itself is left alone.
    EXPECT_EQ(f.flags, 0u);
    EXPECT_EQ(f.position[0], -1.0f) << "the view's camera untouched";
    EXPECT_TRUE(scope.Take().empty());
    EXPECT_EQ(CiCliIsCinematicActive(), 0u);
    const std::string lines = log.Take();
    for (const char *handler : {"CiCliOnMsg102", "CiCliOnMsg104", "CiCliOnMsg105", "CiCliOnMsg107"})
        EXPECT_NE(lines.find(std::string(handler) + " without a running cinematic"), std::string::npos) << handler;

    // A scene the script lacks.
    CiClientSend(0x103, {0u});
    CiClientSend(0x102, {9u});
    // The empty script begun by 0x103 has no scenes, so any scene number is out of range and is
    // refused with this line.
    EXPECT_NE(log.Take().find("scene 9 of a script with 0"), std::string::npos);
    CiCliReset();
}

TEST(CiCliHostile, AScriptPastItsBoundIsDroppedWhole) {
    CiClientScope scope;
    LogCapture log;
    const std::vector<uint8_t> chunk(kCiCliChunkBytes, 0x55);
    // Calls the handler directly with full chunks until the buffer holds exactly the bound. The
    // bound itself is still accepted; the single byte after the loop is what goes over.
    for (uint32_t i = 0; i < kCiCliMaxScriptBytes / kCiCliChunkBytes; ++i)
        CiCliOnMsg106(kCiCliChunkBytes, chunk.data());
    EXPECT_EQ(CiCliFindContext()->scriptBuffer.count, kCiCliMaxScriptBytes);
    CiCliOnMsg106(1, chunk.data());
    EXPECT_NE(log.Take().find("past 4194304 bytes"), std::string::npos);
    EXPECT_EQ(CiCliFindContext()->scriptBuffer.count, 0u) << "the memory goes at once";
    // What follows of the dropped script is ignored too. If collecting started again here, the
    // tail would be taken for a script of its own.
    CiCliOnMsg106(kCiCliChunkBytes, chunk.data());  // the rest of that script
    // The end mark closes the dropped script without creating anything, and only then does the
    // client collect again.
    CiCliOnMsg106(0, nullptr);
    EXPECT_EQ(CiCliIsCinematicActive(), 0u);
    EXPECT_TRUE(g_ciClientScripts.empty());
    // The next script is collected as ever.
    CiClientChunk({0});
    CiClientChunk({});
    EXPECT_EQ(g_ciClientScripts.size(), 1u);
    CiCliReset();
}

TEST(CiCliHostile, AnUnusableCameraLeavesTheGameCameraAndSaysSoOnce) {
    CiClientScope scope;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // The tiny script holds no camera key, so the camera comes from the game's look-at point, and
    // an infinite coordinate there makes it unusable.
    CiFake().startLook = CiCliPoint{kInf, 0.0f, 0.0f};
    CiClientChunk(kCiClientTiny);
    CiClientChunk({});
    CiClientSend(0x105);
    CiClientSend(0x102, {1u});
    // Capturing starts after the scene is chosen, so the log holds only what the three frames
    // write.
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        const CiClientFrame f = CiClientStep(0.1f);
        // The values are those CiClientFrame starts with: position, look-at point and field of
        // view go back to the view as they came.
        EXPECT_EQ(f.position[0], -1.0f);
        EXPECT_EQ(f.lookAt[2], -6.0f);
        EXPECT_EQ(f.fov, 0.6f);
    }
    const std::string lines = log.Take();
    const size_t first = lines.find("Cinematic camera unusable (map #77)");
    ASSERT_NE(first, std::string::npos);
    // Three frames fail in the same way, but a second line would mean one per frame for as long as
    // the cinematic runs.
    EXPECT_EQ(lines.find("Cinematic camera unusable", first + 1), std::string::npos) << "once per cinematic";
    CiCliReset();
}

// The loopback world's cinematic as its game server sends it: the script
// the client collects is the one written, it begins at once, keeps the
// game camera, shows its subtitle for its seconds and ends on its own once
// its hold has passed.
TEST(CiCliFlow, TheWorldsCinematicShowsItsSubtitleAndEndsAfterItsHold) {
    CiClientScope scope;
    const WorldGameCinematic &c = WorldGamePlanGet().cinematic;
    for (const MsgPeerBytes &record : WorldGameCinematicRecords(c)) {
        ASSERT_GE(record.size(), 4u);
        // The code is in the record's first two bytes, low byte first. The size check above comes
        // first so that these reads stay inside the record.
        const uint32_t code = uint32_t(record[0]) | uint32_t(record[1]) << 8;
        const GamePeerLayout *layout = GamePeerCinematicLayout(code);
        ASSERT_NE(layout, nullptr) << std::hex << code;
        EXPECT_EQ(GamePeerDeliverRecord(layout, record), 1) << "the connection stays";
    }
    ASSERT_EQ(g_ciClientScripts.size(), 1u);
    EXPECT_EQ(g_ciClientScripts[0], WorldGameCinematicScript(c));
    ASSERT_EQ(CiCliIsCinematicActive(), 1u);
    std::vector<std::string> begun = {"script " + std::to_string(g_ciClientScripts[0].size())};
    // The script line followed by the ordinary begin sequence shows that the records carry the
    // begin message as well, so the test sends none of its own.
    begun.insert(begun.end(), kCiClientBegin1.begin(), kCiClientBegin1.end());
    EXPECT_EQ(scope.Take(), begun);
    ASSERT_EQ(CiCliFindContext()->script->commands.size(), 2u) << "the subtitle and the hold decoded";

    // Cleared so that a subtitle found below must come from the frames played here and not from
    // loading the script.
    CiFake().calls.clear();
    CiClientFrame f = CiClientStep(0.05f);
    float game[3];
    CiClientStartCamera(game);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(f.position[i], game[i], 1e-3f) << "the game camera stays";
    // The subtitle's time is given in seconds in the plan and in milliseconds to the fake, hence
    // the factor of 1000.
    const std::string subtitle = "subtitle " + CiFakeText(WorldGameText(c.subtitle).c_str()) + " " +
                                 std::to_string(c.subtitleSeconds * 1000);
    EXPECT_NE(std::find(CiFake().calls.begin(), CiFake().calls.end(), subtitle), CiFake().calls.end())
        << "the subtitle with its time";
    // The first step was 0.05 s, so with a hold of 3000 ms the loop's 29 steps reach 2.95 s and
    // the step after it 3.05 s. This relies on a hold that is a multiple of 100 ms.
    const uint32_t frames = c.holdMs / 100;
    for (uint32_t i = 1; i < frames; ++i)
        ASSERT_EQ(CiClientStep(0.1f).flags & 1, 0u) << "frame " << i << ": the hold still waits";
    CiClientStep(0.1f);
    EXPECT_EQ(CiCliIsCinematicActive(), 0u) << "ended after the hold";
    EXPECT_EQ(scope.Take(), kCiClientEndNotify);
}

}  // namespace
}  // namespace ci_client_test
