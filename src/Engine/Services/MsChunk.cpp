// Tagged records. Every bound is checked on byte counts (end - cursor), so
// no pointer is formed past the end of the chunk.
#include "Engine/Services/MsChunk.h"

#include "Base/rtl/ExeBase.h"

namespace {

bool IsFull(uint32_t form) {
    return form != kMapFormStripped;
}

uint32_t ReadU32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Consumes one header; *length is set in the full forms. 0 when the header
// itself does not fit.
int ReadHeader(uint32_t form, const uint8_t **cursor, const uint8_t *end, uint32_t *tag, uint32_t *length) {
    const uint8_t *p = *cursor;
    const size_t left = static_cast<size_t>(end - p);
    if (!IsFull(form)) {
        if (left < 1)
            return 0;
        *tag = p[0];
        *cursor = p + 1;
        return 1;
    }
    if (left < kMsChunkFullHeader)
        return 0;
    *tag = p[0];
    *length = ReadU32(p + 1);
    *cursor = p + kMsChunkFullHeader;
    return 1;
}

bool PayloadFits(const uint8_t *cursor, const uint8_t *end, uint32_t length) {
    return uint64_t(length) <= uint64_t(end - cursor);
}

}  // namespace

int MsChunkReadTag(uint32_t form, const uint8_t **cursor, const uint8_t *end, uint32_t tag, uint32_t *length) {
    ASSERT(tag < 256);
    ASSERT(IsFull(form) || !length);
    uint32_t found = 0, size = 0;
    if (!ReadHeader(form, cursor, end, &found, &size) || found != tag)
        return 0;
    if (!IsFull(form))
        return 1;
    if (length)
        *length = size;
    return PayloadFits(*cursor, end, size) ? 1 : 0;
}

int MsChunkReadAnyTag(uint32_t form, const uint8_t **cursor, const uint8_t *end, uint32_t *tag, uint32_t *length) {
    ASSERT(IsFull(form) || !length);
    uint32_t size = 0;
    if (!ReadHeader(form, cursor, end, tag, &size))
        return 0;
    if (!IsFull(form))
        return 1;
    if (length)
        *length = size;
    return PayloadFits(*cursor, end, size) ? 1 : 0;
}

void MsChunkWriteTag(uint32_t form, uint32_t tag, uint32_t length, uint32_t *lengthPos, CArray<uint8_t> *out) {
    ASSERT(tag < 256);
    ArrayPush(out, static_cast<uint8_t>(tag));
    if (!IsFull(form))
        return;
    if (lengthPos)
        *lengthPos = out->count;
    const uint8_t bytes[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    ArrayAppendBytes(out, bytes, 4);
}

void MsChunkPatchLength(uint32_t form, uint32_t lengthPos, CArray<uint8_t> *out) {
    ASSERT(IsFull(form));
    ASSERT(uint64_t(lengthPos) + 4 <= out->count);
    const uint32_t length = out->count - lengthPos - 4;
    for (uint32_t i = 0; i < 4; ++i)
        out->data[lengthPos + i] = static_cast<uint8_t>(length >> (8 * i));
}

int MsChunkSkip(uint32_t form, const uint8_t **cursor, const uint8_t *end) {
    ASSERT(IsFull(form));
    uint32_t tag = 0, length = 0;
    if (!ReadHeader(form, cursor, end, &tag, &length))
        return 0;
    if (!PayloadFits(*cursor, end, length)) {
        *cursor = end;
        return 0;
    }
    *cursor += length;
    return 1;
}
