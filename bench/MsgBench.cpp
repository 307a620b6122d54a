// Message codec throughput for a typical 20-field layout, side by side with
// a hand-written memcpy serialiser of the same fields.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Net/Msg/MsgApi.h"
#include "Net/Msg/MsgPriv.h"

namespace {

constexpr uint32_t kProto = 0x40;
// 20 fields: twelve integers of 4, 2 and 1 bytes, four 4-byte words, a
// 16-byte blob, a string of up to 31 units and an array of up to 8 words.
const MsgFieldDesc kLayout[] = {1,     0x404, 0x404, 0x204, 0x104, 0x404, 0x204, 0x104, 0x404, 0x404, 0x204,
                                0x104, 0x404, 0,     0,     0,     0,     0x1005, MsgField(7, 32, 1),
                                MsgField(11, 8, 2), MsgField(6, 0)};
constexpr uint32_t kFields = sizeof(kLayout) / sizeof(kLayout[0]);
int Handler(const void *record, void *arg) {
    benchmark::DoNotOptimize(record);
    ++*static_cast<uint64_t *>(arg);
    return 1;
}

MsgConn *Establish() {
    static bool registered = false;
    if (!registered) {
        const MsgLayout send[] = {{kLayout, kFields, nullptr}};
        const MsgLayout recv[] = {{kLayout, kFields, Handler}};
        MsgChannelRegister(kProto, 0, send, 1, recv, 1);
        registered = true;
    }
    const uint8_t seed[20] = {1};
    MsgConn *conn = MsgConnCreate(nullptr, kProto, nullptr, 0, nullptr, 20, seed);
    uint8_t reply[22] = {1, 22};
    MsgConnReceive(conn, reply, 22, nullptr);
    return conn;
}

std::vector<uint8_t> Record() {
    std::vector<uint8_t> r(4 + 12 * 4 + 16 + 16 + 64 + 4 + 32, 0);
    uint32_t v = 1;
    memcpy(r.data(), &v, 4);
    for (size_t n = 4; n < 4 + 16 * 4; n += 4) memcpy(&r[n], &n, 4);
    const char16_t text[] = u"A typical player name";
    memcpy(&r[4 + 64 + 16], text, sizeof(text));
    v = 8;
    memcpy(&r[4 + 64 + 16 + 64], &v, 4);
    return r;
}

void BM_MsgEncode(benchmark::State &state) {
    MsgConn *conn = Establish();
    const std::vector<uint8_t> r = Record();
    for (auto _ : state)
        MsgConnSend(conn, uint32_t(r.size()), r.data());
    state.SetItemsProcessed(state.iterations());
    MsgConnDestroy(conn, 0, 0);
}
BENCHMARK(BM_MsgEncode);

// The same fields written by hand: what the codec's generality costs.
void BM_MemcpyEncode(benchmark::State &state) {
    const std::vector<uint8_t> r = Record();
    static const uint8_t sizes[16] = {4, 4, 2, 1, 4, 2, 1, 4, 4, 2, 1, 4, 4, 4, 4, 4};
    uint8_t out[1460];
    uint32_t pos = 0;
    for (auto _ : state) {
        if (pos > 1460 - 200) pos = 0;
        const uint16_t code = 0x8001;
        memcpy(out + pos, &code, 2);
        pos += 2;
        for (uint32_t n = 0; n < 16; ++n) {
            memcpy(out + pos, &r[4 + 4 * n], sizes[n]);
            pos += sizes[n];
        }
        memcpy(out + pos, &r[68], 16);
        pos += 16;
        const uint16_t len = 21;
        memcpy(out + pos, &len, 2);
        memcpy(out + pos + 2, &r[84], 42);
        pos += 44;
        const uint16_t count = 8;
        memcpy(out + pos, &count, 2);
        memcpy(out + pos + 2, &r[152], 32);
        pos += 34;
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemcpyEncode);

void BM_MsgDecode(benchmark::State &state) {
    // One window of many plain messages decoded straight from the reader.
    MsgConn *conn = Establish();
    std::vector<uint8_t> one = {1, 0};
    static const uint8_t sizes[16] = {4, 4, 2, 1, 4, 2, 1, 4, 4, 2, 1, 4, 4, 4, 4, 4};
    for (uint8_t s : sizes) one.insert(one.end(), s, 7);
    one.insert(one.end(), 16, 9);
    one.push_back(21);
    one.push_back(0);
    one.insert(one.end(), 42, 'a');
    one.push_back(8);
    one.push_back(0);
    one.insert(one.end(), 32, 3);
    std::vector<uint8_t> window;
    for (int n = 0; n < 100; ++n) window.insert(window.end(), one.begin(), one.end());
    uint64_t handled = 0;
    for (auto _ : state) {
        conn->reader.next = window.data();
        conn->reader.end = window.data() + window.size();
        MsgConnDecode(conn, &handled);
    }
    state.SetItemsProcessed(int64_t(handled));
    MsgConnDestroy(conn, 0, 0);
}
BENCHMARK(BM_MsgDecode);

}  // namespace

BENCHMARK_MAIN();
