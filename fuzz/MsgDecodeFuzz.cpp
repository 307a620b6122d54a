// The receive path of message connections over any bytes: deciphering and
// decoding never assert or touch memory outside the record, and decoding is
// the same whatever the delivery boundaries.
//
// Input: byte 0 bit 0 = the rest is plain message bytes (enciphered here so
// that the decoder sees them as they are) rather than cipher text; byte 1 =
// the delivery size (1..32) of the second, split run. The same bytes go to
// two connections, one in a single delivery and one in pieces; both must call
// the same handlers with the same records and agree on refusing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Net/Msg/MsgApi.h"
#include "Net/Msg/MsgPriv.h"

namespace {

constexpr uint32_t kProto = 0x5F;
// Every field type, arrays with element shifts, strings, a repeat group
// after fixed fields, and a code whose handler refuses.
const MsgFieldDesc kWords[] = {1, MsgField(0, 0), MsgField(1, 0), MsgField(2, 0), MsgField(3, 0)};
const MsgFieldDesc kInts[] = {2, 0x104, 0x204, 0x404, MsgField(8, 1), MsgField(8, 2), MsgField(5, 3), MsgField(9, 7)};
const MsgFieldDesc kArrays[] = {3, MsgField(11, 5, 2), MsgField(6, 0), MsgField(7, 6, 1), MsgField(11, 9, 0),
                                MsgField(10, 0), MsgField(11, 2, 3), MsgField(6, 0)};
const MsgFieldDesc kGroup[] = {4, 0x204, MsgField(12, 11), 0x104, MsgField(7, 4, 1), MsgField(11, 3, 1),
                               MsgField(6, 0)};
const MsgFieldDesc kEmpty[] = {5};
const MsgFieldDesc kRefuse[] = {9, 0x404};
const MsgFieldDesc *const kDescs[] = {kWords, kInts, kArrays, kGroup, kEmpty, kRefuse};
const uint32_t kCounts[] = {5, 8, 8, 7, 1, 2};

struct Seen {
    std::vector<std::vector<uint8_t>> records;
};

uint32_t g_recordSize[16];

int Keep(const void *record, void *arg) {
    uint32_t code;
    memcpy(&code, record, 4);
    if (code >= 16 || g_recordSize[code] == 0)
        abort();
    const auto *p = static_cast<const uint8_t *>(record);
    static_cast<Seen *>(arg)->records.emplace_back(p, p + g_recordSize[code]);
    return code != 9;
}

void Register() {
    static bool done = false;
    if (done)
        return;
    done = true;
    MsgLayout recv[6];
    for (uint32_t n = 0; n < 6; ++n) {
        recv[n] = {kDescs[n], kCounts[n], Keep};
        g_recordSize[kDescs[n][0]] = MsgLayoutRecordSize(kDescs[n], kCounts[n], kMsgFieldLimitLarge);
    }
    MsgChannelRegister(kProto, 0, nullptr, 0, recv, 6);
}

// A connection keyed without a server: no key block, so the key is the
// nonce of the record fed to it.
MsgConn *Keyed() {
    const uint8_t seed[20] = {};
    MsgConn *conn = MsgConnCreate(nullptr, kProto, nullptr, 0, nullptr, 20, seed);
    uint8_t reply[22] = {1, 22, 'f', 'u', 'z', 'z'};
    if (!conn || MsgConnReceive(conn, reply, 22, nullptr) != 1 || MsgConnGetState(conn) != kMsgStateEstablished)
        abort();
    return conn;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > (1 << 16))
        return 0;
    Register();
    const bool plain = data[0] & 1;
    const uint32_t piece = 1 + data[1] % 32;
    std::vector<uint8_t> bytes(data + 2, data + size);

    MsgConn *whole = Keyed();
    MsgConn *split = Keyed();
    if (plain && !bytes.empty()) {
        MsgCipher mirror = whole->recvCipher;  // both directions start from one state
        MsgCipherCrypt(&mirror, uint32_t(bytes.size()), bytes.data(), bytes.data());
    }
    Seen a, b;
    const int wholeOk = bytes.empty() ? 1 : MsgConnReceive(whole, bytes.data(), uint32_t(bytes.size()), &a);
    int splitOk = 1;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const uint32_t n = uint32_t(bytes.size() - at < piece ? bytes.size() - at : piece);
        if (!MsgConnReceive(split, bytes.data() + at, n, &b))
            splitOk = 0;
    }
    if (wholeOk != splitOk || a.records != b.records)
        abort();
    MsgConnDestroy(whole, 0, 0);
    MsgConnDestroy(split, 0, 0);
    return 0;
}
