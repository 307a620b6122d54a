// The bit stream of a coded block: consecutive 32-bit little-endian words,
// each read from bit 31 down to bit 0. A value of n bits has its most
// significant bit first. Only whole words belong to the stream (1 to 3
// trailing bytes are ignored) and reading past the last word yields zero
// bits. Internal to the compress folder.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "Base/rtl/ExeBase.h"

// The stream's words are little-endian, as is every host the program runs on.
static_assert(std::endian::native == std::endian::little, "words are loaded and stored as they lie");

inline uint32_t CmpLoad32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// INVARIANT: `bits` holds `count` unread bits left-aligned (the next bit is
// bit 63) and zeros below them; after CmpIoRefill, count >= 32.
struct CmpIoReader {
    const uint8_t *next;  // next whole word
    const uint8_t *end;   // end of the last whole word
    uint64_t bits;
    uint32_t count;
};

inline void CmpIoRefill(CmpIoReader &r) {
    if (r.count <= 32) {
        if (r.next < r.end) {
            r.bits |= uint64_t(CmpLoad32(r.next)) << (32 - r.count);
            r.next += 4;
        }
        // Past the end the stream reads as zero bits: nothing to OR in.
        r.count += 32;
    }
}

inline void CmpIoInit(CmpIoReader &r, const void *data, uint32_t size) {
    r.next = static_cast<const uint8_t *>(data);
    r.end = r.next + (size & ~3u);
    r.bits = 0;
    r.count = 0;
    CmpIoRefill(r);
    CmpIoRefill(r);
}

// The next 32 bits, not consumed. REQUIRES: a refill since the last consume.
inline uint32_t CmpIoPeek32(const CmpIoReader &r) { return static_cast<uint32_t>(r.bits >> 32); }

// REQUIRES: n <= 32 and n <= count.
inline void CmpIoConsume(CmpIoReader &r, uint32_t n) {
    r.bits <<= n;
    r.count -= n;
}

// Reads n bits (0..31). REQUIRES: n <= count (a refill gives at least 32).
inline uint32_t CmpIoTake(CmpIoReader &r, uint32_t n) {
    uint32_t v = static_cast<uint32_t>((r.bits >> 1) >> (63 - n));  // n == 0 gives 0
    CmpIoConsume(r, n);
    return v;
}

inline uint32_t CmpIoRead(CmpIoReader &r, uint32_t n) {
    CmpIoRefill(r);
    return CmpIoTake(r, n);
}

// The writer fills words the same way. Words that would go beyond the room
// are dropped and the overflow flag is set; the caller then stores the data
// raw.
struct CmpIoWriter {
    uint8_t *begin;
    uint8_t *cur;
    uint8_t *end;  // begin + room
    uint64_t acc;  // the low `count` bits are pending, most significant first
    uint32_t count;
    bool overflow;
};

inline void CmpIoWriterInit(CmpIoWriter &w, void *data, uint32_t room) {
    w.begin = static_cast<uint8_t *>(data);
    w.cur = w.begin;
    w.end = w.begin + room;
    w.acc = 0;
    w.count = 0;
    w.overflow = false;
}

inline void CmpIoEmitWord(CmpIoWriter &w, uint32_t word) {
    if (w.end - w.cur >= 4) {
        memcpy(w.cur, &word, 4);
        w.cur += 4;
    } else {
        w.overflow = true;
    }
}

// REQUIRES: n <= 32 and value < 2^n (fewer than 32 bits are pending
// between calls, so the accumulator holds them all).
inline void CmpIoPut(CmpIoWriter &w, uint32_t value, uint32_t n) {
    w.acc = (w.acc << n) | value;
    w.count += n;
    if (w.count >= 32) {
        w.count -= 32;
        CmpIoEmitWord(w, static_cast<uint32_t>(w.acc >> w.count));
    }
}

// Writes the last, partly filled word with its unused low bits 0.
inline void CmpIoFlush(CmpIoWriter &w) {
    if (w.count > 0) {
        CmpIoEmitWord(w, static_cast<uint32_t>(w.acc << (32 - w.count)));
        w.count = 0;
    }
}

inline uint32_t CmpIoWrittenSize(const CmpIoWriter &w) { return static_cast<uint32_t>(w.cur - w.begin); }
