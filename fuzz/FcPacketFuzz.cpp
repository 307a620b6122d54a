// The file-server packet receiver over arbitrary blocks from a current
// server: each block is one byte n, then up to n + 1 bytes handed to the
// receiver as one socket read (what it leaves unconsumed is handed again in
// front of the next block, as the socket layer does). The receiver must
// consume within the block, never read or write outside it, and stop at
// the first block that drops the connection.
// Seeds: fuzz/make_fc_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Net/filecache/FcApi.h"
#include "Net/filecache/FcInt.h"

namespace {

uint32_t FixedClock() {
    return 5000000;
}

void Check(bool ok) {
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    FcSetClockForTest(FixedClock);
    FcResetForTest(nullptr);
    FcServer *srv = FcServerAddForTest(0x0100007F, 6112, 0);
    FcServerMakeCurrentForTest(srv);
    // The announced id 0x5000 is wanted, so a whole file of it is accepted.
    FcOnServer(0x5000, 2, 3);
    FcRequestDependencyFile();
    std::string pending;
    size_t at = 0;
    while (at < size) {
        const size_t n = std::min<size_t>(size - at - 1, size_t(data[at]) + 1);
        pending.append(reinterpret_cast<const char *>(data) + at + 1, n);
        at += 1 + n;
        // An exactly sized copy, so a read past the block is caught.
        auto *block = static_cast<uint8_t *>(MEM_ALLOC(pending.size() ? pending.size() : 1, 0));
        memcpy(block, pending.data(), pending.size());
        uint32_t consumed = 0;
        const uint32_t keep = FcServerReceive(srv, block, static_cast<uint32_t>(pending.size()), &consumed);
        MemFree(block);
        Check(consumed <= pending.size());
        if (!keep)
            break;
        pending.erase(0, consumed);
        // Only a header or a packet of at most 1,460 bytes waits for more.
        Check(pending.size() <= 1460);
    }
    FcResetForTest(nullptr);
    FcSetClockForTest(nullptr);
    return 0;
}
