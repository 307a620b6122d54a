// Bit streams: fields of 0 to 32 bits packed least significant bit first.
//
// The first field takes the low bits of the first byte; a field that does not
// fit the rest of a byte continues in the low bits of the next one. The
// preference blobs store enumerated values this way, and other modules use it
// for compact data they keep or exchange, so the layout is a stored format.
//
// Readers take outside bytes: a read never touches memory past the buffer.
// A read that runs past the end returns the bits that were there with zeros
// above them and sets the error word to 1 for good; later reads return zeros.
// Neither class is thread-safe: the owner uses one from one thread at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "Base/rtl/Array.h"

// Invariants between calls: first <= next <= end; buffered <= 7 once any
// read has finished (bits beyond the current byte are never pre-loaded, so
// BitReaderBytesUsed counts whole bytes begun); accumulator holds exactly
// `buffered` valid bits, zeros above.
struct CBitReader {
    uint32_t error;        // 1 once a read ran past the end
    uint32_t buffered;     // valid bits in accumulator
    uint64_t accumulator;  // the next bit is bit 0
    const uint8_t *next;
    const uint8_t *first;
    const uint8_t *end;
};

// Invariant between calls: buffered <= 7 (whole bytes go to the target at
// once). The target is the caller's and must outlive the writer's use.
struct CBitWriter {
    uint32_t buffered;
    uint64_t accumulator;
    CArray<uint8_t> *target;
};

inline constexpr uint32_t kBitMaxField = 32;

void BitReaderClear(CBitReader *reader);
// REQUIRES: data != null when length != 0. The bytes must stay put while the
// reader is in use.
void BitReaderInit(CBitReader *reader, const void *data, uint32_t length);
// Reads over the array's current bytes. REQUIRES: the array neither grows nor
// shrinks while the reader is in use (its storage may move).
void BitReaderInitArray(CBitReader *reader, const CArray<uint8_t> *bytes);
// REQUIRES: count <= 32. Inline below.
uint32_t BitReaderRead(CBitReader *reader, uint32_t count);
uint32_t BitReaderGetError(const CBitReader *reader);
uint32_t BitReaderBytesUsed(const CBitReader *reader);
uint32_t BitReaderAtEnd(const CBitReader *reader);

void BitWriterClear(CBitWriter *writer);
// Bytes are appended after whatever the array already holds.
void BitWriterInit(CBitWriter *writer, CArray<uint8_t> *target);
// REQUIRES: count <= 32, value < 2^count, a target.
void BitWriterWrite(CBitWriter *writer, uint32_t count, uint32_t value);
// Appends the last partial byte, its missing high bits zero; nothing when no
// bits are buffered. REQUIRES: a target.
void BitWriterFlush(CBitWriter *writer);

namespace bitio_detail {
// Loads byte by byte near the end of the data and handles a read past it.
uint32_t ReadSlow(CBitReader *reader, uint32_t count);
}  // namespace bitio_detail

// The common cases stay inline: a field within the buffered bits, or, with
// 8 or more bytes left, one unaligned load supplies every bit the field
// can need (buffered <= 7 plus 57 loaded), and the reader then advances by
// just the whole bytes the field reached into (never more, so the count of
// bytes used stays exact), keeping their unread high bits buffered.
inline uint32_t BitReaderRead(CBitReader *reader, uint32_t count) {
    static_assert(std::endian::native == std::endian::little, "the word load assumes little-endian");
    ASSERT(count <= kBitMaxField);
    if (count <= reader->buffered) {  // short fields out of the last byte
        reader->buffered -= count;
        const uint32_t value = static_cast<uint32_t>(reader->accumulator & ((uint64_t(1) << count) - 1));
        reader->accumulator >>= count;
        return value;
    }
    if (reader->end - reader->next < 8)
        return bitio_detail::ReadSlow(reader, count);
    uint64_t word;
    std::memcpy(&word, reader->next, 8);
    const uint32_t buffered = reader->buffered;
    const uint64_t bits = reader->accumulator | (word << buffered);
    const uint32_t need = (count + 7 - buffered) >> 3;  // 0..4 bytes
    const uint32_t left = buffered + 8 * need - count;  // 0..7 bits
    reader->next += need;
    reader->buffered = left;
    reader->accumulator = (bits >> count) & ((uint64_t(1) << left) - 1);
    return static_cast<uint32_t>(bits & ((uint64_t(1) << count) - 1));
}
