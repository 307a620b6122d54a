// The help guide's recent missions and skills: their order, their limits,
// the changes they announce, the server values past the tables, and the
// search address against Python's own URL quoting.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Url.h"
#include "Const/ConstApi.h"
#include "Engine/Frame/FrFixture.h"
#include "Game/Social/GmSocialApi.h"
#include "TestSupport/TestPaths.h"

namespace help_guide_test {

std::vector<uint32_t> *g_heard = nullptr;

uintptr_t ListenerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (g_heard && (msg->id == UI_MSG_HELP_GUIDE_MISSIONS || msg->id == UI_MSG_HELP_GUIDE_SKILLS))
        g_heard->push_back(msg->id);
    return FrDefProc(msg, value, out);
}

class HelpGuideContext : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        g_heard = &heard;
        const HFrame listener = FrCreate(0, 0, 1, ListenerProc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_HELP_GUIDE_MISSIONS);
        FrRegisterMsg(listener, UI_MSG_HELP_GUIDE_SKILLS);
        HelpGuideContextCreate();
    }
    void TearDown() override {
        HelpGuideContextDestroy();
        g_heard = nullptr;
        FrFixture::TearDown();
    }
    static std::vector<uint32_t> Maps() {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < HelpGuideRecentMissionCount(); ++i)
            out.push_back(HelpGuideRecentMission(i).map);
        return out;
    }
    static std::vector<uint32_t> Skills() {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < HelpGuideRecentSkillCount(); ++i)
            out.push_back(HelpGuideRecentSkill(i));
        return out;
    }
    std::vector<uint32_t> heard;
};

TEST_F(HelpGuideContext, RecentMissionsMoveToTheFrontAndTheSixthDropsTheOldest) {
    for (uint32_t map : {10u, 20u, 30u, 40u})
        HelpGuideRecordMission(map, 0);
    heard.clear();
    HelpGuideRecordMission(40, 0);  // the same map again: nothing
    EXPECT_EQ(Maps(), (std::vector<uint32_t>{40, 30, 20, 10}));
    EXPECT_TRUE(heard.empty());
    HelpGuideRecordMission(20, 0);  // seen three maps ago
    EXPECT_EQ(Maps(), (std::vector<uint32_t>{20, 40, 30, 10}));
    HelpGuideRecordMission(20, 1);  // another instance kind is another record
    HelpGuideRecordMission(50, 0);  // the sixth distinct record
    EXPECT_EQ(Maps(), (std::vector<uint32_t>{50, 20, 20, 40, 30}));
    EXPECT_EQ(HelpGuideRecentMission(1).kind, 1u);
    EXPECT_EQ(heard, (std::vector<uint32_t>(3, UI_MSG_HELP_GUIDE_MISSIONS)));
}

TEST_F(HelpGuideContext, TheNineteenthSkillDropsTheOldestAndARepeatPostsNothing) {
    for (uint32_t skill = 1; skill <= 19; ++skill)
        HelpGuideRecordSkill(skill);
    std::vector<uint32_t> expected;
    for (uint32_t skill = 19; skill >= 2; --skill)
        expected.push_back(skill);
    EXPECT_EQ(Skills(), expected);
    EXPECT_EQ(heard.size(), 19u);
    HelpGuideRecordSkill(19);
    EXPECT_EQ(heard.size(), 19u);
    HelpGuideRecordSkill(2);  // the oldest comes back to the front; none dropped
    EXPECT_EQ(Skills().front(), 2u);
    EXPECT_EQ(Skills().size(), 18u);
    EXPECT_EQ(Skills().back(), 3u);
}

// Skill ids and map ids come from the server through the HUD and the game
// view: values past the tables are left out, and the lists go on.
TEST_F(HelpGuideContext, ServerValuesPastTheTablesAreNotRecorded) {
    HelpGuideRecordSkill(3421);
    HelpGuideRecordSkill(3422);
    HelpGuideRecordSkill(0xFFFFFFFF);
    HelpGuideRecordMission(876, 7);  // any instance kind is kept
    HelpGuideRecordMission(877, 0);
    EXPECT_EQ(Skills(), (std::vector<uint32_t>{3421}));
    EXPECT_EQ(Maps(), (std::vector<uint32_t>{876}));
    EXPECT_EQ(HelpGuideRecentMission(0).kind, 7u);
}

TEST_F(HelpGuideContext, AResetEmptiesBothListsAndNothingIsKeptWithoutAContext) {
    HelpGuideRecordMission(5, 0);
    HelpGuideRecordSkill(5);
    HelpGuideContextReset();
    EXPECT_EQ(HelpGuideRecentMissionCount(), 0u);
    EXPECT_EQ(HelpGuideRecentSkillCount(), 0u);
    HelpGuideContextDestroy();
    HelpGuideRecordSkill(6);
    EXPECT_EQ(HelpGuideRecentSkillCount(), 0u);
    HelpGuideContextCreate();
}

std::u16string FromHex(const std::string &hex) {
    std::u16string out;
    for (size_t i = 0; i + 4 <= hex.size(); i += 4)
        out += char16_t(std::stoul(hex.substr(i + 2, 2) + hex.substr(i, 2), nullptr, 16));
    return out;
}

// The address of each of the model's texts: the wiki's page for the quoted
// text, a long text cut at a whole character.
TEST(HelpGuideSearch, TheAddressQuotesTheTextAsPythonDoesAndCutsAtAWholeCharacter) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Social/help_search_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    std::string hex, quoted;
    uint32_t rows = 0;
    while (in >> hex >> quoted) {
        const std::u16string text = FromHex(hex);
        char got[1024], expected[1024];
        HelpGuideSearchAddress(text.c_str(), sizeof got, got);
        UrlBuildPage(kUrlLinkWiki, ("?search=" + quoted).c_str(), sizeof expected, expected);
        EXPECT_STREQ(got, expected) << hex;
        ++rows;
    }
    EXPECT_EQ(rows, 9u);
    char empty[512], plain[512];
    HelpGuideSearchAddress(u"", sizeof empty, empty);
    UrlBuild(kUrlLinkWiki, sizeof plain, plain);
    EXPECT_STREQ(empty, plain);
}

}  // namespace help_guide_test

namespace help_guide_test {

// The type texts of the mission entries; server instance kinds past 1 and
// maps past the table are listed with text 3, never asserted on.
TEST(HelpGuideMissionType, TheTextFollowsTheMapTypeAndKindAndServerValuesGetText3) {
    struct Row {
        uint32_t type, kind, text;
    };
    const Row rows[] = {
        {0, 0, 70144},  {0, 1, 70143},  {1, 1, 70150},  {2, 0, 0},      {2, 1, 70145}, {4, 1, 0},
        {7, 0, 70149},  {9, 1, 70148},  {12, 0, 70151}, {14, 0, 0},     {16, 1, 70140}, {18, 1, 71286},
        {19, 0, 77604}, {20, 1, 3},     {21, 0, 0},     {0, 2, 0},      {4, 0xFFFFFFFF, 0},
    };
    for (const Row &r : rows)
        EXPECT_EQ(HelpGuideMapTypeText(r.type, r.kind), r.text) << "type " << r.type << " kind " << r.kind;
    const uint32_t type0 = ConstGetMission(0)->type;
    EXPECT_EQ(HelpGuideMissionTypeText(0, 0), HelpGuideMapTypeText(type0, 0) ? HelpGuideMapTypeText(type0, 0) : 3u);
    EXPECT_EQ(HelpGuideMissionTypeText(0, 2), 3u);
    EXPECT_EQ(HelpGuideMissionTypeText(877, 0), 3u);
}

}  // namespace help_guide_test
