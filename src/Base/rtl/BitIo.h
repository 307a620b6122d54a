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

// Invariants between calls: first <= next <= end; buffered <= 63; the low
// `buffered` bits of accumulator are the stream's next bits, taken from the
// bytes before next. Bits above them are either zero or the stream's own
// bits at those places (a word load keeps the part of the byte at next that
// it read), so OR-ing in later bytes never changes a bit. Whole buffered
// bytes count as not yet used: BitReaderBytesUsed is next - first minus
// buffered / 8, the bytes begun by the bits read.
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
// Inline below, as is BitReaderGetError: a reader on the stack whose
// address reaches no function can live in registers for a whole loop of
// reads.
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

inline void BitReaderInit(CBitReader *reader, const void *data, uint32_t length) {
    ASSERT(data || !length);
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    reader->error = 0;
    reader->buffered = 0;
    reader->accumulator = 0;
    reader->first = bytes;
    reader->next = bytes;
    reader->end = bytes ? bytes + length : bytes;
}

inline uint32_t BitReaderGetError(const CBitReader *reader) {
    return reader->error;
}

namespace bitio_detail {
// Loads byte by byte near the end of the data and handles a read past it.
inline uint32_t ReadSlow(CBitReader *reader, uint32_t count) {
    if (!reader->buffered && reader->next == reader->end) {
        if (count)
            reader->error = 1;
        return 0;
    }
    // Load only the bytes this field needs; the loop starts below 32 bits
    // and stops at most 7 past them.
    while (reader->buffered < count) {
        if (reader->next == reader->end) {
            reader->error = 1;
            reader->buffered = count;  // the missing high bits read as zeros
            break;
        }
        reader->accumulator |= uint64_t(*reader->next++) << reader->buffered;
        reader->buffered += 8;
    }
    reader->buffered -= count;
    const uint64_t value = count ? reader->accumulator & (~uint64_t(0) >> (64 - count)) : 0;
    reader->accumulator >>= count;
    return static_cast<uint32_t>(value);
}
}  // namespace bitio_detail

// The common case stays inline and takes one branch: with 8 or more bytes
// left, every read tops the accumulator up with one unaligned load to 56..63
// bits (the whole bytes that fit are taken) and then takes its field. The
// next load's address depends only on the bit counts, not on loaded data, so
// consecutive reads overlap. Testing first whether the field fits the
// buffered bits would add a branch that mixed widths mispredict.
inline uint32_t BitReaderRead(CBitReader *reader, uint32_t count) {
    static_assert(std::endian::native == std::endian::little, "the word load assumes little-endian");
    ASSERT(count <= kBitMaxField);
    if (__builtin_expect(reader->end - reader->next < 8, 0))
        return bitio_detail::ReadSlow(reader, count);
    uint64_t word;
    std::memcpy(&word, reader->next, 8);
    const uint32_t buffered = reader->buffered;
    const uint64_t bits = reader->accumulator | (word << buffered);
    reader->next += (63 - buffered) >> 3;
    reader->buffered = (buffered | 56) - count;  // buffered + the bits of those bytes
    reader->accumulator = bits >> count;
    return static_cast<uint32_t>(bits & ((uint64_t(1) << count) - 1));
}
