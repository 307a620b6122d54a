// The tournament detail panel's lines from a record: the description's
// texts by kind and by the month of the second time (March and November
// rows), the status by state, the size line by kind, and the server's
// values that fit no rule hiding their line (a state past 5, a kind past 1)
// or naming text 3 (a kind text index past 31).
#include <string>

#include "Const/ConstApi.h"
#include "Game/Tourn/AtnApi.h"
#include "TestSupport/PlainContext.h"
#include "TestSupport/TestSupport.h"
#include "Text/TextApi.h"

namespace atn_detail_test {

constexpr uint32_t kMarch15 = 795268800, kNovember2 = 815313600;  // noon, seconds since 2001

struct Record {
    uint32_t w[22] = {};
    Record() {
        w[0] = 12;
        w[1] = 1;
        w[2] = 5000;
        w[3] = 6000;
        w[4] = kMarch15 - 86400;
        w[5] = kMarch15;
        w[6] = kMarch15 + 86400;
        w[14] = 8;
        w[15] = 16;
        w[19] = 2;
        w[21] = 5;
    }
};

std::u16string S(const char16_t *text) {
    return text ? std::u16string(text) : std::u16string(u"(hidden)");
}
const char16_t *Id(uint32_t id) {
    return TextEncodeId(id);
}

TEST(AtnDetailText, TheDescriptionTakesItsTextsByKindAndMonth) {
    PlainContextScope scope;
    Record r;
    const auto described = [](uint32_t format, uint32_t a, uint32_t x, uint32_t y, uint32_t z, uint32_t c) {
        return S(TextEncodeIdParams(format, {{10, Id(a)},
                                             {11, TextEncodeIdParams(88057, {{10, Id(x)}, {11, Id(y)}, {12, Id(z)}})},
                                             {12, Id(c)}}));
    };
    EXPECT_EQ(S(AtnTournamentDescribe(r.w)), described(6000, 10660, 10666, 41564, 39732, 10690)) << "March";
    r.w[5] = kNovember2;
    EXPECT_EQ(S(AtnTournamentDescribe(r.w)), described(6000, 41160, 22078, 10678, 22072, 22084)) << "November";
    r.w[1] = 0;
    EXPECT_EQ(S(AtnTournamentDescribe(r.w)),
              S(TextEncodeIdParams(6000, {{10, Id(76871)}, {11, Id(76873)}, {12, Id(76875)}})))
        << "kind 0 whatever the month";
    r.w[3] = kAtnTextNone;
    EXPECT_EQ(AtnTournamentDescribe(r.w), nullptr) << "no format, no line";
}

TEST(AtnDetailText, LinesByStateKindAndNumbersWithTheServersFaultsHidden) {
    PlainContextScope scope;
    Record r;
    EXPECT_EQ(S(AtnTournamentStatus(r.w)), S(TextEncodeIdParams(62465, {{10, Id(59879)}}))) << "state 5";
    r.w[21] = 4;
    EXPECT_EQ(S(AtnTournamentStatus(r.w)),
              S(TextEncodeIdParams(62465, {{10, TextEncodeIdParams(73511, {{10, ConstTournamentFormatStage(r.w)}})}})));
    r.w[21] = 6;
    EXPECT_EQ(AtnTournamentStatus(r.w), nullptr) << "a state past 5 hides the line";
    r.w[21] = 0xFFFFFFFFu;
    EXPECT_EQ(AtnTournamentStatus(r.w), nullptr);

    EXPECT_EQ(S(AtnTournamentSize(r.w)), S(TextEncodeIdParams(61748, {{1, 8}, {2, 16}}))) << "kind 1";
    r.w[1] = 0;
    EXPECT_EQ(S(AtnTournamentSize(r.w)), S(TextEncodeIdParams(59856, {{1, 8}, {2, 16}})));
    r.w[1] = 2;
    EXPECT_EQ(AtnTournamentSize(r.w), nullptr) << "a kind past 1 hides the size line";

    EXPECT_EQ(AtnTournamentEntries(r.w), nullptr) << "word 17 zero";
    r.w[17] = 3;
    EXPECT_EQ(S(AtnTournamentEntries(r.w)), S(TextEncodeIdParams(63452, {{1, 3}})));

    r.w[18] = 7;
    EXPECT_EQ(S(AtnTournamentKindLine(r.w)),
              S(TextEncodeIdParams(69946, {{1, 7}, {10, Id(ConstTournamentGetNameId(2))}})));
    r.w[19] = 32;
    EXPECT_EQ(S(AtnTournamentKindLine(r.w)), S(TextEncodeIdParams(69946, {{1, 7}, {10, Id(3)}})))
        << "an index past 31 names text 3";
}

}  // namespace atn_detail_test
