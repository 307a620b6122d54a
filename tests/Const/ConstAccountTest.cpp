// The account type names, promotions, tournaments, observer names, guild
// prices and the states of the billing form.
#include <string>

#include "Base/rtl/Prop.h"
#include "Const/ConstApi.h"
#include "TestSupport/TestSupport.h"
#include "Text/TextApi.h"

namespace {

// A context of its own, so encoded strings have a buffer pool.
class TextScope {
public:
    // Remembers the context that was current, then makes a new one current. Declare a scope before
    // the first text call of a test, as the encoded strings take their buffers from the current
    // context.
    TextScope() : m_previous(PropGetContext()), m_context(PropContextCreate(kPropInteractive)) {
        PropSetContext(m_context);
    }
    // The order matters: the buffers are released while the scope's own context is still current,
    // and that context is destroyed only after the previous one is back, so a destroyed context is
    // never left current.
    ~TextScope() {
        TextBufferReleaseAll();
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }

private:
    // Must stay declared before m_context: members are initialised in declaration order, so the
    // old context is read before the new one is created.
    CPropContext *m_previous;
    CPropContext *m_context;
};

}  // namespace

TEST(ConstAccount, TypeNames) {
    // Pairs of type and expected text id. Types 2 and 44 share a name, as do 3 and 45, and types
    // without a name of their own, such as 6 and 131, answer 100298 and do not assert.
    const uint32_t cases[][2] = {{0, 100298}, {1, 2073}, {2, 2074},  {44, 2074},    {3, 2075},    {45, 2075},
                                 {4, 2077},   {5, 2076}, {36, 78987}, {6, 100298}, {43, 100298}, {131, 100298}};
    for (const auto &c : cases)
        EXPECT_EQ(ConstAccountGetTypeNameId(c[0]), c[1]) << c[0];
    // 131 is the last type accepted, 132 the first refused.
    EXPECT_ASSERTS(ConstAccountGetTypeNameId(132));
    EXPECT_ASSERTS(ConstAccountGetTypeNameId(0xFFFFFFFF)) << "a negative type meets the same bound";
}

TEST(ConstPromotion, RowsByTier) {
    // One {row name, number} pair per tier. Tiers repeat on purpose: 0, 3 and 4 are equal, and
    // tiers 8 and 9 share 82798.
    const uint32_t rows[kConstPromotionTierCount][2] = {{91, 164429},    {92, 164431},    {51763, 205456}, {91, 164429},
                                                        {91, 164429},    {92, 164431},    {51763, 205456}, {57877, 326477},
                                                        {82798, 257830}, {82798, 257830}};
    // Kind 0 has no row texts of its own, so the name comes from the tier and the text is 73491
    // for each tier.
    for (uint32_t tier = 0; tier < kConstPromotionTierCount; ++tier) {
        EXPECT_EQ(ConstPromotionGetRowName(tier, 0), rows[tier][0]) << tier;
        EXPECT_EQ(ConstPromotionGetNumber(tier), rows[tier][1]) << tier;
        EXPECT_EQ(ConstPromotionGetRowText(tier, 0), 73491u) << tier;
    }
    EXPECT_ASSERTS(ConstPromotionGetNumber(10));
    EXPECT_ASSERTS(ConstPromotionGetNumber(0xFFFFFFFF));
    // Kind 78 takes its row name from the tier, so tier 10 reaches the bound check here.
    EXPECT_ASSERTS(ConstPromotionGetRowName(10, 78));
    EXPECT_ASSERTS(ConstPromotionGetRowText(10, 79)) << "only the row name of kind 79 skips the bound";
}

TEST(ConstPromotion, KindTexts) {
    const uint32_t tier = 7;  // row name 57877, row text 73491
    // The extra number is 0 for kinds that have none. Kinds without a case of their own, such as 0
    // and 0xFFFFFFFF, fall back to heading 81955. Kinds 79, 81 and 82 replace the row text, but
    // only 79 also replaces the row name.
    const struct {
        uint32_t kind;
        uint32_t heading, second, third, extra, rowText, rowName;
    } cases[] = {
        {78, 82404, 82799, 82800, 0, 73491, 57877},      {79, 82405, 81953, 81954, 345011, 82766, 82764},
        {80, 82405, 81953, 81954, 344388, 73491, 57877}, {81, 82405, 81953, 81954, 359267, 88083, 57877},
        {82, 82405, 81953, 81954, 359265, 88082, 57877}, {83, 82405, 81953, 81954, 0, 73491, 57877},
        {97, 82405, 81953, 81954, 0, 73491, 57877},      {77, 81955, 81953, 81954, 0, 73491, 57877},
        {98, 81955, 81953, 81954, 0, 73491, 57877},      {0, 81955, 81953, 81954, 0, 73491, 57877},
        {0xFFFFFFFF, 81955, 81953, 81954, 0, 73491, 57877},
    };
    // The headings and the extra number depend on the kind alone; the row text and row name also
    // take the tier, which stays fixed at 7 so that a difference can only come from the kind.
    for (const auto &c : cases) {
        EXPECT_EQ(ConstPromotionGetHeadingId(c.kind), c.heading) << c.kind;
        EXPECT_EQ(ConstPromotionGetSecondHeadingId(c.kind), c.second) << c.kind;
        EXPECT_EQ(ConstPromotionGetThirdHeadingId(c.kind), c.third) << c.kind;
        EXPECT_EQ(ConstPromotionGetExtraNumber(c.kind), c.extra) << c.kind;
        EXPECT_EQ(ConstPromotionGetRowText(tier, c.kind), c.rowText) << c.kind;
        EXPECT_EQ(ConstPromotionGetRowName(tier, c.kind), c.rowName) << c.kind;
    }
    for (uint32_t anyTier : {0u, 9u, 10u, 0xFFFFFFFFu})
        EXPECT_EQ(ConstPromotionGetRowName(anyTier, 79), 82764u) << "kind 79 answers before the tier bound";
}

TEST(ConstTournament, NamesAndStageTexts) {
    EXPECT_EQ(ConstTournamentGetNameId(0), 59135u);
    EXPECT_EQ(ConstTournamentGetNameId(1), 75506u);
    // Only the first two ids are irregular. From index 2 the ids run on without a gap, so index 31
    // gives 81892 + 29 = 81921.
    for (uint32_t i = 2; i < kConstTournamentCount; ++i)
        EXPECT_EQ(ConstTournamentGetNameId(i), 81892u + (i - 2)) << i;
    EXPECT_ASSERTS(ConstTournamentGetNameId(32));

    TextScope scope;
    // Stage 5 and everything above it share 73496, so an unknown stage still yields a text and no
    // assertion.
    const uint32_t stages[][2] = {{0, 73504}, {1, 73499}, {2, 73500}, {3, 73501},
                                  {4, 73497}, {5, 73496}, {0xFFFFFFFF, 73496}};
    for (const auto &s : stages) {
        uint32_t record[27] = {};
        record[8] = 111;  // neighbours that must not be read
        record[12] = 222;
        record[kConstTournamentWordNumber1] = 3;
        record[kConstTournamentWordStage] = s[0];
        // Larger than 16 bits can hold: a number cut to 16 bits would show as 4464.
        record[kConstTournamentWordNumber2] = 70000;
        // Both results are copied into strings, so the characters are compared and not the buffer
        // addresses.
        EXPECT_EQ(std::u16string(ConstTournamentFormatStage(record)),
                  std::u16string(TextEncodeIdParams(s[1], {{1, 3u}, {2, 70000u}})))
            << "stage " << s[0];
    }
}

TEST(ConstObserve, MatchAndGameTypeNames) {
    const uint32_t matches[kConstObserveMatchCount] = {2663, 2664, 2665, 2666, 2667, 2668, 2669, 65454, 69103, 69104};
    for (uint32_t i = 0; i < kConstObserveMatchCount; ++i)
        EXPECT_EQ(ConstObserveGetMatchNameId(i), matches[i]) << i;
    EXPECT_ASSERTS(ConstObserveGetMatchNameId(10));

    // The pairs sit on the edges of the ranges. Within 15 to 19 the ids go down, 59961 to 59957,
    // and 20 to 24 starts again at 59966. Gaps such as 25 to 99 and values past 102 answer 100298;
    // this lookup has no asserting bound.
    const uint32_t types[][2] = {{0, 100298},  {1, 2684},     {13, 2696},   {14, 34457},  {15, 59961},
                                 {19, 59957},  {20, 59966},   {24, 59962},  {25, 100298}, {99, 100298},
                                 {100, 2697},  {101, 2698},   {102, 31743}, {103, 100298}, {0xFFFFFFFF, 100298}};
    for (const auto &t : types)
        EXPECT_EQ(ConstObserveGetTypeNameId(t[0]), t[1]) << t[0];
}

TEST(ConstGuild, ServicePrices) {
    const uint32_t prices[kConstGuildServiceCount] = {1000,   10000, 100000, 50000, 100000, 100000, 25000, 50000,
                                                      100000, 10000, 25000,  10000, 10000,  10000,  10000};
    for (uint32_t s = 0; s < kConstGuildServiceCount; ++s) {
        // Both start at 1, which is no expected result, so the call must write both, including the
        // 0 in second.
        uint32_t price = 1;
        uint32_t second = 1;
        ConstGuildGetServicePrice(s, &price, &second);
        EXPECT_EQ(price, prices[s]) << s;
        EXPECT_EQ(second, 0u) << s;
    }
    uint32_t price = 0;
    uint32_t second = 0;
    EXPECT_ASSERTS(ConstGuildGetServicePrice(15, &price, &second));
    EXPECT_ASSERTS(ConstGuildGetServicePrice(0xFFFFFFFF, &price, &second));
}

TEST(ConstStates, CodesAndEncodedNamesUntilNull) {
    TextScope scope;
    const char16_t *const codes[] = {u"AL", u"AK", u"AS", u"AZ", u"AR", u"CA", u"CZ", u"CO", u"CT", u"DE", u"DC",
                                     u"FL", u"GA", u"GU", u"HI", u"ID", u"IL", u"IN", u"IA", u"KS", u"KY", u"LA",
                                     u"ME", u"MP", u"MD", u"MA", u"MI", u"MN", u"MS", u"MO", u"MT", u"NE", u"NV",
                                     u"NH", u"NJ", u"NM", u"NY", u"NC", u"ND", u"OH", u"OK", u"OR", u"PA", u"PR",
                                     u"RI", u"SC", u"SD", u"TN", u"TX", u"UT", u"VT", u"VI", u"VA", u"WA", u"WV",
                                     u"WI", u"WY", u"AE", u"AA", u"AP", u"Ot"};
    // The store's drop list: call with 0, 1, 2, ... until null.
    uint32_t i = 0;
    // The null name ends the loop; the limit of 100 only keeps the test finite if null never
    // comes. The index lives outside the loop because its final value is the count checked below.
    for (const char16_t *name; (name = ConstGetStateName(i)) != nullptr && i < 100; ++i) {
        EXPECT_EQ(std::u16string(name), std::u16string(TextEncodeId(40400 + i))) << i;
        // Ends the test on a null code, since building a string from a null pointer is undefined.
        ASSERT_NE(ConstGetStateCode(i), nullptr);
        EXPECT_EQ(std::u16string(ConstGetStateCode(i)), std::u16string(codes[i])) << i;
    }
    EXPECT_EQ(i, kConstStateCount);
    EXPECT_EQ(std::u16string(ConstGetStateCode(60)), u"Ot");
    // Past the end both lookups answer null and do not assert, which the counting loop above
    // relies on.
    EXPECT_EQ(ConstGetStateCode(61), nullptr);
    EXPECT_EQ(ConstGetStateName(61), nullptr);
    EXPECT_EQ(ConstGetStateCode(0xFFFFFFFF), nullptr);
}
