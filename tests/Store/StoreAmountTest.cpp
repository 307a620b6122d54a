// Amounts as the store writes them, against Python's "%.2f", the texts
// that wrap them, and the store's spring against the exact path of a
// critically damped spring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "Base/rtl/Prop.h"
#include "Store/StoreInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Widens byte by byte, which is right for the ASCII digits and separators compared here but would
// split any multi-byte character.
std::u16string U16(const std::string &s) {
    return std::u16string(s.begin(), s.end());
}
// A null text becomes an empty string, because constructing a std::u16string from a null pointer
// is undefined.
std::u16string Encoded(TextString t) {
    return t ? std::u16string(t) : std::u16string();
}

class StoreAmountTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
    }
    void TearDown() override {
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    CPropContext *context = nullptr;
};

TEST_F(StoreAmountTest, NumbersAreWrittenAsPythonWritesThemWithACommaInCurrency2) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Store/store_amount_model.py") + " amounts 163 4000");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    uint32_t bits = 0, cases = 0;
    std::string want;
    while (in >> bits >> want) {
        float x;
        // The model passes each float as its bit pattern, so the value formatted here is exactly
        // the one Python formatted, with no decimal parsing in between.
        std::memcpy(&x, &bits, sizeof x);
        for (uint32_t currency : {1u, 2u, 3u}) {
            std::string expected = want;
            if (currency == 2)
                for (char &c : expected)
                    c = c == '.' ? ',' : c;
            char16_t out[kStoreAmountChars];
            const uint32_t length = StoreFormatNumber(currency, x, out);
            ASSERT_EQ(std::u16string(out), U16(expected)) << x << " in currency " << currency;
            ASSERT_EQ(length, expected.size());
        }
        ++cases;
    }
    EXPECT_EQ(cases, 4000u);
}

TEST_F(StoreAmountTest, AmountsAndRecordsWrapTheirNumbersInTheCurrencysText) {
    struct Case {
        const char *what;
        // Holds four amounts indexed by currency, then the currency, then the regular price.
        // Currency 2 with {0, 0, 12.5, 0} therefore shows element 2, 12.50; currency 0 picks none
        // and joins elements 2 and 3.
        StoreAmountRecord record;
        std::u16string want;
    };
    const std::u16string euro = Encoded(TextEncodeIdParams(34889, {{7, u"12,50"}}));
    const std::u16string pound = Encoded(TextEncodeIdParams(34891, {{7, u"3.00"}}));
    const std::u16string dollar = Encoded(TextEncodeIdParams(33142, {{7, u"4.99"}}));
    const std::u16string regular = Encoded(TextEncodeIdParams(33142, {{7, u"9.99"}}));
    // Texts nest: the finished regular price fills parameter 10 and the finished current price
    // parameter 11 of the enclosing text.
    const std::u16string cut =
        Encoded(TextEncodeIdParams(78936, {{10, regular.c_str()}, {11, dollar.c_str()}}));
    const std::u16string both = Encoded(TextConcat(TextAppendId(euro.c_str(), 2), pound.c_str()));
    const Case cases[] = {
        {"currency 2 writes a comma", {{0, 0, 12.5f, 0}, 2, 0}, euro},
        {"currency 3", {{0, 0, 0, 3.0f}, 3, 0}, pound},
        {"currency 1 with a regular price wraps both", {{0, 4.99f, 0, 0}, 1, 9.99f}, cut},
        {"a regular price of 0 is none", {{0, 4.99f, 0, 0}, 1, 0.0f}, dollar},
        {"a negative regular price is none", {{0, 4.99f, 0, 0}, 1, -1.0f}, dollar},
        {"no currency: currencies 2 and 3 joined, whatever 0 and 1 hold", {{7, 8, 12.5f, 3.0f}, 0, 9.99f}, both},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Encoded(StoreFormatAmountRecord(c.record)), c.want) << c.what;
    EXPECT_EQ(Encoded(StoreFormatAmount(2, 12.5f)), euro);
    EXPECT_EQ(Encoded(StoreFormatAmount(7, 4.99f)), dollar) << "any other currency takes the plain text";
}

TEST_F(StoreAmountTest, TheSpringFollowsTheExactCriticallyDampedPath) {
    // Short steps stay within 1 % of the whole way of the exact path.
    for (const float dt : {1.0f / 120, 1.0f / 60, 1.0f / 30}) {
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Store/store_amount_model.py") + " spring 0.5 " +
                                          std::to_string(dt) + " 3");
        ASSERT_EQ(run.status, 0) << run.output;
        std::istringstream in(run.output);
        // Starts at value 0 with target 1 and no velocity, using the same 0.5 time constant that
        // was passed to the model.
        StoreSpring s{0.5f, {0}, {1}, {0}};
        float t, value, velocity;
        uint32_t steps = 0;
        while (in >> t >> value >> velocity) {
            // The model's first line is the starting state, so the first pass compares without
            // stepping; from then on one step precedes each comparison.
            if (steps++)
                StoreSpringStep(&s, dt);
            ASSERT_NEAR(s.value[0], value, 0.01f) << "dt " << dt << ", t " << t;
            // Velocity scales with distance over time, so the 0.01 tolerance is multiplied by 4 /
            // 0.5, giving 0.08.
            ASSERT_NEAR(s.velocity[0], velocity, 0.01f * 4.0f / 0.5f) << "dt " << dt << ", t " << t;
        }
        // The coarsest step, 1/30, gives 90 steps over 3 units of time plus the starting line, 91
        // in all. The check also catches a model that printed nothing, which would otherwise pass
        // unnoticed.
        EXPECT_GT(steps, 90u);
    }
    // A long step lands on the target without passing it, and stays.
    StoreSpring2 s{0.25f, {0, 10}, {1, -3}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        // Each step is twenty times the 0.25 time constant. The first axis rises from 0 to 1 and
        // the second falls from 10 to -3, so overshoot is tested with an upper bound on one and a
        // lower bound on the other.
        StoreSpringStep(&s, 5.0f);
        EXPECT_LE(s.value[0], 1.0f);
        EXPECT_GE(s.value[1], -3.0f);
    }
    EXPECT_NEAR(s.value[0], 1.0f, 1e-4f);
    EXPECT_NEAR(s.value[1], -3.0f, 1e-4f);
}

}  // namespace
