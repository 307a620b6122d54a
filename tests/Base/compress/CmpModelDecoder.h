// A second decoder of compressed blocks, written straight from the format's
// description for clarity, not speed: bits one at a time, canonical codes
// from RFC 1951's construction complemented within each length, symbols by
// map look-up. Tests compare the program's decoder with it on any input,
// corrupt ones included: both must agree on success and on every byte.
#pragma once

#include <cstdint>
#include <vector>

struct ModelResult {
    bool ok;
    std::vector<uint8_t> data;  // valid when ok
};

// What a block holds, for tests of the encoder's choices.
struct ModelToken {
    enum Kind { kLiteral, kLocal, kReference } kind;
    uint32_t length;  // 1 for a literal
    int64_t value;    // literal byte, distance back, or reference delta
    uint32_t symbol;  // main symbol (and for reference matches the position symbol in `code`)
    uint32_t code;
};
struct ModelTrace {
    uint32_t mode = 0;
    uint32_t biases[2] = {};
    std::vector<ModelToken> tokens;
    std::vector<uint32_t> blockTokens;    // tokens decoded per block
    std::vector<uint32_t> blockAnnounced;  // (u + 1) x 4,096 per block
};

// A block as the mode decoders read it: a block the size of the output is
// stored; any other, larger ones included (hand-built test blocks), is
// decoded.
ModelResult ModelDecompress(uint32_t destinationSize, const uint8_t *block, uint32_t blockSize,
                            const uint8_t *reference, uint32_t referenceSize, ModelTrace *trace = nullptr);
// A block as CmpDecompress takes it: one larger than its expanded size is
// corrupt; any other as ModelDecompress reads it.
ModelResult ModelDecompressBlock(uint32_t destinationSize, const uint8_t *block, uint32_t blockSize,
                                 const uint8_t *reference, uint32_t referenceSize);

// The canonical codes of the lengths, by RFC 1951 section 3.2.2 and then
// complemented within each length. Lengths of 0 get no code.
std::vector<uint32_t> ModelCanonicalCodes(const std::vector<uint8_t> &lengths);

// The lengths of the fixed token code, from its table.
std::vector<uint8_t> ModelTokenLengths();
