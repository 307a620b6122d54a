// Little-endian reads and writes of chunk payloads for the map modules.
//
// A MapReader is a cursor and an end (one past the last byte); callers ask
// Has(n) before every read, so no read passes the end and no pointer is
// formed beyond it. Counts are compared in 64 bits.
//
// Thread rules: none; a reader belongs to its caller.
#pragma once

#include <cstdint>
#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"

struct MapReader {
    const uint8_t *cursor;
    const uint8_t *end;

    MapReader(const void *data, uint32_t size)
        : cursor(static_cast<const uint8_t *>(data)), end(static_cast<const uint8_t *>(data) + (data ? size : 0)) {}

    uint64_t Left() const { return uint64_t(end - cursor); }
    bool Has(uint64_t bytes) const { return bytes <= Left(); }
    // REQUIRES (each read): Has(its width).
    void Skip(uint64_t bytes) {
        ASSERT(Has(bytes));
        cursor += bytes;
    }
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
        const uint32_t v =
            uint32_t(cursor[0]) | uint32_t(cursor[1]) << 8 | uint32_t(cursor[2]) << 16 | uint32_t(cursor[3]) << 24;
        cursor += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        const uint32_t bits = U32();
        float v;
        memcpy(&v, &bits, 4);
        return v;
    }
};

inline void MapWriteU16(CArray<uint8_t> *out, uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    ArrayAppendBytes(out, b, 2);
}
inline void MapWriteU32(CArray<uint8_t> *out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    ArrayAppendBytes(out, b, 4);
}
inline void MapWriteF32(CArray<uint8_t> *out, float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    MapWriteU32(out, bits);
}
