/*
 * Checks the message codec in both directions through a connection to a test peer. A table of rows
 * pairs a send record with its wire bytes and the record a handler should get back; the client's
 * own output, with the mark taken off its code word, is enciphered by the peer and delivered again
 * in many splits. Handlers append to one global list, which a test clears before it counts
 * records. The remaining tests cover refused input, misuse that asserts, record sizes and the
 * registration of channels.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "MsgPeer.h"
#include "MsgTestPeer.h"
#include "Net/Msg/MsgApi.h"
#include "TestSupport/TestSupport.h"
#include "MsgBytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes that step by 3 and wrap at 256, so a shifted or swapped byte shows: Seq(3, 0x10) is 10 13
// 16.
Bytes Seq(uint32_t n, uint8_t start) {
    Bytes out(n);
    for (uint32_t k = 0; k < n; ++k) out[k] = uint8_t(start + k * 3);
    return out;
}

constexpr uint32_t kProto = 0x21;

// One layout per code; the channel mirrors them (the same tables send and
// receive), so bytes the client sends can come back to it.
const MsgFieldDesc kEmpty[] = {1};
// These four types take 4, 4, 8 and 12 bytes, the same in the record and on the wire.
const MsgFieldDesc kWords[] = {2, MsgField(0, 0), MsgField(1, 0), MsgField(2, 0), MsgField(3, 0)};
// A descriptor written as a number has the type in its low byte and the size or count above it:
// 0x104 is a 1-byte integer, 0x204 a 2-byte one, 0x509 type 9 with 5 bytes.
const MsgFieldDesc kScalars[] = {3, 0x104, 0x204, MsgField(8, 4), MsgField(5, 3), 0x509};
// A count descriptor stands right before its array and gives the maximum and the element size as a
// shift: MsgField(11, 4, 2) allows 4 elements of 1 << 2 bytes, so 16 bytes of room.
const MsgFieldDesc kArrays[] = {4, MsgField(11, 4, 2), MsgField(6, 0), MsgField(7, 8, 1), MsgField(11, 3, 0),
                                MsgField(10, 0)};
// 0xB0C opens a group of at most 11 entries. The fields after it form one entry: a 2-byte integer,
// held as 4 bytes in the record, and a string with room for 4 units, 12 bytes together.
const MsgFieldDesc kGroup[] = {5, MsgField(0, 0), 0xB0C, 0x204, MsgField(7, 4, 1)};
const MsgFieldDesc kBurst[] = {6, MsgField(5, 398)};
const MsgFieldDesc kRefuse[] = {7, 0x104};

std::vector<Bytes> g_records;  // every record the handlers saw
int Keep(const void *record, void *) {
    uint32_t code;
    memcpy(&code, record, 4);
    // The channel's largest receive record (the group layout) bounds the copy.
    const auto *p = static_cast<const uint8_t *>(record);
    // Copies 156 bytes whatever the message, so what lies past a shorter record means nothing and
    // the tests compare just the expected start. A larger receive layout needs this number raised.
    g_records.emplace_back(p, p + 156);
    return 1;
}
// Returning 0 from a handler makes the connection stop receiving.
int Refuse(const void *, void *) { return 0; }

void RegisterOnce() {
    static bool done = false;
    // Registering a code twice asserts, and so does adding layouts to a held channel, so the
    // tables go in once per process.
    if (done) return;
    done = true;
    const MsgLayout send[] = {{kEmpty, 1, nullptr}, {kWords, 5, nullptr}, {kScalars, 6, nullptr},
                              {kArrays, 6, nullptr}, {kGroup, 5, nullptr}, {kBurst, 2, nullptr},
                              {kRefuse, 2, nullptr}};
    // kBurst has no receive entry: its record of 4 + 398 bytes would exceed what Keep copies.
    const MsgLayout recv[] = {{kEmpty, 1, Keep}, {kWords, 5, Keep}, {kScalars, 6, Keep},
                              {kArrays, 6, Keep}, {kGroup, 5, Keep}, {kRefuse, 2, Refuse}};
    MsgChannelRegister(kProto, 0, send, 7, recv, 6);
}

int Established(void *, uint32_t code) { return code == 0; }

// A client connection with its handshake already done: the constructor feeds it the peer's key
// reply and expects the established state, which the enciphered deliveries below build on.
struct Conn {
    MsgTestPeer peer;
    MsgConn *conn;
    Conn() {
        RegisterOnce();
        const uint8_t seed[20] = {9, 8, 7};
        uint32_t size;
        const void *params = MsgKeyExchangeParams(&size);
        conn = MsgConnCreate(peer.Socket(), kProto, Established, size, params, 20, seed);
        EXPECT_NE(conn, nullptr);
        const Bytes reply = peer.KeyReply();
        EXPECT_EQ(MsgConnReceive(conn, reply.data(), uint32_t(reply.size()), nullptr), 1);
        EXPECT_EQ(MsgConnGetState(conn), kMsgStateEstablished);
    }
    // This body runs before the peer member is destroyed, so the connection goes while the peer
    // that supplied its socket still exists.
    ~Conn() { MsgConnDestroy(conn, 0, 0); }
    Bytes SendAndCapture(const Bytes &record) {
        MsgConnSend(conn, uint32_t(record.size()), record.data());
        MsgConnFlushPending(conn);
        return peer.TakeReceived();
    }
    int Deliver(const Bytes &plain, size_t from, size_t to) {
        const Bytes part(plain.begin() + from, plain.begin() + to);
        // Each piece is enciphered right before it is handed over, so pieces pass the cipher in
        // the order the connection receives them.
        const Bytes c = peer.Encipher(part);
        return MsgConnReceive(conn, c.data(), uint32_t(c.size()), nullptr);
    }
};

struct Row {
    const char *name;
    Bytes record;    // send record
    Bytes wire;      // expected bytes on the wire
    Bytes received;  // expected start of the receive record
};

std::vector<Row> Rows() {
    std::vector<Row> rows;
    rows.push_back({"code only", MsgBytes().u32(1).b, MsgBytes().u16(0x8001).b, MsgBytes().u32(1).b});
    {
        Bytes w = MsgBytes().u32(0x11223344).u32(0x55667788).u32(1).u32(2).u32(3).u32(4).u32(0xFFFFFFFF).b;
        rows.push_back({"words", MsgBytes().u32(2).raw(w).b, MsgBytes().u16(0x8002).raw(w).b, MsgBytes().u32(2).raw(w).b});
    }
    {
        Bytes blob3 = Seq(3, 0x10), blob5 = Seq(5, 0x40);
        // In the record an integer fills 4 bytes whatever its width on the wire. The sender drops
        // the high bits, so 0xABCD1234 in the 2-byte field travels as 34 12 and comes back as
        // 0x1234.
        rows.push_back({"integers and blobs; 0x1FF in a 1-byte field is FF",
                        MsgBytes().u32(3).u32(0x1FF).u32(0xABCD1234).u32(0xDEADBEEF).raw(blob3).raw(blob5).b,
                        MsgBytes().u16(0x8003).u8(0xFF).u16(0x1234).u32(0xDEADBEEF).raw(blob3).raw(blob5).b,
                        MsgBytes().u32(3).u32(0xFF).u32(0x1234).u32(0xDEADBEEF).raw(blob3).raw(blob5).b});
    }
    {
        Bytes arr = Seq(16, 0x20), arr2 = Seq(3, 0x70);
        std::u16string text = u"Seven\u00e9!";  // max - 1 = 7 units
        // The record keeps full room, 47 bytes, with the text padded to 8 units. The wire carries
        // only what is used, each part after a 2-byte count: 2 + (2 + 16) + (2 + 14) + (2 + 3) =
        // 41 bytes.
        rows.push_back({"arrays at their maximum count and a string of max-1 units",
                        MsgBytes().u32(4).u32(4).raw(arr).str(text, 8).u32(3).raw(arr2).b,
                        MsgBytes().u16(0x8004).u16(4).raw(arr).wstr(text).u16(3).raw(arr2).b,
                        MsgBytes().u32(4).u32(4).raw(arr).str(text, 8).u32(3).raw(arr2).b});
    }
    {
        // A send record has room for all 11 entries even when the count is 0. Here 12 + 132 bytes
        // of record become 2 + 4 + 1 = 7 on the wire.
        const uint32_t room = 11 * (4 + 8);
        rows.push_back({"group of maximum 11 with count 0", MsgBytes().u32(5).u32(77).u32(0).fill(room, 0).b,
                        MsgBytes().u16(0x8005).u32(77).u8(0).b, MsgBytes().u32(5).u32(77).u32(0).b});
        MsgBytes rec, wire, got;
        // Two entries of 12 bytes and nine empty ones fill the group's 132 bytes; the wire holds
        // the two entries alone.
        rec.u32(5).u32(78).u32(2).u32(0x0102).str(u"abc", 4).u32(0x0304).str(u"xyz", 4).fill(9 * 12, 0);
        wire.u16(0x8005).u32(78).u8(2).u16(0x0102).wstr(u"abc").u16(0x0304).wstr(u"xyz");
        got.u32(5).u32(78).u32(2).u32(0x0102).str(u"abc", 4).u32(0x0304).str(u"xyz", 4);
        rows.push_back({"group of two entries", rec.b, wire.b, got.b});
        // The longest message of the layout: a split one is kept whole
        // until its last byte, so this bounds what the connection keeps.
        MsgBytes fullRec, fullWire, fullGot;
        fullRec.u32(5).u32(79).u32(11);
        fullWire.u16(0x8005).u32(79).u8(11);
        fullGot.u32(5).u32(79).u32(11);
        for (uint32_t k = 0; k < 11; ++k) {
            // Adding 7 keeps the third unit nonzero when k is 0. For k = 3 the units are 'd',
            // 0x0401 and 0x0307.
            const std::u16string text = {char16_t(u'a' + k), u'\u0401', char16_t(0x100 * k + 7)};
            fullRec.u32(0x4000 + k).str(text, 4);
            fullWire.u16(0x4000 + k).wstr(text);
            fullGot.u32(0x4000 + k).str(text, 4);
        }
        rows.push_back({"group at its maximum count with strings of max-1 units", fullRec.b, fullWire.b, fullGot.b});
    }
    return rows;
}

}  // namespace

TEST(MsgCodec, EncodesEveryFieldTypeAndDecodesAtEverySplit) {
    Conn c;
    MsgChannel *ch = MsgChannelAcquire(kProto, 0, nullptr);
    ASSERT_NE(ch, nullptr);
    // A fixed seed gives the same random splits on each run, so a failing one can be repeated.
    std::mt19937 rng(12);
    for (const Row &row : Rows()) {
        SCOPED_TRACE(row.name);
        Bytes wire = c.SendAndCapture(row.record);
        ASSERT_EQ(wire, row.wire);
        // The code word is little-endian, so bit 15 is in the second byte: 03 80 becomes 03 00.
        // Left set, the connection would refuse the message.
        wire[1] &= 0x7F;  // the server's code words carry no mark
        // The test peer's own codec reads and writes the same bytes.
        const MsgLayout *layout = MsgChannelRecvLayout(ch, row.record[0]);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(MsgPeerEncode(layout, row.record), wire);
        size_t used = 0;
        Bytes peerRecord;
        std::string why;
        ASSERT_EQ(MsgPeerDecode([&](uint32_t code) { return MsgChannelRecvLayout(ch, code); }, wire.data(),
                                wire.size(), &used, &peerRecord, &why), 1) << why;
        EXPECT_EQ(used, wire.size());
        EXPECT_EQ(Bytes(peerRecord.begin(), peerRecord.begin() + row.received.size()), row.received);
        // Whole, split at every byte, one byte at a time, random splits.
        std::vector<std::vector<size_t>> cuts = {{}};
        for (size_t k = 1; k < wire.size(); ++k) cuts.push_back({k});
        std::vector<size_t> each;
        for (size_t k = 1; k < wire.size(); ++k) each.push_back(k);
        cuts.push_back(each);
        for (int r = 0; r < 20; ++r) {
            std::vector<size_t> random;
            for (size_t k = 1; k < wire.size(); ++k)
                if (rng() % 3 == 0) random.push_back(k);
            cuts.push_back(random);
        }
        // One connection takes all the splits, so state left over from one message would spoil the
        // next.
        for (const auto &cut : cuts) {
            g_records.clear();
            size_t from = 0;
            for (size_t to : cut) {
                ASSERT_EQ(c.Deliver(wire, from, to), 1);
                from = to;
            }
            // The cuts leave out the end, so the last piece goes here; with no cuts it is the
            // whole message.
            ASSERT_EQ(c.Deliver(wire, from, wire.size()), 1);
            ASSERT_EQ(g_records.size(), 1u);
            const Bytes got(g_records[0].begin(), g_records[0].begin() + row.received.size());
            ASSERT_EQ(got, row.received) << "cuts " << cut.size();
        }
    }
    MsgChannelRelease(ch);
}

TEST(MsgCodec, TwoMessagesInOneDeliveryCallTwoHandlersInOrder) {
    Conn c;
    g_records.clear();
    // Code 1 has no fields, so code 3 follows at once: its three integers 5, 6 and 7, then 8 bytes
    // for the blobs of 3 and 5.
    const Bytes wire = MsgBytes().u16(1).u16(3).u8(5).u16(6).u32(7).fill(8, 1).b;
    ASSERT_EQ(c.Deliver(wire, 0, wire.size()), 1);
    ASSERT_EQ(g_records.size(), 2u);
    EXPECT_EQ(g_records[0][0], 1);
    EXPECT_EQ(g_records[1][0], 3);
    EXPECT_EQ(g_records[1][4], 5);
}

TEST(MsgCodec, BadInputStopsReceivingForGoodWithALogLine) {
    const struct {
        const char *name;
        Bytes wire;
    } cases[] = {
        {"unknown code", MsgBytes().u16(0x7777).b},
        {"code word with bit 15 set", MsgBytes().u16(0x8001).b},
        {"array count above maximum", MsgBytes().u16(4).u16(5).b},
        {"string length at maximum", MsgBytes().u16(4).u16(0).u16(8).b},
        {"repeat count above maximum", MsgBytes().u16(5).u32(0).u8(12).b},
        {"handler returns 0", MsgBytes().u16(7).u8(1).b},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // A stopped connection never recovers, so each case needs its own. The limits are missed
        // by one: 5 elements of 4, 8 string units where 7 fit, 12 entries of 11.
        Conn c;
        // Created after the handshake and before the bad bytes; the first line it gives must be
        // the one about the stop.
        LogReader *log = LogReaderCreate(0);
        EXPECT_EQ(c.Deliver(row.wire, 0, row.wire.size()), 0);
        uint32_t level;
        const char16_t *line = LogReaderNext(log, &level);
        ASSERT_NE(line, nullptr);
        EXPECT_NE(std::u16string(line).find(u"receiving stopped"), std::u16string::npos);
        LogReaderDestroy(log);
        // Well-formed input is refused from now on.
        const Bytes good = MsgBytes().u16(1).b;
        g_records.clear();
        EXPECT_EQ(c.Deliver(good, 0, good.size()), 0);
        EXPECT_TRUE(g_records.empty());
    }
}

TEST(MsgCodec, SendMisuseIsAProgrammingError) {
    Conn c;
    const Bytes unknown = MsgBytes().u32(0x55).b;
    EXPECT_ASSERTS(MsgConnSend(c.conn, uint32_t(unknown.size()), unknown.data()));
    // A record sized for the two entries sent instead of the maximum eleven.
    const Bytes small = MsgBytes().u32(5).u32(1).u32(2).u32(1).str(u"", 4).u32(2).str(u"", 4).b;
    EXPECT_ASSERTS(MsgConnSend(c.conn, uint32_t(small.size()), small.data()));
    // Eight units fill the room and leave no closing zero, one more than the 7 that pass. The
    // record has its proper 47 bytes, so the text alone is at fault; the same holds for the count
    // of 5 below.
    const Bytes longText = MsgBytes().u32(4).u32(0).fill(16, 0).str(u"eightch!", 8).u32(0).fill(3, 0).b;
    EXPECT_ASSERTS(MsgConnSend(c.conn, uint32_t(longText.size()), longText.data()));
    const Bytes tooMany = MsgBytes().u32(4).u32(5).fill(16, 0).str(u"", 8).u32(0).fill(3, 0).b;
    EXPECT_ASSERTS(MsgConnSend(c.conn, uint32_t(tooMany.size()), tooMany.data()));
}

TEST(MsgCodec, ValueListsPassBlobsStringsAndArraysByPointer) {
    Conn c;
    const Bytes arr = Seq(16, 1), arr2 = Seq(2, 9);
    const char16_t text[] = u"hi";
    // The code comes first, then one value per descriptor. Counts are in elements, so 4 stands for
    // the 16 bytes of arr; the string has no count and is measured up to its zero.
    const uintptr_t values[] = {4, 4, uintptr_t(arr.data()), uintptr_t(text), 2, uintptr_t(arr2.data())};
    MsgConnSendFields(c.conn, values, 6);
    MsgConnFlushPending(c.conn);
    EXPECT_EQ(c.peer.TakeReceived(), MsgBytes().u16(0x8004).u16(4).raw(arr).wstr(u"hi").u16(2).raw(arr2).b);
    // Bit 31 of the count: this code word goes without bit 15.
    const uintptr_t empty[] = {1};
    MsgConnSendFields(c.conn, empty, 1 | kMsgSendKeepMark);
    MsgConnFlushPending(c.conn);
    EXPECT_EQ(c.peer.TakeReceived(), MsgBytes().u16(1).b);
}

TEST(MsgLayout, RecordSizesAndRegistrationLimits) {
    // The code takes 4 bytes in a record, though 2 on the wire.
    EXPECT_EQ(MsgLayoutRecordSize(kEmpty, 1, 512), 4u);
    EXPECT_EQ(MsgLayoutRecordSize(kWords, 5, 512), 4u + 4 + 4 + 8 + 12);
    EXPECT_EQ(MsgLayoutRecordSize(kArrays, 6, 512), 4u + 4 + 16 + 16 + 4 + 3);
    // The group's entry counts max + 1 times.
    EXPECT_EQ(MsgLayoutRecordSize(kGroup, 5, 512), 4u + 4 + 4 + 12 + 11 * 12);
    // The limit of 512 is in bytes: 200 elements of 4 bytes need 800 and 258 string units need
    // 516, so both are over it.
    const std::vector<std::vector<MsgFieldDesc>> bad = {
        {1, MsgField(4, 5)},                   // integer wider than 4
        {1, MsgField(4, 0)},                   // integer of no bytes
        {1, MsgField(5, 513)},                 // blob over the field limit
        {1, MsgField(11, 4), MsgField(11, 4)}, // count after count
        {1, MsgField(11, 200, 2), MsgField(6, 0)},  // array room over the limit
        {1, MsgField(6, 0)},                   // array without its count
        {1, MsgField(7, 7, 1)},                // odd string maximum
        {1, MsgField(7, 8, 0)},                // string without shift 1
        {1, MsgField(7, 258, 1)},              // string over half the limit
        {1, MsgField(12, 2), 0x104, MsgField(12, 2), 0x104},  // two groups
        {1, MsgField(12, 129), 0x104},         // group maximum over 128
        {1, MsgField(12, 2)},                  // group without a field
        {1, MsgField(13, 0)},                  // unknown type
        {1, MsgField(11, 4)},                  // count at the end
    };
    for (size_t n = 0; n < bad.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_ASSERTS(MsgLayoutRecordSize(bad[n].data(), uint32_t(bad[n].size()), 512));
    }
}

TEST(MsgChannel, TablesMergeAndMisuseAsserts) {
    const MsgFieldDesc a[] = {10, 0x404}, b[] = {200, 0x204};
    const MsgLayout sendA[] = {{a, 2, nullptr}}, sendB[] = {{b, 2, nullptr}};
    const MsgLayout recvA[] = {{a, 2, Keep}};
    MsgChannelRegister(0x31, 0, sendA, 1, recvA, 1);
    MsgChannelRegister(0x31, 0, sendB, 1, nullptr, 0);
    EXPECT_ASSERTS(MsgChannelRegister(0x31, 0, sendA, 1, nullptr, 0));  // code 10 twice
    const MsgLayout noHandler[] = {{b, 2, nullptr}};
    EXPECT_ASSERTS(MsgChannelRegister(0x31, 0, nullptr, 0, noHandler, 1));
    // With its code this record would take 12004 bytes.
    const MsgFieldDesc huge[] = {300, MsgField(5, 4000), MsgField(5, 4000), MsgField(5, 4000)};
    const MsgLayout hugeRecv[] = {{huge, 4, Keep}};
    EXPECT_ASSERTS(MsgChannelRegister(0x32, 0, nullptr, 0, hugeRecv, 1));

    uint32_t largest = 0;
    MsgChannel *ch = MsgChannelAcquire(0x31, 0, &largest);
    ASSERT_NE(ch, nullptr);
    // The largest receive record: 4 bytes of code and one 4-byte integer.
    EXPECT_EQ(largest, 8u);
    // The layout hands back the very array registered, not a copy, so descriptor arrays must
    // outlive the channel.
    EXPECT_EQ(MsgChannelSendLayout(ch, 10)->desc, a);
    EXPECT_EQ(MsgChannelSendLayout(ch, 200)->desc, b);
    // An unknown code asserts when sending, both in the gap between 10 and 200 and past the end,
    // but gives null when receiving, where the code comes from the other side.
    EXPECT_ASSERTS(MsgChannelSendLayout(ch, 150));
    EXPECT_ASSERTS(MsgChannelSendLayout(ch, 201));
    EXPECT_EQ(MsgChannelRecvLayout(ch, 150), nullptr);
    EXPECT_EQ(MsgChannelRecvLayout(ch, 10)->handler, &Keep);
    // A held channel takes no more layouts.
    const MsgFieldDesc c[] = {11, 0x404};
    const MsgLayout sendC[] = {{c, 2, nullptr}};
    EXPECT_ASSERTS(MsgChannelRegister(0x31, 0, sendC, 1, nullptr, 0));
    // Unregistering takes the channel out of reach of new acquirers, who get null and a largest
    // size of 0; the holder keeps its tables until the release, which therefore comes last.
    MsgChannelUnregister(0x31, 0);
    EXPECT_EQ(MsgChannelAcquire(0x31, 0, &largest), nullptr);
    EXPECT_EQ(largest, 0u);
    EXPECT_EQ(MsgChannelSendLayout(ch, 10)->desc, a);  // lives on while held
    MsgChannelRelease(ch);
}
