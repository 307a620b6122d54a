// The bit-depth and alpha tables: their edge values, round trips and the
// start-up check itself.
#include <algorithm>
#include <cmath>
#include <set>

#include "Img/ImgPrec.h"
#include "TestSupport/TestSupport.h"

// Each row pins one entry at a rounding edge or at the end of a range. 4 x 31 / 255 is 0.49, yet
// 8to5(4) must be 1: 4 lies midway between the expanded levels 0 and 8, and the tie goes up. The
// text in `what` is the only thing that tells a failing row apart in the output.
TEST(ImgPrec, EdgeValuesOfTheRules) {
    const struct {
        const char *what;
        uint32_t got, want;
    } cases[] = {
        {"8to5(0)", ImgPrec8To5[0], 0},     {"8to5(3)", ImgPrec8To5[3], 0},     {"8to5(4)", ImgPrec8To5[4], 1},
        {"8to5(11)", ImgPrec8To5[11], 1},   {"8to5(12)", ImgPrec8To5[12], 2},   {"8to5(255)", ImgPrec8To5[255], 31},
        {"8to6(255)", ImgPrec8To6[255], 63}, {"8to4(7)", ImgPrec8To4[7], 0},    {"8to4(8)", ImgPrec8To4[8], 1},
        {"8to4(255)", ImgPrec8To4[255], 15}, {"5to8(4)", ImgPrec5To8[4], 33},   {"5to8(5)", ImgPrec5To8[5], 41},
        {"5to8(30)", ImgPrec5To8[30], 247},  {"5to8(31)", ImgPrec5To8[31], 255}, {"6to8(63)", ImgPrec6To8[63], 255},
        {"4to8(15)", ImgPrec4To8[15], 255},  {"4to5(15)", ImgPrec4To5[15], 31}, {"4to6(15)", ImgPrec4To6[15], 63},
        {"5to6(31)", ImgPrec5To6[31], 63},   {"5to4(31)", ImgPrec5To4[31], 15}, {"6to4(63)", ImgPrec6To4[63], 15},
        {"6to5(63)", ImgPrec6To5[63], 31},   {"scale[8][255]", ImgAlphaScale[8][255], 136},
        {"scale[7][255]", ImgAlphaScale[7][255], 119}, {"alpha4to8[15]", ImgAlpha4To8[15], 0xFF000000u},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// Holds in this direction only: going down first merges several inputs into one level, as 8to5
// does with 0 to 3.
TEST(ImgPrec, ExpansionThenReductionReturnsEveryValue) {
    for (uint32_t x = 0; x < 16; ++x) {
        EXPECT_EQ(ImgPrec8To4[ImgPrec4To8[x]], x);
        EXPECT_EQ(ImgPrec5To4[ImgPrec4To5[x]], x);
        EXPECT_EQ(ImgPrec6To4[ImgPrec4To6[x]], x);
    }
    for (uint32_t x = 0; x < 32; ++x) {
        EXPECT_EQ(ImgPrec8To5[ImgPrec5To8[x]], x);
        EXPECT_EQ(ImgPrec6To5[ImgPrec5To6[x]], x);
    }
    for (uint32_t x = 0; x < 64; ++x)
        EXPECT_EQ(ImgPrec8To6[ImgPrec6To8[x]], x);
}

TEST(ImgPrec, ReductionsRoundToTheNearestExpandedLevel) {
    // Every 8-bit value reduces to a level whose expansion is as near as any
    // other level's (the subtracted term only moves exact halves).
    struct Pair {
        // `down` has 256 entries and `up` has `levels` entries.
        const uint32_t *down, *up;
        uint32_t levels;
    } pairs[] = {{ImgPrec8To4.data(), ImgPrec4To8.data(), 16},
                 {ImgPrec8To5.data(), ImgPrec5To8.data(), 32},
                 {ImgPrec8To6.data(), ImgPrec6To8.data(), 64}};
    for (const Pair &p : pairs) {
        for (uint32_t x = 0; x < 256; ++x) {
            // The casts to int come first because an unsigned difference would wrap below zero.
            const int err = std::abs(int(p.up[p.down[x]]) - int(x));
            // The + 1 is needed: 8to4(8) is 1, which expands to 17 and is off by 9, while level 0
            // is off by 8.
            for (uint32_t l = 0; l < p.levels; ++l)
                ASSERT_LE(err, std::abs(int(p.up[l]) - int(x)) + 1) << x << " of " << p.levels << " levels";
        }
    }
}

// Complementary weights must add up to the input exactly, so a blend of two equal values loses
// nothing: for 255, rows 7 and 8 give 119 + 136.
TEST(ImgAlpha, ScaleRowsPairUpAndDifferFromPlainRoundingIn136Entries) {
    uint32_t differ = 0;
    for (uint32_t w = 0; w < 16; ++w) {
        for (uint32_t j = 0; j < 256; ++j) {
            ASSERT_EQ(ImgAlphaScale[w][j] + ImgAlphaScale[15 - w][j], j) << w << "," << j;
            // 15 is odd, so w * j / 15 never ends in exactly one half and the plain values pair up
            // too. Differing entries therefore come in pairs, 68 of them.
            const uint32_t plain = (2 * w * j + 15) / 30;  // w * j / 15, halves up
            differ += ImgAlphaScale[w][j] != plain;
            // The larger value goes first to keep the unsigned subtraction from wrapping.
            ASSERT_LE(ImgAlphaScale[w][j] > plain ? ImgAlphaScale[w][j] - plain : plain - ImgAlphaScale[w][j], 1u);
        }
    }
    EXPECT_EQ(differ, 136u);
    for (uint32_t j = 0; j < 256; ++j) {
        EXPECT_EQ(ImgAlphaScale[0][j], 0u);
        EXPECT_EQ(ImgAlphaScale[15][j], j);
    }
}

TEST(ImgPrec, CheckStopsOnADamagedTableAndNamesIt) {
    ImgCheckTablesOnce();  // the program's own tables pass
    ImgPrecCheck(ImgPrecGetTables());

    std::set<int> sites;
    for (uint32_t which = 0; which < 12; ++which) {
        // A fresh set of pointers each round, so only one table is damaged at a time and the
        // program's own tables stay untouched.
        ImgPrecTables tables = ImgPrecGetTables();
        std::array<uint32_t, 256> copy{};
        // Entry counts follow the source depth: 4, 5, 6 or 8 bits. Copying 256 entries from a
        // shorter table would read past its end.
        const uint32_t count = which < 3 ? 16 : which < 6 ? 32 : which < 9 ? 64 : 256;
        std::copy(tables.table[which], tables.table[which] + count, copy.begin());
        copy[count - 1] ^= 1;  // the last entry, so the walk must reach it
        tables.table[which] = copy.data();
        try {
            ImgPrecCheck(tables);
            // Reached only when the check did not throw.
            ADD_FAILURE() << "table " << which << " passed";
        } catch (const EdAssertError &e) {
            EXPECT_NE(std::string(e.what()).find("ImgPrec: "), std::string::npos) << e.what();
            // The set drops repeats, so two tables reported from the same line would leave fewer
            // than 12 entries.
            sites.insert(e.line);
        }
    }
    EXPECT_EQ(sites.size(), 12u);  // each table has its own site
}

TEST(ImgAlpha, CheckStopsOnADamagedTableAndNamesIt) {
    ImgAlphaCheck(ImgAlphaScale, ImgAlpha4To8.data());
    // Rows 3 and 12 are partners (3 + 12 = 15), so damage is tried in both halves of the table.
    for (const auto &[w, j] : {std::pair{3u, 200u}, std::pair{12u, 255u}}) {
        ImgAlphaScaleTable scale = ImgAlphaScale;
        scale[w][j] += 1;
        try {
            ImgAlphaCheck(scale, ImgAlpha4To8.data());
            ADD_FAILURE() << "row " << w << " passed";
        } catch (const EdAssertError &e) {
            EXPECT_NE(std::string(e.what()).find("ImgAlpha: "), std::string::npos) << e.what();
        }
    }
    auto a4 = ImgAlpha4To8;
    // 0x99 is 9 x 17, the right alpha for 9; only the stray low bit is wrong, so the check must
    // compare the whole word.
    a4[9] = 0x99000001;
    EXPECT_ASSERTS(ImgAlphaCheck(ImgAlphaScale, a4.data()));
}
