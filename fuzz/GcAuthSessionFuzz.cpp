// An auth session after a completed key exchange, fed any bytes: the input
// is the server's plain message stream, enciphered here with the session's
// key and delivered in pieces of 1..64 bytes (the first input byte picks
// the size). Decoding and every protocol-3 handler (hello, keep-alive,
// login reply, server-delivered file, replies, unsolicited messages) must
// never assert or touch memory outside their records; a refused message
// ends the session as a dropped connection does.
// Seeds: fuzz/make_gc_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "App/EvtContext.h"
#include "MsgPeer.h"
#include "Net/Msg/MsgApi.h"
#include "Net/gc/GcPriv.h"

namespace {

std::vector<uint8_t> g_sent;  // what the session wrote to its socket

void Send(ExeSocket *, const void *data, uint32_t size) {
    const auto *p = static_cast<const uint8_t *>(data);
    g_sent.insert(g_sent.end(), p, p + size);
}
void Close(ExeSocket *) {}
void SetDelay(ExeSocket *, uint32_t) {}
const MsgSocketOps kOps = {Send, Close, SetDelay};

uint64_t Perf() { return 20000000000ull; }
uint32_t Tick() { return 2000000; }
uint64_t FileTime() { return 0x01DB000000000000ull; }
void Sleep(uint32_t) {}
void Pump(ExePumpProc) {}
void RunStop() {}
const EvtPlatform kPlatform = {Perf, Tick, FileTime, Sleep, Sleep, Pump, Pump, RunStop};

EvtContext *g_context = nullptr;
void Entry(EvtInfo *, const void *) { g_context = EvtGetContext(); }

void Init() {
    static bool done = false;
    if (done)
        return;
    done = true;
    MsgSetSocketOps(&kOps);
    EvtSetPlatformForTest(&kPlatform);
    EvtRunContext(Entry, 0, nullptr);
    EvtSchedulerPump(Tick(), 1);
    if (!g_context)
        abort();
    GcAuthInit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > (1 << 18))
        return 0;
    Init();
    PropSetContext(g_context->prop);
    GcRequestResetForTest(0);
    g_sent.clear();

    GcConnectedPayload p{};
    p.socket = reinterpret_cast<ExeSocket *>(uintptr_t(0x1000));
    p.kind = kGcServerAuth;
    p.id = 1;
    for (uint32_t i = 0; i < 20; ++i)
        p.seed[i] = static_cast<uint8_t>(i * 7 + 1);
    void *session = nullptr;
    if (!GcAuthOnConn(kGcConnUp, p.socket, sizeof p, &p, &session) || !session)
        abort();
    // The server half of the key exchange for the key record just sent.
    const uint8_t nonce[20] = {'a', 'u', 't', 'h'};
    uint8_t key[20];
    const MsgPeerBytes reply = MsgPeerKeyReply(g_sent.data(), static_cast<uint32_t>(g_sent.size()), nonce, key);
    if (reply.empty())
        abort();
    std::vector<uint8_t> stream(reply);
    MsgCipher cipher;
    MsgCipherInit(&cipher, 20, key);
    std::vector<uint8_t> body(size - 1);
    MsgCipherCrypt(&cipher, static_cast<uint32_t>(body.size()), data + 1, body.data());
    stream.insert(stream.end(), body.begin(), body.end());

    const size_t piece = 1 + data[0] % 64;
    bool open = true;
    for (size_t at = 0; at < stream.size() && open; at += piece) {
        const size_t n = stream.size() - at < piece ? stream.size() - at : piece;
        open = GcAuthOnConn(kGcConnData, p.socket, static_cast<uint32_t>(n), stream.data() + at, &session) != 0;
    }
    GcAuthOnConn(kGcConnClosed, p.socket, 0, nullptr, &session);
    GcAuthOnConn(kGcConnGone, p.socket, 0, nullptr, &session);
    if (session)
        abort();
    PropSetContext(nullptr);
    return 0;
}
