// Compressed blocks: the program's own LZ77 + canonical Huffman format, used
// for archive streams, files fetched from the file servers, auth-server
// files and downloader data. A block is stored raw (its size equals the
// expanded size) or coded (smaller, a multiple of 4), plain or against a
// reference buffer that the decoder also has. docs/formats/cmpblock.md
// describes the format.
//
// Thread rules: none; every call works on its own buffers only.
#pragma once

#include <cstdint>

enum : uint32_t {
    CMP_MODE_PLAIN = 0,
    CMP_MODE_REFERENCE = 1,
};

// Compresses source into destination, which must hold sourceSize bytes and
// must not overlap source or reference. The result is coded when that saves
// at least 1/64 of the data and at least 4 bytes, else stored raw
// (*destinationSize == sourceSize).
// Reference mode is used when a reference is given and the two sizes are
// within a factor of two of each other.
// REQUIRES: flags == 0; a null reference comes with size 0; sizes below 2^31.
void CmpCompress(void *destination, uint32_t *destinationSize, const void *source, uint32_t sourceSize,
                 const void *reference, uint32_t referenceSize, uint32_t flags);

// Expands a block into exactly destinationSize bytes. Returns 1 on success;
// 0 (and a log line) when the block is corrupt, after which the
// destination's content is undefined. A block larger than the destination
// is corrupt. Every bound comes from the arguments: the decoder never reads
// outside the block or the reference and never writes outside the
// destination, whatever the block holds.
// REQUIRES: a null reference comes with size 0; no buffer overlaps another.
uint32_t CmpDecompress(void *destination, uint32_t destinationSize, const void *block, uint32_t blockSize,
                       const void *reference, uint32_t referenceSize);
