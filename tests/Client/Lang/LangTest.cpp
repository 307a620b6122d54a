// The language list and its tables.
#include <gtest/gtest.h>

#include <vector>

#include "Client/Lang/LangApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Reads the list through its count and entry calls, so the tests compare order, length and
// duplicates at once.
std::vector<uint32_t> List() {
    std::vector<uint32_t> list;
    for (uint32_t i = 0; i < LangGetListCount(); ++i)
        list.push_back(LangGetListEntry(i));
    return list;
}

// The user's language moves to the front and the rest keep ascending order: 3 gives 3, 0, 1, 2, 4
// and so on, with no second 3.
TEST(Lang, UserLanguageLeadsTheList) {
    LangInitFor(3);
    EXPECT_EQ(List(), (std::vector<uint32_t>{3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 17}));
    LangInitFor(17);
    EXPECT_EQ(List(), (std::vector<uint32_t>{17, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // 11 and 16 are the ends of the gap between 10 and 17, and 18 lies just past the last
    // language. They give the same list as 0.
    for (uint32_t outside : {0u, 11u, 16u, 18u}) {
        LangInitFor(outside);
        EXPECT_EQ(List(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17})) << outside;
    }
    // The list has twelve entries, so 12 is the first index past it.
    EXPECT_ASSERTS(LangGetListEntry(12));
}

TEST(Lang, NamesAndPurposes) {
    struct Row {
        uint32_t language, text, alt, isText, isSecond;
    } rows[] = {
        {0, 2563, 57796, 1, 1},   {5, 2568, 57801, 1, 1},       {6, 2569, 57802, 1, 0},
        {7, 2570, 57803, 0, 1},   {8, 57795, 57804, 1, 0},      {9, 44179, 57805, 1, 0},
        {10, 58781, 58782, 1, 0}, {17, 2572, 57806, 1, 0},      {11, 100298, 100298, 1, 0},
        {18, 100298, 100298, 1, 0}, {0xFFFFFFFF, 100298, 100298, 1, 0},
    };
    // Values not in the list, here 11, 18 and 0xFFFFFFFF, share one text id and count as text
    // languages but not as second ones.
    for (const Row &r : rows) {
        EXPECT_EQ(LangGetTextId(r.language), r.text) << r.language;
        EXPECT_EQ(LangGetAltTextId(r.language), r.alt) << r.language;
        EXPECT_EQ(LangIsTextLanguage(r.language), r.isText) << r.language;
        EXPECT_EQ(LangIsSecondLanguage(r.language), r.isSecond) << r.language;
    }
}

TEST(Lang, SecondLanguageFallsBackToTheUsers) {
    struct Row {
        uint32_t user, asked, want;
    } rows[] = {{2, 6, 2}, {8, 6, 0}, {8, 7, 7}, {7, 17, 7}, {3, 4, 4}};
    // A second language is kept if allowed, as 7 is for user 8. Otherwise the user's own is taken,
    // as 2 is when 6 is asked, and 0 if that is not allowed either, as for user 8 asking 6.
    for (const Row &r : rows) {
        LangInitFor(r.user);
        EXPECT_EQ(LangValidateSecond(r.asked), r.want) << r.user << " " << r.asked;
    }
}

}  // namespace
