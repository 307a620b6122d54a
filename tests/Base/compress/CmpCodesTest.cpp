/*
 * Checks the tables and functions that turn lengths, distances and position deltas into codes. The
 * expected values for lengths and distances come from the RFC's tables, searched by two
 * deliberately simple functions, so they do not depend on the code under test. The compressor's
 * tables hold lengths less 3 and distances less 1, and the tests convert between the two forms.
 * Positions have no RFC table, so they are checked by continuity, by chosen values and by a sweep
 * over both signs.
 */
#include "Base/compress/CmpInt.h"
#include "TestSupport/TestSupport.h"

namespace {

// RFC 1951, section 3.2.5, as printed: code, extra bits, first length or
// distance of the code.
struct RfcRow {
    uint32_t code, extra, first;
};
const RfcRow kRfcLengths[] = {
    {257, 0, 3},   {258, 0, 4},   {259, 0, 5},   {260, 0, 6},   {261, 0, 7},   {262, 0, 8},
    {263, 0, 9},   {264, 0, 10},  {265, 1, 11},  {266, 1, 13},  {267, 1, 15},  {268, 1, 17},
    {269, 2, 19},  {270, 2, 23},  {271, 2, 27},  {272, 2, 31},  {273, 3, 35},  {274, 3, 43},
    {275, 3, 51},  {276, 3, 59},  {277, 4, 67},  {278, 4, 83},  {279, 4, 99},  {280, 4, 115},
    {281, 5, 131}, {282, 5, 163}, {283, 5, 195}, {284, 5, 227}, {285, 0, 258},
};
const RfcRow kRfcDistances[] = {
    {0, 0, 1},       {1, 0, 2},       {2, 0, 3},       {3, 0, 4},        {4, 1, 5},        {5, 1, 7},
    {6, 2, 9},       {7, 2, 13},      {8, 3, 17},      {9, 3, 25},       {10, 4, 33},      {11, 4, 49},
    {12, 5, 65},     {13, 5, 97},     {14, 6, 129},    {15, 6, 193},     {16, 7, 257},     {17, 7, 385},
    {18, 8, 513},    {19, 8, 769},    {20, 9, 1025},   {21, 9, 1537},    {22, 10, 2049},   {23, 10, 3073},
    {24, 11, 4097},  {25, 11, 6145},  {26, 12, 8193},  {27, 12, 12289},  {28, 13, 16385},  {29, 13, 24577},
};

// The RFC code whose range holds the length (258 has its own code).
uint32_t RfcLengthCode(uint32_t length) {
    // Code 284 has 5 extra bits and spans 227 to 258, so a plain search would give 284 for 258.
    // The loop below therefore leaves 285 out.
    if (length == 258)
        return 285;
    uint32_t code = 257;
    // The rows ascend, so the last one that starts at or below the length wins: 20 gives 269,
    // which starts at 19, as 270 starts at 23.
    for (const RfcRow &row : kRfcLengths)
        if (row.code < 285 && row.first <= length)
            code = row.code;
    return code;
}

// The same search without a special case: distance 6 gives code 4, since code 5 starts at 7.
uint32_t RfcDistanceCode(uint32_t distance) {
    uint32_t code = 0;
    for (const RfcRow &row : kRfcDistances)
        if (row.first <= distance)
            code = row.code;
    return code;
}

}  // namespace

TEST(CmpCodes, LengthCodesAreRfc1951sWithBasesLoweredByThree) {
    for (const RfcRow &row : kRfcLengths) {
        const CmpCodeRow &ours = kCmpLengthRows[row.code - 257];
        EXPECT_EQ(ours.base, row.first - 3) << row.code;
        EXPECT_EQ(ours.extraBits, row.extra) << row.code;
    }
    for (uint32_t length = 3; length <= 258; ++length) {
        uint32_t k = CmpLengthCode(length - 3);
        ASSERT_EQ(k, RfcLengthCode(length) - 257) << length;
        // The rest must fit in the code's extra bits. The subtraction is unsigned, so a base above
        // the value wraps to a huge number and fails as well.
        ASSERT_LT(length - 3 - kCmpLengthRows[k].base, 1u << kCmpLengthRows[k].extraBits) << length;
    }
}

TEST(CmpCodes, DistanceCodesAreRfc1951sWithBasesLoweredByOne) {
    for (const RfcRow &row : kRfcDistances) {
        EXPECT_EQ(kCmpDistanceRows[row.code].base, row.first - 1) << row.code;
        EXPECT_EQ(kCmpDistanceRows[row.code].extraBits, row.extra) << row.code;
    }
    // 32768 is the last distance code 29 reaches: 24577 + 2^13 - 1.
    for (uint32_t distance = 1; distance <= 32768; ++distance)
        ASSERT_EQ(CmpDistanceCode(distance - 1), RfcDistanceCode(distance)) << distance;
}

TEST(CmpCodes, PositionCodesContinueThePatternWithASignBit) {
    EXPECT_EQ(kCmpPositionRows[30].base, 32768u);
    EXPECT_EQ(kCmpPositionRows[31].base, 49152u);
    EXPECT_EQ(kCmpPositionRows[32].base, 65536u);
    EXPECT_EQ(kCmpPositionRows[61].base, 3u << 29);
    EXPECT_EQ(kCmpPositionRows[61].extraBits, 29u);
    // Each code's range ends where the next one's begins, up to 2^31 - 1.
    for (uint32_t c = 0; c + 1 < kCmpPositionSymbols / 2; ++c)
        ASSERT_EQ(kCmpPositionRows[c].base + (1u << kCmpPositionRows[c].extraBits), kCmpPositionRows[c + 1].base) << c;
    EXPECT_EQ(kCmpPositionRows[61].base + ((1u << 29) - 1), 0x7FFFFFFFu);

    // A symbol is twice the code plus a sign bit. Both 4 and -5 fall in code 4, which covers 4 to
    // 5, and so give 8 and 9. Zero carries the set sign bit and gives 1.
    const struct {
        int64_t delta;
        uint32_t symbol;
    } rows[] = {
        {0, 1}, {1, 2}, {-1, 3}, {3, 6}, {4, 8}, {-5, 9}, {32767, 58}, {32768, 60}, {-49152, 63},
        {0x7FFFFFFF, 122}, {-0x7FFFFFFF, 123},
    };
    for (const auto &r : rows)
        EXPECT_EQ(CmpPositionCode(r.delta), r.symbol) << r.delta;
    // 70000 is a multiple of 7, so the sweep lands on zero exactly and tests its sign bit too.
    for (int64_t delta = -70000; delta <= 70000; delta += 7) {
        uint32_t v = CmpPositionCode(delta);
        const CmpCodeRow &row = kCmpPositionRows[v >> 1];
        uint64_t magnitude = delta < 0 ? uint64_t(-delta) : uint64_t(delta);
        ASSERT_GE(magnitude, row.base) << delta;
        ASSERT_LT(magnitude - row.base, uint64_t(1) << row.extraBits) << delta;
        ASSERT_EQ(v & 1, delta <= 0 ? 1u : 0u) << delta;
    }
}
