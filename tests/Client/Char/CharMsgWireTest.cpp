// The whole character unit against the loopback game server's own table:
// every server message it can send reaches its handler with the fields
// shaped as the handler expects, and every client message the client sends
// is the record the server reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "ChCliFakeWorld.h"
#include "ChCliTableScope.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharData.h"
#include "Client/Char/CharMsgUnit.h"
#include "GamePeerCharTable.h"
#include "MsgPeer.h"
#include "Platform/PlatApi.h"
#include "TestSupport/TestSupport.h"
#include "Text/TextApi.h"

namespace {

// What the probe saw: the handler a stub would call and the fields it
// would pass, flattened.
struct WireCall {
    const void *handler;
    std::vector<uint32_t> words;
};
std::vector<WireCall> g_wireCalls;

void WireProbe(const void *handler, const uint32_t *words, uint32_t count) {
    g_wireCalls.push_back({handler, std::vector<uint32_t>(words, words + count)});
}

// A server record with every field at a boundary: strings at N - 1
// characters, arrays and groups at their maximum, scalars with their top
// bit set and distinct per field (a swap shows). Beside it, what a handler
// gets from the plain stub: scalars as words, a string's characters and a
// 0, an array's count and elements, a map point {x, y, plane, 0}.
struct WireBoundary {
    GamePeerRecord record;
    std::vector<uint32_t> flat;
};

WireBoundary WireBoundaryOf(uint32_t code, const std::string &notation) {
    WireBoundary b{GamePeerRecord(code), {}};
    const std::vector<std::string> fields = GamePeerFields(notation);
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string &f = fields[i];
        const uint32_t tag = uint32_t(i + 1);
        if (f == "u32" || f == "int32") {
            b.record.U32(0x80000000u | tag << 8 | code);
            b.flat.push_back(0x80000000u | tag << 8 | code);
        } else if (f == "int16") {
            b.record.U32(0x8000u | tag);
            b.flat.push_back(0x8000u | tag);
        } else if (f == "int8") {
            b.record.U32(0x80u | tag);
            b.flat.push_back(0x80u | tag);
        } else if (f == "2x32" && i + 1 < fields.size() && fields[i + 1] == "int16") {
            // A map point: its plane is the int16 after it.
            b.record.F32(1.5f + float(tag)).F32(-2.25f).U32(0xFFFFu);
            b.flat.insert(b.flat.end(), {GamePeerBits(1.5f + float(tag)), GamePeerBits(-2.25f), 0xFFFFu, 0});
            ++i;
        } else if (f == "2x32") {
            b.record.U32(tag).U32(tag + 1);
            b.flat.insert(b.flat.end(), {tag, tag + 1});
        } else if (f == "3x32") {
            b.record.U32(tag).U32(tag + 1).U32(tag + 2);
            b.flat.insert(b.flat.end(), {tag, tag + 1, tag + 2});
        } else if (f.rfind("wstr<", 0) == 0) {
            const uint32_t room = GamePeerFieldMax(f);
            std::u16string text;
            for (uint32_t c = 0; c + 1 < room; ++c)
                text.push_back(char16_t(c + 1 == room - 1 ? 0xFFFF : u'a' + (c + tag) % 26));
            b.record.Wstr(text, room);
            b.flat.insert(b.flat.end(), text.begin(), text.end());
            b.flat.push_back(0);
        } else if (f.rfind("count<=", 0) == 0) {
            const uint32_t max = GamePeerFieldMax(f);
            const bool bytes = f.find("(x1)") != std::string::npos;
            std::vector<uint32_t> elements;
            for (uint32_t e = 0; e < max; ++e)
                elements.push_back(bytes ? (0x80 + e) & 0xFF : 0xFFFF8000u + (tag << 8) + e);
            b.flat.push_back(max);
            b.flat.insert(b.flat.end(), elements.begin(), elements.end());
            if (bytes) {
                b.record.U32(max);
                const size_t at = b.record.bytes.size();
                b.record.bytes.resize(at + max);
                for (uint32_t e = 0; e < max; ++e)
                    b.record.bytes[at + e] = uint8_t(elements[e]);
            } else {
                b.record.Array4(elements, max);
            }
            ++i;  // the data word
        } else {
            ADD_FAILURE() << "code " << code << ": a field the plain stub does not take: " << f;
        }
    }
    return b;
}

// The codes that share a handler with another; every other code has its own.
const std::set<std::set<uint32_t>> kWireSharedHandlers = {
    {0x73, 0x74}, {0x84, 0xd8}, {0xa0, 0xa1}, {0xa3, 0xa4}, {0xd9, 0xfa}, {0xe3, 0xe4}};

// Forwarded messages reach the downloader and the preferences through this.
const ChCliCmdWorld kWireCmdWorld = {
    .queueFile = [](uint32_t) {},
    .prefSetEnum = [](uint32_t, uint32_t) {},
    .prefSetFlag = [](uint32_t, uint32_t) {},
    .instanceType = [] { return 1u; },
    .mapRect = [](MapRect *r) { *r = {}; },
    .pathIsNear = [](const AgentPosition &) { return 1u; },
    .resyncAll = [] {},
    .itemQuantity = [](uint32_t) { return 0u; },
};

// What the reshaping stubs hand their handlers, from the boundary record's
// words (w[0] the code, w[1] the first field).
std::vector<uint32_t> WireReshaped(uint32_t code, const std::vector<uint32_t> &w, const std::vector<uint32_t> &flat) {
    auto range = [&](size_t from, size_t n) { return std::vector<uint32_t>(w.begin() + from, w.begin() + from + n); };
    auto join = [](std::initializer_list<std::vector<uint32_t>> parts) {
        std::vector<uint32_t> out;
        for (const auto &p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    switch (code) {
    case 0x3b:  // agent, the count a third, then the three arrays one after another
        return join({{w[1], w[2] / 3}, range(3, 3 * (w[2] / 3))});
    case 0xa0:  // the short forms pass 0 for the field they lack
    case 0xa3:
        return {w[1], w[2], 0, w[3]};
    case 0x4b:  // the size in bytes, then the words
        return join({{w[1] * 4}, range(2, w[1])});
    case 0x56:  // index, {five int32, first int8, 0, second int8}, name
        return join({{w[1]}, range(2, 6), {0, w[8]}, {flat.begin() + 8, flat.end()}});
    case 0x59:  // player, agent, the appearance block, name; field 6 skipped
        return join({{w[1], w[2], 0, 0, 0, w[3], w[5], CharAppearanceDecodeField(3, w[3]), w[4], 0},
                     {flat.begin() + 6, flat.end()}});
    case 0x73:  // the short form: no ninth value, zero looks, no name
        return join({range(1, 8), std::vector<uint32_t>(11, 0), {0}});
    case 0x74:
        return flat;
    case 0x78: {  // lead, count, rows of thirty words
        std::vector<uint32_t> out = {w[1], w[2]};
        for (uint32_t r = 0; r < w[2]; ++r) {
            std::vector<uint32_t> row(30, 0);
            const uint32_t *g = &w[3 + 5 * r];
            row[0] = g[0], row[2] = 20, row[3] = g[1], row[5] = g[2], row[6] = g[3], row[8] = g[4] ? 2 : 0;
            out.insert(out.end(), row.begin(), row.end());
        }
        return out;
    }
    case 0x92: {  // each element split into signed halves
        std::vector<uint32_t> out = {w[1], w[2], w[3]};
        for (uint32_t e = 0; e < w[3]; ++e)
            out.insert(out.end(), {uint32_t(int32_t(int16_t(w[4 + e]))), uint32_t(int32_t(w[4 + e]) >> 16)});
        return out;
    }
    case 0x93:
        return {uint32_t(int32_t(int16_t(w[1]))), uint32_t(int32_t(w[1]) >> 16), w[2]};
    default:
        return flat;
    }
}

std::vector<uint32_t> WireWords(const std::vector<uint8_t> &bytes) {
    std::vector<uint32_t> w(bytes.size() / 4);
    std::memcpy(w.data(), bytes.data(), w.size() * 4);
    return w;
}

struct CharMsgWire : testing::Test {
    CharMsgWire() {
        g_wireCalls.clear();
        ChCliPointsSetPrefLoaderForTest([](uint32_t, const void *) {});  // no preferences loaded here
    }
    ~CharMsgWire() override {
        ChCliMsgSetProbeForTest(nullptr);
        ChCliPointsSetPrefLoaderForTest(nullptr);
    }
};

TEST_F(CharMsgWire, EveryServerMessageReachesItsHandlerInItsShape) {
    uint32_t count = 0;
    const GamePeerCharEntry *table = GamePeerCharTable(false, &count);
    ASSERT_EQ(count, 202u);
    std::set<uint32_t> codes;
    std::map<const void *, std::set<uint32_t>> handlers;
    ChCliMsgSetProbeForTest(WireProbe);
    for (uint32_t i = 0; i < count; ++i) {
        const GamePeerCharEntry &e = table[i];
        SCOPED_TRACE(testing::Message() << "server message 0x" << std::hex << e.code << " (" << e.notation << ")");
        EXPECT_TRUE(codes.insert(e.code).second) << "listed twice";
        WireBoundary b{GamePeerRecord(e.code), {}};
        if (e.code == 0x78) {
            // A group: two repetitions at their bounds, the second with its
            // flag byte 0.
            b.record.U32(0xFF).U32(2).U32(0xFFFF).U32(0x80).U32(0xFFFFFFFFu).U32(0x7FFFFFFF).U32(1);
            b.record.U32(1).U32(0xFF).U32(0).U32(1).U32(0);
        } else {
            b = WireBoundaryOf(e.code, e.notation);
        }
        std::string why;
        const GamePeerLayout *layout = GamePeerCharLayout(false, e.code);
        const std::vector<uint8_t> wire = layout->Encode(b.record.bytes, &why);
        if (wire.empty()) {
            ADD_FAILURE() << why;
            continue;
        }
        ChCliScope scope;
        scope.context->cmdWorld = &kWireCmdWorld;
        g_wireCalls.clear();
        EXPECT_EQ(ChCliDeliverWire(wire), 1) << "the unit's layout reads what the server wrote";
        if (g_wireCalls.size() != 1) {
            ADD_FAILURE() << g_wireCalls.size() << " handler calls";
            continue;
        }
        EXPECT_EQ(g_wireCalls[0].words, WireReshaped(e.code, WireWords(b.record.bytes), b.flat));
        handlers[g_wireCalls[0].handler].insert(e.code);
        // Then the handler itself on the same boundary fields.
        ChCliMsgSetProbeForTest(nullptr);
        EXPECT_EQ(ChCliDeliverWire(wire), 1);
        ChCliMsgSetProbeForTest(WireProbe);
    }
    ChCliMsgSetProbeForTest(nullptr);
    for (const auto &[handler, shared] : handlers) {
        if (shared.size() > 1) {
            EXPECT_TRUE(kWireSharedHandlers.count(shared)) << "codes sharing a handler: 0x" << std::hex << *shared.begin();
        }
    }
    EXPECT_EQ(handlers.size(), 202u - kWireSharedHandlers.size()) << "each code reaches its own handler";
    EXPECT_EQ(codes.size(), 202u);
}

std::vector<uint8_t> WireEncode(const GamePeerRecord &record) {
    uint32_t code;
    std::memcpy(&code, record.bytes.data(), 4);
    return GamePeerCharLayout(false, code)->Encode(record.bytes);
}

// A chat line arrives in fragments and is released by 0x5e-0x61 only when
// it is coded text; a plain line is logged and thrown away, and the next
// release finds nothing.
TEST_F(CharMsgWire, ChatLinesAreReleasedOnlyAsCodedText) {
    std::u16string whole;
    {
        ChCliScope scope;  // the text module's context too
        TextWords coded{16};
        TextEncodeElement(&coded, 0x1234, nullptr, 0);
        ASSERT_GE(coded.count, 2u);
        whole.assign(coded.data, coded.data + StrLenW(coded.data));
        ArrayDestroy(&coded);
    }
    ASSERT_TRUE(TextIsEncoded(whole.c_str()));
    const size_t half = whole.size() / 2;
    struct Case {
        const char *what;
        std::vector<std::u16string> fragments;
        GamePeerRecord release;
        uint32_t ui;  // the UI message shown; 0: the invalid line
    } cases[] = {
        {"a coded line in two fragments",
         {whole.substr(0, half), whole.substr(half)},
         std::move(GamePeerRecord(0x5f).U32(4).U32(1).Wstr(u"ab", 8)),
         UI_MSG_CHAT_TEXT_EXTRA},
        {"a plain line", {u"hello"}, std::move(GamePeerRecord(0x60).U32(1).Wstr(u"x", 32).Wstr(u"y", 6)), 0},
        {"plain text behind a coded start", {whole, u"hello"}, std::move(GamePeerRecord(0x5e).U32(0).U32(0)), 0},
        {"no line at all", {}, std::move(GamePeerRecord(0x61).U32(2).U32(0)), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChCliScope scope;
        std::vector<uint8_t> wire;
        for (const std::u16string &f : c.fragments) {
            const std::vector<uint8_t> one = WireEncode(GamePeerRecord(0x5d).Wstr(f, 122));
            wire.insert(wire.end(), one.begin(), one.end());
        }
        const std::vector<uint8_t> release = WireEncode(c.release);
        wire.insert(wire.end(), release.begin(), release.end());
        // A second release right after finds the line emptied.
        wire.insert(wire.end(), release.begin(), release.end());
        LogCapture log;
        g_wireCalls.clear();
        ASSERT_EQ(ChCliDeliverWire(wire), 1);
        const std::string lines = log.Take();
        const std::string invalid = "Invalid coded string received from server";
        const size_t first = lines.find(invalid);
        EXPECT_TRUE(g_wireCalls.empty());
        if (c.ui) {
            ASSERT_EQ(scope.fake.ui.size(), 1u);
            EXPECT_EQ(scope.fake.ui[0].first, c.ui);
            EXPECT_NE(first, std::string::npos) << "the second release: " << lines;
            EXPECT_EQ(lines.find(invalid, first + 1), std::string::npos) << lines;
        } else {
            EXPECT_TRUE(scope.fake.ui.empty());
            // Both releases are refused; the second's line is held back
            // by the rate limit of lines about outside data.
            ASSERT_NE(first, std::string::npos) << lines;
            EXPECT_EQ(lines.find(invalid, first + 1), std::string::npos) << lines;
        }
        EXPECT_EQ(scope.context->chatLine.count, 0u);
    }
}

// The stubs of 0x57 and 0x92 check their counts themselves as well; the
// layer's bound comes first, so only a record handed to the stub directly
// can break it.
TEST_F(CharMsgWire, CountsPastTheLayoutAreDroppedByTheStub) {
    CharMsgRegisterChannel();
    MsgChannel *channel = MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    ASSERT_NE(channel, nullptr);
    struct Case {
        uint32_t code;
        std::vector<uint32_t> head;  // the fields before the count
        uint32_t room;
        const char *line;
    } cases[] = {
        {0x57, {3}, 8, "ChCliOnMsg57: 9 words past the 8 of the layout, dropped"},
        {0x92, {1, 2}, 16, "ChCliOnMsg92: 17 pairs past the 16 of the layout, dropped"},
    };
    for (const Case &c : cases) {
        const MsgLayout *layout = MsgChannelRecvLayout(channel, c.code);
        ASSERT_NE(layout, nullptr);
        std::vector<uint32_t> record = {c.code};
        record.insert(record.end(), c.head.begin(), c.head.end());
        record.push_back(c.room + 1);
        record.resize(record.size() + c.room, 0x12345678);
        LogCapture log;
        g_wireCalls.clear();
        EXPECT_EQ(layout->handler(record.data(), nullptr), 1);
        EXPECT_TRUE(g_wireCalls.empty()) << "no handler ran";
        EXPECT_NE(log.Take().find(c.line), std::string::npos) << c.line;
    }
    MsgChannelRelease(channel);
}

// A client record in the server's notation: arrays of bytes are a count
// word and room for n bytes.
GamePeerRecord &WireBytes(GamePeerRecord &r, const std::vector<uint8_t> &bytes, uint32_t room) {
    r.U32(uint32_t(bytes.size()));
    const size_t at = r.bytes.size();
    r.bytes.resize(at + room);
    std::copy(bytes.begin(), bytes.end(), r.bytes.begin() + long(at));
    return r;
}

std::vector<uint32_t> WireSeq(uint32_t n, uint32_t from) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < n; ++i)
        v.push_back(from + i);
    return v;
}

struct WireSendRow {
    uint32_t code;
    std::function<void()> send;
    std::vector<uint8_t> record;  // what the server reads
};

// The sends whose fields are all scalars: argument i is field i with its
// top bit set and bits above the field's width, which must not travel.
std::vector<WireSendRow> WireScalarSends() {
    using Send = void (*)(const uint32_t *);
#define WIRE_SEND(code, ...)                                            \
    {                                                                   \
        code, [](const uint32_t *a) { CharMsgSend##code(__VA_ARGS__); } \
    }
#define WIRE_SEND0(code)                                    \
    {                                                       \
        code, [](const uint32_t *) { CharMsgSend##code(); } \
    }
    const std::pair<uint32_t, Send> sends[] = {
        WIRE_SEND(14, a[0], a[1], a[2]),
        WIRE_SEND(15, a[0], a[1], a[2]),
        WIRE_SEND(18, a[0]),
        WIRE_SEND(19, a[0]),
        WIRE_SEND0(20),
        WIRE_SEND(22, a[0], a[1]),
        WIRE_SEND(23, a[0], a[1]),
        WIRE_SEND(24, a[0], a[1]),
        WIRE_SEND(25, a[0]),
        WIRE_SEND(28, a[0], a[1]),
        WIRE_SEND(32, a[0], a[1], a[2], a[3]),
        WIRE_SEND(33, a[0], a[1], a[2]),
        WIRE_SEND(35, a[0]),
        WIRE_SEND(36, a[0]),
        WIRE_SEND(37, a[0]),
        WIRE_SEND(38, a[0], a[1]),
        WIRE_SEND(39, a[0], a[1]),
        WIRE_SEND(40, a[0], a[1]),
        WIRE_SEND(42, a[0], a[1]),
        WIRE_SEND(43, a[0], a[1], a[2]),
        WIRE_SEND(44, a[0], a[1]),
        WIRE_SEND(45, a[0], a[1], a[2], a[3]),
        WIRE_SEND0(46),
        WIRE_SEND(47, a[0]),
        WIRE_SEND(50, a[0], a[1]),
        WIRE_SEND0(52),
        WIRE_SEND(53, a[0]),
        WIRE_SEND(56, a[0]),
        WIRE_SEND(57, a[0]),
        WIRE_SEND(59, a[0], a[1], a[2]),
        WIRE_SEND(63, a[0], a[1]),
        WIRE_SEND(65, a[0]),
        WIRE_SEND(66, a[0]),
        WIRE_SEND(69, a[0], a[1]),
        WIRE_SEND(71, a[0], a[1]),
        WIRE_SEND(72, a[0]),
        WIRE_SEND(73, a[0]),
        WIRE_SEND(76, a[0], a[1], a[2], a[3]),
        WIRE_SEND(79, a[0]),
        WIRE_SEND(81, a[0]),
        WIRE_SEND(85, a[0], a[1], a[2]),
        WIRE_SEND(86, a[0], a[1], a[2], a[3]),
        WIRE_SEND(87, a[0], a[1]),
        WIRE_SEND(88, a[0], a[1]),
        WIRE_SEND(89, a[0]),
        WIRE_SEND(91, a[0]),
        WIRE_SEND(92, a[0], a[1]),
        WIRE_SEND(93, a[0], a[1]),
        WIRE_SEND(94, a[0]),
        WIRE_SEND0(95),
        WIRE_SEND0(96),
        WIRE_SEND(97, a[0]),
        WIRE_SEND(98, a[0], a[1], a[2], a[3]),
        WIRE_SEND(100, a[0], a[1], a[2], a[3], a[4]),
        WIRE_SEND(101, a[0], a[1], a[2], a[3]),
        WIRE_SEND(102, a[0], a[1]),
    };
#undef WIRE_SEND
#undef WIRE_SEND0
    std::vector<WireSendRow> rows;
    for (const auto &[code, send] : sends) {
        uint32_t count = 0;
        const GamePeerCharEntry *table = GamePeerCharTable(true, &count);
        const GamePeerCharEntry *entry = nullptr;
        for (uint32_t i = 0; i < count; ++i)
            if (table[i].code == code)
                entry = &table[i];
        std::vector<uint32_t> args;
        GamePeerRecord record(code);
        const std::string notation = entry ? entry->notation : "";
        for (const std::string &f : GamePeerFields(notation)) {
            const uint32_t tag = uint32_t(args.size() + 1);
            const uint32_t sent = f == "int8"    ? 0x80u | tag
                                  : f == "int16" ? 0x8000u | tag
                                                 : 0x80000000u | tag << 8 | code;
            args.push_back(f == "int8" ? 0xF00u | sent : f == "int16" ? 0xF0000u | sent : sent);
            record.U32(sent);
        }
        rows.push_back({code, [send, args] { send(args.data()); }, record.bytes});
    }
    return rows;
}

TEST(CharMsgWireSend, EverySendIsTheRecordTheServerReads) {
    // The client's connection encodes through the registered send table.
    CharMsgRegisterChannel();
    const AgentPosition point{1.5f, -2.25f, 0x10003u, 99};
    const float vector[2] = {0.5f, -0.5f};
    const std::vector<uint32_t> twelve = WireSeq(12, 100), seventeen = WireSeq(17, 200);
    const std::vector<uint32_t> pairs = {0xFFFFFFFFu, 2, 0x12345, uint32_t(-0x8000), 0, 0};
    const std::vector<uint32_t> four = WireSeq(4, 40), nine = WireSeq(9, 90);
    std::vector<uint8_t> blob(256);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = uint8_t(255 - i);
    const std::vector<uint8_t> flags = {0, 1, 2};
    const std::u16string long40(40, u'q'), long10 = u"abcdefghij", long130(130, u'z');
    const uint32_t seven[7] = {1, 2, 3, 4, 0x1FF, 0x1FFFF, 0x1FF};
    auto rec = [](uint32_t code) { return GamePeerRecord(code); };
    auto r83 = [&] {
        GamePeerRecord r = rec(83).U32(0x7F).U32(5).Array4(WireSeq(3, 1), 16);
        WireBytes(r, flags, 16).U32(6).Array4(WireSeq(2, 9), 16);
        return WireBytes(r, {1, 1}, 16).bytes;
    };
    std::vector<WireSendRow> rows = {
        // The first row marks where the messages start after the key record.
        {20, [] { CharMsgSend20(); }, rec(20).bytes},
        {16, [&] { CharMsgSend16(7, 12, twelve.data(), twelve.data()); },
         rec(16).U32(7).Array4(twelve, 16).Array4(twelve, 16).bytes},
        {16, [&] { CharMsgSend16(8, 17, seventeen.data(), seventeen.data()); },
         rec(16).U32(8).Array4(WireSeq(16, 200), 16).Array4(WireSeq(16, 200), 16).bytes},
        {30, [&] { CharMsgSend30(5, &point); }, rec(30).U32(5).F32(1.5f).F32(-2.25f).U32(0x10003u).bytes},
        {31, [&] { CharMsgSend31(&point); }, rec(31).F32(1.5f).F32(-2.25f).U32(0x10003u).bytes},
        {49, [&] { CharMsgSend49(3, 3, pairs.data()); }, rec(49).U32(3).Array4({0x0002FFFF, 0x80002345, 0}, 16).bytes},
        {58, [&] { CharMsgSend58(0x1AB, 9, 4, four.data()); }, rec(58).U32(9).U32(0xAB).Array4(four, 4).bytes},
        {60, [&] { CharMsgSend60(1, long40.c_str(), long10.c_str()); },
         rec(60).U32(1).Wstr(std::u16string(31, u'q'), 32).Wstr(u"abcde", 6).bytes},
        {62, [&] { CharMsgSend62(6, seven); },
         rec(62).U32(6).U32(1).U32(2).U32(3).U32(4).U32(0xFF).U32(0xFFFF).U32(0xFF).bytes},
        {67, [&] { CharMsgSend67(&point, vector, 4); },
         rec(67).F32(1.5f).F32(-2.25f).U32(0x10003u).F32(0.5f).F32(-0.5f).U32(4).bytes},
        {68, [&] { CharMsgSend68(&point); }, rec(68).F32(1.5f).F32(-2.25f).U32(0x10003u).bytes},
        {70, [] { CharMsgSend70(3.0f, -1.0f); }, rec(70).F32(3.0f).F32(-1.0f).bytes},
        {75, [&] { CharMsgSend75(256, blob.data()); },
         [&] {
             GamePeerRecord r = rec(75);
             return WireBytes(r, blob, 256).bytes;
         }()},
        {77, [&] { CharMsgSend77(&point); }, rec(77).F32(1.5f).F32(-2.25f).U32(0x10003u).bytes},
        {78, [&] { CharMsgSend78(&point); }, rec(78).F32(1.5f).F32(-2.25f).U32(0x10003u).bytes},
        {80, [&] { CharMsgSend80(0x17F, 5, 3, WireSeq(3, 1).data(), nullptr, 6, 16, seventeen.data(), nullptr); },
         rec(80).U32(0x7F).U32(5).Array4(WireSeq(3, 1), 16).U32(6).Array4(WireSeq(16, 200), 16).bytes},
        // Flags for one array: code 83, the other array's flags all 1.
        {83,
         [&] { CharMsgSend80(0x7F, 5, 3, WireSeq(3, 1).data(), flags.data(), 6, 2, WireSeq(2, 9).data(), nullptr); },
         r83()},
        {82, [&] { CharMsgSend82(1, 7, 2, 2, four.data(), 3, 0, nullptr); },
         rec(82).U32(1).U32(1).U32(2).Array4({40, 41}, 16).U32(3).Array4({}, 16).bytes},
        {82, [&] { CharMsgSend82(1, 0, 2, 0, nullptr, 3, 1, four.data()); },
         rec(82).U32(1).U32(0).U32(2).Array4({}, 16).U32(3).Array4({40}, 16).bytes},
        {84, [&] { CharMsgSend84(2, long130.c_str()); }, rec(84).U32(2).Wstr(std::u16string(121, u'z'), 122).bytes},
        {99, [&] { CharMsgSend99(4, 9, nine.data()); }, rec(99).U32(4).Array4(WireSeq(8, 90), 8).bytes},
        {199, [&] { CharMsgSend199(long40.c_str(), 0x101); }, rec(199).Wstr(std::u16string(31, u'q'), 32).U32(1).bytes},
        {199, [] { CharMsgSend199(nullptr, 0); }, rec(199).Wstr(u"", 32).U32(0).bytes},
    };
    for (WireSendRow &row : WireScalarSends())
        rows.push_back(std::move(row));

    std::vector<uint8_t> plain;
    std::string why;
    ASSERT_TRUE(GamePeerCollectSends(
        kCharMsgProtocol,
        [&](MsgConn *conn) {
            CharMsgSetConnForTest(conn);
            for (const WireSendRow &row : rows)
                row.send();
            // Counts above a maximum that no operation may cut: nothing goes out.
            EXPECT_ASSERTS(CharMsgSend49(0, 17, WireSeq(34, 0).data()));
            EXPECT_ASSERTS(CharMsgSend58(0, 0, 5, seventeen.data()));
            EXPECT_ASSERTS(CharMsgSend75(257, std::vector<uint8_t>(257).data()));
            EXPECT_ASSERTS(CharMsgSend80(0, 0, 17, seventeen.data(), nullptr, 0, 0, nullptr, nullptr));
            EXPECT_ASSERTS(CharMsgSend80(0, 0, 0, nullptr, flags.data(), 0, 17, seventeen.data(), nullptr));
            EXPECT_ASSERTS(CharMsgSend82(0, 0, 0, 0, nullptr, 0, 17, seventeen.data()));
            CharMsgSetConnForTest(nullptr);
        },
        &plain, &why))
        << why;
    std::vector<GamePeerSent> sent;
    ASSERT_TRUE(GamePeerSplitSends(
        plain, 20, [](uint32_t code) { return GamePeerCharLayout(true, code); }, &sent, &why))
        << why;
    ASSERT_EQ(sent.size(), rows.size()) << "nothing else was sent";
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(sent[i].code, rows[i].code);
        EXPECT_EQ(WireWords(sent[i].record), WireWords(rows[i].record)) << "client message " << rows[i].code;
    }
}

}  // namespace
