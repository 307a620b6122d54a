// The message-unit convention against the loopback peer's own codec: the
// peer encodes server messages from the layout notation and decodes what
// the client sends; the client decodes with the unit's layouts, its stubs
// read the records with the unit's view, and its sends build records with
// the unit's builder.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Client/Char/ChCliApi.h"
#include "GamePeerCodec.h"
#include "MsgPeer.h"
#include "Platform/PlatApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// The channel, the peer and the client must all be given this same protocol number, or the client
// would not find the layouts registered below.
constexpr uint32_t kCharMsgTestProto = 0x2C;

// Layouts in the unit's vocabulary, shaped like the character table's.
constexpr MsgFieldDesc kEmpty[] = {1};
// The first entry of a layout is the message code, and each later one describes a field in record
// order.
constexpr MsgFieldDesc kNamed[] = {2,          CharMsgWstr(32), kCharMsgInt32, kCharMsgInt32, kCharMsgInt32,
                                   kCharMsgInt32, kCharMsgInt32,  kCharMsgInt32};
// An array takes two entries, its count with the maximum and then its data. In the record it has
// room for 16 elements whatever the count, so the last field stays at byte 76: 4 for the code, 4
// for the first field, 4 for the count and 64 for the data.
constexpr MsgFieldDesc kArrayThen[] = {3, kCharMsgU32, CharMsgCount4(16), kCharMsgData, kCharMsgInt16};
// The fields after the group entry repeat as a unit, up to 32 times. Unlike an array, a group has
// no fixed room: the record ends after the last repetition.
constexpr MsgFieldDesc kGrouped[] = {4,           kCharMsgInt8,  CharMsgGroup(32), kCharMsgInt16,
                                     kCharMsgInt8, kCharMsgInt32, kCharMsgInt32,    kCharMsgInt8};
constexpr MsgFieldDesc kShared16[] = {5, CharMsgCount4(16), kCharMsgData};
constexpr MsgFieldDesc kShared8[] = {6, CharMsgCount4(8), kCharMsgData};
// A pair of 32-bit values followed by an int16 is read as one map point with its plane.
constexpr MsgFieldDesc kPoint[] = {7, kCharMsgU32, kCharMsg2x32, kCharMsgInt16};
// Sends.
constexpr MsgFieldDesc kSendEmpty[] = {20};
constexpr MsgFieldDesc kSendArrays[] = {16, kCharMsgU32, CharMsgCount4(16), kCharMsgData, CharMsgCount4(16),
                                        kCharMsgData};
constexpr MsgFieldDesc kSendNamed[] = {21, CharMsgWstr(8), kCharMsgInt8, kCharMsg3x32};

static_assert(CharMsgFixedBytes(kEmpty) == 4);
// 4 for the code, 32 * 2 for the string and 6 * 4 for the values make 92.
static_assert(CharMsgFixedBytes(kNamed) == 92, "the string takes bytes 4-67, the values 68-91");
// 4 for the code, 4 for the number and twice 4 + 16 * 4 for the arrays make 144.
static_assert(CharMsgFixedBytes(kSendArrays) == 144);
// 12 bytes hold the code, the first field and the count; each of the 32 repetitions is five words,
// as an int8 or int16 also fills a whole word in a record.
static_assert(CharMsgRecordBytes(kGrouped, 8) == 12 + 32 * 20);

// What the stubs saw, one line a message (stubs run on the socket thread).
std::mutex g_seenLock;
// Written on the socket thread and read by the test, so each access holds g_seenLock.
std::vector<std::string> g_seen;

void Saw(std::string line) {
    std::lock_guard<std::mutex> l(g_seenLock);
    g_seen.push_back(std::move(line));
}

// Keeps the low byte of each character, which suffices for the plain ASCII these tests send.
std::string Narrow(const char16_t *s) {
    std::string out;
    for (; *s; ++s)
        out.push_back(char(*s));
    return out;
}

// Taking the layout as an array reference supplies its length at compile time. The view is bounded
// by the largest record the layout allows, for kGrouped 652 bytes even when fewer repetitions
// arrived.
template <uint32_t N>
CharMsgRecord ViewOf(const void *record, const MsgFieldDesc (&layout)[N]) {
    return CharMsgRecord(record, CharMsgRecordBytes(layout, N));
}

int StubEmpty(const void *record, void *) {
    // Nothing has been read from the view yet, so the 4 bytes left are the code itself.
    Saw("empty " + std::to_string(ViewOf(record, kEmpty).Left()));
    return 1;
}

int StubNamed(const void *record, void *) {
    CharMsgRecord r = ViewOf(record, kNamed);
    // A view starts at the message code, so a stub reads past that word before its first field.
    r.U32();
    // Reading the string moves the view over its full room of 32 characters, however short the
    // text is; otherwise the six values would be read from the wrong place.
    std::string line = "named " + Narrow(r.Wstr(32));
    for (int i = 0; i < 6; ++i)
        line += " " + std::to_string(int32_t(r.U32()));
    Saw(line);
    return 1;
}

int StubArrayThen(const void *record, void *) {
    CharMsgRecord r = ViewOf(record, kArrayThen);
    r.U32();
    const uint32_t first = r.U32();
    uint32_t count;
    // The call steps over the room for 16 elements and not just those present, which is why the
    // read after the loop finds the last field even when the count is 0.
    const uint32_t *elements = r.Array4(16, &count);
    std::string line = "array " + std::to_string(first) + " [";
    for (uint32_t i = 0; i < count; ++i)
        line += std::to_string(elements[i]) + ";";
    line += "] " + std::to_string(r.U32());
    Saw(line);
    return 1;
}

// One repetition of kGrouped as a handler sees it, with its narrow fields widened to words.
struct GroupEntry {
    uint32_t words[5];
};

int StubGrouped(const void *record, void *) {
    CharMsgRecord r = ViewOf(record, kGrouped);
    r.U32();
    const uint32_t head = r.U32();
    // The first function reads one repetition from the view into an entry; the second gets the
    // count and the finished entries together. It runs for a count of 0 too, which gives the line
    // "group 200 0:".
    CharMsgExpandGroup<GroupEntry>(
        r, [](CharMsgRecord &v, GroupEntry *e) { v.Words(5, e->words); },
        [&](uint32_t count, const GroupEntry *entries) {
            std::string line = "group " + std::to_string(head) + " " + std::to_string(count) + ":";
            for (uint32_t i = 0; i < count; ++i)
                for (uint32_t w : entries[i].words)
                    line += " " + std::to_string(w);
            Saw(line);
        });
    return 1;
}

// Codes 5 and 6 share one stub and one handler shape.
int StubShared(const void *record, void *) {
    // The code has to be known before the view is made, since the two layouts differ in size: 72
    // bytes for code 5 and 40 for code 6.
    const uint32_t code = CharMsgCode(record);
    CharMsgRecord r = code == 5 ? ViewOf(record, kShared16) : ViewOf(record, kShared8);
    r.U32();
    uint32_t count;
    // The room must be that of the layout in use. Asking for 16 elements of a code 6 record would
    // run past its room for 8.
    const uint32_t *elements = r.Array4(code == 5 ? 16 : 8, &count);
    std::string line = "shared";
    for (uint32_t i = 0; i < count; ++i)
        line += " " + std::to_string(elements[i]);
    Saw(line);
    return 1;
}

int StubPoint(const void *record, void *) {
    CharMsgRecord r = ViewOf(record, kPoint);
    r.U32();
    const uint32_t id = r.U32();
    // The point takes three words from the record, x, y and the plane; the trapezoid is not sent
    // and comes out as 0.
    const AgentPosition p = r.Point();
    Saw("point " + std::to_string(id) + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
        std::to_string(p.plane) + " " + std::to_string(p.trapezoid));
    return 1;
}

// The channel belongs to the process and not to a test, while the fixture is built anew for each
// test, so later calls must do nothing. The flag has no lock: call this from the test thread.
void RegisterOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
#define LAYOUT(l, stub) {l, uint32_t(std::size(l)), stub}
    // The tables are static so that they outlive this call, as messages are decoded by them long
    // after it.
    static const MsgLayout recv[] = {LAYOUT(kEmpty, StubEmpty),       LAYOUT(kNamed, StubNamed),
                                     LAYOUT(kArrayThen, StubArrayThen), LAYOUT(kGrouped, StubGrouped),
                                     LAYOUT(kShared16, StubShared),   LAYOUT(kShared8, StubShared),
                                     LAYOUT(kPoint, StubPoint)};
    // The client does not receive these, so they have no stub.
    static const MsgLayout send[] = {LAYOUT(kSendEmpty, nullptr), LAYOUT(kSendArrays, nullptr),
                                     LAYOUT(kSendNamed, nullptr)};
#undef LAYOUT
    // The send table comes first and the receive table second; both have the same type, so the
    // compiler would not notice a swap.
    MsgChannelRegister(kCharMsgTestProto, 0, send, uint32_t(std::size(send)), recv, uint32_t(std::size(recv)));
}

// The peer's notation of the same messages.
const GamePeerLayout kPeerEmpty(1, "");
// Written out separately from the client's tables, so a mistake in one of them shows as a mismatch
// instead of being repeated on both sides.
const GamePeerLayout kPeerNamed(2, "wstr<32, int32, int32, int32, int32, int32, int32");
const GamePeerLayout kPeerArrayThen(3, "u32, count<=16(x4), data, int16");
const GamePeerLayout kPeerGrouped(4, "int8, group<=32, int16, int8, int32, int32, int8");
const GamePeerLayout kPeerShared16(5, "count<=16(x4), data");
const GamePeerLayout kPeerShared8(6, "count<=8(x4), data");
const GamePeerLayout kPeerPoint(7, "u32, 2x32, int16");
const GamePeerLayout kPeerSendEmpty(20, "");
const GamePeerLayout kPeerSendArrays(16, "u32, count<=16(x4), data, count<=16(x4), data");
const GamePeerLayout kPeerSendNamed(21, "wstr<8, int8, 3x32");

// Registers the layouts and empties the list of seen lines before each test, as the list is shared
// by the tests of this fixture.
struct CharMsgLoopback : testing::Test {
    CharMsgLoopback() {
        RegisterOnce();
        std::lock_guard<std::mutex> l(g_seenLock);
        g_seen.clear();
    }
    // Stops the socket workers and waits for them without a limit, so a late stub cannot add a
    // line to the next test's list.
    ~CharMsgLoopback() override { ExeIoStopWorkers(kPlatInfinite); }
};

// Makes n consecutive numbers: Seq(16, 100) is 100 to 115. Distinct elements let a shifted or
// swapped array show.
std::vector<uint32_t> Seq(uint32_t n, uint32_t from) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < n; ++i)
        v.push_back(from + i);
    return v;
}

TEST_F(CharMsgLoopback, ServerRecordsReachStubsInTheirLayoutShape) {
    // 31 characters and the closing 0 exactly fill a room of 32.
    const std::u16string name31 = std::u16string(31, u'x');
    // The order of the rows matters: they are sent in this order over one connection and the lines
    // seen are compared by index.
    struct Case {
        const char *what;
        const GamePeerLayout *layout;
        std::vector<uint8_t> record;
        std::string seen;
    } cases[] = {
        {"no fields", &kPeerEmpty, GamePeerRecord(1).bytes, "empty 4"},
        {"a string of N - 1 characters", &kPeerNamed,
         GamePeerRecord(2).Wstr(name31, 32).U32(1).U32(2).U32(3).U32(4).U32(5).U32(uint32_t(-6)).bytes,
         "named " + std::string(31, 'x') + " 1 2 3 4 5 -6"},
        {"an empty array keeps the field behind it in place", &kPeerArrayThen,
         GamePeerRecord(3).U32(9).Array4({}, 16).U32(0xBEEF).bytes, "array 9 [] 48879"},
        {"a full array", &kPeerArrayThen, GamePeerRecord(3).U32(9).Array4(Seq(16, 100), 16).U32(7).bytes,
         "array 9 [100;101;102;103;104;105;106;107;108;109;110;111;112;113;114;115;] 7"},
        {"a group of 0 ends with its count", &kPeerGrouped, GamePeerRecord(4).U32(200).U32(0).bytes, "group 200 0:"},
        {"a group's repetitions become handler records", &kPeerGrouped,
         GamePeerRecord(4).U32(1).U32(2).U32(0xFFFF).U32(0xFF).U32(7).U32(8).U32(9).U32(1).U32(2).U32(3).U32(4).U32(5)
             .bytes,
         "group 1 2: 65535 255 7 8 9 1 2 3 4 5"},
        {"shared stub, long form", &kPeerShared16, GamePeerRecord(5).Array4({1, 2, 3}, 16).bytes, "shared 1 2 3"},
        {"shared stub, short form", &kPeerShared8, GamePeerRecord(6).Array4({4, 5}, 8).bytes, "shared 4 5"},
        {"a map point widens its plane", &kPeerPoint, GamePeerRecord(7).U32(3).F32(1.5f).F32(-2.0f).U32(0x1234).bytes,
         "point 3 1.500000 -2.000000 4660 0"},
    };
    MsgPeer peer(kCharMsgTestProto);
    ASSERT_NE(peer.Port(), 0);
    std::vector<MsgPeerStep> script;
    std::vector<std::string> expected;
    for (const Case &c : cases) {
        std::string why;
        // An empty result is the encoder's refusal, with the reason in why.
        const std::vector<uint8_t> wire = c.layout->Encode(c.record, &why);
        ASSERT_FALSE(wire.empty()) << c.what << ": " << why;
        // The peer reads its own bytes back into the record it started from.
        std::vector<uint8_t> back;
        size_t used = 0;
        ASSERT_TRUE(c.layout->Decode(wire.data(), wire.size(), &used, &back, &why)) << c.what << ": " << why;
        EXPECT_EQ(back, c.record) << c.what;
        EXPECT_EQ(used, wire.size()) << c.what;
        script.push_back(MsgPeerSendBytes(wire));
        expected.push_back(c.seen);
    }
    script.push_back(MsgPeerDrain());
    peer.Run(script);
    MsgPeerClient client(kCharMsgTestProto);
    ASSERT_TRUE(client.Connect(peer.Address()));
    // The stubs run on another thread, so the test waits for the number of lines. If a message is
    // refused the number is not reached and the wait fails.
    ASSERT_TRUE(client.WaitFor([&] {
        std::lock_guard<std::mutex> l(g_seenLock);
        return g_seen.size() == expected.size();
    }));
    {
        std::lock_guard<std::mutex> l(g_seenLock);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(g_seen[i], expected[i]) << cases[i].what;
    }
    client.Close();
    ASSERT_TRUE(peer.Wait(10000));
    EXPECT_TRUE(peer.Ok()) << peer.Error();
}

TEST_F(CharMsgLoopback, AStringAtItsRoomMakesTheMessageUndecodable) {
    const std::vector<uint8_t> full = GamePeerRecord(2).Wstr(std::u16string(32, u'y'), 32).U32(1).U32(2).U32(3)
                                          .U32(4).U32(5).U32(6).bytes;
    std::string why;
    EXPECT_TRUE(kPeerNamed.Encode(full, &why).empty()) << "the peer's own check refuses it";
    MsgPeer peer(kCharMsgTestProto);
    // The unchecked encoder puts the bad string on the wire all the same, so the refusal below is
    // the client's own.
    peer.Run({MsgPeerSendBytes(kPeerNamed.EncodeUnchecked(full)), MsgPeerDrain()});
    MsgPeerClient client(kCharMsgTestProto);
    ASSERT_TRUE(client.Connect(peer.Address()));
    ASSERT_TRUE(client.WaitFor([&] { return client.refused > 0; }));
    {
        std::lock_guard<std::mutex> l(g_seenLock);
        // The decoder refuses the message as a whole, so the stub does not see a string without
        // its closing 0.
        EXPECT_TRUE(g_seen.empty()) << "no stub ran";
    }
    client.Close();
    ASSERT_TRUE(peer.Wait(10000));
}

TEST_F(CharMsgLoopback, SendsBuildFullRecordsThePeerDecodes) {
    MsgPeer peer(kCharMsgTestProto);
    peer.Run({MsgPeerDrain()});
    MsgPeerClient client(kCharMsgTestProto);
    ASSERT_TRUE(client.Connect(peer.Address()));
    // The keys must be in place before anything is sent.
    ASSERT_TRUE(client.WaitFor([&] { return !client.keyCodes.empty(); }));
    const std::vector<uint32_t> seventeen = Seq(17, 1);
    client.With([&](MsgConn *conn) {
        CharMsgSetConnForTest(conn);
        // The builder's room comes from the layout at compile time and its argument is the code.
        // This message has no fields, so it is complete at 4 bytes.
        CharMsgBuilder<CharMsgFixedBytes(kSendEmpty)> empty(20);
        EXPECT_EQ(empty.Size(), 4u);
        CharMsgSend(empty);
        // A count above the maximum: cut where the code allows it, fatal
        // where it does not.
        CharMsgBuilder<CharMsgFixedBytes(kSendArrays)> arrays(16);
        arrays.U32(77);
        // The call returns how many elements it kept, here 16 of 17, so a sender can tell that the
        // rest was cut.
        EXPECT_EQ(arrays.Array(seventeen.data(), 17, 16, 4, CharMsgOver::kCut), 16u);
        // An array of 0 elements still takes its full room; without it the record would be short
        // of its layout and the send below would assert.
        arrays.Array(seventeen.data(), 0, 16, 4, CharMsgOver::kFatal);
        CharMsgSend(arrays);
        CharMsgBuilder<CharMsgFixedBytes(kSendArrays)> over(16);
        over.U32(1);
        // This record is never sent, and the check at the end of the test would notice its bytes
        // on the wire.
        EXPECT_ASSERTS(over.Array(seventeen.data(), 17, 16, 4, CharMsgOver::kFatal));
        // A long string is cut to N - 1 characters.
        CharMsgBuilder<CharMsgFixedBytes(kSendNamed)> named(21);
        // Of the 11 characters the first 7 stay, with the closing 0 as the eighth. 0x1FF does not
        // fit the int8 field, so 0xFF arrives.
        named.Wstr(u"abcdefghijk", 8).U32(0x1FF).U32(1).U32(2).U32(3);
        CharMsgSend(named);
        CharMsgBuilder<CharMsgFixedBytes(kSendNamed)> partial(21);
        // Only the code has been written, 4 bytes of the 36 the layout needs.
        EXPECT_ASSERTS(CharMsgSend(partial)) << "a record short of its layout";
        // The sends have to leave the buffer while the connection is still in hand, since it is
        // given up right after.
        MsgConnFlushPending(conn);
        // Cleared before DestroyConn below, so the unit is not left with a pointer to a destroyed
        // connection.
        CharMsgSetConnForTest(nullptr);
    });
    client.DestroyConn();
    client.Close();
    ASSERT_TRUE(peer.Wait(10000));
    ASSERT_TRUE(peer.Ok()) << peer.Error();
    const std::vector<uint8_t> &in = peer.PlainIn();
    // The position moves on by the bytes each decode used, so the three messages have to be read
    // in the order they were sent.
    size_t at = 0, used = 0;
    std::vector<uint8_t> record;
    std::string why;
    // The key record comes first: skip to the first message (code 20).
    while (at + 1 < in.size() && !((in[at] | (in[at + 1] & 0x7F) << 8) == 20))
        ++at;
    ASSERT_TRUE(kPeerSendEmpty.Decode(&in[at], in.size() - at, &used, &record, &why)) << why;
    EXPECT_EQ(record, GamePeerRecord(20).bytes);
    at += used;
    ASSERT_TRUE(kPeerSendArrays.Decode(&in[at], in.size() - at, &used, &record, &why)) << why;
    // The 17 elements arrive as 1 to 16, and the second array as a count of 0.
    EXPECT_EQ(record, GamePeerRecord(16).U32(77).Array4(Seq(16, 1), 16).Array4({}, 16).bytes);
    at += used;
    ASSERT_TRUE(kPeerSendNamed.Decode(&in[at], in.size() - at, &used, &record, &why)) << why;
    EXPECT_EQ(record, GamePeerRecord(21).Wstr(u"abcdefg", 8).U32(0xFF).U32(1).U32(2).U32(3).bytes)
        << "the string cut to 7 characters, the int8 to its low byte";
    at += used;
    // Reaching the end exactly shows that neither of the two records that asserted put anything on
    // the wire.
    EXPECT_EQ(at, in.size());
}

}  // namespace
