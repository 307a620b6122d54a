#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "MsgTestPeer.h"
#include "Net/Msg/MsgApi.h"
#include "Net/Msg/MsgPriv.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"

namespace {
#include "MsgVectors.inc"

using Bytes = std::vector<uint8_t>;

Bytes Hex(const char *hex) {
    Bytes out;
    for (size_t n = 0; hex[n] && hex[n + 1]; n += 2)
        out.push_back(uint8_t(std::stoi(std::string(hex + n, 2), nullptr, 16)));
    return out;
}

constexpr uint32_t kMsgConnProto = 0x22;
const MsgFieldDesc kMsgConnBlob[] = {6, MsgField(5, 398)};
const MsgFieldDesc kSmall[] = {1, 0x104};
int g_handled = 0;
int Count(const void *, void *) { return ++g_handled, 1; }

void MsgConnRegisterOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    const MsgLayout send[] = {{kMsgConnBlob, 2, nullptr}, {kSmall, 2, nullptr}};
    const MsgLayout recv[] = {{kSmall, 2, Count}};
    MsgChannelRegister(kMsgConnProto, 0, send, 2, recv, 1);
}

struct Calls {
    std::vector<uint32_t> codes;
    int result = 1;
};
int Callback(void *arg, uint32_t code) {
    auto *calls = static_cast<Calls *>(arg);
    calls->codes.push_back(code);
    return calls->result;
}


struct Fixture {
    MsgTestPeer peer;
    Calls calls;
    MsgConn *conn;
    Fixture() {
        MsgConnRegisterOnce();
        uint32_t size;
        const void *params = MsgKeyExchangeParams(&size);
        const uint8_t seed[20] = {1, 2, 3, 4};
        conn = MsgConnCreate(peer.Socket(), kMsgConnProto, Callback, size, params, 20, seed);
    }
    ~Fixture() { MsgConnDestroy(conn, 0, 0); }
    int Feed(const Bytes &b) { return MsgConnReceive(conn, b.data(), uint32_t(b.size()), &calls); }
    void SendBlob() {
        Bytes rec(4 + 398, 0x5A);
        rec[0] = 6; rec[1] = rec[2] = rec[3] = 0;
        MsgConnSend(conn, uint32_t(rec.size()), rec.data());
    }
};

}  // namespace

TEST(MsgKey, ComputeMatchesPythonPowForTheTestBlock) {
    uint32_t size;
    const void *params = MsgKeyExchangeParams(&size);
    ASSERT_EQ(size, 136u);
    ASSERT_EQ(Bytes(static_cast<const uint8_t *>(params), static_cast<const uint8_t *>(params) + 136),
              Hex(kMsgTestParamsHex));
    for (const MsgKexRow &row : kMsgKexRows) {
        SCOPED_TRACE(row.seed);
        const Bytes seed = Hex(row.seed);
        BigNum shared, pub;
        BigNumInit(&shared);
        BigNumInit(&pub);
        MsgKeyExchangeCompute(size, params, uint32_t(seed.size()), seed.data(), &shared, &pub);
        uint32_t n;
        const auto *p = static_cast<const uint8_t *>(BigNumGetBytes(pub, &n));
        EXPECT_EQ(Bytes(p, p + n), Hex(row.clientPublic));
        const auto *s = static_cast<const uint8_t *>(BigNumGetBytes(shared, &n));
        ASSERT_GE(n, 20u);
        EXPECT_EQ(Bytes(s, s + 20), Hex(row.shared20));
        BigNumFree(&shared);
        BigNumFree(&pub);
    }
    // Another size or version computes nothing.
    Bytes block = Hex(kMsgTestParamsHex);
    block[0] = 2;
    EXPECT_FALSE(MsgKeyExchangeSetParams(136, block.data()));
    BigNum shared;
    BigNumInit(&shared);
    MsgKeyExchangeCompute(136, block.data(), 20, block.data(), &shared, &shared);
    EXPECT_EQ(shared.count, 0u);
}

TEST(MsgKey, ShortCipherKeyIsZeroPaddedAndLongOneAsserts) {
    uint8_t key12[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    MsgCipher a, b;
    MsgCipherInit(&a, 12, key12);
    MsgCipherInit(&b, 20, key12);
    EXPECT_EQ(memcmp(&a, &b, sizeof(a)), 0);
    // Keyed through the shared key mix, then RC4 over the mixed bytes.
    uint8_t mixed[20];
    memcpy(mixed, key12, 20);
    CptKeyMix(mixed);
    CptRc4State ref;
    CptRc4Init(&ref, 20, mixed);
    EXPECT_EQ(memcmp(&a, &ref, sizeof(a)), 0);
    uint8_t key21[21] = {};
    EXPECT_ASSERTS(MsgCipherInit(&a, 21, key21));
}

TEST(MsgConn, KeyExchangeEstablishesBothDirectionsFromOneState) {
    Fixture f;
    ASSERT_EQ(f.peer.writes.size(), 1u);
    EXPECT_EQ(f.peer.writes[0][0], 0);
    EXPECT_EQ(f.peer.writes[0][1], f.peer.writes[0].size());
    // A message sent before the key reply is dropped.
    f.SendBlob();
    EXPECT_EQ(MsgConnPendingBytes(f.conn), 0u);
    // The reply split at every byte is collected, then the first message in
    // the same delivery as the reply's last byte is decoded.
    const Bytes reply = f.peer.KeyReply();
    for (size_t k = 0; k + 1 < reply.size(); ++k)
        ASSERT_EQ(f.Feed(Bytes{reply[k]}), 1);
    g_handled = 0;
    Bytes last = {reply.back()};
    const Bytes msg = f.peer.Encipher({1, 0, 7});
    last.insert(last.end(), msg.begin(), msg.end());
    ASSERT_EQ(f.Feed(last), 1);
    EXPECT_EQ(f.calls.codes, std::vector<uint32_t>{0});
    EXPECT_EQ(g_handled, 1);
    // The peer deciphers what the client sends: both ends have one key.
    f.SendBlob();
    MsgConnFlushPending(f.conn);
    const Bytes got = f.peer.TakeReceived();
    ASSERT_EQ(got.size(), 400u);
    EXPECT_EQ(got[0], 6);
    EXPECT_EQ(got[1], 0x80);
    EXPECT_EQ(got[399], 0x5A);
    // Destroying closes the socket when asked, and writes nothing.
    const size_t writes = f.peer.writes.size();
    f.SendBlob();
    MsgConnDestroy(f.conn, 1, 0);
    f.conn = nullptr;
    EXPECT_EQ(f.peer.closes, 1u);
    EXPECT_EQ(f.peer.writes.size(), writes);
}

TEST(MsgConn, ServerErrorsAndBadRecordsFailTheConnection) {
    {
        Fixture f;
        EXPECT_EQ(f.Feed({2, 6, 5, 0, 0, 0}), 0);
        EXPECT_EQ(f.calls.codes, std::vector<uint32_t>{5});
    }
    {
        Fixture f;
        EXPECT_EQ(f.Feed({2, 5, 5, 0, 0}), 0);
        EXPECT_TRUE(f.calls.codes.empty());
    }
    Bytes short21(21, 0);
    short21[0] = 1;
    short21[1] = 21;
    const Bytes bad[] = {{0, 2}, {3, 2}, short21, {1, 1}, {1, 0}};
    for (const Bytes &b : bad) {
        Fixture f;
        EXPECT_EQ(f.Feed(b), 0);
        EXPECT_TRUE(f.calls.codes.empty());
    }
    {
        Fixture f;  // the callback refuses the established connection
        f.calls.result = 0;
        EXPECT_EQ(f.Feed(f.peer.KeyReply()), 0);
    }
}

TEST(MsgPerf, RateOverTheLastFourSeconds) {
    PlatFake fake;
    fake.SetExeMs(1u << 20);
    MsgPerfResetForTest();
    EXPECT_EQ(MsgPerfRate(kMsgPerfSend), 0u);
    MsgPerfAdd(kMsgPerfSend, 123);
    EXPECT_EQ(MsgPerfRate(kMsgPerfSend), 0u);  // only one bucket
    fake.AdvanceMs(512);
    MsgPerfAdd(kMsgPerfSend, 10000);
    EXPECT_EQ(MsgPerfRate(kMsgPerfSend), 19531u);
    fake.AdvanceMs(5000);
    MsgPerfAdd(kMsgPerfSend, 1);
    EXPECT_EQ(MsgPerfRate(kMsgPerfSend), 0u);  // nothing within 4096 ms
    EXPECT_ASSERTS(MsgPerfRate(2));
}
