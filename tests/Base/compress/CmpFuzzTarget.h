// One fuzz input for CmpDecompress, shared by the libFuzzer target and the
// test that replays the seed corpus.
//
// Input layout: byte 0 flags (bit 0: pass a reference), bytes 1-2 the
// reference size (little-endian), byte 3 the seed of the reference's bytes,
// bytes 4-7 the destination size (little-endian, taken modulo 2^20 + 1), then
// the block. The program's decoder must not fault, and it must agree with
// the model decoder on success and on every byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Base/compress/CmpApi.h"
#include "CmpModelDecoder.h"

inline std::vector<uint8_t> CmpFuzzReference(uint32_t size, uint32_t seed) {
    std::vector<uint8_t> ref(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto &b : ref) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 23);
    }
    return ref;
}

inline std::vector<uint8_t> CmpFuzzInput(const std::vector<uint8_t> &block, uint32_t destinationSize,
                                         bool withReference, uint16_t referenceSize, uint8_t seed) {
    std::vector<uint8_t> in(8);
    in[0] = withReference ? 1 : 0;
    in[1] = static_cast<uint8_t>(referenceSize);
    in[2] = static_cast<uint8_t>(referenceSize >> 8);
    in[3] = seed;
    memcpy(&in[4], &destinationSize, 4);
    in.insert(in.end(), block.begin(), block.end());
    return in;
}

// Returns an empty string, or what went wrong.
inline std::string CmpFuzzOne(const uint8_t *data, size_t size) {
    if (size < 8 || size > (1u << 22))
        return {};
    bool withReference = data[0] & 1;
    uint32_t refSize = withReference ? data[1] | (uint32_t(data[2]) << 8) : 0;
    uint32_t destinationSize;
    memcpy(&destinationSize, data + 4, 4);
    destinationSize %= (1u << 20) + 1;
    std::vector<uint8_t> ref = CmpFuzzReference(refSize, data[3]);
    // Exact-size copies, so that the sanitizers see any read past the ends.
    std::vector<uint8_t> block(data + 8, data + size);
    std::vector<uint8_t> out(destinationSize);
    uint32_t blockSize = static_cast<uint32_t>(block.size());
    const uint8_t *refData = withReference ? ref.data() : nullptr;
    if (withReference && refSize == 0)
        refData = nullptr;
    uint32_t ok = CmpDecompress(out.data(), destinationSize, block.data(), blockSize, refData, refSize);
    ModelResult model = ModelDecompressBlock(destinationSize, block.data(), blockSize, refData, refSize);
    if (model.ok != (ok == 1))
        return ok ? "success where the model decoder fails" : "failure where the model decoder succeeds";
    if (ok && model.data != out)
        return "different bytes from the model decoder";
    return {};
}
