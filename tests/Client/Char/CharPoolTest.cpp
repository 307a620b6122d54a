// Pools and vitals on an explicit agent clock.
#include <gtest/gtest.h>

#include <cstring>

#include "Client/Char/ChCliApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Runs the pool functions over a table of single operations, then drives one set of character
// vitals through a long sequence of stat codes. A pool is an anchor, a value that held at some
// time plus a rate per second, and reading it extrapolates without storing anything. Each table
// row starts from its own pool, while the vitals steps build on what earlier steps left, so their
// order and clock values matter. The closing table asks which raw stat values count as valid.
enum class PoolOp { kValueAt, kAdvance, kSetMax, kSetMaxKeep, kSetRate, kSetFraction, kSetValue, kApply };

// The pool is given as value, max, rate per second and anchor time, with clock values in
// milliseconds: 50 falling by 10 a second from 1000 has lost 70 by 8000, so it reads 0.
struct PoolCase {
    const char *what;
    CharPool pool;
    PoolOp op;
    uint32_t t;
    float arg;
    float expectValue;  // what the pool reads at t after the operation
    // 1 when a setter reports a change. Operations that return nothing are listed with 0, so for
    // them this checks nothing.
    uint32_t expectResult;
    uint32_t expectTime;
};

TEST(CharPool, OperationsKeepTheAnchorAndItsBounds) {
    // An earlier clock wraps in unsigned arithmetic: 4000 - 5000 is about 4.29 billion ms, so a
    // rising pool reads full. In the kSetMaxKeep rows the gap to max survives: 90 of 100 raised to
    // 150 gives 140, and 10 of 100 cut to 80 gives -10.
    const PoolCase cases[] = {
        {"a falling positive pool stops at 0", {50, 100, -10, 1000}, PoolOp::kValueAt, 8000, 0, 0, 0, 1000},
        {"a negative pool falls no further", {-5, 100, -1, 0}, PoolOp::kValueAt, 9000, 0, -5, 0, 0},
        {"a negative pool rises with a positive rate", {-5, 100, 1, 0}, PoolOp::kValueAt, 3000, 0, -2, 0, 0},
        {"regeneration stops at max", {90, 100, 5, 0}, PoolOp::kValueAt, 60000, 0, 100, 0, 0},
        {"an earlier clock reads as a very long time", {50, 100, 1, 5000}, PoolOp::kValueAt, 4000, 0, 100, 0, 5000},
        {"advance stores the extrapolated value", {10, 100, 2, 1000}, PoolOp::kAdvance, 6000, 0, 20, 0, 6000},
        {"a raise that covers the gap fills the pool", {90, 100, 0, 0}, PoolOp::kSetMaxKeep, 10, 150, 140, 1, 10},
        {"a raise keeps the missing amount", {20, 100, 0, 0}, PoolOp::kSetMaxKeep, 10, 150, 70, 1, 10},
        {"a cut lowers the value by as much", {90, 100, 0, 0}, PoolOp::kSetMaxKeep, 10, 80, 70, 1, 10},
        {"a cut may take the value below 0", {10, 100, 0, 0}, PoolOp::kSetMaxKeep, 10, 80, -10, 1, 10},
        {"without keepMissing the value stays, capped on read", {90, 100, 0, 0}, PoolOp::kSetMax, 10, 80, 80, 1, 10},
        {"the same max changes nothing, not even the anchor", {10, 100, 1, 0}, PoolOp::kSetMaxKeep, 5000, 100, 15, 0,
         0},
        {"the max applies after advancing", {10, 100, 2, 0}, PoolOp::kSetMaxKeep, 5000, 200, 120, 1, 5000},
        {"an equal rate changes nothing", {10, 100, 2, 0}, PoolOp::kSetRate, 5000, 2, 20, 0, 0},
        {"a new rate applies from now", {10, 100, 2, 0}, PoolOp::kSetRate, 5000, -4, 20, 1, 5000},
        {"a fraction overwrites without advancing", {10, 100, 3, 0}, PoolOp::kSetFraction, 7000, 0.25f, 25, 0, 7000},
        {"a value at or above max is max", {10, 100, 0, 0}, PoolOp::kSetValue, 10, 130, 100, 0, 10},
        {"apply from a positive start clamps at 0", {40, 100, 0, 0}, PoolOp::kApply, 10, -60, 0, 0, 10},
        {"apply from a negative start holds it", {-3, 100, 0, 0}, PoolOp::kApply, 10, -6, -3, 0, 10},
    };
    for (const PoolCase &c : cases) {
        CharPool pool = c.pool;
        uint32_t result = 0;
        switch (c.op) {
        case PoolOp::kValueAt:
            break;
        case PoolOp::kAdvance:
            CharPoolAdvance(&pool, c.t);
            break;
        case PoolOp::kSetMax:
            result = CharPoolSetMax(&pool, c.t, uint32_t(c.arg), 0);
            break;
        case PoolOp::kSetMaxKeep:
            result = CharPoolSetMax(&pool, c.t, uint32_t(c.arg), 1);
            break;
        case PoolOp::kSetRate:
            result = CharPoolSetRate(&pool, c.t, c.arg);
            break;
        case PoolOp::kSetFraction:
            CharPoolSetFraction(&pool, c.t, c.arg);
            break;
        case PoolOp::kSetValue:
            CharPoolSetValue(&pool, c.t, c.arg);
            break;
        case PoolOp::kApply:
            // The start value is an argument of its own. The stored value serves here because both
            // kApply rows have a rate of 0.
            CharPoolApply(&pool, c.t, pool.value, c.arg, 1);
            break;
        }
        EXPECT_NEAR(CharPoolValueAt(&pool, c.t), c.expectValue, 1e-3) << c.what;
        EXPECT_EQ(result, c.expectResult) << c.what;
        EXPECT_EQ(pool.time, c.expectTime) << c.what;
    }
    CharPool pool;
    CharPoolInit(&pool);
    EXPECT_ASSERTS(CharPoolSetFraction(&pool, 0, 1.5f));
    EXPECT_ASSERTS(CharPoolSetMax(&pool, 0, 0, 1));
}

// Copies the bit pattern instead of converting the number, as the validity check takes floats as
// raw bits: 1.0f becomes 0x3F800000.
uint32_t PoolBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(CharPool, VitalsFollowStatCodes) {
    ChCliAgentVitals v;
    ChCliVitalsInit(&v);
    ChCliVitalsSetMax(&v, 0, 41, 200);  // pools 0 and 1: 1 of 1 -> 200 of 200
    ChCliVitalsSetMax(&v, 0, 42, 50);
    EXPECT_EQ(v.pools[0].value, 200.0f);
    EXPECT_EQ(v.pools[1].max, 200.0f);
    EXPECT_EQ(v.pools[2].value, 50.0f);

    // Codes 44 and 34 take fractions of the max: 0.1 of 50 is 5 a second, 0.2 of 50 is 10. Two
    // seconds later that makes 10 + 2 * 5 = 20.
    ChCliVitalsApplyStat(&v, 1000, 44, 0.1f);  // pool 2 regains 5 a second
    ChCliVitalsApplyStat(&v, 1000, 34, 0.2f);  // pool 2 at 10
    EXPECT_NEAR(CharPoolValueAt(&v.pools[2], 3000), 20.0f, 1e-3);
    ChCliVitalsApplyStat(&v, 3000, 16, -0.5f);  // pool 2 loses 25 of its 20: held at 0
    EXPECT_EQ(CharPoolValueAt(&v.pools[2], 3000), 0.0f);

    ChCliVitalsSetBar1(&v, 3000, 0.25f, 0.0f);  // pool 1 at 50
    ChCliVitalsApplyStat(&v, 3000, 52, 0.1f);    // pool 0 from min(200, 50) + 20
    EXPECT_NEAR(v.pools[0].value, 70.0f, 1e-3);

    ChCliVitalsSetFlags(&v, 4000, 0x10);  // disabled: everything empty and still
    for (const CharPool &p : v.pools) {
        EXPECT_EQ(CharPoolValueAt(&p, 90000), 0.0f);
        EXPECT_EQ(p.rate, 0.0f);
    }
    // Keeping the missing 50 would turn 0 of 50 into 30 of 80, so the 0 below proves the mode.
    ChCliVitalsSetMax(&v, 4000, 42, 80);  // keepMissing is off while disabled
    EXPECT_EQ(v.pools[2].value, 0.0f);
    ChCliVitalsSetMax(&v, 5000, 32, 0);   // refills pool 2 and stops it
    EXPECT_EQ(v.pools[2].value, 80.0f);
    EXPECT_EQ(v.pools[2].rate, 0.0f);
    EXPECT_EQ(v.pools[2].time, 5000u);

    ChCliAgentVitals before = v;
    // The clock is past pool 2's anchor, so a code that merely advanced the pool would already
    // break the byte comparison.
    ChCliVitalsApplyStat(&v, 6000, 99, 0.5f);
    ChCliVitalsSetMax(&v, 6000, 99, 7);
    EXPECT_EQ(std::memcmp(&before, &v, sizeof v), 0) << "unlisted codes change nothing";

    // What a server may send and what the setters would assert on.
    ChCliAgentVitals big;
    ChCliVitalsInit(&big);
    // 4e9 * 1e30 exceeds the largest float, about 3.4e38, so such a rate would become infinite.
    // Pool 2 keeps its max of 1, where 1e30 still fits.
    ChCliVitalsSetMax(&big, 0, 41, 4000000000u);
    const struct {
        const ChCliAgentVitals *vitals;
        // In these rows kind 1 goes with fractions and rates, passed as float bits, and kind 0
        // with an integer maximum. 0x7FC00000 is a NaN and 0xFF800000 is minus infinity.
        uint32_t kind, code, bits, valid;
        const char *what;
    } checks[] = {
        {nullptr, 1, 33, PoolBits(1.0f), 1, "a whole pool"},
        {nullptr, 1, 33, PoolBits(1.5f), 0, "a fraction above 1"},
        {nullptr, 1, 34, 0x7FC00000u, 0, "a fraction that is no number"},
        {nullptr, 1, 43, 0x7FC00000u, 0, "a rate that is no number"},
        {nullptr, 1, 44, 0xFF800000u, 0, "an infinite rate"},
        {nullptr, 1, 43, PoolBits(1e30f), 1, "a huge rate of a small pool"},
        {&big, 1, 43, PoolBits(1e30f), 0, "a huge rate that overflows the pool's max"},
        {&big, 1, 44, PoolBits(1e30f), 1, "pool 2's max is still 1"},
        {nullptr, 1, 99, 0x7FC00000u, 1, "other codes' values are not floats"},
        {nullptr, 0, 41, 0, 0, "a maximum of 0"},
        {nullptr, 0, 32, 0, 1, "the refill code carries no maximum"},
    };
    for (const auto &c : checks)
        EXPECT_EQ(ChCliVitalsStatValid(c.vitals, c.kind, c.code, c.bits), c.valid) << c.what;
}

}  // namespace
