// Message codec throughput for a typical 20-field layout, side by side with
// a hand-written memcpy serialiser and deserialiser of the same fields; and
// whole enciphered connections through a socket pair beside plain writes.
//
// References and goals:
//   - BM_MsgEncode/BM_MsgDecode against BM_MemcpyEncode/BM_MemcpyDecode: the
//     codec's walk of the layout against hand-written copies of the fields.
//   - BM_MsgSocketPair against BM_CipheredSocketPair, the fair reference: the
//     same bytes through the same socket pair with the same cipher work on
//     both ends and no codec. BM_RawSocketPair (no cipher) is shown apart, so
//     the cipher's share is BM_RawSocketPair against BM_CipheredSocketPair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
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

// Encoding alone: the buffer is rewound before it fills, as the memcpy
// serialiser below rewinds its own; enciphering and sending are measured by
// BM_MsgSend and the socket-pair benchmarks.
void BM_MsgEncode(benchmark::State &state) {
    MsgConn *conn = Establish();
    const std::vector<uint8_t> r = Record();
    for (auto _ : state) {
        if (conn->sendPos > kMsgSendBufferBytes - 200)
            conn->sendPos = 0;
        MsgConnSend(conn, uint32_t(r.size()), r.data());
    }
    state.SetItemsProcessed(state.iterations());
    MsgConnDestroy(conn, 0, 0);
}
BENCHMARK(BM_MsgEncode);

// The same fields as a value list (blob, string and array by pointer).
void BM_MsgEncodeFields(benchmark::State &state) {
    MsgConn *conn = Establish();
    const std::vector<uint8_t> r = Record();
    uintptr_t values[21];
    values[0] = 1;
    for (uint32_t n = 0; n < 16; ++n) {
        uint32_t v;
        memcpy(&v, &r[4 + 4 * n], 4);
        values[1 + n] = v;
    }
    values[17] = uintptr_t(&r[68]);
    values[18] = uintptr_t(&r[84]);
    values[19] = 8;
    values[20] = uintptr_t(&r[152]);
    for (auto _ : state) {
        if (conn->sendPos > kMsgSendBufferBytes - 200)
            conn->sendPos = 0;
        MsgConnSendFields(conn, values, 21);
    }
    state.SetItemsProcessed(state.iterations());
    MsgConnDestroy(conn, 0, 0);
}
BENCHMARK(BM_MsgEncodeFields);

// Encoding with the flushes of full buffers (enciphered, no socket).
void BM_MsgSend(benchmark::State &state) {
    MsgConn *conn = Establish();
    const std::vector<uint8_t> r = Record();
    for (auto _ : state)
        MsgConnSend(conn, uint32_t(r.size()), r.data());
    state.SetItemsProcessed(state.iterations());
    MsgConnDestroy(conn, 0, 0);
}
BENCHMARK(BM_MsgSend);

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

const uint8_t kSizes[16] = {4, 4, 2, 1, 4, 2, 1, 4, 4, 2, 1, 4, 4, 4, 4, 4};

// One window of 100 plain messages of the layout.
std::vector<uint8_t> Window() {
    std::vector<uint8_t> one = {1, 0};
    for (uint8_t s : kSizes) one.insert(one.end(), s, 7);
    one.insert(one.end(), 16, 9);
    one.push_back(21);
    one.push_back(0);
    one.insert(one.end(), 42, 'a');
    one.push_back(8);
    one.push_back(0);
    one.insert(one.end(), 32, 3);
    std::vector<uint8_t> window;
    for (int n = 0; n < 100; ++n) window.insert(window.end(), one.begin(), one.end());
    return window;
}

void BM_MsgDecode(benchmark::State &state) {
    // One window of many plain messages decoded straight from the reader.
    MsgConn *conn = Establish();
    const std::vector<uint8_t> window = Window();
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

// The same window read by hand into the same record, with the checks a
// reader of outside bytes needs (bounds, the string and count maximums).
void BM_MemcpyDecode(benchmark::State &state) {
    const std::vector<uint8_t> window = Window();
    uint8_t rec[4 + 64 + 16 + 64 + 4 + 32];
    uint64_t handled = 0;
    for (auto _ : state) {
        const uint8_t *p = window.data(), *end = p + window.size();
        while (end - p >= 2) {
            uint16_t code;
            memcpy(&code, p, 2);
            if (code != 1 || end - p < 2 + 43 + 16 + 2)
                break;
            p += 2;
            uint32_t v = code;
            memcpy(rec, &v, 4);
            for (uint32_t n = 0; n < 16; ++n) {
                v = 0;
                memcpy(&v, p, kSizes[n]);
                memcpy(rec + 4 + 4 * n, &v, 4);
                p += kSizes[n];
            }
            memcpy(rec + 68, p, 16);
            p += 16;
            uint16_t len;
            memcpy(&len, p, 2);
            if (len >= 32 || end - p < 2 + 2 * len + 2)
                break;
            memcpy(rec + 84, p + 2, 2 * len);
            rec[84 + 2 * len] = rec[85 + 2 * len] = 0;
            p += 2 + 2 * len;
            uint16_t count;
            memcpy(&count, p, 2);
            if (count > 8 || end - p < 2 + 4 * count)
                break;
            v = count;
            memcpy(rec + 148, &v, 4);
            memcpy(rec + 152, p + 2, 4 * count);
            p += 2 + 4 * count;
            benchmark::DoNotOptimize(rec);
            ++handled;
        }
    }
    state.SetItemsProcessed(int64_t(handled));
}
BENCHMARK(BM_MemcpyDecode);

// ---------------------------------------------------------------------------
// End to end: a sending connection writes enciphered flushes into one end of
// a socket pair, a thread reads the other end into a receiving connection
// that deciphers and decodes. Beside it: the same bytes written raw.
// ---------------------------------------------------------------------------
void FdSend(ExeSocket *socket, const void *data, uint32_t size) {
    const int fd = int(reinterpret_cast<intptr_t>(socket));
    const auto *p = static_cast<const uint8_t *>(data);
    while (size) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0)
            return;
        p += n;
        size -= uint32_t(n);
    }
}
void FdClose(ExeSocket *) {}
void FdSetDelay(ExeSocket *, uint32_t) {}

constexpr uint32_t kMessagesPerRound = 20000;

void BM_MsgSocketPair(benchmark::State &state) {
    static const MsgSocketOps ops = {FdSend, FdClose, FdSetDelay};
    const MsgSocketOps *previous = MsgSetSocketOps(&ops);
    const std::vector<uint8_t> r = Record();
    uint64_t handled = 0, bytes = 0;
    for (auto _ : state) {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        // Both ends keyed alike without a key exchange (no key block: the
        // key is the record's nonce).
        MsgConn *recv = Establish();
        MsgConn *send = Establish();
        send->socket = reinterpret_cast<ExeSocket *>(intptr_t(fds[0]));
        std::thread reader([&] {
            uint8_t buffer[2920];
            ssize_t n;
            while ((n = read(fds[1], buffer, sizeof buffer)) > 0) {
                bytes += uint64_t(n);
                MsgConnReceive(recv, buffer, uint32_t(n), &handled);
            }
        });
        for (uint32_t n = 0; n < kMessagesPerRound; ++n)
            MsgConnSend(send, uint32_t(r.size()) | kMsgSendKeepMark, r.data());
        MsgConnFlushPending(send);
        shutdown(fds[0], SHUT_WR);
        reader.join();
        close(fds[0]);
        close(fds[1]);
        send->socket = nullptr;
        MsgConnDestroy(send, 0, 0);
        MsgConnDestroy(recv, 0, 0);
    }
    if (handled != uint64_t(state.iterations()) * kMessagesPerRound)
        state.SkipWithError("messages lost");
    state.SetItemsProcessed(int64_t(handled));
    state.SetBytesProcessed(int64_t(bytes));
    MsgSetSocketOps(previous);
}
BENCHMARK(BM_MsgSocketPair)->UseRealTime();

// The yardsticks: the same number of bytes in 1,460-byte writes, read in
// 2,920-byte reads, no codec. "Raw" has no cipher either; "Ciphered" runs the
// connection's cipher over every byte on both ends, as the connection does,
// so the codec's own share is the difference between it and BM_MsgSocketPair.
void RawSocketPair(benchmark::State &state, bool cipher) {
    const uint64_t total = uint64_t(kMessagesPerRound) * 145;  // the layout's wire size with this record
    std::vector<uint8_t> plain(kMsgSendBufferBytes, 0x5A);
    std::vector<uint8_t> chunk(plain);
    const uint8_t key[20] = {1};
    uint64_t bytes = 0;
    for (auto _ : state) {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        MsgCipher sendCipher, recvCipher;
        MsgCipherInit(&sendCipher, sizeof key, key);
        MsgCipherInit(&recvCipher, sizeof key, key);
        std::thread reader([&] {
            uint8_t buffer[2920];
            ssize_t n;
            while ((n = read(fds[1], buffer, sizeof buffer)) > 0) {
                bytes += uint64_t(n);
                if (cipher)
                    MsgCipherCrypt(&recvCipher, uint32_t(n), buffer, buffer);
                benchmark::DoNotOptimize(buffer);
            }
        });
        for (uint64_t sent = 0; sent < total; sent += chunk.size()) {
            const auto size = uint32_t(std::min<uint64_t>(chunk.size(), total - sent));
            if (cipher)
                MsgCipherCrypt(&sendCipher, size, plain.data(), chunk.data());
            FdSend(reinterpret_cast<ExeSocket *>(intptr_t(fds[0])), chunk.data(), size);
        }
        shutdown(fds[0], SHUT_WR);
        reader.join();
        close(fds[0]);
        close(fds[1]);
    }
    state.SetBytesProcessed(int64_t(bytes));
}
void BM_RawSocketPair(benchmark::State &state) {
    RawSocketPair(state, false);
}
void BM_CipheredSocketPair(benchmark::State &state) {
    RawSocketPair(state, true);
}
BENCHMARK(BM_RawSocketPair)->UseRealTime();
BENCHMARK(BM_CipheredSocketPair)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
