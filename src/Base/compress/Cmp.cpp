// The two entry points of the compressed block format: the stored-raw rule
// and the mode nibble around the dictionary coder.
#include <cstring>

#include "Base/compress/CmpInt.h"
#include "Base/rtl/Log.h"

namespace {

bool Overlap(const void *a, size_t aSize, const void *b, size_t bSize) {
    if (aSize == 0 || bSize == 0)
        return false;
    auto pa = reinterpret_cast<uintptr_t>(a);
    auto pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + bSize && pb < pa + aSize;
}

}  // namespace

void CmpCompress(void *destination, uint32_t *destinationSize, const void *source, uint32_t sourceSize,
                 const void *reference, uint32_t referenceSize, uint32_t flags) {
    ASSERT(flags == 0);
    ASSERT(destinationSize);
    ASSERT(reference || referenceSize == 0);
    ASSERT(sourceSize < 0x80000000u && referenceSize < 0x80000000u);
    ASSERT(!Overlap(destination, sourceSize, source, sourceSize));
    ASSERT(!Overlap(destination, sourceSize, reference, referenceSize));

    auto *src = static_cast<const uint8_t *>(source);
    bool refMode = reference && 2 * uint64_t(referenceSize) >= sourceSize && 2 * uint64_t(sourceSize) >= referenceSize;
    // A coded block must save at least 1/64 of the data (and never less than
    // 4 bytes): decoding a code costs far more than copying stored bytes, and
    // data that codes only a little smaller (pictures, packed files) reads
    // several times faster stored. The writer's room ends where the saving
    // would fall short, so such data stops coding early.
    const uint32_t minSaving = CmpMinimumSaving(sourceSize);
    CmpIoWriter writer;
    CmpIoWriterInit(writer, destination, sourceSize > minSaving ? (sourceSize - minSaving) & ~3u : 0);
    if (sourceSize > 0) {
        CmpIoPut(writer, refMode ? CMP_MODE_REFERENCE : CMP_MODE_PLAIN, 4);
        if (refMode)
            CmpEncodeReference(writer, src, sourceSize, static_cast<const uint8_t *>(reference), referenceSize);
        else
            CmpEncodePlain(writer, src, sourceSize);
        CmpIoFlush(writer);
    }
    uint32_t coded = CmpIoWrittenSize(writer);
    // An exhausted room always lands here.
    if (sourceSize == 0 || writer.overflow || uint64_t(coded) + minSaving > sourceSize) {
        if (sourceSize > 0)
            memcpy(destination, source, sourceSize);
        *destinationSize = sourceSize;
        return;
    }
    *destinationSize = coded;
}

uint32_t CmpDecompress(void *destination, uint32_t destinationSize, const void *block, uint32_t blockSize,
                       const void *reference, uint32_t referenceSize) {
    ASSERT(reference || referenceSize == 0);
    ASSERT(!Overlap(destination, destinationSize, block, blockSize));
    ASSERT(!Overlap(destination, destinationSize, reference, referenceSize));

    // Both sizes usually come from outside (a stream trailer, a message
    // header): a block larger than its expanded size is corrupt, not a
    // broken precondition.
    if (blockSize > destinationSize) {
        LogPrintf(2, "CmpDecompress(): corrupt data");
        return 0;
    }
    if (blockSize == destinationSize) {
        if (blockSize > 0)
            memcpy(destination, block, blockSize);
        return 1;
    }
    CmpIoReader reader;
    CmpIoInit(reader, block, blockSize);
    uint32_t mode = CmpIoRead(reader, 4);
    uint32_t ok = 0;
    auto *dst = static_cast<uint8_t *>(destination);
    if (mode == CMP_MODE_PLAIN)
        ok = CmpDecodePlain(dst, destinationSize, reader);
    else if (mode == CMP_MODE_REFERENCE)
        ok = CmpDecodeReference(dst, destinationSize, reader, static_cast<const uint8_t *>(reference), referenceSize);
    if (!ok) {
        LogPrintf(2, "CmpDecompress(): corrupt data");
        return 0;
    }
    return 1;
}
