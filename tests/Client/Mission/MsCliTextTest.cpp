// Mission texts and feats: the assembled dialog texts, the server text, the
// mission event notices by side and the feat lists with their cache, each
// message delivered through the test peer's codec.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/Mission/MsCliMsg.h"
#include "GamePeerBoundary.h"
#include "GamePeerMsnTable.h"
#include "MsCliTextScope.h"
#include "Text/TextApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Delivers server records to the mission text and feat code and checks the posts, client messages
// and stored lists that result. Small helpers build one record each, the fixture holds a new
// MsCliTextScope for each test, and tables of rows set the fake, deliver or request, then take
// what was recorded before the next row. Only the last test passes the peer codec by and calls the
// handler itself, with item groups built by hand.
int TextPiece(const std::u16string &text) {
    return MsCliTextDeliver(GamePeerRecord(0x1b1).Wstr(text, 122));
}

// Copies the encoded text into a string the test owns, so expected texts can be built first and
// compared later.
std::u16string Encoded(TextString s) {
    return std::u16string(s);
}

class MsCliText : public testing::Test {
protected:
    MsCliTextScope t;
};

// The number in 0x17f picks the colour of the notification, 0 red and 1 green, while 0x180 sends
// the same buffer to the dialog. Either one empties the buffer, and both post even when it is
// empty.
TEST_F(MsCliText, PiecesAssembleIntoOneNotificationOrDialog) {
    const std::u16string longPiece(121, u'z');                     // the room less its terminator
    ASSERT_EQ(MsCliTextDeliver(GamePeerRecord(0x17f).U32(0)), 1);  // nothing assembled: an empty text
    ASSERT_EQ(TextPiece(u"ab"), 1);
    ASSERT_EQ(TextPiece(u"cd"), 1);
    ASSERT_EQ(MsCliTextDeliver(GamePeerRecord(0x180)), 1);
    ASSERT_EQ(TextPiece(u"Vendral"), 1);
    // Together with "Vendral" this makes 7 + 121 = 128 characters, more than one piece can hold,
    // so the assembled text is not bound by the room of a single message.
    ASSERT_EQ(TextPiece(longPiece), 1);
    ASSERT_EQ(MsCliTextDeliver(GamePeerRecord(0x17f).U32(1)), 1);
    // This text travels whole in its own message and does not pass through the assembly buffer.
    ASSERT_EQ(MsCliTextDeliver(GamePeerRecord(0x19e).Wstr(u"Tolvaric", 122)), 1);
    ASSERT_EQ(MsCliTextDeliver(GamePeerRecord(0x180)), 1);  // the buffer was emptied

    // The posts are compared as one list, so their order counts as well. The words of a screen
    // message are its byte value, 1 for a float of -1, and the colour.
    const std::vector<MsCliTextPost> want = {
        {UI_MSG_SCREEN_MESSAGE, u"", u"", {0, 1, kMsCliNotifyRed}},
        {UI_MSG_DIALOG_TEXT, u"abcd", u"", {}},
        {UI_MSG_SCREEN_MESSAGE, u"Vendral" + longPiece, u"", {0, 1, kMsCliNotifyGreen}},
        {UI_MSG_MISSION_SERVER_TEXT, u"Tolvaric", u"", {}},
        {UI_MSG_DIALOG_TEXT, u"", u"", {}},
    };
    EXPECT_EQ(t.TakePosts(), want);

    // The reset between maps drops a text half assembled.
    TextPiece(u"lost");
    MsCliContextReset();
    // Set again so that the delivery below runs on the fake whatever the reset did to the seam.
    MsCliTextSetSeamForTest(&kMsCliTextFakeSeam);
    MsCliTextDeliver(GamePeerRecord(0x180));
    EXPECT_EQ(t.TakePosts(), std::vector<MsCliTextPost>({{UI_MSG_DIALOG_TEXT, u"", u"", {}}}));
}

TEST_F(MsCliText, EventNoticesFollowTheSideTheyConcern) {
    // Team key 70 is the own party's team (group 2), key 80 another (group
    // 5), key 90 a team without a colour group.
    t.fake.ownParty = 12;
    // The own side is found in two steps, party 12 to key 70 and key 70 to group 2.
    t.fake.keyByParty = {{12, 70}};
    t.fake.groupByKey = {{70, 2}, {80, 5}, {90, 0}};
    uint32_t colour2 = 0, colour5 = 0;
    ConstTeamGetColor2(&colour2, 2);
    ConstTeamGetColor2(&colour5, 5);
    const std::u16string name2 = Encoded(TextEncodeId(ConstTeamGetNameId(2)));
    const std::u16string name5 = Encoded(TextEncodeId(ConstTeamGetNameId(5)));
    // Text 3 stands in for the name where a team's group is 0, as with key 90.
    const std::u16string noName = Encoded(TextEncodeId(3));
    auto named = [](uint32_t id, const std::u16string &name) {
        return Encoded(TextEncodeIdParams(id, {{10, name.c_str()}}));
    };
    auto plain = [](uint32_t id) { return Encoded(TextEncodeId(id)); };
    const uint32_t green = kMsCliNotifyGreen, red = kMsCliNotifyRed, white = kMsCliNotifyWhite;

    // Who is watching decides the text. Event 2 reads 2630 in green for the own side and 2631 in
    // red for another side, while an observer gets 2632 with the team's name in the team's colour.
    // Event 0 is shown to the own side alone, and event 4 gives observers a different text for
    // each side.
    const struct {
        uint32_t event, key;
        bool observing;
        std::u16string text;  // empty: nothing shown
        uint32_t colour;
    } rows[] = {
        {0, 70, false, plain(2628), red},
        {0, 80, false, u"", 0},
        {0, 70, true, u"", 0},
        {2, 70, false, plain(2630), green},
        {2, 80, false, plain(2631), red},
        {2, 80, true, named(2632, name5), colour5},
        {2, 90, true, named(2632, noName), green},   // observing, group 0
        {4, 80, true, named(2638, name5), colour5},  // observers see the other side's text
        {4, 70, true, plain(2636), colour2},
        {6, 70, false, plain(2639), red},
        {7, 0, false, plain(2641), white},  // key 0: no entry
        {10, 0, true, plain(28139), green},
        {11, 80, false, plain(54745), green},
        {11, 70, true, named(54747, name2), red},
        {11, 80, true, named(54747, name5), white},
        {12, 70, false, plain(58608), red},
        {13, 70, false, u"", 0},
        {18, 70, false, u"", 0},
        {255, 0, false, u"", 0},
        {7, 99, false, u"", 0},  // a key no team is filed under
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "event " << row.event << " key " << row.key << " observing "
                                        << row.observing);
        // Written for every row, so that an observing row does not carry over into the next.
        t.scope.context->missionState = row.observing ? kMsCliStateObserving : 0;
        // The result is 1 for events that show nothing too: an unknown event or key does not end
        // the connection.
        ASSERT_EQ(MsCliTextDeliver(GamePeerRecord(0x192).U32(row.event).U32(row.key)), 1);
        const std::vector<MsCliTextPost> posts = t.TakePosts();
        // Nothing shown means no post at all, not a post with an empty text.
        if (row.text.empty()) {
            EXPECT_TRUE(posts.empty());
            continue;
        }
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0], (MsCliTextPost{UI_MSG_SCREEN_MESSAGE, row.text, u"", {0, 1, row.colour}}));
    }
}

TEST_F(MsCliText, SecondTextsCarryTheEventNumberOnlyWhereTheMapShowsIt) {
    t.fake.ownParty = 12;
    t.fake.keyByParty = {{12, 70}};
    t.fake.groupByKey = {{70, 2}};
    t.scope.context->eventNumber = 37;
    // The event number 37 fills slot 1 of text 2652.
    const std::u16string withNumber = Encoded(TextEncodeIdParams(2652, {{1, 37}}));
    // Events 16 and 17 keep their first text on every map type here; the numbered second text
    // appears for types 4 and 15 and is empty for 0, 3 and 16. Event 14 has a fixed second text,
    // which shows even on type 3.
    const struct {
        uint32_t mapType, event;
        std::u16string text, second;
    } rows[] = {
        {4, 16, Encoded(TextEncodeId(2648)), withNumber},
        {4, 17, Encoded(TextEncodeId(2650)), withNumber},
        {0, 16, Encoded(TextEncodeId(2648)), u""},
        {3, 17, Encoded(TextEncodeId(2650)), u""},
        {16, 16, Encoded(TextEncodeId(2648)), u""},
        {15, 17, Encoded(TextEncodeId(2650)), withNumber},
        {3, 14, Encoded(TextEncodeId(2646)), Encoded(TextEncodeId(2653))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "map type " << row.mapType << " event " << row.event);
        t.fake.mapType = row.mapType;
        MsCliTextDeliver(GamePeerRecord(0x192).U32(row.event).U32(70));
        const std::vector<MsCliTextPost> posts = t.TakePosts();
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].text, row.text);
        EXPECT_EQ(posts[0].second, row.second);
    }
}

// ---------------------------------------------------------------------------
// Feats
// ---------------------------------------------------------------------------
int FeatEntry(uint32_t a, uint32_t b, uint32_t index, const std::u16string &title,
              const std::vector<std::u16string> &items, uint32_t value = 9) {
    GamePeerRecord r(0x194);
    // The item count precedes the items and is taken from the vector, so this helper cannot send a
    // count that disagrees with its rows. The 0x77 comes back as the entry's v.
    r.U32(a).U32(0x77).U32(b).U32(index).U32(value).Wstr(title, 64).U32(uint32_t(items.size()));
    for (const std::u16string &item : items)
        r.Wstr(item, 20);
    return MsCliTextDeliver(r);
}

int FeatComplete(uint32_t a, uint32_t b) {
    return MsCliTextDeliver(GamePeerRecord(0x195).U32(a).U32(b));
}

// Reads itemCount pointers and no more, since the slots after them may be null.
std::vector<std::u16string> FeatItems(const MsnFeatEntry *e) {
    std::vector<std::u16string> out;
    for (uint32_t i = 0; i < e->itemCount; ++i)
        out.emplace_back(e->items[i]);
    return out;
}

TEST_F(MsCliText, FeatListsFillCompleteAndRefill) {
    const std::u16string longTitle(63, u't');
    // Eight items is the most an entry takes, as the last test drops nine, and nineteen characters
    // plus the terminator fill an item's room of twenty.
    const std::vector<std::u16string> eight = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", std::u16string(19, u'h')};
    // Index 4 arrives before index 1: entries may come in any order, and the slots between stay
    // null until they are filled.
    ASSERT_EQ(FeatEntry(0xFFFE, 3, 4, longTitle, eight, 0xCAFE), 1);
    ASSERT_EQ(FeatEntry(0xFFFE, 3, 1, u"Vendral", {}), 1);
    // It shares the second number with the list above and differs in the first, so both numbers
    // are needed to name a list.
    ASSERT_EQ(FeatEntry(7, 3, 0, u"other list", {u"x"}), 1);
    EXPECT_TRUE(t.TakePosts().empty()) << "filling posts nothing";

    const MsnFeatEntry *e = MsCliFeatGetEntry(0xFFFE, 3, 4);
    ASSERT_NE(e, nullptr);
    // The first number comes back as -2 because the entry keeps 0xFFFE as a signed sixteen-bit
    // value, while lookups and the ready post go on using 0xFFFE.
    EXPECT_EQ(std::vector<uint32_t>({uint32_t(e->a), e->v, e->b, e->index, e->value}),
              std::vector<uint32_t>({uint32_t(-2), 0x77, 3, 4, 0xCAFE}));
    EXPECT_EQ(std::u16string(e->title), longTitle);
    EXPECT_EQ(FeatItems(e), eight);
    // "a" and its terminator take two characters, so the second item starts two past the first.
    EXPECT_EQ(e->items[0] + 2, e->items[1]) << "one buffer, one string after another";
    EXPECT_EQ(MsCliFeatGetEntry(0xFFFE, 3, 1)->itemCount, 0u);
    EXPECT_EQ(MsCliFeatGetEntry(0xFFFE, 3, 1)->items[0], nullptr);
    EXPECT_EQ(MsCliFeatGetEntry(0xFFFE, 3, 2), nullptr);  // a null slot
    EXPECT_EQ(MsCliFeatGetEntry(0xFFFE, 3, 5), nullptr);  // past the list
    EXPECT_EQ(MsCliFeatGetEntry(0xFFFE, 4, 4), nullptr);  // no such list

    // An entry at an index already filled replaces it.
    FeatEntry(0xFFFE, 3, 1, u"Tolvaric", {u"i"});
    EXPECT_EQ(std::u16string(MsCliFeatGetEntry(0xFFFE, 3, 1)->title), u"Tolvaric");

    ASSERT_EQ(FeatComplete(0xFFFE, 3), 1);
    EXPECT_EQ(t.TakePosts(), std::vector<MsCliTextPost>({{UI_MSG_FEATS_READY, u"", u"", {0xFFFE, 3}}}));
    ASSERT_EQ(FeatComplete(9, 9), 1);  // no such list: nothing
    EXPECT_TRUE(t.TakePosts().empty());

    // A fill after completion starts the list again.
    FeatEntry(0xFFFE, 3, 2, u"new", {});
    // Index 4 belonged to the completed list and went with it; only what came after the completion
    // is there.
    EXPECT_EQ(MsCliFeatGetEntry(0xFFFE, 3, 4), nullptr);
    EXPECT_NE(MsCliFeatGetEntry(0xFFFE, 3, 2), nullptr);
    // Completing a completed list empties it.
    FeatComplete(0xFFFE, 3);
    // The first completion closes the refilled list. This one follows with no entry in between, so
    // the list is now empty.
    FeatComplete(0xFFFE, 3);
    EXPECT_EQ(MsCliFeatGetEntry(0xFFFE, 3, 2), nullptr);
    EXPECT_NE(MsCliFeatGetEntry(7, 3, 0), nullptr) << "other lists keep theirs";

    MsCliContextReset();
    EXPECT_EQ(MsCliFeatGetEntry(7, 3, 0), nullptr);
}

TEST_F(MsCliText, FeatRequestsAnswerFromAListLessThanAMinuteOld) {
    // A list never completed always asks the server.
    MsCliFeatRequest(5, 1);
    FeatEntry(5, 1, 0, u"Vendral", {});
    MsCliFeatRequest(5, 1);
    EXPECT_EQ(t.TakeSent(), std::vector<std::string>({"147 5 1", "147 5 1"}));

    // The tick wraps 0x6000 = 24,576 ms after this value, so at 30,000 ms it reads 5,424, less
    // than the completion time. The age comes out right only as an unsigned difference.
    constexpr uint32_t kDone = 0xFFFFA000u;  // the tick wraps within the minute
    t.fake.ms = kDone;
    FeatComplete(5, 1);
    // Drops the ready post of the completion itself, so the first row sees only the answer to its
    // own request.
    t.TakePosts();
    // The limit is exclusive: an age of 59,999 ms is answered from the list and 60,000 ms asks.
    // The row at 61,000 asks again, so sending a request does not make the list count as new.
    const struct {
        uint32_t after;
        bool asks;
    } rows[] = {{0, false}, {30000, false}, {59999, false}, {60000, true}, {61000, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.after);
        t.fake.ms = kDone + row.after;
        MsCliFeatRequest(5, 1);
        EXPECT_EQ(t.TakeSent(), row.asks ? std::vector<std::string>({"147 5 1"}) : std::vector<std::string>());
        // Each request does one of two things, a message to the server or the ready post at once,
        // never both.
        EXPECT_EQ(t.TakePosts(), row.asks ? std::vector<MsCliTextPost>()
                                          : std::vector<MsCliTextPost>({{UI_MSG_FEATS_READY, u"", u"", {5, 1}}}));
    }
    // A new fill keeps the completion time: the cache still answers.
    t.fake.ms = kDone + 1000;
    FeatEntry(5, 1, 0, u"again", {});
    MsCliFeatRequest(5, 1);
    EXPECT_TRUE(t.TakeSent().empty());
}

TEST_F(MsCliText, FeatRowsBeyondTheRecordAreDropped) {
    LogCapture log;
    // Ninety words are enough for nine rows of ten, so the largest group below stays within the
    // array.
    const uint32_t rows[9 * 10] = {};
    // Rows, words per row, then the data. Ten words is the right width, twenty characters of two
    // bytes each, so only the number of rows is wrong here.
    const MsnMsgGroup nine{9, 10, rows};
    MsCliOnMsg194(1, 0, 2, 0, 0, u"t", &nine);
    log.ForgetRated();  // each case shows its line
    // One row is within the limit, but three words cannot hold an item of twenty characters.
    const MsnMsgGroup shortRows{1, 3, rows};
    MsCliOnMsg194(1, 0, 2, 1, 0, u"t", &shortRows);
    log.ForgetRated();
    MsCliOnMsg194(1, 0, 2, 256, 0, u"t", &shortRows);
    // A dropped entry leaves nothing to look up, not even one with its items cut.
    EXPECT_EQ(MsCliFeatGetEntry(1, 2, 0), nullptr);
    EXPECT_EQ(MsCliFeatGetEntry(1, 2, 1), nullptr);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("entry 0 with 9 items of 10 words dropped"), std::string::npos) << lines;
    EXPECT_NE(lines.find("entry 1 with 1 items of 3 words dropped"), std::string::npos) << lines;
    EXPECT_NE(lines.find("entry 256 with"), std::string::npos) << lines;
}

}  // namespace
