// Campaigns, professions, attributes, titles, heroes, the small character
// lists and the countries.
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Const/ConstApi.h"
#include "TestSupport/TestSupport.h"
#include "Text/TextApi.h"

// Compares the constant accessors with literal ids and probes the edges of their tables, where
// some accessors assert and others answer null or a fallback value. Most checks are single calls
// without shared state. The exceptions are the attribute enumeration, which carries a cursor from
// call to call, the country names, which are read with a property context installed, and the
// faction check, which captures the log. The country codes are held against the system's iso-codes
// files, and that test skips itself when the current list cannot be read.
TEST(ConstCampaigns, CampaignAndProfessionTextsAndBounds) {
    const uint32_t campaigns[6][3] = {{41844, 2153, 2154},   {41845, 2155, 40923},  {41846, 40924, 40925},
                                      {41847, 40926, 40927}, {57896, 57897, 57898}, {72577, 72578, 72579}};
    // Each row holds the title, short name and name ids in that order. Campaign 1, for example,
    // must give 41845, 2155 and 40923; the short name and name ids do not follow from the title
    // id, so all three are listed.
    for (uint32_t c = 0; c < 6; ++c) {
        EXPECT_EQ(ConstChapterGetTitleId(c), campaigns[c][0]);
        EXPECT_EQ(ConstChapterGetShortNameId(c), campaigns[c][1]);
        EXPECT_EQ(ConstChapterGetNameId(c), campaigns[c][2]);
    }
    EXPECT_ASSERTS(ConstChapterGetNameId(6));
    EXPECT_EQ(ConstProfessionGetNameId(0), 2040u);
    EXPECT_EQ(ConstProfessionGetAltNameId(8), 2057u);
    EXPECT_EQ(ConstProfessionGetThirdNameId(10), 34524u);
    // Professions 6 and 7 sit on either side of the step from chapter 0 to chapter 2.
    EXPECT_EQ(ConstProfessionGetChapter(6), 0u);
    EXPECT_EQ(ConstProfessionGetChapter(7), 2u);
    EXPECT_EQ(ConstProfessionGetChapter(10), 3u);
    // Names end at profession 10, although attributes may report profession 11, as attribute 26
    // does in the next test.
    EXPECT_ASSERTS(ConstProfessionGetNameId(11));
}

TEST(ConstAttributes, FieldsPrimariesAndDescriptions) {
    uint32_t primaries = 0;
    for (uint32_t a = 0; a < kConstAttribCount; ++a) {
        primaries += ConstAttribIsPrimary(a);
        // A description id is the name id plus one: attribute 7 is named by 2088 and so described
        // by 2089. Attribute 39 alone breaks the pattern.
        EXPECT_EQ(ConstAttribGetDescriptionId(a), a == 39 ? 36914u : ConstAttribGetNameId(a) + 1) << a;
    }
    // The total of 10, together with the ten attributes checked next, leaves no room for another
    // primary attribute.
    EXPECT_EQ(primaries, 10u);
    for (uint32_t a : {0u, 6u, 12u, 16u, 17u, 23u, 35u, 36u, 40u, 44u})
        EXPECT_EQ(ConstAttribIsPrimary(a), 1u) << a;
    EXPECT_EQ(ConstAttribGetNameId(7), 2088u);
    EXPECT_EQ(ConstAttribGetNameId(50), 100265u);
    EXPECT_EQ(ConstAttribGetProfession(35), 7u);
    EXPECT_EQ(ConstAttribGetProfession(36), 8u);
    EXPECT_EQ(ConstAttribGetProfession(26), 11u);
    EXPECT_ASSERTS(ConstAttribGetProfession(51));
}

TEST(ConstAttributes, EachProfessionEnumeratesInTheQuickSortOrder) {
    // The index is the profession. The rows together hold the attributes 0 to 50 once each, and
    // the order within a row is compared too, so a different sort giving the same members would
    // fail.
    const std::vector<uint32_t> expected[12] = {
        {},
        {20, 21, 17, 19, 18},
        {25, 22, 23, 24},
        {16, 15, 13, 14},
        {6, 7, 5, 4},
        {0, 3, 1, 2},
        {11, 8, 10, 9, 12},
        {31, 35, 29, 30},
        {36, 32, 34, 33},
        {37, 39, 40, 38},
        {44, 41, 43, 42},
        {27, 26, 28, 45, 46, 47, 48, 49, 50},
    };
    // Runs one past the last row: profession 12 must enumerate nothing rather than assert.
    for (uint32_t p = 0; p <= 12; ++p) {
        std::vector<uint32_t> got;
        uint32_t cursor = 0;
        // kConstAttribCount marks the end of the enumeration. The limit of 60 lies above the 51
        // attributes and only stops the loop if the cursor never reaches the end.
        for (uint32_t a; (a = ConstAttribNextOfProfession(p, &cursor)) != kConstAttribCount && got.size() < 60;)
            got.push_back(a);
        EXPECT_EQ(got, p < 12 ? expected[p] : std::vector<uint32_t>{}) << "profession " << p;
        EXPECT_EQ(ConstAttribNextOfProfession(p, &cursor), kConstAttribCount) << "stays at the end";
    }
}

TEST(ConstTitlesAndHeroes, RowsAndUnlockCosts) {
    EXPECT_EQ(ConstTitleGet(0)->nameId, 16419u);
    EXPECT_EQ(ConstTitleGet(34)->nameId, 57731u);
    EXPECT_EQ(ConstTitleGet(47)->index, 47u);
    EXPECT_EQ(ConstTitleGet(47)->nameId, 88535u);
    EXPECT_ASSERTS(ConstTitleGet(48));

    EXPECT_EQ(ConstGetHero(0)->unlockCost, 0u);
    EXPECT_EQ(ConstGetHero(0)->nameId, kConstTextNone);
    EXPECT_EQ(ConstGetHero(0)->modelFile, 0u);
    // Starts at 1 because hero 0 is an empty row, with no cost, name or model file.
    for (uint32_t h = 1; h < kConstHeroCount; ++h) {
        uint32_t cost = 3000;
        if (h == 2 || h == 3 || h == 4 || h == 10 || h == 12 || h == 15 || h == 36)
            cost = 6000;
        else if (h == 16)
            cost = 999999;
        else if (h == 17)
            cost = 7777;
        else if (h == 37)
            cost = 10000;
        EXPECT_EQ(ConstGetHero(h)->unlockCost, cost) << h;
        EXPECT_EQ(ConstGetHero(h)->modelFile, 157942u);
        // Heroes 28 to 35 use one id for both texts; hero 37, checked below, has two different
        // ones.
        if (h >= 28 && h <= 35) {
            EXPECT_EQ(ConstGetHero(h)->descriptionId, ConstGetHero(h)->nameId) << h;
        }
    }
    EXPECT_EQ(ConstGetHero(1)->nameId, 46817u);
    EXPECT_EQ(ConstGetHero(37)->nameId, 98867u);
    EXPECT_EQ(ConstGetHero(37)->descriptionId, 98869u);
    EXPECT_EQ(ConstGetHero(27)->descriptionId, 894u);
    EXPECT_ASSERTS(ConstGetHero(38));
}

TEST(ConstCharLists, WordListsTypeMapAndModelTags) {
    EXPECT_EQ(ConstCharGetItemWordA(0), 24968u);
    EXPECT_EQ(ConstCharGetItemWordA(8), 24984u);
    EXPECT_ASSERTS(ConstCharGetItemWordA(9));
    EXPECT_EQ(ConstCharGetItemWordB(11), 2005u);
    EXPECT_EQ(ConstCharGetItemWordC(13), 2022u);
    EXPECT_ASSERTS(ConstCharGetItemWordC(14));
    EXPECT_EQ(ConstCharGetItemWordD(0), 2039u);
    EXPECT_EQ(ConstCharGetItemWordE(11), 2403u);
    EXPECT_ASSERTS(ConstCharGetItemWordE(12));
    EXPECT_EQ(ConstCharGetMapText(3), 95122u);
    EXPECT_ASSERTS(ConstCharGetMapText(4));
    EXPECT_EQ(ConstCharGetRewardKindText(1), 33633u);
    // Kinds run from 1 to 3, and the ids do not follow their order: kind 2 has the higher id,
    // 33635, and kind 3 has 33634.
    EXPECT_EQ(ConstCharGetRewardKindText(2), 33635u);
    EXPECT_EQ(ConstCharGetRewardKindText(3), 33634u);
    EXPECT_ASSERTS(ConstCharGetRewardKindText(0));
    EXPECT_ASSERTS(ConstCharGetRewardKindText(4));

    EXPECT_EQ(ConstCharTypeMap(0), 28u);
    EXPECT_EQ(ConstCharTypeMap(6), 34u);
    EXPECT_EQ(ConstCharTypeMap(7), 35u);
    // Inputs from 0 to 7 are checked as 28 plus the input; from 8 on the answer is a flat 38, even
    // for the largest value, with no assert.
    EXPECT_EQ(ConstCharTypeMap(8), 38u);
    EXPECT_EQ(ConstCharTypeMap(0xFFFFFFFF), 38u);

    // The tags are four-character codes as they lie in memory.
    auto tag = [](const char (&bytes)[5]) {
        // The first letter goes into the lowest byte, so "cnon" becomes 0x6E6F6E63, the value a
        // little-endian load of those four bytes gives.
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[0])) | static_cast<uint32_t>(bytes[1]) << 8 |
               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    };
    EXPECT_EQ(ConstIsSpecialModelTag(tag("cnon")), 1u);
    EXPECT_EQ(ConstIsSpecialModelTag(tag("nnon")), 1u);
    EXPECT_EQ(ConstIsSpecialModelTag(tag("onon")), 0u);
    EXPECT_EQ(ConstIsSpecialModelTag(0), 0u);
}

TEST(ConstCountries, EveryCodeIsAnIsoCode) {
    const std::string current = ReadWholeFile("/usr/share/iso-codes/json/iso_3166-1.json");
    const std::string withdrawn = ReadWholeFile("/usr/share/iso-codes/json/iso_3166-3.json");
    if (current.empty())
        GTEST_SKIP() << "iso-codes not installed";
    for (uint32_t c = 0; c < kConstCountryCount; ++c) {
        const char16_t *code = ConstGetCountryCode(c);
        // These two checks are fatal because the lines after them read through the pointer and
        // take exactly two characters.
        ASSERT_NE(code, nullptr);
        ASSERT_EQ(code[2], u'\0');
        const std::string text{static_cast<char>(code[0]), static_cast<char>(code[1])};
        // The key copies the spacing of the JSON files, for example "alpha_2": "AF", so a bare
        // pair of letters elsewhere in the file cannot match.
        const std::string key = "\"alpha_2\": \"" + text + "\"";
        // AN is no longer in the current list, so it is looked up among the withdrawn codes.
        if (text == "AN")
            EXPECT_NE(withdrawn.find(key), std::string::npos) << "withdrawn code kept";
        else
            EXPECT_NE(current.find(key), std::string::npos) << c << " " << text;
    }
    EXPECT_EQ(std::u16string(ConstGetCountryCode(0)), u"AF");
    EXPECT_EQ(std::u16string(ConstGetCountryCode(195)), u"ZW");
    // Unlike most tables here, an index past the end gives null, not an assert.
    EXPECT_EQ(ConstGetCountryCode(196), nullptr);
    EXPECT_EQ(ConstGetCountryCode(0xFFFFFFFF), nullptr);
}

TEST(ConstCountries, NamesAreEncodedTextIdsInBlocks) {
    CPropContext *context = PropContextCreate(kPropInteractive);
    PropSetContext(context);
    const uint32_t cases[][2] = {{0, 203},     {58, 261},     {59, 263},     {87, 291},     {88, 33913},
                                 {97, 33930},  {99, 33934},   {108, 35592},  {127, 35611},  {128, 36239},
                                 {130, 36599}, {131, 36602},  {133, 37004},  {135, 37140},  {136, 38652},
                                 {146, 38943}, {147, 40158},  {195, 40206}};
    // Ids run in blocks: countries 0 and 58 are both offset by 203, while 59 and 87 are offset by
    // 204. Both texts are copied into strings, so characters are compared and not pointers.
    for (const auto &c : cases)
        EXPECT_EQ(std::u16string(ConstGetCountryName(c[0])), std::u16string(TextEncodeId(c[1]))) << c[0];
    EXPECT_EQ(ConstGetCountryName(196), nullptr);
    // The text buffers are released while the context is still current; only then is it detached
    // and destroyed.
    TextBufferReleaseAll();
    PropSetContext(nullptr);
    PropContextDestroy(context);
}

TEST(ConstCharFactions, UnsuppliedNamesAnswerTheEmptyTextAndStartUpSaysSo) {
    for (uint32_t f = 0; f < 4; ++f)
        EXPECT_EQ(ConstCharFactionText(f), kConstTextNone) << f;
    EXPECT_ASSERTS(ConstCharFactionText(4));
    // The capture has to exist before the call that writes the line.
    LogCapture log;
    ConstLogIncompleteTables();
    EXPECT_NE(log.Take().find("Constant table incomplete: faction names, 0 of 4 supplied\n"), std::string::npos);
}
