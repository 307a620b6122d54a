// The help guide window on the product's skins, headless: its groups over a
// fake game (the controlled character, its bar and professions, quests,
// the current map, guilds) and the guide's recent lists, each link read back
// as the address the landed web-link row builds; the rows of empty groups
// hidden; the server's map kinds and ids past the tables; and the search
// opening the help site's address.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Url.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Social/GmSocialApi.h"
#include "Game/Social/GmSocialInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace help_guide_window_test {

// State behind the fake world, read afresh at each call. Changing a field alone tells the window
// nothing: a test sets the field, then posts the matching message or opens the window, as with bar
// before UI_MSG_SKILLBAR_CHANGED.
struct Game {
    uint32_t agent = 0;
    uint32_t bar[8] = {};
    uint32_t professions[2] = {0, 0};
    std::vector<uint32_t> quests;
    bool objectives = false;
    uint32_t map = 0, instance = 0;
    std::vector<std::u16string> alliance, invites;
    std::vector<std::string> opened;
};
// Bridge from the capture-free callbacks to the running test's Game. The callbacks in kFakeGame
// use it unchecked, so it is set before that table is installed and cleared only after the table
// is removed.
Game *g_game = nullptr;

// The agent argument is ignored, so the fake gives the same bar and professions for any agent.
// Quests are walked by index: with {5, 9} the cursor goes 0, 1, 2 and the calls return 5, 9, then
// 0xFFFFFFFF as the end mark.
const HelpGuideWorld kFakeGame = {
    .controlledAgent = [] { return g_game->agent; },
    .barSkill = [](uint32_t, uint32_t slot) { return g_game->bar[slot]; },
    .profession = [](uint32_t, uint32_t which) { return g_game->professions[which]; },
    .questNext =
        [](uint32_t *cursor) { return *cursor < g_game->quests.size() ? g_game->quests[(*cursor)++] : 0xFFFFFFFFu; },
    .questTitle =
        [](uint32_t quest) { return TextEncodeIdParams(8, {{7, quest == 5 ? u"Zephyr Road" : u"Amber Vale"}}); },
    .hasObjectives = [] { return g_game->objectives ? 1u : 0u; },
    .mapId = [] { return g_game->map; },
    .instanceType = [] { return g_game->instance; },
    .eachGuild =
        [](void (*visit)(void *, const char16_t *), void *self) {
            // Alliance names come first, then invitations, with duplicates left in: a guild in
            // both lists is visited twice, and dropping the second visit is left to the window.
            for (const auto &name : g_game->alliance)
                visit(self, name.c_str());
            for (const auto &name : g_game->invites)
                visit(self, name.c_str());
        },
};

uintptr_t ListenerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The address is copied into a string, so the test can read it after the message is over. The
    // message still goes on to FrDefProc.
    if (msg->id == UI_MSG_OPEN_URL && g_game)
        if (const char *url = UiArg<UI_MSG_OPEN_URL>(value))
            g_game->opened.emplace_back(url);
    return FrDefProc(msg, value, out);
}

class HelpGuideWindowTest : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here before building on a broken fixture.
        if (HasFatalFailure())
            return;
        g_game = &game;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        // The fake world and the recent lists are in place before any window is created, since the
        // groups are filled from both.
        HelpGuideSetWorldForTest(&kFakeGame);
        HelpGuideContextCreate();
        listener = FrCreate(0, 0, 90, ListenerProc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_OPEN_URL);
        parent = MakeParent();
    }
    void TearDown() override {
        // Destroying the parent takes an open window with it. The handles are still 0 if SetUp
        // returned early, hence the checks. Frames go first, while the lists, the world and the
        // property context still exist.
        if (parent)
            FrDestroy(parent);
        if (listener)
            FrDestroy(listener);
        Frame();
        HelpGuideContextDestroy();
        HelpGuideSetWorldForTest(nullptr);
        PropSetContext(nullptr);
        PropContextDestroy(context);
        g_game = nullptr;
        UiSkinFixture::TearDown();
    }
    // Overwrites the window handle, so a test that opens twice destroys the first window and runs
    // a Frame in between.
    void Open() {
        window = FrCreate(parent, 0, 34, HelpGuideProc, 0, nullptr);
        ASSERT_TRUE(window);
        Place(window, {0, 0}, {400, 650});
    }
    HFrame Content() const { return CtlViewGetContent(FrGetChild(window, kHelpGuideView)); }
    // The group of a kind: the fixed topics alone in the first list, the
    // others in the second in the order 0, 4, 3, 2, 1.
    HFrame Group(uint32_t kind) const {
        // Kinds 0 to 5 are valid. Kind 5 sits alone in the fixed list; the table below turns the
        // others into child ids, so kind 4 is child 3 and kind 1 is child 6, giving the order 0,
        // 4, 3, 2, 1.
        if (kind == 5)
            return FrGetChild(FrGetChild(Content(), kHelpGuideFixedList), 1);
        const uint32_t rowOf[] = {2, 6, 5, 4, 3};
        return FrGetChild(FrGetChild(Content(), kHelpGuideGroupList), int32_t(rowOf[kind]));
    }
    // The help pages of a group's shown links, in list order: the part of
    // each address after the site's "Game_link:" (or the whole address).
    std::vector<std::string> Pages(uint32_t kind) const {
        std::vector<std::string> pages;
        const HFrame entries = FrGetChild(Group(kind), kHelpGuideGroupEntries);
        HFrame row = 0;
        // Walks shown rows only: the first, then the one after the current row's child id, until
        // the list hands back 0.
        CtlFrameListGetShownRowRelative(entries, kCtlRowFirst, 0, &row, nullptr);
        while (row) {
            // Zeroed for each row, so a row that writes no address yields an empty string rather
            // than the previous row's text.
            char address[512] = {};
            UiCtlWebLinkGetAddress(row, address, sizeof address);
            const std::string a(address);

            const size_t at = a.find("Game_link:");
            // The marker is ten characters long, hence the 10: "Game_link:Skill_117" gives
            // "Skill_117". The fixed topics are compared as whole addresses.
            pages.push_back(at == std::string::npos ? a : a.substr(at + 10));
            CtlFrameListGetShownRowRelative(entries, kCtlRowNext, uint32_t(FrGetChildId(row)), &row, nullptr);
        }
        return pages;
    }
    static std::vector<std::string> Skills(std::initializer_list<uint32_t> ids) {
        std::vector<std::string> out;
        for (uint32_t id : ids)
            out.push_back("Skill_" + std::to_string(id));
        return out;
    }
    // Looks at the group's own row, not its entries, so a collapsed group still counts as shown.
    bool Shown(uint32_t kind) const { return FrIsVisible(Group(kind)) != 0; }

    Game game;
    CPropContext *context = nullptr;
    HFrame parent = 0, listener = 0, window = 0;
};

TEST_F(HelpGuideWindowTest, RecentSkillsLeaveOutTheBarsAndStopAtTen) {
    // Eighteen records just fill the recent list, so 101 is still kept and the window's own limit
    // of ten is what cuts the result at 109.
    for (uint32_t skill = 101; skill <= 118; ++skill)
        HelpGuideRecordSkill(skill);  // 118 the most recent
    Open();
    EXPECT_EQ(Pages(3), Skills({118, 117, 116, 115, 114, 113, 112, 111, 110, 109})) << "no character: the ten latest";
    EXPECT_FALSE(Shown(4)) << "no character: no professions nor bar";

    game.agent = 7;
    // Seven of these are recent skills. Without them the list runs 117, 115, 113, 111, 109, 107,
    // 105, 104, 103, 102: older skills move up to fill the ten places, and 101 falls off.
    const uint32_t bar[8] = {118, 116, 114, 112, 110, 108, 106, 4000};
    std::copy(bar, bar + 8, game.bar);
    game.professions[0] = 3;
    game.professions[1] = 11;  // no secondary record
    const uint32_t agent[1] = {7};
    FrPostUi<UI_MSG_SKILLBAR_CHANGED>(agent);
    EXPECT_EQ(Pages(3), Skills({117, 115, 113, 111, 109, 107, 105, 104, 103, 102}));
    std::vector<std::string> character = {"Skills_for_profession_3"};
    for (const std::string &s : Skills({118, 116, 114, 112, 110, 108, 106}))
        character.push_back(s);
    EXPECT_EQ(Pages(4), character) << "the server's skill 4000 names no page";
    EXPECT_TRUE(Shown(4));

    const uint32_t other[1] = {8};
    // Freeing slot 0 would bring 118 back to the front if the window refreshed, so 117 still being
    // first shows that the message for agent 8 was ignored.
    game.bar[0] = 0;
    FrPostUi<UI_MSG_SKILLBAR_CHANGED>(other);
    EXPECT_EQ(Pages(3).size(), 10u);
    EXPECT_EQ(Pages(3)[0], "Skill_117") << "another agent's bar refreshes nothing";
}

TEST_F(HelpGuideWindowTest, AGuildOfTheAllianceAndOfAnInvitationIsListedOnce) {
    game.alliance = {u"Vendral Guard", u"Tolvaric Keep"};
    game.invites = {u"Tolvaric Keep", u"Stone Hands"};
    Open();
    EXPECT_EQ(Pages(1).size(), 3u);
    game.invites.push_back(u"Late Guild");
    // The message carries a slot and no name, so the fourth page can only come from walking the
    // guilds again.
    const uintptr_t slot[1] = {4};
    FrPostUi<UI_MSG_GUILD_INVITE_ADD>(slot);
    EXPECT_EQ(Pages(1).size(), 4u);
    game.alliance.clear();
    game.invites.clear();
    FrPostUi<UI_MSG_GUILD_LEFT>();
    EXPECT_TRUE(Pages(1).empty());
    EXPECT_FALSE(Shown(1)) << "an empty group's row is hidden";
}

TEST_F(HelpGuideWindowTest, QuestsAndTheCurrentMissionWithServerKindsAndMapsPastTheTables) {
    struct Case {
        uint32_t map, instance;
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {12, 0, {"Outpost_12", "Quest_5", "Quest_9"}},
        {12, 2, {"Outpost_12", "Quest_5", "Quest_9"}},  // an unknown kind: listed, the map's own page
        {900, 1, {"Quest_5", "Quest_9"}},               // a map past the table: left out
    };
    game.quests = {5, 9};
    game.objectives = true;
    for (const Case &c : cases) {
        game.map = c.map;
        game.instance = c.instance;
        Open();
        // The group sorts by the decoded captions, which this fixture has
        // none of: the pages are compared as a set.
        std::vector<std::string> pages = Pages(0);
        // The expected pages are written in sorted order too, "Outpost_" before "Quest_".
        std::sort(pages.begin(), pages.end());
        EXPECT_EQ(pages, c.pages) << c.map << "/" << c.instance;
        FrDestroy(window);
        Frame();
    }
    game.objectives = false;
    Open();
    std::vector<std::string> pages = Pages(0);
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<std::string>{"Quest_5", "Quest_9"})) << "no objectives: no mission";
}

TEST_F(HelpGuideWindowTest, RecentMissionsAndFixedTopicsAndTheirRows) {
    Open();
    EXPECT_FALSE(Shown(2));
    EXPECT_FALSE(Shown(0));
    ASSERT_TRUE(Shown(5));
    std::vector<std::string> fixed;
    // Link ids in the order the topics are displayed; this comparison is not sorted, so the order
    // counts.
    for (uint32_t link : {4u, 5u, 19u, 3u, 39u}) {
        char address[512];
        UrlBuild(link, sizeof address, address);
        fixed.emplace_back(address);
    }
    EXPECT_EQ(Pages(5), fixed);

    // Recorded while the window is open and with no message posted by the test: the recent list's
    // own announcement has to reach the window.
    HelpGuideRecordMission(12, 0);
    HelpGuideRecordMission(30, 0);
    EXPECT_TRUE(Shown(2)) << "the first entry shows the row";
    EXPECT_EQ(Pages(2), (std::vector<std::string>{"Outpost_30", "Outpost_12"}));
    HelpGuideContextReset();
    // After the reset, mission 30 must be gone and 12 listed once. The pages are read only after
    // this new record.
    HelpGuideRecordMission(12, 0);
    EXPECT_EQ(Pages(2), std::vector<std::string>{"Outpost_12"});
}

TEST_F(HelpGuideWindowTest, ACollapsedGroupStaysCollapsedAfterReopening) {
    HelpGuideRecordMission(12, 0);
    Open();
    EXPECT_FALSE(FrGetChild(Group(5), kHelpGuideGroupHeader)) << "the fixed topics have no header";
    // Sent to the group as if from its header; the value 0 closes and 1 opens.
    FrNotifyParent(FrGetChild(Group(2), kHelpGuideGroupHeader), 6, 0, nullptr);  // closed by the player
    EXPECT_FALSE(FrIsVisible(FrGetChild(Group(2), kHelpGuideGroupEntries)));
    FrDestroy(window);
    Frame();
    // This is a new frame, so the closed state must have been kept outside the destroyed window.
    Open();
    EXPECT_TRUE(Shown(2)) << "its row stays: it has an entry";
    EXPECT_FALSE(FrIsVisible(FrGetChild(Group(2), kHelpGuideGroupEntries)));
    // Starts at 1 so that the 0 expected below has to be written by the header.
    uint32_t open = 1;
    FrSendMsg(FrGetChild(Group(2), kHelpGuideGroupHeader), kUiGroupHeaderMsgIsOpen, 0, &open);
    EXPECT_EQ(open, 0u);
    // The state outlives the window, so a group left closed here could carry over into later tests
    // of the same process.
    FrNotifyParent(FrGetChild(Group(2), kHelpGuideGroupHeader), 6, 1, nullptr);  // open again for the run
    EXPECT_TRUE(FrIsVisible(FrGetChild(Group(2), kHelpGuideGroupEntries)));
}

TEST_F(HelpGuideWindowTest, TheSearchOpensTheHelpSitesSearchOrItsOwnPage) {
    Open();
    const HFrame edit = FrGetChild(window, kHelpGuideEdit);
    // Presses the search button directly, with the edit still empty.
    FrSendMsg(FrGetChild(window, kHelpGuideSearch), 70, 0, nullptr);
    char plain[512];
    UrlBuild(kUrlLinkWiki, sizeof plain, plain);
    ASSERT_EQ(game.opened.size(), 1u);
    EXPECT_EQ(game.opened[0], plain) << "an empty search: the site itself";

    CtlEditSetText(edit, u"Vendral");
    // Only the edit's notification is sent, so a second address shows that Enter takes the same
    // path as the button.
    FrNotifyParent(edit, kCtlEditNotifyEnter, 0, nullptr);
    ASSERT_EQ(game.opened.size(), 2u) << "Enter presses the button";
    char search[512];
    UrlBuildPage(kUrlLinkWiki, "?search=Vendral", sizeof search, search);
    EXPECT_EQ(game.opened[1], search);
}

}  // namespace help_guide_window_test
