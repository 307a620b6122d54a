/*
 * Implements the bit writer and the reader's setup and position queries. The writer ORs each field
 * in above the bits still pending, moves whole bytes to the target array and holds back fewer than
 * 8 bits, so a stream must end with BitWriterFlush or its last partial byte is lost.
 */
#include "Base/rtl/BitIo.h"

namespace {

inline uint64_t LowBits(uint64_t value, uint32_t count) {
    return count >= 64 ? value : value & ((uint64_t(1) << count) - 1);
}

}  // namespace

void BitReaderClear(CBitReader *reader) {
    *reader = CBitReader{};
}

void BitReaderInitArray(CBitReader *reader, const CArray<uint8_t> *bytes) {
    BitReaderInit(reader, bytes->data, bytes->count);
}

uint32_t BitReaderBytesUsed(const CBitReader *reader) {
    // Example: a 3-bit read from a fresh 10-byte buffer moves next by 7 and leaves 53 bits
    // buffered, so 7 - 53 / 8 = 1 byte is used.
    return static_cast<uint32_t>(reader->next - reader->first) - reader->buffered / 8;
}

uint32_t BitReaderAtEnd(const CBitReader *reader) {
    return !reader->buffered && reader->next == reader->end;
}

void BitWriterClear(CBitWriter *writer) {
    writer->buffered = 0;
    writer->accumulator = 0;
    writer->target = nullptr;
}

void BitWriterInit(CBitWriter *writer, CArray<uint8_t> *target) {
    writer->buffered = 0;
    writer->accumulator = 0;
    writer->target = target;
}

void BitWriterWrite(CBitWriter *writer, uint32_t count, uint32_t value) {
    ASSERT(count <= kBitMaxField);
    ASSERT(LowBits(value, count) == value);
    ASSERT(writer->target);
    ASSERT(writer->buffered + count <= 64);
    writer->accumulator |= uint64_t(value) << writer->buffered;
    writer->buffered += count;
    while (writer->buffered >= 8) {
        ArrayPush(writer->target, static_cast<uint8_t>(writer->accumulator));
        writer->accumulator >>= 8;
        writer->buffered -= 8;
    }
}

void BitWriterFlush(CBitWriter *writer) {
    ASSERT(writer->target);
    ASSERT(writer->buffered <= 7);
    if (writer->buffered)
        ArrayPush(writer->target, static_cast<uint8_t>(writer->accumulator));
    writer->accumulator = 0;
    writer->buffered = 0;
}
