// The character unit's receive path and the pools.
//
// References and goals:
//   - BM_CharMsgDecodeDispatch against BM_CharMsgMemcpy: 100,000 mixed
//     character-unit messages (scalars, a string, an array, a map point, a
//     group) decoded by the message layer from one window of wire bytes and
//     dispatched through the unit's stubs and record view into empty
//     handlers, beside a memcpy of the same decoded records. Reported:
//     messages per second of each; the ratio is the unit's cost over moving
//     the bytes.
//   - BM_CharPoolValueAt: the three pools of 1,000 agents read at one agent
//     clock time, as a frame's bars would; nanoseconds per agent.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Client/Char/ChCliApi.h"
#include "Net/Msg/MsgPriv.h"

namespace {

constexpr uint32_t kCharBenchProto = 0x41;
constexpr uint32_t kCharBenchMessages = 100000;

// In each layout the first entry is the message code and the rest describe the fields in wire
// order. The matching stub must read in the same order, and CharBenchMix must write the same
// widths.
constexpr MsgFieldDesc kMorale[] = {0x9d, kCharMsgU32, kCharMsgInt32};
constexpr MsgFieldDesc kStat[] = {0xa1, kCharMsgInt32, kCharMsgU32, kCharMsgU32, kCharMsgInt32};
// The limit of 32 characters and the six integers after it are repeated in StubNamed and in
// CharBenchMix; change all three together.
constexpr MsgFieldDesc kNamed[] = {0x31,          CharMsgWstr(32), kCharMsgInt32, kCharMsgInt32, kCharMsgInt32,
                                   kCharMsgInt32, kCharMsgInt32,  kCharMsgInt32};
constexpr MsgFieldDesc kList[] = {0x84, CharMsgCount4(16), kCharMsgData};
constexpr MsgFieldDesc kPoint[] = {0x67, kCharMsg2x32, kCharMsgInt16};
// The five fields after the group marker belong to one entry and repeat per entry. They take 2 + 1
// + 4 + 4 + 1 = 12 bytes on the wire and five words in the record.
constexpr MsgFieldDesc kGroup[] = {0x78,         kCharMsgInt8,  CharMsgGroup(32), kCharMsgInt16,
                                   kCharMsgInt8, kCharMsgInt32, kCharMsgInt32,    kCharMsgInt8};

// Each stub adds one per message, which lets BM_CharMsgDecodeDispatch prove that nothing was
// skipped.
uint64_t g_charBenchSink = 0;

// The handlers: they take the fields and do nothing with them.
__attribute__((noinline)) void EmptyScalars(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Using the sum forces all four arguments to be computed, while noinline keeps the call itself
    // in the measured cost.
    benchmark::DoNotOptimize(a + b + c + d);
}
__attribute__((noinline)) void EmptyNamed(const char16_t *name, const uint32_t *values) {
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(values);
}
__attribute__((noinline)) void EmptyList(uint32_t count, const uint32_t *elements) {
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(elements);
}
__attribute__((noinline)) void EmptyPoint(const AgentPosition *p) {
    benchmark::DoNotOptimize(p);
}
// One word for each of the five entry fields in kGroup, since narrow fields are widened in the
// record.
struct GroupEntry {
    uint32_t words[5];
};
__attribute__((noinline)) void EmptyGroup(uint32_t head, uint32_t count, const GroupEntry *entries) {
    benchmark::DoNotOptimize(head + count);
    benchmark::DoNotOptimize(entries);
}

// N is deduced from the layout array, so the record size given to the view always matches the
// layout named by the stub.
template <uint32_t N>
CharMsgRecord BenchView(const void *record, const MsgFieldDesc (&layout)[N]) {
    return CharMsgRecord(record, CharMsgRecordBytes(layout, N));
}

int StubMorale(const void *record, void *) {
    CharMsgRecord r = BenchView(record, kMorale);
    // The view reads forward from the start of the record, so this read steps over the message
    // code. Each stub does the same before its first field.
    r.U32();
    // Read into a local first because C++ leaves the order of argument evaluation open; two reads
    // inside one call could swap the fields.
    const uint32_t a = r.U32();
    EmptyScalars(a, r.U32(), 0, 0);
    ++g_charBenchSink;
    return 1;
}
int StubStat(const void *record, void *) {
    CharMsgRecord r = BenchView(record, kStat);
    r.U32();
    // Declarators in one declaration are evaluated left to right, so these three reads stay in
    // field order.
    const uint32_t a = r.U32(), b = r.U32(), c = r.U32();
    EmptyScalars(a, b, c, r.U32());
    ++g_charBenchSink;
    return 1;
}
int StubNamed(const void *record, void *) {
    CharMsgRecord r = BenchView(record, kNamed);
    r.U32();
    const char16_t *name = r.Wstr(32);
    uint32_t values[6];
    r.Words(6, values);
    EmptyNamed(name, values);
    ++g_charBenchSink;
    return 1;
}
int StubList(const void *record, void *) {
    CharMsgRecord r = BenchView(record, kList);
    r.U32();
    uint32_t count;
    // The limit of 16 must equal the one in kList, as the record reserves that many elements
    // whatever the count is.
    const uint32_t *elements = r.Array4(16, &count);
    EmptyList(count, elements);
    ++g_charBenchSink;
    return 1;
}
int StubPoint(const void *record, void *) {
    CharMsgRecord r = BenchView(record, kPoint);
    r.U32();
    const AgentPosition p = r.Point();
    EmptyPoint(&p);
    ++g_charBenchSink;
    return 1;
}
int StubGroup(const void *record, void *) {
    CharMsgRecord r = BenchView(record, kGroup);
    r.U32();
    const uint32_t head = r.U32();
    // The first lambda fills one entry from five record words; the second receives the whole
    // expanded array with its count. It captures head by reference, which holds because it runs
    // within this call.
    CharMsgExpandGroup<GroupEntry>(
        r, [](CharMsgRecord &v, GroupEntry *e) { v.Words(5, e->words); },
        [&](uint32_t count, const GroupEntry *entries) { EmptyGroup(head, count, entries); });
    ++g_charBenchSink;
    return 1;
}

// The library may run a benchmark function several times while it settles the iteration count.
// Each run gets a new connection, but the layouts are registered just once.
MsgConn *CharBenchConn() {
    static bool registered = false;
    if (!registered) {
#define LAYOUT(l, stub) {l, uint32_t(std::size(l)), stub}
        // Static, so the table stays valid after registration returns.
        static const MsgLayout recv[] = {LAYOUT(kMorale, StubMorale), LAYOUT(kStat, StubStat),
                                         LAYOUT(kNamed, StubNamed),   LAYOUT(kList, StubList),
                                         LAYOUT(kPoint, StubPoint),   LAYOUT(kGroup, StubGroup)};
#undef LAYOUT
        MsgChannelRegister(kCharBenchProto, 0, nullptr, 0, recv, uint32_t(std::size(recv)));
        registered = true;
    }
    const uint8_t seed[20] = {1};
    MsgConn *conn = MsgConnCreate(nullptr, kCharBenchProto, nullptr, 0, nullptr, 20, seed);
    // The reply is fed in before the connection is returned, so the timed loop has only message
    // bytes to decode.
    uint8_t reply[22] = {1, 22};
    MsgConnReceive(conn, reply, 22, nullptr);
    return conn;
}

struct Wire {
    std::vector<uint8_t> b;
    // Appends the low bytes of v, lowest first: Put(0x9d, 2) adds 9d 00.
    void Put(uint32_t v, uint32_t bytes) {
        for (uint32_t i = 0; i < bytes; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    }
};

// The mixed window on the wire, and the records the layer decodes it into.
struct Mix {
    // The same messages in two forms: wire is one continuous run of bytes, records holds one
    // decoded buffer per message in the same order.
    std::vector<uint8_t> wire;
    std::vector<std::vector<uint8_t>> records;
};

// Built on first use and then shared by both benchmarks, so neither pays for it inside its timed
// loop.
const Mix &CharBenchMix() {
    static const Mix mix = [] {
        Mix m;
        std::mt19937 random(96);
        Wire w;
        for (uint32_t n = 0; n < kCharBenchMessages; ++n) {
            std::vector<uint8_t> rec;
            // Adds a full 32-bit word, lowest byte first. Records hold every scalar at this width
            // even where the wire uses one or two bytes.
            auto word = [&](uint32_t v) {
                for (int i = 0; i < 4; ++i)
                    rec.push_back(uint8_t(v >> (8 * i)));
            };
            const uint32_t kind = random() % 6;
            const uint32_t v = random();
            switch (kind) {
            case 0:
                // Here the wire form is 2 + 4 + 4 = 10 bytes and the record 12, as only the code
                // is widened.
                w.Put(0x9d, 2), w.Put(n, 4), w.Put(v, 4);
                word(0x9d), word(n), word(v);
                break;
            case 1:
                w.Put(0xa1, 2), w.Put(41, 4), w.Put(n, 4), w.Put(0, 4), w.Put(v, 4);
                word(0xa1), word(41), word(n), word(0), word(v);
                break;
            case 2: {
                // Lengths run from 4 to 23, below the layout's limit of 32.
                const uint32_t length = 4 + v % 20;
                w.Put(0x31, 2), w.Put(length, 2);
                word(0x31);
                // The wire carries only the characters present, while the record always holds 32,
                // padded with zeros. The characters stay within 'a' to 'w', so their high byte is
                // 0.
                for (uint32_t i = 0; i < 32; ++i) {
                    const uint32_t c = i < length ? 'a' + i : 0;
                    if (i < length)
                        w.Put(c, 2);
                    rec.push_back(uint8_t(c)), rec.push_back(0);
                }
                for (uint32_t i = 0; i < 6; ++i)
                    w.Put(v + i, 4), word(v + i);
                break;
            }
            case 3: {
                // Counts from 0 to 16 cover both the empty and the full array. With a count of 3
                // the wire form is 16 bytes, but the record is 72 because all 16 elements are
                // reserved.
                const uint32_t count = v % 17;
                w.Put(0x84, 2), w.Put(count, 2);
                word(0x84), word(count);
                for (uint32_t i = 0; i < 16; ++i) {
                    if (i < count)
                        w.Put(v ^ i, 4);
                    word(i < count ? v ^ i : 0);
                }
                break;
            }
            case 4:
                w.Put(0x67, 2), w.Put(0x44800000, 4), w.Put(0x45000000, 4), w.Put(v & 0xFFFF, 2);
                word(0x67), word(0x44800000), word(0x45000000), word(v & 0xFFFF);
                break;
            default: {
                // Unlike the array, a group is not padded in the record. A count of 2 gives 4 + 2
                // * 12 = 28 wire bytes and 12 + 2 * 20 = 52 record bytes; a count of 0 leaves just
                // the head and the count.
                const uint32_t count = v % 5;
                w.Put(0x78, 2), w.Put(v & 0xFF, 1), w.Put(count, 1);
                word(0x78), word(v & 0xFF), word(count);
                for (uint32_t i = 0; i < count; ++i) {
                    w.Put(i, 2), w.Put(i, 1), w.Put(v, 4), w.Put(n, 4), w.Put(1, 1);
                    word(i), word(i), word(v), word(n), word(1);
                }
                break;
            }
            }
            m.records.push_back(std::move(rec));
        }
        m.wire = std::move(w.b);
        return m;
    }();
    return mix;
}

void BM_CharMsgDecodeDispatch(benchmark::State &state) {
    MsgConn *conn = CharBenchConn();
    const Mix &mix = CharBenchMix();
    // Cleared on each run of the function, because the check after the loop compares it with this
    // run's iterations alone.
    g_charBenchSink = 0;
    for (auto _ : state) {
        // Decoding moves through the window, so both ends are set again each iteration to replay
        // the same bytes.
        conn->reader.next = mix.wire.data();
        conn->reader.end = mix.wire.data() + mix.wire.size();
        MsgConnDecode(conn, nullptr);
    }
    // Three iterations must leave exactly 300,000 here. A layout that disagrees with the wire
    // bytes would lose messages and make the rate meaningless.
    if (g_charBenchSink != uint64_t(state.iterations()) * kCharBenchMessages)
        state.SkipWithError("not every message reached its stub");
    state.SetItemsProcessed(int64_t(state.iterations()) * kCharBenchMessages);
    MsgConnDestroy(conn, 0, 0);
}
BENCHMARK(BM_CharMsgDecodeDispatch)->Unit(benchmark::kMillisecond);

// The reference: the decoded records copied into one record buffer.
void BM_CharMsgMemcpy(benchmark::State &state) {
    const Mix &mix = CharBenchMix();
    // The largest records are 92 bytes, a named message or a group of four, so every copy fits.
    uint8_t buffer[1024];
    for (auto _ : state) {
        for (const std::vector<uint8_t> &r : mix.records) {
            std::memcpy(buffer, r.data(), r.size());
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCharBenchMessages);
}
BENCHMARK(BM_CharMsgMemcpy)->Unit(benchmark::kMillisecond);

void BM_CharPoolValueAt(benchmark::State &state) {
    constexpr uint32_t kAgents = 1000;
    std::vector<ChCliAgentVitals> vitals(kAgents);
    std::mt19937 random(1000);
    for (ChCliAgentVitals &v : vitals) {
        // Initialises the whole struct before the loop below overwrites four fields of each pool.
        ChCliVitalsInit(&v);
        for (CharPool &p : v.pools) {
            p.max = float(100 + random() % 900);
            // Values run from -50 to 949 against a maximum of 100 to 999, so some pools start
            // below zero or above their maximum.
            p.value = float(random() % 1000) - 50.0f;
            // The cast to int comes before the subtraction because the generator's result is
            // unsigned: 5 - 20 would wrap to a huge number instead of giving -15.
            p.rate = float(int(random() % 41) - 20);
            // Times stay below 60,000, where now begins, so the elapsed time is never negative.
            p.time = random() % 60000;
        }
    }
    uint32_t now = 60000;
    for (auto _ : state) {
        float sum = 0.0f;
        for (const ChCliAgentVitals &v : vitals)
            for (const CharPool &p : v.pools)
                sum += CharPoolValueAt(&p, now);
        benchmark::DoNotOptimize(sum);
        // The clock moves on each iteration, so the sums can't be computed once and reused.
        now += 16;
    }
    // Counts agents rather than pools, so one item covers all the pool reads of one agent.
    state.SetItemsProcessed(int64_t(state.iterations()) * kAgents);
}
BENCHMARK(BM_CharPoolValueAt);

}  // namespace

BENCHMARK_MAIN();
