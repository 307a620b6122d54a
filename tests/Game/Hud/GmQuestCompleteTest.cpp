// The quest completion panel: the banner and sequence choice and the
// rewards text's elements against a Python model of the rules (every code
// over map types, results, outcome words and the party bit; random reward
// records), and on the software device with injected time the chat lines
// of the first and second kinds, a banner model played to its end, a
// second message restarting the display times, the panel going once all is
// gone, and records from the server that fit no rule.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmQuestCompleteApi.h"
#include "TestSupport/TestPaths.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_quest_test {

// Runs the Python model and keeps the output lines that start with kind, dropping that word and
// the one character after it: with kind "rewards", a line "rewards 2 ..." comes back as "2 ...". A
// failed run is reported without stopping the caller, so a caller must check how many lines it
// got.
std::vector<std::string> ModelLines(const char *kind) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Hud/gm_quest_model.py"));
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> out;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(kind, 0) == 0)
            out.push_back(line.substr(std::string(kind).size() + 1));
    return out;
}

TEST(GmQuestCompleteRules, EveryCodesBannerAndSequenceIsTheModels) {
    const std::vector<std::string> lines = ModelLines("banner");
    // The exact count stops a short or empty model run from passing with an empty loop.
    ASSERT_EQ(lines.size(), 5600u);
    for (const std::string &line : lines) {
        std::istringstream in(line);
        uint32_t code, t, r, w3, w4, p, file, seq;
        in >> code >> t >> r >> w3 >> w4 >> p >> file >> seq;
        const GmQuestBanner b = GmQuestCompleteBanner(code, t, r, w3, w4, p);
        EXPECT_EQ(b.file, file) << line;
        // With file 0 there is no banner to play, so the sequence is compared only when the model
        // names a file.
        if (file) {
            EXPECT_EQ(b.sequence, seq) << line;
        }
    }
}

TEST(GmQuestCompleteRules, TheRewardsTextOfRandomRecordsIsTheModels) {
    const std::vector<std::string> lines = ModelLines("rewards");
    ASSERT_GT(lines.size(), 300u);
    for (const std::string &line : lines) {
        // Left of the bar stand the record count and four numbers a record; right of it stands the
        // expected plan. For n = 2 the loop below reads eight numbers after the count.
        const size_t bar = line.find('|');
        std::istringstream in(line.substr(0, bar));
        uint32_t n = 0;
        in >> n;
        std::vector<GmQuestReward> records(n);
        for (GmQuestReward &r : records)
            in >> r.kind >> r.a >> r.b >> r.c;
        std::string want = line.substr(bar + 1), got;
        // The blanks after the bar are dropped because the text built below starts with its first
        // number; a plan with no elements gives an empty string on both sides.
        while (!want.empty() && want.front() == ' ')
            want.erase(0, 1);
        // Writes the plan in the model's form: six numbers an element, elements joined by ";". The
        // three values are written whatever paramCount says, so the unused ones must match the
        // model as well.
        for (const GmQuestRewardLine &l : GmQuestRewardsPlan(records.data(), n))
            got += (got.empty() ? "" : ";") + std::to_string(l.text) + " " + std::to_string(l.paramCount) + " " +
                   std::to_string(l.values[0]) + " " + std::to_string(l.values[1]) + " " +
                   std::to_string(l.values[2]) + " " + std::to_string(l.kindText);
        EXPECT_EQ(got, want) << line;
    }
}

// Points at the running fixture's chat vector, because the listener is a plain function without an
// object; while it is null the listener records nothing.
std::vector<uint32_t> *g_chat = nullptr;
uintptr_t ChatListener(const FrameMsg *msg, uintptr_t value, void *out) {
    if (g_chat && msg->id == UI_MSG_CHAT_TEXT)
        if (const ChCliChatTextMsg *m = UiArg<UI_MSG_CHAT_TEXT>(value))
            g_chat->push_back(m->channel);
    return FrDefProc(msg, value, out);
}

class GmQuestComplete : public UiSkinFixture {
protected:
    void SetUp() override {
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_chat = &chat;
        parent = MakeParent();
        const HFrame listener = FrCreate(parent, 0, 50, ChatListener, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_CHAT_TEXT);
        panel = FrCreate(parent, 128, kGmQuestCompleteChild, GmQuestCompleteProc, 0, nullptr);
        Place(panel, {0, 0}, {1000, 700});
    }
    void TearDown() override {
        // The frames go first and one more frame runs while the chat vector and the prop context
        // still exist; the context is unset before it is destroyed so that no destroyed context
        // stays current.
        if (parent)
            FrDestroy(parent);
        Frame();
        g_chat = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // A generated model (its disk form) as an archive file's model stream.
    void PutModel(uint32_t id, const std::string &name) {
        std::ifstream in(std::string(VdWorldgenDir()) + "/models/" + name, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        // An unopened file also reads as no bytes, so this catches a missing model. The assertion
        // leaves only this helper; the test that called it runs on.
        ASSERT_FALSE(bytes.empty()) << name;
        uint32_t error = 0;
        constexpr uint32_t kModelStream = 2;
        HFile file = FileOpenStream(nullptr, id, kModelStream, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(HandleOf(file));
    }
    // Posts the entries as one list and runs a frame. A code other than UI_MSG_GAIN_VALUES is sent
    // as UI_MSG_SERVER_BIT_SET. The list points into entries, and both live until the frame has
    // run.
    void Points(UiMsg code, std::vector<ChCliPointsEntry> entries) {
        const ChCliPointsEntryList list{0, uint32_t(entries.size()), entries.empty() ? nullptr : entries.data()};
        if (code == UI_MSG_GAIN_VALUES)
            FrPostUi<UI_MSG_GAIN_VALUES>(&list);
        else
            FrPostUi<UI_MSG_SERVER_BIT_SET>(&list);
        Frame();
    }
    // Moves the injected time on in steps of 250 ms: 2 s is 8 frames and 1.5 s is 6. A length that
    // is no multiple of 0.25 is rounded up to the next step.
    void Seconds(float s) {
        for (float t = 0; t < s; t += 0.25f)
            Frame(250);
    }
    // Gives 0 once the panel itself has gone, so a test can ask for a child without checking the
    // panel first.
    HFrame Child(uint32_t id) const { return FrIsValid(panel) ? FrGetChild(panel, int32_t(id)) : 0; }

    std::vector<uint32_t> chat;
    CPropContext *context = nullptr;
    HFrame parent = 0, panel = 0;
};

TEST_F(GmQuestComplete, TheSecondKindPrintsEveryListedRewardAndTheFirstPrintsNone) {
    const ChCliEntryListEntry quest[2] = {{1, 10, 20, 30}, {2, 1, 2, 3}};
    const ChCliEntryList first{0, 2, quest};
    FrPostUi<UI_MSG_QUEST_VALUES>(&first);
    Frame();
    EXPECT_TRUE(Child(kGmQuestRewards));
    EXPECT_FALSE(Child(kGmQuestTitle)) << "the first kind's record has no title";
    EXPECT_TRUE(chat.empty()) << "the first kind keeps its rewards out of the chat";
    Points(UI_MSG_GAIN_VALUES, {{1, {10, 20, 30}}, {7, {1, 1, 1}}, {3, {4, 5, 6}}});
    EXPECT_EQ(chat, (std::vector<uint32_t>{10, 10})) << "one line a listed reward; kind 7 left out";
    ASSERT_TRUE(Child(kGmQuestRewards));
    // Laid out centred, 60 above the bottom bar.
    const float *r = FrLookup(Child(kGmQuestRewards))->rect.frame;
    // The panel is 1000 wide, so the centre is at 500; r[1] is the lower edge, measured up from
    // the panel's bottom.
    EXPECT_NEAR((r[0] + r[2]) / 2, 500, 0.5f);
    EXPECT_NEAR(r[1], GmCinematicBarHeights(1000, 700).bottom + 60, 0.5f);
    chat.clear();
    Points(UI_MSG_SERVER_BIT_SET, {{4, {5, 0, 0}}});
    EXPECT_EQ(chat.size(), 1u) << "a summary prints its one text";
}

TEST_F(GmQuestComplete, ABannerPlaysToItsEndAndASecondMessageRestartsTheTimes) {
    PutModel(301107, "banner.mdl");
    Points(UI_MSG_GAIN_VALUES, {{1, {1, 2, 3}}});
    // State 2 is a banner playing and 0 is none; the wait allows for the frames the model may take
    // to load.
    EXPECT_TRUE(FramesUntil([&] { return GmQuestCompleteBannerState(panel) == 2; })) << "the banner plays";
    Seconds(2);
    EXPECT_EQ(GmQuestCompleteBannerState(panel), 0u) << "stopped after its 1.5 s sequence";
    Seconds(3);  // 5 s in
    ASSERT_TRUE(Child(kGmQuestRewards));
    Points(UI_MSG_GAIN_VALUES, {{2, {4, 5, 6}}});
    EXPECT_TRUE(FramesUntil([&] { return GmQuestCompleteBannerState(panel) == 2; })) << "the banner restarts";
    Seconds(5);  // 10 s after the first: past its 7 + 1 s
    // Now 5 s after the second message: inside its own 7 s, while times counted from the first
    // would have run out at 8 s.
    EXPECT_TRUE(Child(kGmQuestRewards)) << "the second message gave the rewards their 7 s again";
    Seconds(4);
    // That makes 9 s since the second message, past its 7 + 1 s.
    EXPECT_FALSE(Child(kGmQuestRewards));
    Seconds(1.5f);
    EXPECT_FALSE(FrIsValid(panel)) << "the panel goes within a second of its last child";
}

TEST_F(GmQuestComplete, ABannerThatCannotBeChosenOrPlayedLeavesTheTitleAndRewards) {
    PutModel(301094, "sequenced.mdl");  // no sequence 0x35E6AE29
    const ChCliEntryListEntry quest[1] = {{3, 1, 2, 3}};
    const ChCliEntryList first{0, 1, quest};
    FrPostUi<UI_MSG_QUEST_VALUES>(&first);
    Frame();
    EXPECT_TRUE(FramesUntil([&] { return GmQuestCompleteBannerState(panel) == 0; })) << "no banner";
    EXPECT_TRUE(Child(kGmQuestRewards));
    // A mission result between maps (no map type the table knows) and one
    // past 3: no banner, the title and its chat line all the same.
    for (uint32_t result : {2u, 7u}) {
        chat.clear();
        // Eight words with the last four 0, read as the one entry the list announces.
        const uint32_t entry[8] = {1, 5, 6, 7};
        const ChCliLocationList list{TextEncodeId(61001), 1, reinterpret_cast<const ChCliLocationEntry *>(entry),
                                     result};
        FrPostUi<UI_MSG_LOCATION_LIST>(&list);
        Frame();
        EXPECT_EQ(GmQuestCompleteBannerState(panel), 0u);
        EXPECT_TRUE(Child(kGmQuestTitle));
        EXPECT_TRUE(Child(kGmQuestRewards));
        EXPECT_EQ(chat.size(), 2u) << "the title and the reward";
    }
    // A summary among others and an outcome with neither bit: no rewards
    // text, no banner, and the game goes on.
    Points(UI_MSG_SERVER_BIT_SET, {{4, {1, 1, 1}}, {4, {2, 2, 2}}});
    // The summary in the first test stood alone and printed its text; two of them in one message
    // leave no rewards text.
    EXPECT_FALSE(Child(kGmQuestRewards));
    const ChCliLocationValues outcome{0, 0, nullptr, 0, 0};
    FrPostUi<UI_MSG_LOCATION_VALUES>(&outcome);
    Frame();
    EXPECT_EQ(GmQuestCompleteBannerState(panel), 0u);
}

}  // namespace gm_quest_test
