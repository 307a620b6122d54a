// The guild tabard page opened by the loopback game server's page message
// 0xc4 {kind 9, price}: the help text and the designer following the
// membership, the design from the guild's emblem or at random, the accept
// rules, the purchase as the server decodes message 62 and its answers.
#include <utility>
#include <vector>

#include "Base/rtl/Random.h"
#include "Client/Mission/MsCliInt.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Mdl/CpsApi.h"
#include "Game/Hud/GmAgentDollApi.h"
#include "Game/Hud/GmDollApi.h"
#include "VnGuildSupport.h"

namespace {

constexpr uint32_t kPrice = 1000;
const GuildEmblem kEmblem{0x3c, 0x5a, 0x9f, 4, 17, 100, 0};

// What the preview doll was told: its agent, the emblems it wore and the
// views it took, in order.
struct DollLog {
    std::vector<uint32_t> agents;
    std::vector<CpsEmblem> emblems;
    std::vector<std::pair<uint32_t, uint32_t>> views;
};
DollLog g_doll;

uintptr_t RecordingDollProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 84)
        g_doll.agents.push_back(uint32_t(value));
    else if (msg->id == 89 && value)
        g_doll.emblems.push_back(*reinterpret_cast<const CpsEmblem *>(value));
    else if (msg->id == 90 && value)
        g_doll.views.emplace_back(reinterpret_cast<const uint32_t *>(value)[0],
                                  reinterpret_cast<const uint32_t *>(value)[1]);
    return FrDefProc(msg, value, out);
}

class VnGuildTabardTest : public VnGuildFixture {
protected:
    void SetUp() override {
        RandomRegister();
        MsCliModuleRegister();  // the real doll reads the mission client
        g_doll = {};
        VnSetDollProcs(RecordingDollProc, nullptr);
        VnGuildFixture::SetUp();
    }
    void TearDown() override {
        VnGuildFixture::TearDown();
        VnSetDollProcs(nullptr, nullptr);
    }
    void Open() { OpenPage(GamePeerRecord(0xc4).U32(kVnPageGuildTabard).U32(kPrice)); }
    HFrame Accept() const { return Child(kVnTabardBtnAccept); }
    // The purchases as the server decodes message 62: {price, words 0..6}.
    std::vector<std::vector<uint32_t>> Purchases() {
        std::vector<std::vector<uint32_t>> out;
        for (const std::vector<uint32_t> &w : Sent(62))
            out.push_back({w.begin() + 1, w.end()});
        return out;
    }
    static std::vector<uint32_t> Words(uint32_t price, const GuildEmblem &e) {
        return {price, e.backgroundColor, e.patternColor, e.emblemColor, e.shape, e.pattern, e.picture, e.trim};
    }
};

TEST_F(VnGuildTabardTest, JoiningAndLeavingSwitchTheModesWithoutReopening) {
    SetGold(kPrice);
    Open();
    EXPECT_NE(Child(kVnTabardHelp), 0);
    EXPECT_NE(Child(kVnTabardBtnCancel), 0);
    EXPECT_EQ(Child(kVnTabardColor), 0) << "no designer outside a guild";
    Join(u"Vendral Keep", 5, &kEmblem);
    Frame();
    for (uint32_t id = kVnTabardHelp; id <= kVnTabardGold; ++id)
        EXPECT_NE(Child(id), 0) << id;
    const HFrame window = opener.window;
    Leave();
    Frame();
    EXPECT_EQ(Child(kVnTabardColor), 0);
    EXPECT_NE(Child(kVnTabardBtnCancel), 0);
    EXPECT_EQ(opener.window, window);
    Click(Child(kVnTabardBtnCancel));
    Frame();
    EXPECT_TRUE(Closed());
}

TEST_F(VnGuildTabardTest, APickerSetBackToTheEmblemDisablesAccept) {
    SetGold(kPrice);
    Join(u"Vendral Keep", 5, &kEmblem);
    Open();
    EXPECT_FALSE(FrIsEnabled(Accept())) << "the design is the guild's emblem";
    const HFrame pattern = Child(kVnTabardPattern);
    CtlMsg70(FrGetChild(pattern, kVnPatternRight));
    EXPECT_TRUE(FrIsEnabled(Accept()));
    CtlMsg70(FrGetChild(pattern, kVnPatternLeft));
    EXPECT_FALSE(FrIsEnabled(Accept())) << "back to the emblem";
    CtlMsg70(FrGetChild(pattern, kVnPatternRightLarge));
    ASSERT_TRUE(FrIsEnabled(Accept()));
    Click(Accept());
    GuildEmblem want = kEmblem;
    want.shape = 5;
    EXPECT_EQ(Purchases(), (std::vector<std::vector<uint32_t>>{Words(kPrice, want)}));
    EXPECT_FALSE(FrIsEnabled(Accept())) << "pending";
    // A refusal: its dialog, and the button free again.
    Serve(GamePeerRecord(0xc7).U32(kVnPageGuildTabard).U32(5));
    Frame();
    EXPECT_TRUE(FrIsEnabled(Accept()));
    EXPECT_NE(Child(kVnTabardHelp), 0) << "the help text keeps its id beside the dialog";
    CtlMsg70(Accept());
    ASSERT_EQ(Purchases().size(), 1u);
    Serve(GamePeerRecord(0xcd).U32(kVnPageGuildTabard));
    Frame();
    EXPECT_TRUE(Closed()) << "a bought design closes the window";
}

TEST_F(VnGuildTabardTest, RankAndGoldDecideAccept) {
    struct Case {
        uint32_t rank, gold;
        bool enabled;
    } const cases[] = {{4, kPrice, false}, {0, kPrice, false}, {5, kPrice - 1, false}, {5, kPrice, true},
                       {9, kPrice * 2, true}};
    for (const Case &c : cases) {
        SetGold(c.gold);
        Join(u"Vendral Keep", c.rank, &kEmblem);
        Open();
        CtlMsg70(FrGetChild(Child(kVnTabardPattern), kVnPatternRight));
        EXPECT_EQ(FrIsEnabled(Accept()) != 0, c.enabled) << c.rank << " " << c.gold;
        FrDestroy(opener.window);
        opener.window = 0;
        Leave();
        Frame();
    }
}

TEST_F(VnGuildTabardTest, AGuildWithoutAnEmblemStartsFromARandomDesign) {
    SetGold(kPrice);
    RandomSetSeeds(9, 10);
    Join(u"Vendral Keep", 5, nullptr);
    Open();
    ASSERT_TRUE(FrIsEnabled(Accept()));
    Click(Accept());
    const std::vector<std::vector<uint32_t>> sent = Purchases();
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint32_t> &w = sent[0];
    EXPECT_LT(w[1], 256u);
    EXPECT_LT(w[2], 256u);
    EXPECT_LT(w[3], 256u);
    EXPECT_LT(w[4], 9u);
    EXPECT_LT(w[5], 32u);
    EXPECT_LT(w[6], 174u);
    EXPECT_NE(w[1] | w[2] | w[3] | w[4] | w[5] | w[6], 0u) << "drawn, not the zero design";
    // Random again gives another design.
    Serve(GamePeerRecord(0xc7).U32(kVnPageGuildTabard).U32(5));
    Frame();
    CtlMsg70(Child(kVnTabardBtnRandom));
    CtlMsg70(Accept());
    const std::vector<std::vector<uint32_t>> again = Purchases();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0], w);
}

// The guild's emblem record is server data: words no picker shows read as
// the defaults, and the design then differs from the emblem.
TEST_F(VnGuildTabardTest, EmblemWordsBeyondThePickersReadAsTheDefaults) {
    SetGold(kPrice);
    GuildEmblem bad = kEmblem;
    bad.emblemColor = 300;
    bad.shape = 12;
    Join(u"Vendral Keep", 5, &bad);
    Open();
    ASSERT_TRUE(FrIsEnabled(Accept()));
    Click(Accept());
    GuildEmblem want = kEmblem;
    want.emblemColor = 8;
    want.shape = 0;
    EXPECT_EQ(Purchases(), (std::vector<std::vector<uint32_t>>{Words(kPrice, want)}));
}

// The preview is the game windows' agent doll: the own character, the whole
// view, the design worn as an emblem record and followed as it changes, and
// the zoom button switching between the near and the whole view.
TEST_F(VnGuildTabardTest, ThePreviewDollWearsTheDesignAndTheZoomChangesItsView) {
    SetGold(kPrice);
    Join(u"Vendral Keep", 5, &kEmblem);
    Open();
    EXPECT_EQ(g_doll.agents, std::vector<uint32_t>{10});
    ASSERT_FALSE(g_doll.emblems.empty());
    const CpsEmblem &worn = g_doll.emblems.back();
    const std::vector<uint32_t> words = Words(0, kEmblem);
    EXPECT_EQ((std::vector<uint32_t>{worn.backgroundColor, worn.symbolColor, worn.symbol2Color, worn.background,
                                     worn.symbol, worn.symbol2, worn.border}),
              std::vector<uint32_t>(words.begin() + 1, words.end()));
    CtlMsg70(FrGetChild(Child(kVnTabardPattern), kVnPatternRightLarge));
    EXPECT_EQ(g_doll.emblems.back().background, kEmblem.shape + 1) << "the next shape worn";
    const size_t before = g_doll.views.size();
    CtlMsg70(Child(kVnTabardBtnZoom));
    CtlMsg70(Child(kVnTabardBtnZoom));
    using View = std::pair<uint32_t, uint32_t>;
    ASSERT_EQ(g_doll.views.size(), before + 2);
    EXPECT_EQ(g_doll.views.front(), View(1, 0));
    EXPECT_EQ(g_doll.views[before], View(6, 0));
    EXPECT_EQ(g_doll.views[before + 1], View(1, 0));
}

// The program hands the page the real agent doll: it takes the page's
// records and draws the own character through frames of its own.
TEST_F(VnGuildTabardTest, TheRealAgentDollTakesThePagesRecords) {
    VnSetDollProcs(GmAgentDollProc, GmDollProc);
    SetGold(kPrice);
    Join(u"Vendral Keep", 5, &kEmblem);
    Open();
    const HFrame doll = Child(kVnTabardDoll);
    ASSERT_TRUE(doll);
    EXPECT_TRUE(FrHasProc(doll, GmAgentDollProc));
    CtlMsg70(FrGetChild(Child(kVnTabardPattern), kVnPatternRightLarge));
    CtlMsg70(Child(kVnTabardBtnZoom));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(FrGetChild(doll, kGmAgentDollView)) << "the doll's own view";
}

}  // namespace
