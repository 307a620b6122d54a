// Little-endian reads and writes of outside bytes (chunk payloads, file
// sections).
//
// A ByteReader is a cursor and an end (one past the last byte); callers ask
// Has(n) before every read, so no read passes the end and no pointer is
// formed beyond it. Counts are compared in 64 bits. Take hands out a pointer
// to the next bytes only after the check.
//
// Thread rules: none; a reader belongs to its caller.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"

inline uint16_t LeU16(const uint8_t *p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t LeU32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline float LeF32(const uint8_t *p) {
    const uint32_t bits = LeU32(p);
    float v;
    memcpy(&v, &bits, 4);
    return v;
}

// Stores into bytes the caller has sized (headers, records being patched).
inline void LeStoreU16(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void LeStoreU32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

struct ByteReader {
    const uint8_t *cursor;
    const uint8_t *end;

    ByteReader(const void *data, uint64_t size)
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
    // REQUIRES (each read and skip): Has(its width).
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
        const uint16_t v = LeU16(cursor);
        cursor += 2;
        return v;
    }
    uint32_t U32() {
        ASSERT(Has(4));
        const uint32_t v = LeU32(cursor);
        cursor += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        ASSERT(Has(4));
        const float v = LeF32(cursor);
        cursor += 4;
        return v;
    }
};

inline void ByteWriteU16(CArray<uint8_t> *out, uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    ArrayAppendBytes(out, b, 2);
}
inline void ByteWriteU32(CArray<uint8_t> *out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    ArrayAppendBytes(out, b, 4);
}
inline void ByteWriteF32(CArray<uint8_t> *out, float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    ByteWriteU32(out, bits);
}

// The same appends for writers that build into a standard vector (material
// files and expansions handed to loaders that take one).
inline void ByteWriteU32(std::vector<uint8_t> *out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    out->insert(out->end(), b, b + 4);
}
// A four-character section tag (not terminated).
inline void ByteWriteTag(std::vector<uint8_t> *out, const char *tag) {
    out->insert(out->end(), tag, tag + 4);
}
