#include <cstring>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/Crc.h"
#include "TestSupport/TestSupport.h"

namespace {

// The byte sequence the reference values were computed over with python's
// zlib.crc32: an LCG seeded with the length, one byte per step.
std::vector<uint8_t> LcgBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

}  // namespace

TEST(Crc, MatchesZlibOnTextVectors) {
    struct Row {
        const char *text;
        uint32_t crc;
    } rows[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},  // the standard check value
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Row &r : rows)
        EXPECT_EQ(CrcCompute(0, r.text, strlen(r.text)), r.crc) << r.text;
}

TEST(Crc, MatchesZlibAcrossTheEightByteStep) {
    // Lengths around multiples of 8 and 16 exercise both word loops and the
    // byte tail.
    struct Row {
        size_t n;
        uint32_t crc;
    } rows[] = {
        {1, 0xA0058808u},   {2, 0x9A86D5E6u},  {3, 0x5FD8C0F7u},  {7, 0xDCC071F9u},    {8, 0x2D667881u},
        {9, 0x8C46ED97u},   {15, 0x08931279u}, {16, 0xCD707431u}, {17, 0x6627FD0Eu},   {63, 0x2A9A6D3Fu},
        {64, 0x7892D81Du},  {65, 0x4763A2F9u}, {1000, 0x5FEBC793u}, {4097, 0xB1C11343u},
    };
    for (const Row &r : rows) {
        std::vector<uint8_t> data = LcgBytes(r.n, static_cast<uint32_t>(r.n));
        EXPECT_EQ(CrcCompute(0, data.data(), data.size()), r.crc) << r.n;
        // Misaligned start: the same bytes one place further in a buffer.
        std::vector<uint8_t> shifted(r.n + 1);
        memcpy(shifted.data() + 1, data.data(), r.n);
        EXPECT_EQ(CrcCompute(0, shifted.data() + 1, r.n), r.crc) << r.n;
    }
}

TEST(Crc, ContinuesOverPiecesAndKeepsTheCrcForNoBytes) {
    EXPECT_EQ(CrcCompute(CrcCompute(0, "1234", 4), "56789", 5), 0xCBF43926u);
    EXPECT_EQ(CrcCompute(0x12345678u, "x", 0), 0x12345678u);
    EXPECT_EQ(CrcCompute(0x12345678u, nullptr, 0), 0x12345678u);
    std::vector<uint8_t> data = LcgBytes(4097, 4097);
    for (size_t cut : {size_t{1}, size_t{5}, size_t{8}, size_t{2000}}) {
        uint32_t c = CrcCompute(0, data.data(), cut);
        EXPECT_EQ(CrcCompute(c, data.data() + cut, data.size() - cut), 0xB1C11343u) << cut;
    }
}

TEST(Crc, NullDataWithASizeIsACallerError) {
    EXPECT_ASSERTS(CrcCompute(0, nullptr, 1));
}

TEST(Crc, FoldingAndTablePathsBothMatchZlib) {
    // Byte i of the pattern is (i * 2654435761) >> 13, low 8 bits; the
    // values are python's zlib.crc32 of pattern[offset:offset + n], from 0
    // and from 0x12345678. The lengths straddle the folding's 128-byte entry,
    // its 64-byte steps and its 16-byte tail.
    std::vector<uint8_t> pattern(70000);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    struct Row {
        size_t offset, n;
        uint32_t crc, fromSeed;
    } rows[] = {
        {0, 0, 0x00000000u, 0x12345678u},     {0, 1, 0xd202ef8du, 0x8cce22d5u},
        {0, 15, 0x0856e294u, 0x39a9804eu},    {0, 16, 0x526fdea4u, 0x34581a0cu},
        {0, 63, 0x07621d4du, 0x9273216du},    {0, 64, 0x62d515b2u, 0x592e2446u},
        {0, 65, 0xd3bb4b9eu, 0x695086aau},    {0, 79, 0xe696a5abu, 0x8a043b27u},
        {0, 80, 0x2930354du, 0xcd5268d8u},    {0, 127, 0x2547062eu, 0xcacdece0u},
        {0, 128, 0xd54a6c92u, 0xa97909cfu},   {0, 129, 0x85bf10c4u, 0x90190ee8u},
        {0, 200, 0xf6cde081u, 0x21214ce4u},   {0, 255, 0x75c2d8c2u, 0x879f60a8u},
        {0, 1000, 0x5b8f28ceu, 0xff5fe3fbu},  {0, 4096, 0x7ebc569cu, 0xa7c8aaf2u},
        {0, 65539, 0x8a5f10ffu, 0x1fbcf063u}, {3, 64, 0x0f867d63u, 0x347d4c97u},
        {3, 129, 0xe52e3df8u, 0xf08823d4u},   {3, 4093, 0x03691d5du, 0xa1ef9563u},
        {5, 69995, 0x3c139a6cu, 0xed2f6117u},
    };
    for (const Row &r : rows) {
        const uint8_t *p = pattern.data() + r.offset;
        EXPECT_EQ(CrcCompute(0, p, r.n), r.crc) << r.n;
        EXPECT_EQ(CrcComputeTable(0, p, r.n), r.crc) << r.n;
        EXPECT_EQ(CrcCompute(0x12345678u, p, r.n), r.fromSeed) << r.n;
        EXPECT_EQ(CrcComputeTable(0x12345678u, p, r.n), r.fromSeed) << r.n;
        // In two pieces, cut where neither path would cut.
        const size_t cut = r.n / 3;
        EXPECT_EQ(CrcCompute(CrcCompute(0, p, cut), p + cut, r.n - cut), r.crc) << r.n;
    }
}
