// The quest log on the product skins' headless fixture over the landed
// character and mission clients: the server's quest and objective messages
// go through the client's own handlers, whose broadcasts reach the window;
// what the window sends is read back from the character channel's probe,
// and the list is driven with presses through the window seam.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Client/Char/ChCliMsg.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlTestProcs.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Ctl/GmCtlClientFixture.h"
#include "Game/Quest/QuestInt.h"
#include "Text/TextApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace quest_log_test {

// An infinite coordinate stands for a missing marker. The first test sends it to strip the marker
// from a quest that is already active.
constexpr float kNone = std::numeric_limits<float>::infinity();
// The fixture supplies a mission row for kMap whose nameId is kMapName. The last log test uses the
// next value up of both as a second map with a different name.
constexpr uint32_t kMap = 12, kMapName = 4321;
// These are the first words of the messages the window sends, the values that Codes() returns and
// the tests compare.
constexpr uint32_t kSendAbandon = 18, kSendDetails = 19, kSendClear = 20, kSendActive = 22;

// A server text: a literal behind a text id the fixture decodes.
std::u16string Lit(const std::u16string &text) {
    return EncodedLiteral(text);
}
// An objective row's text as the pane wraps each piece.
std::u16string Row(const std::u16string &piece) {
    return TextEncodeIdParams(8, {{7, piece.c_str()}});
}

// Fixture holding one quest log at a time under a parent frame. Server messages go in through
// Quest() and the ChCliOnMsg calls, outgoing messages pile up in sent, and the lookup helpers read
// the current log, so Open() must run before they are used.
class QuestLogTest : public GmCtlClientFixture {
protected:
    void SetUp() override {
        GmCtlClientFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here. TearDown still runs afterwards, which is why it tests parent before using
        // it.
        if (HasFatalFailure())
            return;
        // Self() is set before the probe goes in, because the probe captures nothing and reaches
        // the fixture only through this pointer. TearDown removes them in the opposite order.
        Self() = this;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *r) {
            // The size is in bytes and is cut down to whole words, so 10 bytes would give two
            // words. The copy uses the rounded length and never runs past the vector.
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), r, words.size() * 4);
            Self()->sent.push_back(words);
        });
        MissionDef row{};
        row.nameId = kMapName;
        ConstSupplyMissionForTest(kMap, row);
        MsCliGetContext()->mapId = kMap;
        // Instance type 0 is the state in which the abandon test expects the button to be enabled.
        // That test switches it to 1 for its locked case.
        MsCliGetContext()->instanceType = 0;
        parent = MakeParent();
    }
    void TearDown() override {
        // The windows go while the probe and Self() are still in place, so a message sent during
        // their destruction still finds a live fixture.
        if (parent && FrIsValid(parent))
            FrDestroy(parent);
        CharMsgSetSendProbeForTest(nullptr);
        Self() = nullptr;
        GmCtlClientFixture::TearDown();
    }
    // Returns a reference to the static pointer, so the same function serves for setting, clearing
    // and reading it.
    static QuestLogTest *&Self() {
        static QuestLogTest *self = nullptr;
        return self;
    }

    // Each call destroys the log still open and builds a new one from the client's current state.
    // Tests call it again to see what survives a closed window. The fixed size gives the child
    // frames rectangles that Click() can aim at.
    HFrame Open() {
        if (log && FrIsValid(log))
            FrDestroy(log);
        log = FrCreate(parent, 0, 57, QuestLogProc, 0, nullptr);
        Place(log, {0, 0}, {420, 560});
        return log;
    }
    // A quest the server adds: with a marker it becomes the active quest
    // (message 0x49), without one it is only listed (0x50).
    static void Quest(uint32_t id, uint32_t flags, const std::u16string &category, const std::u16string &name,
                      bool marker = false, const std::u16string &place = u"", uint32_t map = kChCliQuestNoMap) {
        // An empty category or place stays an empty string and is not encoded, so the client sees
        // it as absent and not as a literal with no letters. The name is always encoded.
        const std::u16string c = category.empty() ? u"" : Lit(category), n = Lit(name),
                             p = place.empty() ? u"" : Lit(place);
        if (marker) {
            const AgentPosition at{100, 200, 0, 0};
            // The map goes in twice, once beside the marker position and once beside the place
            // text.
            ChCliOnMsg49(id, &at, map, flags, c.c_str(), n.c_str(), p.c_str(), map);
        } else {
            ChCliOnMsg50(id, flags, c.c_str(), n.c_str(), p.c_str(), map);
        }
    }
    HFrame ListView() const { return FrGetChild(log, kQuestLogListView); }
    HFrame Groups() const { return FrGetChild(CtlViewGetContent(ListView()), 0); }
    // Collects row ids in display order. The walk ends when the row handle comes back as 0, not
    // when the id does, since 0 is a real id here: the map's group and the mission item both use
    // it.
    static std::vector<uint32_t> Rows(HFrame list) {
        std::vector<uint32_t> ids;
        HFrame row = 0;
        uint32_t id = 0;
        for (CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, &id); row;
             CtlFrameListGetRowRelative(list, kCtlRowNext, id, &row, &id))
            ids.push_back(id);
        return ids;
    }
    // Group ids can be full 32-bit hashes, so one above 0x7FFFFFFF becomes a negative child id.
    // The cast keeps the bits.
    HFrame Group(uint32_t id) const { return FrGetChild(Groups(), int32_t(id)); }
    HFrame Entry(uint32_t group, uint32_t quest) const {
        const HFrame g = Group(group);
        // Quest rows are stored with 0x80000000 subtracted, wrapping around: quest 2 sits in row
        // 0x80000002. That leaves row 0 to the mission item. A missing group gives 0 instead of a
        // lookup beneath it.
        return g ? FrGetChild(FrGetChild(g, kQuestGroupEntries), int32_t(quest - 0x80000000u)) : 0;
    }
    // Quest ids of a group's entries in their order.
    std::vector<uint32_t> Entries(uint32_t group) const {
        std::vector<uint32_t> ids;
        // Adding 0x80000000 undoes the offset by wrapping again: row 0x80000002 gives quest 2. Row
        // 0 is passed through as 0, so the mission item appears as 0 and not as quest 0x80000000.
        for (uint32_t row : Rows(FrGetChild(Group(group), kQuestGroupEntries)))
            ids.push_back(row ? row + 0x80000000u : 0);
        return ids;
    }
    QuestKey Selected() const {
        // The key starts as kQuestNoKey, so a query that writes nothing reads as no choice.
        QuestKey key = kQuestNoKey;
        FrSendMsg(ListView(), kQuestListMsgSelected, 0, &key);
        return key;
    }
    // Asks the detail side what it displays, while Selected() asks the list. Tests compare both to
    // see that the two halves of the window agree.
    QuestKey Shown() const {
        QuestKey key = kQuestNoKey;
        FrSendMsg(FrGetChild(log, kQuestLogDetailView), kQuestDetailMsgKey, 0, &key);
        return key;
    }
    HFrame Pane() const { return CtlViewGetContent(FrGetChild(log, kQuestLogDetailView)); }
    // Presses and releases at the centre of the frame's rectangle, so a frame spanning 0 to 420 by
    // 0 to 560 is clicked at 210, 280. The frame must exist and be laid out.
    void Click(HFrame frame) {
        const float *r = FrLookup(frame)->rect.frame;
        const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
    }
    // Returns the first word of each message sent since the last call and empties the record. A
    // bare Codes() therefore discards the traffic of the setup before it.
    std::vector<uint32_t> Codes() {
        std::vector<uint32_t> codes;
        for (const auto &w : sent)
            codes.push_back(w.empty() ? 0 : w[0]);
        sent.clear();
        return codes;
    }
    // The hash is taken over the encoded literal, the same string Quest() hands to the client.
    // Hashing the plain category would give another id.
    static uint32_t GroupIdOfCategory(const std::u16string &category) { return StrHashW(Lit(category).c_str()); }

    HFrame parent = 0, log = 0;
    // One vector of words per message, oldest first, with the message code at index 0.
    std::vector<std::vector<uint32_t>> sent;
};

TEST_F(QuestLogTest, OpeningChoosesTheActiveQuestOrTheMissionItemAsTheMarkerAndObjectivesSay) {
    struct Case {
        const char *what;
        bool quest, marker, objectives;
        QuestKey chosen;
        std::vector<uint32_t> sends;
    };
    const Case cases[] = {
        {"nothing at all", false, false, false, kQuestNoKey, {}},
        {"an active quest with a marker beside objectives", true, true, true, {kQuestKeyQuest, 7}, {kSendDetails}},
        {"an active quest without a marker yields to the objectives",
         true,
         false,
         true,
         kQuestMissionKey,
         {kSendClear}},
        {"an active quest without a marker and no objectives", true, false, false, {kQuestKeyQuest, 7}, {kSendDetails}},
        {"only objectives", false, false, true, kQuestMissionKey, {kSendClear}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The client's quests and objectives outlive a loop pass, so both are emptied before each
        // case.
        ChCliQuestLogClear(ChCliGetContext());
        ChCliListClear(&ChCliGetContext()->objectives);
        if (c.quest) {
            Quest(7, 0, u"Vendral", u"The Bridge", true);
            // The quest was added with a marker to make it active. Moving that marker to infinity
            // afterwards leaves it active but without one.
            if (!c.marker) {
                const AgentPosition none{kNone, kNone, 0, 0};
                ChCliOnMsg53(7, &none, kChCliQuestNoMap);
            }
        }
        if (c.objectives) {
            const std::u16string text = Lit(u"Hold the gate");
            ChCliOnMsgbc(1, 1, text.c_str());
        }
        // Only what opening the log sends should be counted, so messages caused by the setup are
        // dropped.
        sent.clear();
        Open();
        EXPECT_EQ(Selected(), c.chosen);
        EXPECT_EQ(Shown(), c.chosen);
        EXPECT_EQ(Codes(), c.sends);
        EXPECT_EQ(Rows(Groups()).empty(), !c.quest && !c.objectives);
        if (!c.quest) {
            EXPECT_FALSE(FrIsVisible(FrGetChild(log, kQuestLogAbandon))) << "nothing to abandon";
        }
    }
}

// A log shorter than its heading, list and button row (its first arrange
// in a game window, or one shrunk by the player) lays its lower parts out
// with no height instead of a rectangle upside down.
TEST_F(QuestLogTest, ALogShorterThanItsPartsArrangesThemWithoutHeight) {
    Quest(7, 0, u"Vendral", u"Willow", true);
    for (const float height : {0.0f, 6.0f, 60.0f, 120.0f}) {
        SCOPED_TRACE(height);
        Open();
        Place(log, {0, 0}, {420, height});
        // A frame is run so the new height has been arranged before the rectangles are read.
        Frame();
        for (const uint32_t child : {kQuestLogListView, kQuestLogDetailView}) {
            const float *r = FrLookup(FrGetChild(log, child))->rect.frame;
            // Elements 0 and 1 are the low corner and 2 and 3 the high one. Equality is accepted
            // because a part squeezed out may have no extent.
            EXPECT_GE(r[2], r[0]) << "child " << child;
            EXPECT_GE(r[3], r[1]) << "child " << child;
        }
    }
}

TEST_F(QuestLogTest, QuestsGroupByFlagsAndCategoryAndGroupsGoWithTheirLastQuest) {
    // The log is opened first, so the groups are built from broadcasts one quest at a time and not
    // from a finished list.
    Open();
    Quest(1, 0, u"Vendral", u"Alpha");
    Quest(2, 0, u"Vendral", u"Beta");
    // Flags 0x10 and 0x20 outrank the category: these two quests land in groups 0 and 1, and no
    // group appears for their category text. Flag 0x40 keeps the category but puts its group ahead
    // of the unflagged ones, even though Vendral came first.
    Quest(3, 0x10, u"Ignored", u"Gamma");
    Quest(4, 0x20, u"Ignored", u"Delta");
    Quest(5, 0x40, u"Tolvaric", u"Epsilon");
    Quest(2, 0, u"Vendral", u"Beta");  // again: still one entry
    const std::u16string text = Lit(u"Hold the gate");
    ChCliOnMsgbc(1, 1, text.c_str());
    const uint32_t vendral = GroupIdOfCategory(u"Vendral"), tolvaric = GroupIdOfCategory(u"Tolvaric");
    // Kind 0 (the map's group), 1, 2, then 3.
    EXPECT_EQ(Rows(Groups()), (std::vector<uint32_t>{0, 1, tolvaric, vendral}));
    EXPECT_EQ(Entries(vendral).size(), 2u);
    EXPECT_EQ(Entries(0).size(), 2u) << "the flag 0x10 quest beside the mission item";

    ChCliOnMsg52(9);  // not listed: nothing changes
    EXPECT_EQ(Rows(Groups()).size(), 4u);
    ChCliOnMsg52(1);
    EXPECT_EQ(Entries(vendral), (std::vector<uint32_t>{2}));
    ChCliOnMsg52(2);
    EXPECT_FALSE(Group(vendral)) << "the group went with its last quest";
    ChCliOnMsg52(5);
    EXPECT_EQ(Rows(Groups()), (std::vector<uint32_t>{0, 1}));

    // A quest id the rows cannot hold is left out; the log goes on.
    for (uint32_t far : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
        Quest(far, 0, u"Vendral", u"Far");
    // The last Vendral quest was removed above, so a missing group shows that none of these ids
    // made an entry. Quest 0x80000000, for one, would wrap to row 0, which belongs to the mission
    // item.
    EXPECT_FALSE(Group(vendral));
    Quest(6, 0, u"Vendral", u"Near");
    EXPECT_EQ(Entries(vendral), (std::vector<uint32_t>{6}));
}

TEST_F(QuestLogTest, EntriesSortFlaggedFirstThenByTheirDecodedNames) {
    Open();
    Quest(1, 0, u"Vendral", u"Cedar");
    Quest(2, 0, u"Vendral", u"Aspen");
    Quest(3, 0x04, u"Vendral", u"Willow");
    Quest(4, 0, u"Vendral", u"Birch");
    const uint32_t group = GroupIdOfCategory(u"Vendral");
    // Quest 3 leads through flag 0x04 although Willow is last by name. Then come Aspen, Birch and
    // Cedar, which are quests 2, 4 and 1.
    const std::vector<uint32_t> want{3, 2, 4, 1};
    // Names arrive encoded and the order depends on their decoded text, so frames are run until
    // the order settles. The comparison after it prints both lists on failure.
    EXPECT_TRUE(FramesUntil([&] { return Entries(group) == want; }));
    EXPECT_EQ(Entries(group), want);
}

TEST_F(QuestLogTest, TheStateLineListsTheQuestsAndTheActiveOne) {
    LogCapture capture;
    const auto line = [&capture] {
        QuestCaptureNote();
        return capture.Take();
    };
    EXPECT_EQ(line(), "Game: quest log none active none\n");
    Quest(3, 0, u"Vendral", u"Alpha");
    EXPECT_EQ(line(), "Game: quest log 3 active none\n") << "a listed quest is not made active";
    // Quest 3 was added before quest 1, yet the line gives 1 first: ids are listed in numeric
    // order, not by arrival.
    Quest(1, 0, u"Vendral", u"Beta", true);
    EXPECT_EQ(line(), "Game: quest log 1 3 active 1\n");
    ChCliQuestClearActive();
    EXPECT_EQ(line(), "Game: quest log 1 3 active none\n");
}

TEST_F(QuestLogTest, ChoosingAnEntryMakesItActiveOnceAndTheMissionItemClearsIt) {
    Quest(1, 0, u"Vendral", u"Alpha", true);
    Quest(2, 0, u"Vendral", u"Beta", true);  // the active quest
    const std::u16string text = Lit(u"Hold the gate");
    ChCliOnMsgbc(1, 1, text.c_str());
    Open();
    // Drops what opening the log sent, so the checks below see only the clicks.
    Codes();
    const uint32_t group = GroupIdOfCategory(u"Vendral");
    ASSERT_EQ(Selected(), (QuestKey{kQuestKeyQuest, 2}));

    Click(Entry(group, 2));
    EXPECT_EQ(Codes(), std::vector<uint32_t>{}) << "the active quest again sends nothing";
    Click(Entry(group, 1));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{kSendDetails, kSendActive})) << "its pane asks for its details";
    EXPECT_EQ(Selected(), (QuestKey{kQuestKeyQuest, 1}));
    EXPECT_EQ(Shown(), (QuestKey{kQuestKeyQuest, 1}));
    // The mission item is fetched directly as child 0, because Entry() would apply the quest
    // offset to the id.
    const HFrame mission = FrGetChild(FrGetChild(Group(0), kQuestGroupEntries), 0);
    ASSERT_TRUE(mission);
    Click(mission);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{kSendClear});
    EXPECT_EQ(Shown(), kQuestMissionKey);
    EXPECT_FALSE(FrIsVisible(FrGetChild(log, kQuestLogAbandon))) << "the mission item cannot be abandoned";
    // A quest the server adds while the log is open is chosen and made active.
    Quest(3, 0, u"Vendral", u"Gamma");
    EXPECT_EQ(Selected(), (QuestKey{kQuestKeyQuest, 3}));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{kSendDetails, kSendActive}));
}

TEST_F(QuestLogTest, TheAbandonButtonFollowsTheQuestsFlagsAndTheMapAndAsksFirst) {
    struct Case {
        const char *what;
        uint32_t flags, instance;
        bool shown, enabled;
        bool tip;
    };
    const Case cases[] = {
        {"flag 0x10: never abandoned", 0x10, 0, false, false, false},
        {"flag 0x08: shown locked", 0x08, 0, true, false, true},
        {"outside a town", 0, 1, true, false, true},
        {"in a town", 0, 0, true, true, false},
    };
    // The order of the cases matters: the last one leaves quest 7 active with an enabled button,
    // and the clicks after the loop rely on that state.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChCliQuestLogClear(ChCliGetContext());
        MsCliGetContext()->instanceType = c.instance;
        Quest(7, c.flags, u"Vendral", u"The Bridge", true);
        Open();
        const HFrame button = FrGetChild(log, kQuestLogAbandon);
        EXPECT_EQ(FrIsVisible(button) != 0, c.shown);
        EXPECT_EQ(FrIsEnabled(button) != 0, c.enabled);
        EXPECT_EQ(FrHasTip(button) != 0, c.tip);
    }
    Codes();
    Click(FrGetChild(log, kQuestLogAbandon));
    const HFrame box = FrGetChild(log, kQuestLogConfirm);
    ASSERT_TRUE(box);
    EXPECT_TRUE(Codes().empty()) << "nothing is abandoned before the answer";
    FrNotifyParent(box, 10, 0, nullptr);  // the confirming button
    // The whole messages are kept here, because Codes() would drop the second word, which must
    // name quest 7.
    const auto abandon = sent;
    ASSERT_EQ(abandon.size(), 1u);
    EXPECT_EQ(abandon[0], (std::vector<uint32_t>{kSendAbandon, 7}));
    sent.clear();

    // The server removing the quest closes a question still open about it.
    Click(FrGetChild(log, kQuestLogAbandon));
    ASSERT_TRUE(FrGetChild(log, kQuestLogConfirm));
    ChCliOnMsg52(7);
    EXPECT_FALSE(FrGetChild(log, kQuestLogConfirm));
    // Closing the question this way must not count as an answer, so no abandon message may go out.
    EXPECT_TRUE(Codes().empty());
}

TEST_F(QuestLogTest, AQuestPaneAsksForItsDetailsOnceAndFillsWhenTheyArrive) {
    Quest(7, 0, u"Vendral", u"The Bridge", true);
    Open();
    EXPECT_EQ(Codes(), std::vector<uint32_t>{kSendDetails});
    const HFrame pane = Pane();
    ASSERT_TRUE(pane);
    const HFrame rows = FrGetChild(pane, kQuestDetailObjectives);
    EXPECT_TRUE(Rows(rows).empty());
    const std::u16string description = Lit(u"Cross the river."),
                         objectives = Lit(u"{s}Find the ford{sc}Cross it{s}Report back{sc}");
    // A piece after {s} is open and one after {sc} is completed, so this text gives Find the ford,
    // Cross it and Report back. The closing {sc} has nothing after it and adds no row, hence
    // three.
    ChCliOnMsg4c(7, description.c_str(), objectives.c_str());
    EXPECT_TRUE(Codes().empty()) << "asked once";
    ASSERT_TRUE(FramesUntil([&] { return Rows(rows).size() == 3; }));
    std::vector<std::u16string> texts;
    HFrame row = 0;
    uint32_t id = 0;
    for (CtlFrameListGetRowRelative(rows, kCtlRowFirst, 0, &row, &id); row;
         CtlFrameListGetRowRelative(rows, kCtlRowNext, id, &row, &id)) {
        CArray<char16_t> text;
        CtlTextMlGetRawText(FrGetChild(row, kQuestTaskText), &text);
        // An empty array may have no buffer, so its data is read only when the count is not zero.
        texts.emplace_back(text.count ? text.data : u"");
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{Row(u"Find the ford"), Row(u"Cross it"), Row(u"Report back")}));
    // No map and no place: the location line hides.
    EXPECT_FALSE(FrIsVisible(FrGetChild(pane, kQuestDetailLocation)));
    EXPECT_TRUE(FrIsVisible(FrGetChild(pane, kQuestDetailDescription)));
}

TEST_F(QuestLogTest, TheLocationLineNamesPlaceAndMapAsTheyAreGiven) {
    struct Case {
        const char *what;
        std::u16string place;
        uint32_t map;
        bool shown;
    };
    const Case cases[] = {
        {"neither", u"", kChCliQuestNoMap, false},
        {"a place", u"Old Mill", kChCliQuestNoMap, true},
        {"a map", u"", kMap, true},
        {"both", u"Old Mill", kMap, true},
        {"a map past the table", u"", 5000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChCliQuestLogClear(ChCliGetContext());
        Quest(7, 0, u"Vendral", u"The Bridge", true, c.place, c.map);
        const std::u16string description = Lit(u"Cross the river.");
        // The details are already known before the log opens, so the pane can be checked without
        // waiting for an answer.
        ChCliOnMsg4c(7, description.c_str(), u"");
        Open();
        ASSERT_EQ(Shown(), (QuestKey{kQuestKeyQuest, 7}));
        EXPECT_EQ(FrIsVisible(FrGetChild(Pane(), kQuestDetailLocation)) != 0, c.shown);
    }
}

TEST_F(QuestLogTest, TheMissionPaneFollowsItsObjectivesAndFillsAnUnsetText) {
    const std::u16string first = Lit(u"Hold the gate");
    ChCliOnMsgbc(1, 1, first.c_str());
    ChCliOnMsgbc(2, 0, u"");  // no bullet, no text yet
    Open();
    ASSERT_EQ(Shown(), kQuestMissionKey);
    // The objective list is the content of a view inside the pane, and its rows are keyed by the
    // objective ids from the server.
    const HFrame list = CtlViewGetContent(FrGetChild(Pane(), kQuestMissionView));
    ASSERT_EQ(Rows(list), (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(FrGetChild(FrGetChild(list, 1), kQuestTaskBullet));
    EXPECT_FALSE(FrGetChild(FrGetChild(list, 2), kQuestTaskBullet));
    // Reads the raw, still encoded text, so it can be compared with the sent string directly, with
    // no frames run for decoding.
    const auto text = [&](uint32_t id) {
        CArray<char16_t> t;
        CtlTextMlGetRawText(FrGetChild(FrGetChild(list, int32_t(id)), kQuestTaskText), &t);
        return t.count ? std::u16string(t.data) : std::u16string();
    };
    const std::u16string later = Lit(u"Light the beacon");
    // This message replaces the text of an existing row, while the 0xbc message adds one.
    ChCliOnMsgbe(2, later.c_str());
    EXPECT_EQ(text(2), later);
    ChCliOnMsgbc(3, 1, first.c_str());
    EXPECT_EQ(Rows(list), (std::vector<uint32_t>{1, 2, 3}));
    ChCliOnMsgbe(9, later.c_str());  // no such row: nothing happens
    EXPECT_EQ(Rows(list).size(), 3u);
}

TEST_F(QuestLogTest, AClosedGroupStaysClosedWhenTheLogOpensAgain) {
    Quest(1, 0, u"Tolvaric", u"Alpha");
    Open();
    const uint32_t group = GroupIdOfCategory(u"Tolvaric");
    ASSERT_TRUE(FrIsVisible(FrGetChild(Group(group), kQuestGroupEntries)));
    FrNotifyParent(FrGetChild(Group(group), kQuestGroupHeader), 6, 0, nullptr);  // the header closed
    EXPECT_FALSE(FrIsVisible(FrGetChild(Group(group), kQuestGroupEntries)));
    // Open() destroys the old window, so the closed state must be kept somewhere outside it to
    // pass the next check.
    Open();
    EXPECT_FALSE(FrIsVisible(FrGetChild(Group(group), kQuestGroupEntries)));
    FrNotifyParent(FrGetChild(Group(group), kQuestGroupHeader), 6, 1, nullptr);
    Open();
    EXPECT_TRUE(FrIsVisible(FrGetChild(Group(group), kQuestGroupEntries)));
}

TEST_F(QuestLogTest, TheFirstObjectiveSelectsTheMissionItemWhenNothingIsChosen) {
    Open();
    ASSERT_EQ(Selected(), kQuestNoKey);
    const std::u16string text = Lit(u"Hold the gate");
    ChCliOnMsgbc(1, 1, text.c_str());
    EXPECT_EQ(Selected(), kQuestMissionKey);
    EXPECT_EQ(Shown(), kQuestMissionKey);
    // A quest arriving while the log is open takes the selection. The second objective must then
    // not pull it back to the mission item.
    Quest(4, 0, u"Vendral", u"Alpha");
    ChCliOnMsgbc(2, 1, text.c_str());
    EXPECT_EQ(Selected(), (QuestKey{kQuestKeyQuest, 4})) << "a later objective leaves the choice";
}

TEST_F(QuestLogTest, TheMapsGroupKeepsItsStatePerMapName) {
    const std::u16string text = Lit(u"Hold the gate");
    ChCliOnMsgbc(1, 1, text.c_str());
    Open();
    FrNotifyParent(FrGetChild(Group(0), kQuestGroupHeader), 6, 0, nullptr);
    Open();
    EXPECT_FALSE(FrIsVisible(FrGetChild(Group(0), kQuestGroupEntries)));
    MissionDef other{};
    // Both the map id and its name change. Group 0 has the same row id on either map, so only the
    // name can tell the two stored states apart.
    other.nameId = kMapName + 1;
    ConstSupplyMissionForTest(kMap + 1, other);
    MsCliGetContext()->mapId = kMap + 1;
    Open();
    EXPECT_TRUE(FrIsVisible(FrGetChild(Group(0), kQuestGroupEntries))) << "another map's name: a fresh, open group";
}

TEST(QuestObjectives, TokensSplitTheTextIntoOpenAndCompletedRows) {
    struct Case {
        std::u16string text;
        std::vector<std::pair<std::u16string, uint32_t>> rows;
    };
    // Text before the first token is an open row, and a token with nothing after it gives none. An
    // unknown {x} still ends the piece before it but stays as text in the next. A token straight
    // after another is kept as text too, so {s}{sc}Done is one open row.
    const Case cases[] = {
        {u"Find the key", {{u"Find the key", 0}}},
        {u"{sc}", {}},
        {u"{s}First{sc}Second", {{u"First", 0}, {u"Second", 1}}},
        {u"Before{s}After", {{u"Before", 0}, {u"After", 0}}},
        {u"{s}Keep {x} braces", {{u"Keep ", 0}, {u"{x} braces", 0}}},
        {u"{s}{sc}Done", {{u"{sc}Done", 0}}},
        {u"", {}},
    };
    for (const Case &c : cases) {
        CArray<QuestObjectivePiece> pieces;
        QuestSplitObjectives(c.text.c_str(), &pieces);
        std::vector<std::pair<std::u16string, uint32_t>> got;
        // A piece holds a start and length into the source text, not its own copy, so the string
        // is cut out here for comparison.
        for (const QuestObjectivePiece &p : pieces)
            got.emplace_back(c.text.substr(p.start, p.length), p.completed);
        EXPECT_EQ(got, c.rows) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(QuestObjectives, TheSplitAgreesWithThePythonModelOverRandomTexts) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Quest/quest_objectives_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    // Reads character codes as numbers to the end of the line. A line with no codes left gives an
    // empty string, so empty texts can be cases too.
    const auto text = [](std::istringstream &in) {
        std::u16string s;
        for (uint32_t c; in >> c;)
            s += char16_t(c);
        return s;
    };
    std::istringstream lines(run.output);
    std::string line;
    std::u16string current;
    std::vector<std::pair<std::u16string, uint32_t>> want;
    uint32_t cases = 0;
    const auto check = [&] {
        CArray<QuestObjectivePiece> pieces;
        QuestSplitObjectives(current.c_str(), &pieces);
        std::vector<std::pair<std::u16string, uint32_t>> got;
        for (const QuestObjectivePiece &p : pieces)
            got.emplace_back(current.substr(p.start, p.length), p.completed);
        EXPECT_EQ(got, want) << std::string(current.begin(), current.end());
    };
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "case") {
            // A case is complete only when the next one starts, so the previous one is checked
            // here. The counter is still 0 at the first case line, which skips the check, and the
            // last case is checked after the loop.
            if (cases++)
                check();
            current = text(f);
            want.clear();
        } else if (kind == "row") {
            uint32_t done = 0;
            f >> done;
            want.emplace_back(text(f), done);
        }
    }
    if (cases)
        check();
    // Without a minimum count, a model that printed nothing would pass.
    EXPECT_GT(cases, 300u);
}

}  // namespace quest_log_test
