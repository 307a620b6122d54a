// The rejoin record's byte form: 73 bytes, packed little-endian, field by
// field, closed by the CRC-32 of the bytes before it.
#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Crc.h"
#include "Client/Mission/MsCliFlow.h"

#include <cstring>

namespace {

// Everything before the CRC adds up to this offset: 1 version byte, four words (16), 24 address
// bytes, two words (8), 16 key bytes and the minutes word (4) make 69; the 4 CRC bytes then bring
// the record to 73.
constexpr uint32_t kRejoinCrcOffset = 69;

}  // namespace

void MsCliRejoinEncode(const MsCliRejoinRecord &record, uint8_t out[kMsCliRejoinBytes]) {
    out[0] = uint8_t(kMsCliRejoinVersion);
    LeStoreU32(out + 1, record.build);
    LeStoreU32(out + 5, record.serviceKind);
    LeStoreU32(out + 9, record.mapId);
    LeStoreU32(out + 13, record.flag);
    memcpy(out + 17, record.address, 24);
    LeStoreU32(out + 41, record.wordA);
    LeStoreU32(out + 45, record.wordB);
    memcpy(out + 49, record.key, 16);
    LeStoreU32(out + 65, record.minutes);
    // Has to stay the last store, because the CRC covers bytes 0 to 68, the version byte included.
    LeStoreU32(out + kRejoinCrcOffset, CrcCompute(0, out, kRejoinCrcOffset));
}

uint32_t MsCliRejoinDecode(const uint8_t *bytes, uint32_t size, uint32_t build, uint32_t nowMinutes,
                           MsCliRejoinRecord *out) {
    if (size != kMsCliRejoinBytes || !bytes || bytes[0] != kMsCliRejoinVersion)
        return 0;
    if (LeU32(bytes + kRejoinCrcOffset) != CrcCompute(0, bytes, kRejoinCrcOffset) || LeU32(bytes + 1) != build)
        return 0;
    const uint32_t minutes = LeU32(bytes + 65);
    // The first test keeps the unsigned subtraction from wrapping when the record is stamped later
    // than now. An age of exactly kMsCliRejoinMinutes still passes.
    if (nowMinutes < minutes || nowMinutes - minutes > kMsCliRejoinMinutes)
        return 0;
    // Nothing is written to out before this point, so a refused record leaves the caller's struct
    // as it was.
    out->build = build;
    out->serviceKind = LeU32(bytes + 5);
    out->mapId = LeU32(bytes + 9);
    out->flag = LeU32(bytes + 13);
    memcpy(out->address, bytes + 17, 24);
    out->wordA = LeU32(bytes + 41);
    out->wordB = LeU32(bytes + 45);
    memcpy(out->key, bytes + 49, 16);
    out->minutes = minutes;
    return 1;
}
