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
