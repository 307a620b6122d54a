// The match panel over the mission client's own team table on the software
// device: the cards' order, delays and places on the circle against a
// Python model; the conditions that show no panel; the numbers line by map
// type and numbers; the panel going with its last card; a team the server
// gave no group.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsCliScope.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Hud/GmMatchApi.h"
#include "Text/TextApi.h"
#include "TestSupport/TestPaths.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_match_test {

// The one mission id of these tests; Enter supplies its row afresh for each case, so the map type
// can change while the id stays the same.
constexpr uint32_t kMap = 701;

// One entry of the client's team table. The key names the team, and entries with the same key
// share a card; first and second are the numbers for the card's numbers line. The defaults give a
// team a group and a kind, so only the test about a missing group has to set group to 0.
struct Team {
    uint32_t key, first, second, group = 2, kind = 1;
};

// Enter feeds server messages to the mission client, Show asks for the panel over that data, and
// Cards, Centre and Text read back what was built. No test fills the panel directly, so a change
// to the client's team table shows up here too.
class GmMatch : public UiSkinFixture {
protected:
    void SetUp() override {
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        UiSkinFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it has to be asked for
        // here. TearDown still runs after this return, which is why it tests parent and context
        // first.
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_msCliRecord = &record;
        MsCliSetWorldForTest(&kMsCliRecordingWorld);
        parent = MakeParent();
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        // The parent's destruction gets a frame to finish while the recording world, the test rows
        // and the property context are still in place.
        Frame();
        MsCliSetWorldForTest(nullptr);
        g_msCliRecord = nullptr;
        ConstClearTestRowsForTest();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // A map of that mission type, entered in that instance type, with the
    // teams' entries (party ids from 1) and their player records.
    void Enter(uint32_t mapType, const std::vector<Team> &teams, uint32_t instanceType = 1) {
        MissionDef d{};
        d.type = mapType;
        // The zeroed row would name mission 0 as its parent; the count is one past the ids that
        // start at 0.
        d.parentMap = kConstMissionCount;
        ConstSupplyMissionForTest(kMap, d);
        MsCliOnMsg19b(9, kMap, instanceType, 1, 0, 0);
        // Clears the entries of an earlier Enter in the same test; the party ids start again from
        // 1 and would otherwise meet the old ones.
        MsCliTeamReset(MsCliGetContext());
        for (uint32_t i = 0; i < teams.size(); ++i) {
            // Both messages carry i + 1, which ties the numbers to their entry even when a key
            // repeats: the third entry is party 3 although its key may be that of party 1.
            MsCliOnMsg1af(i + 1, teams[i].key, 0x1, teams[i].group, teams[i].kind, u"Team");
            MsCliOnMsg1ae(i + 1, teams[i].first, teams[i].second, u"Lead");
        }
    }
    // Returns 0 when the conditions gave no panel. The frames let the new panel and its cards be
    // laid out before a test measures them.
    HFrame Show() {
        GmMatchShow(parent);
        Frame();
        Frame();
        return Panel();
    }
    HFrame Panel() const { return FrGetChild(parent, kGmMatchChild); }
    // The cards in sibling order, which is the order the tests compare. Cards already being
    // destroyed are left out, and no panel gives an empty list.
    std::vector<HFrame> Cards() const {
        std::vector<HFrame> out;
        const HFrame panel = Panel();
        if (!panel)
            return out;
        for (HFrame c = FrGetRelative(panel, kFrRelSiblingFirst, 0); c; c = FrGetRelative(panel, kFrRelSiblingNext, c))
            if (!FrIsDestroying(c))
                out.push_back(c);
        return out;
    }
    static FrPoint Centre(HFrame f) {
        FrPoint at{};
        FrSize size{};
        FrGetRects(f, &at, &size, nullptr, nullptr);
        return {at.x + size.w * 0.5f, at.y + size.h * 0.5f};
    }
    // Reads the encoded text, not the decoded one, so expectations are built with TextEncodeId and
    // do not depend on a language. The array is freed by hand once its text is copied.
    static std::u16string Text(HFrame card, uint32_t child) {
        CArray<char16_t> text;
        CtlTextGetRawText(FrGetChild(card, int32_t(child)), &text);
        std::u16string out(text.data ? text.data : u"");
        ArrayDestroy(&text);
        return out;
    }

    CPropContext *context = nullptr;
    MsCliRecord record;
    HFrame parent = 0;
};

// The model prints blocks: a header of a word, a count and that many first numbers, then one line
// "card key delay x y" for each card in order.
TEST_F(GmMatch, TheCardsComeInTheModelsOrderAtItsTimesAndPlaces) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Hud/gm_match_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    std::string line;
    std::getline(in, line);
    uint32_t cases = 0;
    while (!line.empty()) {
        std::istringstream head(line);
        std::string word;
        uint32_t count = 0;
        head >> word >> count;
        std::vector<Team> teams;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t n = 0;
            head >> n;
            // Each team gets its own key, so a card's child id tells which team it stands for; the
            // model supplies only the first number.
            teams.push_back({0x100 + i, n, 10 + i});
        }
        struct Want {
            int32_t key;
            float delay, x, y;
        };
        std::vector<Want> want;
        // Reads until a line that is not a card. That line is the next block's header and stays in
        // line for the outer loop.
        while (std::getline(in, line) && line.rfind("card", 0) == 0) {
            std::istringstream f(line.substr(5));
            Want w{};
            f >> w.key >> w.delay >> w.x >> w.y;
            want.push_back(w);
        }
        // Without a final newline the failed read can leave the last card line in place; clearing
        // it ends the outer loop.
        if (in.eof())
            line.clear();
        SCOPED_TRACE(head.str());
        Enter(3, teams);
        const HFrame panel = Show();
        ASSERT_TRUE(panel);
        const std::vector<HFrame> cards = Cards();
        ASSERT_EQ(cards.size(), want.size());
        for (size_t i = 0; i < cards.size(); ++i) {
            // A negative key means the model does not say which team stands here; place and delay
            // are still checked.
            if (want[i].key >= 0) {
                EXPECT_EQ(FrGetChildId(cards[i]), want[i].key) << "card " << i;
            }
            const FrPoint c = Centre(cards[i]);
            EXPECT_NEAR(c.x, want[i].x, 0.05f) << "card " << i;
            EXPECT_NEAR(c.y, want[i].y, 0.05f) << "card " << i;
            EXPECT_FLOAT_EQ(FrGetAlpha(cards[i]), 0.0f) << "invisible until its delay";
        }
        // When each card starts to show, in 50 ms steps from 1.88 s after
        // its creation.
        std::map<HFrame, float> shownAt;
        Frame(1850);
        // t is the start of a step, while alpha is read after it: a card first seen in the opening
        // step is noted at 1.882. The 0.1 s tolerance below is two such steps. A card that starts
        // after about 3.6 s is never noted and fails the test.
        for (float t = 1.882f; t < 3.6f; t += 0.05f) {
            Frame(50);
            for (HFrame c : cards) {
                if (!shownAt.count(c) && FrGetAlpha(c) > 0.0f)
                    shownAt[c] = t;
            }
        }
        for (size_t i = 0; i < cards.size(); ++i) {
            // Has to come before the lookup, since operator[] would add a missing card with time
            // 0.
            ASSERT_TRUE(shownAt.count(cards[i])) << "card " << i;
            EXPECT_NEAR(shownAt[cards[i]], want[i].delay, 0.1f) << "card " << i;
        }
        FrDestroy(panel);
        Frame();
        ++cases;
    }
    // Keeps the test from passing on a model that printed little or nothing.
    EXPECT_GE(cases, 10u);
}

TEST_F(GmMatch, NoPanelWithoutTwoTeamsOfATeamInstanceOnAMatchMap) {
    const struct {
        const char *what;
        uint32_t mapType, instanceType;
        std::vector<Team> teams;
        bool panel;
    } cases[] = {
        {"one team", 3, 1, {{0x101, 5, 1}}, false},
        {"one team of two entries", 12, 1, {{0x101, 5, 1}, {0x101, 6, 1}}, false},
        {"two teams on map type 12", 12, 1, {{0x101, 5, 1}, {0x202, 6, 1}}, true},
        {"two teams on map type 16", 16, 1, {{0x101, 5, 1}, {0x202, 6, 1}}, true},
        {"another map type", 2, 1, {{0x101, 5, 1}, {0x202, 6, 1}}, false},
        {"another instance type", 3, 2, {{0x101, 5, 1}, {0x202, 6, 1}}, false},
    };
    // Distinct keys count, not entries: on map type 12 two entries of 0x101 give no panel, while
    // 0x101 and 0x202 give two cards.
    for (const auto &c : cases) {
        Enter(c.mapType, c.teams, c.instanceType);
        const HFrame panel = Show();
        EXPECT_EQ(panel != 0, c.panel) << c.what;
        if (panel) {
            EXPECT_EQ(Cards().size(), 2u) << c.what;
            FrDestroy(panel);
            Frame();
        }
    }
    // A team of two entries is one card.
    Enter(3, {{0x101, 5, 1}, {0x202, 6, 1}, {0x101, 7, 1}});
    Show();
    EXPECT_EQ(Cards().size(), 2u);
}

TEST_F(GmMatch, TheNumbersLineFollowsTheMapTypeAndTheNumbers) {
    Enter(16, {{0x101, 0, 0}, {0x202, 1500, 42}});
    Show();
    const std::vector<HFrame> cards = Cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(FrGetChildId(cards[0]), 0x202) << "the team without a number comes last";
    // The first number goes in as a text of its own, text 4 around 1500, under parameter 10; the
    // second goes in as a plain number under parameter 1.
    EXPECT_EQ(Text(cards[0], kGmMatchTeamNumbers),
              std::u16string(TextEncodeIdParams(61746, {{10, TextEncodeIdParams(4, {{1, 1500}})}, {1, 42}})));
    EXPECT_EQ(Text(cards[1], kGmMatchTeamNumbers),
              std::u16string(TextEncodeIdParams(61746, {{10, TextEncodeId(537)}, {1, 1000}})))
        << "no first number: text 537; no second: 1000";
    EXPECT_EQ(Text(cards[1], kGmMatchTeamKind), std::u16string(TextEncodeId(UiGetRegionNameText(1))));
    // The old panel has to go before the next Enter, so that Panel finds the one built for map
    // type 3, whose line is text 531 and not 61746.
    FrDestroy(Panel());
    Frame();

    Enter(3, {{0x101, 7, 3}, {0x202, 8, 4}});
    Show();
    EXPECT_EQ(Text(Cards()[0], kGmMatchTeamNumbers),
              std::u16string(TextEncodeIdParams(531, {{10, TextEncodeIdParams(4, {{1, 7}})}, {1, 3}})));
}

TEST_F(GmMatch, TheCardsFadeInStayAndFadeOutAndThePanelGoesWithTheLast) {
    Enter(3, {{0x101, 1, 1}, {0x202, 2, 1}, {0x303, 3, 1}});
    const HFrame panel = Show();
    ASSERT_TRUE(panel);
    const std::vector<HFrame> cards = Cards();
    ASSERT_EQ(cards.size(), 3u);
    for (int i = 0; i < 14; ++i)  // 3.5 s: every card in and opaque
        Frame(250);
    for (HFrame c : cards)
        EXPECT_FLOAT_EQ(FrGetAlpha(c), 1.0f);
    // 36 quarter seconds are 9 s, on top of the 3.5 s above. The 8 frames after that bring the
    // total to 14.5 s, when the last card must be gone too.
    for (int i = 0; i < 36; ++i)  // 12.5 s: the first card has gone
        Frame(250);
    EXPECT_FALSE(FrIsValid(cards[0]));
    EXPECT_TRUE(FrIsValid(panel));
    for (int i = 0; i < 8; ++i)
        Frame(250);
    for (HFrame c : cards)
        EXPECT_FALSE(FrIsValid(c));
    EXPECT_TRUE(FramesUntil([&] { return !FrIsValid(panel); })) << "the panel goes with its last card";
}

TEST_F(GmMatch, ATeamWithoutAGroupKeepsTheDollsColourAndIsLogged) {
    // The capture has to exist before Show, because the line is logged while the cards are made.
    LogCapture log;
    Enter(3, {{0x101, 1, 1, 0}, {0x202, 2, 1, 3}});
    Show();
    const std::vector<HFrame> cards = Cards();
    ASSERT_EQ(cards.size(), 2u) << "both cards are made";
    // Card 0 is team 0x101, the one with group 0, as its first number is the lower.
    EXPECT_TRUE(FrGetChild(cards[0], kGmMatchTeamDoll));
    EXPECT_NE(log.Take().find("has no group"), std::string::npos);
}

}  // namespace gm_match_test
