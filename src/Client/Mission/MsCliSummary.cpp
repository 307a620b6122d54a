// The character summary record: encoding into the current version and
// decoding of every version the auth server may still hold (3 to 6). Every
// length is checked before a field is read: the record comes from the
// server, and a record whose size disagrees with its entry count, in
// either direction, is refused rather than read in part.
#include "App/PrefApi.h"
#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Client/Mission/MsnApi.h"

namespace {

constexpr uint32_t kSumFlagsAt = 28;
constexpr uint32_t kSumCountAt = 32;
constexpr uint32_t kSumV3EntriesAt = 33;

// The exact size of a record of the version with count entries.
uint32_t SumRecordBytes(uint32_t version, uint32_t count) {
    if (version == 3) {
        const uint32_t entriesEnd = kSumV3EntriesAt + 4 * count;
        return entriesEnd > kMsCliSummaryHeadBytes ? entriesEnd : kMsCliSummaryHeadBytes;
    }
    return kMsCliSummaryHeadBytes + (version == 6 ? 5 : 4) * count;
}

// A record of the version whose count and size agree: its count, else -1.
int32_t SumCheck(uint32_t size, const uint8_t *bytes, uint32_t version) {
    if (size < kMsCliSummaryHeadBytes || LeU16(bytes) != version)
        return -1;
    const uint32_t count = bytes[kSumCountAt];
    if (count > kMsCliSummaryEntries || size != SumRecordBytes(version, count))
        return -1;
    return int32_t(count);
}

// The head shared by versions 4 to 6: version, half, F, A, B-E, flags,
// count, reserved.
void SumPutHead(CArray<uint8_t> *out, uint32_t version, uint32_t half, uint32_t valueF, uint32_t valueA,
                const uint32_t values[4], uint32_t flags, uint32_t count) {
    ByteWriteU16(out, uint16_t(version));
    ByteWriteU16(out, uint16_t(half));
    ByteWriteU32(out, valueF);
    ByteWriteU32(out, valueA);
    for (uint32_t i = 0; i < 4; ++i)
        ByteWriteU32(out, values[i]);
    ByteWriteU32(out, flags);
    ArrayPush(out, uint8_t(count));
    ByteWriteU32(out, 0);
}

void SumReadValues(const uint8_t *at, uint32_t values[4]) {
    for (uint32_t i = 0; i < 4; ++i)
        values[i] = LeU32(at + 4 * i);
}

// Version 3 kept four values from offset 16 and no flag word: the flag word
// starts from bits 20-23 of value A.
uint32_t SumStep3To4(uint32_t size, const uint8_t *bytes, void *context, CArray<uint8_t> *out) {
    *static_cast<uint32_t *>(context) = 1;
    const int32_t count = SumCheck(size, bytes, 3);
    if (count < 0)
        return 0;
    const uint32_t valueA = LeU32(bytes + 8);
    const uint32_t group = valueA >> 20 & 0xF;
    uint32_t values[4];
    SumReadValues(bytes + 16, values);
    SumPutHead(out, 4, LeU16(bytes + 2), LeU32(bytes + 4), valueA, values, group == 7 || group == 8 ? 2 : 1,
               uint32_t(count));
    ArrayAppendBytes(out, bytes + kSumV3EntriesAt, 4 * uint32_t(count));
    return 1;
}

// Versions 4 and 5 differ from their successor in the flag word; version 5
// also lacks the entries' third byte.
uint32_t SumStepFrom45(uint32_t size, const uint8_t *bytes, uint32_t version, CArray<uint8_t> *out) {
    const int32_t count = SumCheck(size, bytes, version);
    if (count < 0)
        return 0;
    const uint32_t oldFlags = LeU32(bytes + kSumFlagsAt);
    const uint32_t flags = version == 4 ? (oldFlags & 0x3FFF) | 0x4000 : oldFlags & 0x7FFF;
    uint32_t values[4];
    SumReadValues(bytes + 12, values);
    SumPutHead(out, version + 1, LeU16(bytes + 2), LeU32(bytes + 4), LeU32(bytes + 8), values, flags, uint32_t(count));
    for (int32_t i = 0; i < count; ++i) {
        ArrayAppendBytes(out, bytes + kMsCliSummaryHeadBytes + 4 * i, 4);
        if (version == 5)
            ArrayPush(out, uint8_t(0));
    }
    return 1;
}

uint32_t SumStep4To5(uint32_t size, const uint8_t *bytes, void *, CArray<uint8_t> *out) {
    return SumStepFrom45(size, bytes, 4, out);
}

uint32_t SumStep5To6(uint32_t size, const uint8_t *bytes, void *, CArray<uint8_t> *out) {
    return SumStepFrom45(size, bytes, 5, out);
}

// Indexed by version: versions 0 to 2 have no step.
constexpr BlobUpgradeStep kSumSteps[kMsCliSummaryVersion] = {nullptr,     nullptr,     nullptr,
                                                             SumStep3To4, SumStep4To5, SumStep5To6};

}  // namespace

void MsCliSummaryEncode(const MsCliSummary *summary, CArray<uint8_t> *out) {
    ASSERTMSG(summary->entryCount <= kMsCliSummaryEntries, "MsCliSummaryEncode: at most five entries");
    const uint32_t flags = (summary->flags0to3 & 0xF) | (summary->flags4to8 & 0x1F) << 4 | (summary->flag9 & 1) << 9 |
                           (summary->flags10to13 & 0xF) << 10 | (summary->flag14 & 1) << 14;
    SumPutHead(out, kMsCliSummaryVersion, summary->half, summary->valueF, summary->valueA, summary->values, flags,
               summary->entryCount);
    for (uint32_t i = 0; i < summary->entryCount; ++i) {
        ByteWriteU16(out, uint16_t(summary->entryFirst[i]));
        ByteWriteU16(out, uint16_t(summary->entrySecond[i]));
        ArrayPush(out, uint8_t(summary->entryThird[i]));
    }
}

uint32_t MsCliSummaryDecode(uint32_t size, const uint8_t *bytes, MsCliSummary *summary, uint32_t *upgraded) {
    *summary = MsCliSummary{};
    *upgraded = 0;
    if (size < 2 || !bytes)
        return 0;
    const uint32_t version = LeU16(bytes);
    if (version > kMsCliSummaryVersion)
        return 0;
    CArray<uint8_t> scratch;
    if (version < kMsCliSummaryVersion) {
        if (BlobUpgrade(size, bytes, version, kMsCliSummaryVersion, kSumSteps, upgraded, &scratch) !=
            kMsCliSummaryVersion)
            return 0;
        size = scratch.count;
        bytes = scratch.data;
    }
    const int32_t count = SumCheck(size, bytes, kMsCliSummaryVersion);
    if (count < 0)
        return 0;
    const uint32_t flags = LeU32(bytes + kSumFlagsAt);
    summary->valueA = LeU32(bytes + 8);
    summary->flags0to3 = flags & 0xF;
    SumReadValues(bytes + 12, summary->values);
    summary->entryCount = uint32_t(count);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t *entry = bytes + kMsCliSummaryHeadBytes + 5 * i;
        summary->entryFirst[i] = LeU16(entry);
        summary->entrySecond[i] = LeU16(entry + 2);
        summary->entryThird[i] = entry[4];
    }
    summary->flags4to8 = flags >> 4 & 0x1F;
    summary->half = LeU16(bytes + 2);
    summary->valueF = LeU32(bytes + 4);
    summary->flag9 = flags >> 9 & 1;
    summary->flags10to13 = flags >> 10 & 0xF;
    summary->flag14 = flags >> 14 & 1;
    return 1;
}
