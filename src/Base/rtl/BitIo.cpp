#include "Base/rtl/BitIo.h"

namespace {

inline uint64_t LowBits(uint64_t value, uint32_t count) {
    return count >= 64 ? value : value & ((uint64_t(1) << count) - 1);
}

}  // namespace

void BitReaderClear(CBitReader *reader) {
    *reader = CBitReader{};
}

void BitReaderInit(CBitReader *reader, const void *data, uint32_t length) {
    ASSERT(data || !length);
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    reader->error = 0;
    reader->buffered = 0;
    reader->accumulator = 0;
    reader->first = bytes;
    reader->next = bytes;
    reader->end = bytes ? bytes + length : bytes;
}

void BitReaderInitArray(CBitReader *reader, const CArray<uint8_t> *bytes) {
    BitReaderInit(reader, bytes->data, bytes->count);
}

uint32_t bitio_detail::ReadSlow(CBitReader *reader, uint32_t count) {
    if (!reader->buffered && reader->next == reader->end) {
        if (count)
            reader->error = 1;
        return 0;
    }
    // Load only the bytes this field needs, so the count of bytes used stays
    // exact; at most 7 + 32 bits are ever buffered.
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
    const uint32_t value = static_cast<uint32_t>(LowBits(reader->accumulator, count));
    reader->accumulator >>= count;
    return value;
}

uint32_t BitReaderGetError(const CBitReader *reader) {
    return reader->error;
}

uint32_t BitReaderBytesUsed(const CBitReader *reader) {
    return static_cast<uint32_t>(reader->next - reader->first);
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
