// Little-endian reads of model file chunks.
//
// A cursor over outside bytes: every read asks Has first, so nothing reads
// or points past the end; counts are compared in 64 bits. Take hands out a
// pointer to the next bytes only after the check.
//
// Thread rules: none; a reader belongs to its caller.
#pragma once

#include <cstdint>
#include <cstring>

#include "Base/rtl/ExeBase.h"

struct MdlReader {
    const uint8_t *cursor;
    const uint8_t *end;

    MdlReader(const void *data, uint64_t size)
        : cursor(static_cast<const uint8_t *>(data)), end(static_cast<const uint8_t *>(data) + (data ? size : 0)) {}

    uint64_t Left() const { return uint64_t(end - cursor); }
    bool Has(uint64_t bytes) const { return bytes <= Left(); }
    // The next bytes, or null (cursor unchanged) when fewer are left.
    const uint8_t *Take(uint64_t bytes) {
        if (!Has(bytes))
            return nullptr;
        const uint8_t *at = cursor;
        cursor += bytes;
        return at;
    }
    // REQUIRES (each read): Has(its width).
    uint8_t U8() {
        ASSERT(Has(1));
        return *cursor++;
    }
    uint16_t U16() {
        ASSERT(Has(2));
        const uint16_t v = uint16_t(cursor[0] | cursor[1] << 8);
        cursor += 2;
        return v;
    }
    uint32_t U32() {
        ASSERT(Has(4));
        const uint32_t v = MdlU32At(cursor);
        cursor += 4;
        return v;
    }
    static uint32_t MdlU32At(const uint8_t *p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
};

inline uint32_t MdlU32(const uint8_t *p) {
    return MdlReader::MdlU32At(p);
}
inline uint16_t MdlU16(const uint8_t *p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline float MdlF32(const uint8_t *p) {
    const uint32_t bits = MdlU32(p);
    float v;
    memcpy(&v, &bits, 4);
    return v;
}
